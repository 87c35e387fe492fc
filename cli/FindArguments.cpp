/*
 * Turns morvane-find's command line into a FindArguments. The option table is handed to
 * OptionReader, whose Next() yields each recognised option in turn, and Parse folds each one into
 * its field. Parsing stops early for help, for version or for a bad --color value. After the loop,
 * a problem the reader found makes the request BadUsage; otherwise the remaining operands become
 * the words. QueryText and UsageText are used once parsing is done: the first joins the words for
 * the core, the second builds the help once from the same option table.
 */
#include "FindArguments.h"

#include "Ansi.h"
#include "HelpText.h"
#include "OptionReader.h"
#include "ProgramInfo.h"
#include "ReferenceName.h"

#include <string_view>

namespace {

// Ids for the option table; several rows share one, so every spelling of an option reaches the
// same case in Parse.
enum Option {
    FileOption,
    FicheOption,
    CountOption,
    IgnoreAccentsOption,
    ColourOption,
    HelpOption,
    VersionOption
};

// Each row's Id is what Parse switches on; the rows with only a Long name and no Help are further
// spellings of an option given earlier in the table, as --colour for --color.
constexpr CommandOption Options[] = {
    {.Id = FileOption,
     .Long = "file",
     .Short = 'f',
     .Value = OptionValue::Required,
     .ValueName = "FICHIER",
     .Wanted = "un nom de fichier",
     .Help = "lit FICHIER, pris tel qu'il est écrit"},
    {.Id = FicheOption,
     .Long = "fiche",
     .Help = "affiche, au lieu de chercher, la fiche de chaque CODE, CIM-10 (avec ou sans "
             "son point) ou CCAM (avec ou sans son extension) : ce que la CIM-10 FR et la CCAM "
             "disent autour de lui, lu dans CIM10.db à côté du fichier de référence"},
    {.Id = CountOption,
     .Long = "count",
     .Short = 'c',
     .Help = "affiche seulement les deux totaux, CIM puis CDAM"},
    {.Id = IgnoreAccentsOption,
     .Long = "ignore-accents",
     .Short = 'a',
     .Help = "ignore aussi accents et ligatures (oedeme trouve œdème)"},
    {.Id = ColourOption,
     .Long = "color",
     .Value = OptionValue::Optional,
     .ValueName = "QUAND",
     .Wanted = "never, always ou auto",
     .Help = "montre en couleur les mots trouvés ; QUAND vaut never, always ou auto (sans "
             "QUAND : auto, sur un terminal)"},
    {.Id = ColourOption, .Long = "colour", .Value = OptionValue::Optional},
    // --f and --fi named --file alone before --fiche came, --c and --co --count before
    // --color: whole names keep them so.
    {.Id = FileOption, .Long = "f", .Value = OptionValue::Required},
    {.Id = FileOption, .Long = "fi", .Value = OptionValue::Required},
    {.Id = CountOption, .Long = "c"},
    {.Id = CountOption, .Long = "co"},
    HelpRow(HelpOption),
    VersionRow(VersionOption),
};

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

// Later options overwrite earlier ones, so with -f a -f b the file is b; -c, -a and --fiche only
// set their mode and may repeat.
FindArguments FindArguments::Parse(int argc, char* const argv[]) {
    FindArguments arguments;
    OptionReader options(argc, argv, Options);
    while (const std::optional<ReadOption> option = options.Next()) {
        switch (option->Id) {
        case FileOption:
            arguments.File = option->Value;
            break;
        case FicheOption:
            arguments.Fiche = true;
            break;
        case CountOption:
            arguments.Output = OutputMode::Counts;
            break;
        case IgnoreAccentsOption:
            arguments.Accents = AccentRule::Folded;
            break;
        case ColourOption:
            // A value ColourValue does not know, as --color=sometimes, ends parsing at once with
            // BadUsage and the reader's wording of the wrong value, converted for the console;
            // nothing after it is read.
            if (const std::optional<ColourWhen> when = ColourValue(option->Value)) {
                arguments.Colour = *when;
                break;
            }
            arguments.Wanted = Request::BadUsage;
            arguments.Problem = Ansi::FromUtf8(options.WrongValue(ColourOption, option->Value));
            return arguments;
        default:
            // As GNU programs do, the first of them answers at once, whatever follows.
            arguments.Wanted = option->Id == HelpOption ? Request::ShowHelp : Request::ShowVersion;
            return arguments;
        }
    }
    // Problems the reader met itself, such as an unknown option or a missing value for -f, are
    // looked at only once Next() yields no more options.
    if (!options.Problem().empty()) {
        arguments.Wanted = Request::BadUsage;
        arguments.Problem = Ansi::FromUtf8(options.Problem());
        return arguments;
    }
    // The operands are the words left once the options are taken out, those after -- included;
    // they stay UTF-8 here.
    arguments.Words = options.Operands();
    return arguments;
}

std::string FindArguments::QueryText() const {
    std::string query;
    for (const std::string& word : Words) {
        // Comparing addresses, not text, puts a space before every word but the first even when a
        // later word equals the first: a, b, a gives "a b a"; no words give an empty string.
        if (&word != &Words.front()) {
            query += ' ';
        }
        query += word;
    }
    return Ansi::FromUtf8(query);
}

const std::string& UsageText() {
    // Built on the first call and kept for the rest of the run; its option list is read from the
    // same Options table as Parse.
    static const std::string text =
        "Utilisation : morvane-find [OPTION]... [--] MOT...\n"
        "         ou : morvane-find --fiche [-f FICHIER] [--] CODE...\n" +
        Filled("Cherche dans le fichier de référence CIM10.TXT les codes CIM-10 et CDAM dont la "
               "ligne contient tous les MOTs, chacun n'importe où dans la ligne (un mot entier, "
               "son début ou une partie), sans tenir compte des majuscules mais avec les "
               "accents. Un code CIM-10 tapé avec son point (K70.3) est aussi cherché sans son "
               "point (K703).") +
        "\n" + OptionsHelp(Options) + "\n" +
        Filled("Sans -f, " + std::string(ReferencePlacesText())) +
        Filled("Chaque code trouvé donne une ligne en UTF-8 : LISTE, catégorie, code et libellé "
               "séparés par des tabulations, LISTE valant CIM ou CDAM.") +
        Filled("Sous Windows, une console affiche les accents quelle que soit sa page de codes ; "
               "redirigée vers un fichier ou un tube, la sortie est la même, en UTF-8 avec LF.") +
        Filled("Avec --fiche, chaque ligne en UTF-8 est un élément de la fiche : sa sorte "
               "(code, chapitre, groupe, comprend, exclusion, note...), le code, groupe ou "
               "chapitre d'où il vient et son texte, séparés par des tabulations ; -c, -a et "
               "--color n'y changent rien.") +
        Filled("Code de sortie : 0 si un code au moins est trouvé, 1 si aucun, 2 en cas "
               "d'erreur ; avec --fiche, 0 si chaque code a sa fiche, 1 si l'un n'en a pas, 2 en "
               "cas d'erreur.");
    return text;
}
