/*
 * Builds the texts the programs print for their version, for a bad command line and for the help's
 * list of reference places. The version string comes from MORVANE_VERSION, which the build must
 * define or compilation stops.
 */
#include "ProgramInfo.h"

#ifndef MORVANE_VERSION
#error "the build defines MORVANE_VERSION from the project's version"
#endif

std::string_view ProgramVersion() {
    return MORVANE_VERSION;
}

std::string VersionText(std::string_view program) {
    std::string text(program);
    text += ' ';
    text += ProgramVersion();
    // The program name and version share the first line, and each line that follows ends in a line
    // feed.
    text += "\n"
            "Copyright © 2026 Les développeurs de Morvane.\n"
            "Licence MIT : logiciel libre, vous pouvez le copier, le modifier et le redistribuer.\n"
            "Il n'y a AUCUNE GARANTIE, dans la mesure de ce que permet la loi.\n";
    return text;
}

std::string HelpHint(std::string_view program) {
    return "Essayez « " + std::string(program) + " --help » pour plus d'informations.\n";
}

std::string_view ReferencePlacesText() {
    return "CIM10.TXT (en majuscules ou en minuscules) est cherché dans le répertoire courant,\n"
           "puis dans $XDG_DATA_HOME/morvane (par défaut ~/.local/share/morvane), puis dans le\n"
           "dossier morvane de chaque répertoire de $XDG_DATA_DIRS (par défaut\n"
           "/usr/local/share/morvane puis /usr/share/morvane).\n";
}
