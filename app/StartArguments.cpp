#include "StartArguments.h"

#include "HelpText.h"
#include "OptionReader.h"
#include "ProgramInfo.h"
#include "ReferenceName.h"

#include <array>
#include <string_view>

namespace {

// Qt's own options that a desktop may pass, each followed by its value. A session manager
// restarting the program gives -session; the rest choose the display and its look.
constexpr std::array QtOptionsWithValue = {
    std::string_view("-display"), std::string_view("-platform"), std::string_view("-platformtheme"),
    std::string_view("-session"), std::string_view("-style"),
};

bool IsQtOptionWithValue(std::string_view argument) {
    for (std::string_view option : QtOptionsWithValue) {
        if (argument == option) {
            return true;
        }
    }
    return false;
}

// GNU long options may be abbreviated: "--he" is --help; every prefix here is unambiguous.
bool Abbreviates(std::string_view given, std::string_view option) {
    return given.size() > 2 && option.starts_with(given);
}

} // namespace

StartArguments StartArguments::Parse(int argc, const char* const argv[]) {
    StartArguments arguments;
    const auto bad = [&arguments](std::string problem) {
        arguments.Wanted = Request::BadUsage;
        arguments.Problem = std::move(problem);
        return arguments;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (Abbreviates(argument, "--help")) {
            arguments.Wanted = Request::ShowHelp;
            return arguments;
        }
        if (Abbreviates(argument, "--version")) {
            arguments.Wanted = Request::ShowVersion;
            return arguments;
        }
        if (IsQtOptionWithValue(argument)) {
            if (i + 1 == argc) {
                return bad("l'option " + std::string(argument) + " demande une valeur");
            }
            ++i;
            continue;
        }
        if (argument == "--") {
            if (i + 1 < argc) {
                return bad("argument inattendu : " + std::string(argv[i + 1]));
            }
            continue;
        }
        if (argument.starts_with("--")) {
            return bad("option incorrecte : " + std::string(argument));
        }
        if (argument.size() > 1 && argument.front() == '-') {
            return bad("option inconnue : " + std::string(argument));
        }
        return bad("argument inattendu : " + std::string(argument));
    }
    return arguments;
}

std::string StartUsageText() {
    // The lines of the two options the program reads by hand, laid out as the commands' are.
    constexpr CommandOption Options[] = {HelpRow(0), VersionRow(1)};
    return "Utilisation : morvane [OPTION]\n" +
           Filled("Ouvre la fenêtre de Morvane, qui cherche par mots-clés les codes de diagnostic "
                  "(CIM-10) et d'acte (CDAM) du fichier de référence CIM10.TXT.") +
           "\n" + OptionsHelp(Options) + "\n" + Filled(ReferencePlacesText()) +
           Filled("Morvane n'écrit rien : ni réglages, ni historique, ni résultats.");
}
