#include "FindArguments.h"

#include "Ansi.h"
#include "ProgramInfo.h"

#include <getopt.h>

namespace {

// No short forms: -h and -V are not options.
constexpr int HelpOption = 0x100;
constexpr int VersionOption = 0x101;

const option LongOptions[] = {
    {"file", required_argument, nullptr, 'f'},
    {"count", no_argument, nullptr, 'c'},
    {"help", no_argument, nullptr, HelpOption},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};

// The leading ':' makes getopt_long return ':' for a missing value and print nothing itself.
constexpr const char* ShortOptions = ":f:c";

bool IsPrintableAscii(int c) {
    return c > 0x20 && c < 0x7F;
}

} // namespace

FindArguments FindArguments::Parse(int argc, char* const argv[]) {
    FindArguments arguments;
    // getopt_long reorders the pointers it is given; the caller's array stays as it was.
    std::vector<char*> list(argv, argv + argc);
    list.push_back(nullptr);
    optind = 0; // 0 rather than 1 also resets glibc's state left by an earlier parse
    opterr = 0;
    for (;;) {
        const int option = getopt_long(argc, list.data(), ShortOptions, LongOptions, nullptr);
        if (option == -1) {
            break;
        }
        const std::string given = list[optind - 1];
        switch (option) {
        case 'f':
            arguments.File = optarg;
            break;
        case 'c':
            arguments.Output = OutputMode::Counts;
            break;
        case HelpOption:
        case VersionOption:
            // As GNU programs do, the first of them answers at once, whatever follows.
            arguments.Wanted = option == HelpOption ? Request::ShowHelp : Request::ShowVersion;
            return arguments;
        case ':':
            arguments.Wanted = Request::BadUsage;
            arguments.Problem = Ansi::FromUtf8(
                "l'option " + std::string(given.starts_with("--") ? "--file" : "-f") +
                " demande un nom de fichier");
            return arguments;
        default:
            arguments.Wanted = Request::BadUsage;
            // optopt names an unknown short option; for a long one the argument says more.
            if (IsPrintableAscii(optopt) && optopt != 'f' && optopt != 'c') {
                arguments.Problem = "option inconnue : -" + std::string(1, char(optopt));
            } else {
                arguments.Problem = Ansi::FromUtf8("option incorrecte : " + given);
            }
            return arguments;
        }
    }
    for (int i = optind; i < argc; ++i) {
        arguments.Words.emplace_back(list[i]);
    }
    return arguments;
}

std::string FindArguments::QueryText() const {
    std::string query;
    for (const std::string& word : Words) {
        if (&word != &Words.front()) {
            query += ' ';
        }
        query += word;
    }
    return Ansi::FromUtf8(query);
}

const std::string& UsageText() {
    static const std::string text =
        "Utilisation : morvane-find [OPTION]... [--] MOT...\n"
        "Cherche dans le fichier de référence CIM10.TXT les codes CIM-10 et CDAM dont la ligne\n"
        "contient tous les MOTs, chacun n'importe où dans la ligne (un mot entier, son début ou\n"
        "une partie), sans tenir compte des majuscules mais avec les accents.\n"
        "\n"
        "  -f, --file=FICHIER  lit FICHIER, pris tel qu'il est écrit\n"
        "  -c, --count         affiche seulement les deux totaux, CIM puis CDAM\n"
        "      --help          affiche cette aide et termine\n"
        "      --version       affiche la version et termine\n"
        "\n"
        "Sans -f, " +
        std::string(ReferencePlacesText()) +
        "\n"
        "Chaque code trouvé donne une ligne en UTF-8 : LISTE, catégorie, code et libellé\n"
        "séparés par des tabulations, LISTE valant CIM ou CDAM.\n"
        "Code de sortie : 0 si un code au moins est trouvé, 1 si aucun, 2 en cas d'erreur.\n";
    return text;
}
