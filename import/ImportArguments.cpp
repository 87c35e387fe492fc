#include "ImportArguments.h"

#include "OptionReader.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// No short forms: -h and -V are not options.
constexpr int HelpOption = 0x100;
constexpr int VersionOption = 0x101;

const option LongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"table-version", required_argument, nullptr, 't'},
    {"date", required_argument, nullptr, 'd'},
    {"help", no_argument, nullptr, HelpOption},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};

// The leading ':' makes getopt_long return ':' for a missing value and print nothing itself.
constexpr const char* ShortOptions = ":o:t:d:";

} // namespace

ImportArguments ImportArguments::Parse(int argc, char* const argv[]) {
    ImportArguments arguments;
    OptionReader options(argc, argv, ShortOptions, LongOptions);
    for (;;) {
        const int option = options.Next();
        if (option == -1) {
            break;
        }
        switch (option) {
        case 'o':
            arguments.Output = optarg;
            continue;
        case 't':
            arguments.TableVersion = optarg;
            continue;
        case 'd':
            arguments.Day = ParseDay(optarg);
            if (arguments.Day) {
                continue;
            }
            arguments.Wanted = Request::BadUsage;
            arguments.Problem =
                "l'option --date demande un jour JJ/MM/AAAA, pas « " + Printable(optarg) + " »";
            return arguments;
        case HelpOption:
        case VersionOption:
            arguments.Wanted = option == HelpOption ? Request::ShowHelp : Request::ShowVersion;
            return arguments;
        default:
            break;
        }
        arguments.Wanted = Request::BadUsage;
        const std::string given(options.Current());
        const bool isLong = given.starts_with("--");
        if (option == ':' && optopt == 'o') {
            arguments.Problem = std::string("l'option ") + (isLong ? "--output" : "-o") +
                                " demande un nom de fichier";
        } else if (option == ':' && optopt == 'd') {
            arguments.Problem = std::string("l'option ") + (isLong ? "--date" : "-d") +
                                " demande un jour JJ/MM/AAAA";
        } else if (option == ':' && optopt == 't') {
            arguments.Problem = std::string("l'option ") + (isLong ? "--table-version" : "-t") +
                                " demande un texte";
        } else if (isLong || optopt == 0) {
            arguments.Problem = "option incorrecte : " + Printable(given);
        } else {
            arguments.Problem = "option inconnue : -" + Printable(std::string(1, char(optopt)));
        }
        return arguments;
    }
    arguments.Files = options.Operands();
    if (arguments.Files.empty()) {
        arguments.Wanted = Request::BadUsage;
        arguments.Problem = "aucun fichier à importer";
    } else if (arguments.Output.empty()) {
        arguments.Wanted = Request::BadUsage;
        arguments.Problem = "l'option -o demande un nom de fichier";
    }
    return arguments;
}

std::optional<std::chrono::sys_days> ParseDay(std::string_view text) {
    unsigned parts[3] = {};
    for (std::size_t part = 0; part < 3; ++part) {
        const std::size_t separator = part < 2 ? text.find('/') : text.size();
        const std::string_view digits = text.substr(0, separator);
        const std::size_t wanted = part < 2 ? 2 : 4;
        if (separator == std::string_view::npos || digits.empty() || digits.size() > wanted ||
            (part == 2 && digits.size() != wanted) ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        for (const char digit : digits) {
            parts[part] = parts[part] * 10 + static_cast<unsigned>(digit - '0');
        }
        text.remove_prefix(std::min(separator + 1, text.size()));
    }
    const std::chrono::year_month_day day{std::chrono::year(static_cast<int>(parts[2])),
                                          std::chrono::month(parts[1]), std::chrono::day(parts[0])};
    if (!day.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(day);
}

std::string DayText(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return text;
}

const std::string& ImportUsageText() {
    static const std::string text =
        "Utilisation : morvane-import [OPTION]... FICHIER...\n"
        "Fait le fichier de référence CIM10.TXT à partir des fichiers que publie l'ATIH : le\n"
        "fichier de la CIM-10 FR de son kit de nomenclature (LIBCIM10MULTI.TXT) et le classeur\n"
        "de la CCAM descriptive à usage PMSI (.xlsx). Chaque FICHIER est reconnu à son contenu ;\n"
        "un de chaque sorte au plus, dans n'importe quel ordre, ou, pour la CIM-10 FR, les deux\n"
        "moitiés que donne aussi le kit (LIBCIM10MULTI_ch20.TXT et _saufch20.TXT).\n"
        "\n"
        "  -o, --output=FICHIER        écrit dans FICHIER (par défaut CIM10.TXT dans le dossier\n"
        "                              courant, le premier où Morvane cherche)\n"
        "  -t, --table-version=TEXTE   la version que Morvane affiche, en ligne 1 (par défaut\n"
        "                              ce qui a été importé, et quand)\n"
        "  -d, --date=JJ/MM/AAAA       garde les actes encore valides ce jour-là (par défaut\n"
        "                              aujourd'hui)\n"
        "      --help                  affiche cette aide et termine\n"
        "      --version               affiche la version et termine\n"
        "\n"
        "Chaque diagnostic garde son type MCO/HAD (0 à 4) en catégorie. Les codes supprimés\n"
        "de la CIM-10 FR, les actes dont la validité a pris fin et les codes en double sont\n"
        "laissés de côté. Le fichier est écrit en entier ou pas\n"
        "du tout : en cas d'erreur, l'ancien reste tel qu'il était.\n"
        "Code de sortie : 0 si le fichier est écrit, 2 en cas d'erreur.\n";
    return text;
}
