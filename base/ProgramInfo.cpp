/*
 * Gives the version the build defines as MORVANE_VERSION, refusing to compile without it, and
 * builds the --version text and usage hint around it.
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
    text += "\n"
            "Copyright © 2026 Les développeurs de Morvane.\n"
            "Licence MIT : logiciel libre, vous pouvez le copier, le modifier et le redistribuer.\n"
            "Il n'y a AUCUNE GARANTIE, dans la mesure de ce que permet la loi.\n";
    return text;
}

std::string HelpHint(std::string_view program) {
    return "Essayez « " + std::string(program) + " --help » pour plus d'informations.\n";
}
