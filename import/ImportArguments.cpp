/*
 * Turns morvane-import's command line into an ImportArguments by giving the option table to
 * OptionReader and sorting what Next returns. Parse stops at the first help, version or malformed
 * date. Only after the options are read does it check the reader's own problem, then it demands at
 * least one file and a nonempty output name. ParseDay and DayText read and write the JJ/MM/AAAA
 * form that --date uses, and ImportUsageText builds the help from the same table.
 */
#include "ImportArguments.h"

#include "HelpText.h"
#include "OptionReader.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// Each row's Id is what Next reports back, so these values tie the table to the switch in Parse.
enum Option { OutputOption, TableVersionOption, DateOption, HelpOption, VersionOption };

constexpr CommandOption Options[] = {
    {.Id = OutputOption,
     .Long = "output",
     .Short = 'o',
     .Value = OptionValue::Required,
     .ValueName = "FICHIER",
     .Wanted = "un nom de fichier",
     .Help = "écrit dans FICHIER (par défaut CIM10.TXT dans le dossier courant, le premier où "
             "Morvane cherche)"},
    {.Id = TableVersionOption,
     .Long = "table-version",
     .Short = 't',
     .Value = OptionValue::Required,
     .ValueName = "TEXTE",
     .Wanted = "un texte",
     .Help = "la version que Morvane affiche, en ligne 1 (par défaut ce qui a été importé, et "
             "quand)"},
    {.Id = DateOption,
     .Long = "date",
     .Short = 'd',
     .Value = OptionValue::Required,
     .ValueName = "JJ/MM/AAAA",
     .Wanted = "un jour JJ/MM/AAAA",
     .Help = "garde les actes encore valides ce jour-là (par défaut aujourd'hui)"},
    HelpRow(HelpOption),
    VersionRow(VersionOption),
};

} // namespace

ImportArguments ImportArguments::Parse(int argc, char* const argv[]) {
    ImportArguments arguments;
    OptionReader options(argc, argv, Options);
    while (const std::optional<ReadOption> option = options.Next()) {
        switch (option->Id) {
        case OutputOption:
            arguments.Output = option->Value;
            break;
        case TableVersionOption:
            arguments.TableVersion = option->Value;
            break;
        case DateOption:
            // A date that is not a real day stops the reading at once, so later options and
            // operands are not looked at.
            arguments.Day = ParseDay(option->Value);
            if (arguments.Day) {
                break;
            }
            arguments.Wanted = Request::BadUsage;
            arguments.Problem = options.WrongValue(DateOption, option->Value);
            return arguments;
        default:
            // Only the help and version rows remain, so the first of them met wins and returns
            // before any later error is seen.
            arguments.Wanted = option->Id == HelpOption ? Request::ShowHelp : Request::ShowVersion;
            return arguments;
        }
    }
    // Problems the reader met while Next ran are told only once the loop has ended.
    if (!options.Problem().empty()) {
        arguments.Wanted = Request::BadUsage;
        arguments.Problem = options.Problem();
        return arguments;
    }
    arguments.Files = options.Operands();
    if (arguments.Files.empty()) {
        arguments.Wanted = Request::BadUsage;
        arguments.Problem = "aucun fichier à importer";
    } else if (arguments.Output.empty()) {
        arguments.Wanted = Request::BadUsage;
        arguments.Problem = options.MissingValue(OutputOption);
    }
    return arguments;
}

// Day and month take one or two digits and the year exactly four: 5/3/2024 gives parts {5, 3,
// 2024}.
std::optional<std::chrono::sys_days> ParseDay(std::string_view text) {
    unsigned parts[3] = {};
    for (std::size_t part = 0; part < 3; ++part) {
        // The year runs to the end of the text, so a trailing "/" or any other character fails the
        // checks below.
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
        // After the year, separator + 1 would pass the end, hence the min.
        text.remove_prefix(std::min(separator + 1, text.size()));
    }
    const std::chrono::year_month_day day{std::chrono::year(static_cast<int>(parts[2])),
                                          std::chrono::month(parts[1]), std::chrono::day(parts[0])};
    // Values that fit the digit counts may still be no day, such as 31/02/2024 or month 0, and are
    // refused here.
    if (!day.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(day);
}

std::string DayText(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    // Ten characters and the terminator need eleven bytes.
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return text;
}

const std::string& ImportUsageText() {
    // Built on the first call and handed back by reference afterwards.
    static const std::string text =
        "Utilisation : morvane-import [OPTION]... FICHIER...\n" +
        Filled("Fait le fichier de référence CIM10.TXT à partir des fichiers que publie l'ATIH : "
               "le fichier de la CIM-10 FR de son kit de nomenclature (LIBCIM10MULTI.TXT) et le "
               "classeur de la CCAM descriptive à usage PMSI (.xlsx). Chaque FICHIER est reconnu "
               "à son contenu ; un de chaque sorte au plus, dans n'importe quel ordre, ou, pour "
               "la CIM-10 FR, les deux moitiés que donne aussi le kit (LIBCIM10MULTI_ch20.TXT et "
               "_saufch20.TXT). La CIM-10 FR en ClaML (.xml ou son .zip), avec le fichier de la "
               "CIM-10 FR, ajoute les notes de la classification à la fiche des codes.") +
        "\n" + OptionsHelp(Options) + "\n" +
        Filled("Chaque diagnostic garde son type MCO/HAD (0 à 4) en catégorie. Les codes "
               "supprimés de la CIM-10 FR, les actes dont la validité a pris fin et les codes en "
               "double sont laissés de côté. À côté du fichier, CIM10.db (le nom du fichier, "
               "extension .db) tient la fiche de chaque code, que montrent la fenêtre et "
               "morvane-find --fiche. Les deux sont écrits en entier ou pas du tout : en cas "
               "d'erreur, les anciens restent tels qu'ils étaient.") +
        Filled("Code de sortie : 0 si le fichier est écrit, 2 en cas d'erreur.");
    return text;
}
