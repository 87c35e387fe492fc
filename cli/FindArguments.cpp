#include "FindArguments.h"

#include "Ansi.h"
#include "OptionReader.h"
#include "ProgramInfo.h"
#include "ReferenceName.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// No short forms: -h and -V are not options.
constexpr int HelpOption = 0x100;
constexpr int VersionOption = 0x101;
constexpr int ColourOption = 0x102;

const option LongOptions[] = {
    {"file", required_argument, nullptr, 'f'},
    {"count", no_argument, nullptr, 'c'},
    {"ignore-accents", no_argument, nullptr, 'a'},
    {"color", optional_argument, nullptr, ColourOption},
    {"colour", optional_argument, nullptr, ColourOption},
    // --c and --co named --count alone before --color came; whole names keep them so.
    {"c", no_argument, nullptr, 'c'},
    {"co", no_argument, nullptr, 'c'},
    {"help", no_argument, nullptr, HelpOption},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};

// The leading ':' makes getopt_long return ':' for a missing value and print nothing itself.
constexpr const char* ShortOptions = ":f:ca";

// A short option that takes no value, so that its group may go on after it.
bool IsFlag(char byte) {
    const char* found = byte == ':' ? nullptr : std::strchr(ShortOptions, byte);
    return byte != '\0' && found != nullptr && found[1] != ':';
}

// The unknown option of a group of short ones, in UTF-8 as typed: the first byte that is no flag
// (-f would have taken the rest as its value) with the rest of its character, as getopt_long
// takes each byte of a character for an option of its own. Empty if the group has none.
std::string UnknownShortOption(std::string_view group) {
    std::size_t begin = 1;
    while (begin < group.size() && IsFlag(group[begin])) {
        ++begin;
    }
    if (begin == group.size()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(group[begin]);
    if (lead < 0x20 || lead == 0x7F) {
        // Escaped, so that the message stays one line and cannot drive the terminal.
        constexpr char Hex[] = "0123456789abcdef";
        return {'\\', 'x', Hex[lead >> 4], Hex[lead & 0xF]};
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t end = begin + 1;
    while (end < group.size() && end - begin < length &&
           (static_cast<unsigned char>(group[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return std::string(group.substr(begin, end - begin));
}

// The value of --color, grep's other words for each included; nothing for any other.
std::optional<ColourWhen> ColourValue(const char* value) {
    if (value == nullptr) {
        return ColourWhen::Auto; // --color alone
    }
    const std::string_view given(value);
    if (given == "never" || given == "no" || given == "none") {
        return ColourWhen::Never;
    }
    if (given == "always" || given == "yes" || given == "force") {
        return ColourWhen::Always;
    }
    if (given == "auto" || given == "tty" || given == "if-tty") {
        return ColourWhen::Auto;
    }
    return std::nullopt;
}

} // namespace

FindArguments FindArguments::Parse(int argc, char* const argv[]) {
    FindArguments arguments;
    OptionReader options(argc, argv, ShortOptions, LongOptions);
    for (;;) {
        const int option = options.Next();
        if (option == -1) {
            break;
        }
        switch (option) {
        case 'f':
            arguments.File = optarg;
            continue;
        case 'c':
            arguments.Output = OutputMode::Counts;
            continue;
        case 'a':
            arguments.Accents = AccentRule::Folded;
            continue;
        case ColourOption:
            if (const std::optional<ColourWhen> when = ColourValue(optarg)) {
                arguments.Colour = *when;
                continue;
            }
            arguments.Wanted = Request::BadUsage;
            arguments.Problem = Ansi::FromUtf8("l'option --color demande never, always ou auto, "
                                               "pas « " +
                                               Printable(optarg) + " »");
            return arguments;
        case HelpOption:
        case VersionOption:
            // As GNU programs do, the first of them answers at once, whatever follows.
            arguments.Wanted = option == HelpOption ? Request::ShowHelp : Request::ShowVersion;
            return arguments;
        default:
            break;
        }
        // A usage error, which took no value with it: ':' for a missing value, '?' otherwise.
        arguments.Wanted = Request::BadUsage;
        const std::string given(options.Current());
        // MinGW's getopt_long also gives ':' for a value given to a long flag (--count=1).
        if (option == ':' && optopt == 'f') {
            arguments.Problem = Ansi::FromUtf8(
                "l'option " + std::string(given.starts_with("--") ? "--file" : "-f") +
                " demande un nom de fichier");
            return arguments;
        }
        // A long option is shown whole, as its value or its abbreviation may be what is wrong.
        const std::string unknown = given.starts_with("--") ? "" : UnknownShortOption(given);
        arguments.Problem = Ansi::FromUtf8(unknown.empty() ? "option incorrecte : " + given
                                                           : "option inconnue : -" + unknown);
        return arguments;
    }
    arguments.Words = options.Operands();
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
        "une partie), sans tenir compte des majuscules mais avec les accents. Un code\n"
        "CIM-10 tapé avec son point (K70.3) est aussi cherché sans son point (K703).\n"
        "\n"
        "  -f, --file=FICHIER    lit FICHIER, pris tel qu'il est écrit\n"
        "  -c, --count           affiche seulement les deux totaux, CIM puis CDAM\n"
        "  -a, --ignore-accents  ignore aussi accents et ligatures (oedeme trouve œdème)\n"
        "      --color[=QUAND]   montre en couleur les mots trouvés ; QUAND vaut never,\n"
        "                        always ou auto (sans QUAND : auto, sur un terminal)\n"
        "      --help            affiche cette aide et termine\n"
        "      --version         affiche la version et termine\n"
        "\n"
        "Sans -f, " +
        std::string(ReferencePlacesText()) +
        "\n"
        "Chaque code trouvé donne une ligne en UTF-8 : LISTE, catégorie, code et libellé\n"
        "séparés par des tabulations, LISTE valant CIM ou CDAM.\n"
        "Sous Windows, une console affiche les accents quelle que soit sa page de codes ;\n"
        "redirigée vers un fichier ou un tube, la sortie est la même, en UTF-8 avec LF.\n"
        "Code de sortie : 0 si un code au moins est trouvé, 1 si aucun, 2 en cas d'erreur.\n";
    return text;
}
