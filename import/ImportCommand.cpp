#include "ImportCommand.h"

#include "ClamlFile.h"
#include "ClassificationCoverage.h"
#include "FicheStore.h"
#include "ImportArguments.h"
#include "ImportFailure.h"
#include "ImportSystem.h"
#include "LineText.h"
#include "ProcedureList.h"
#include "ReferenceWriter.h"
#include "ReleaseFile.h"
#include "ReleaseHalves.h"
#include "Workbook.h"
#include "ZipArchive.h"

#include "Ansi.h"
#include "MorvaneError.h"
#include "ProgramInfo.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace {

constexpr std::string_view ProgramName = "morvane-import";

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// The kinds of file the import takes, told apart by their first bytes: the release file, the
// workbook, and the classification in ClaML, as XML or as ATIH's zip of it.
struct Inputs {
    std::string ReleaseName;
    File Release;
    // ATIH's kit also gives the release file in two halves: chapter XX and the others.
    std::string OtherHalfName;
    File OtherHalf;
    std::string WorkbookName;
    File Workbook;
    std::string ClamlName;
    File Claml;
};

constexpr std::size_t SniffSize = 64 * 1024;
constexpr std::string_view ZipSignature = "PK\x03\x04";

// Whether a zip is ATIH's ClaML rather than a workbook; the file is read again from its start.
bool HoldsClaml(std::FILE* file, const std::string& name) {
    bool claml = false;
    try {
        ZipArchive zip(file, name);
        claml = ClamlFile::IsClamlArchive(zip);
    } catch (const ImportFailure&) {
        // A zip too damaged to list its entries: ATIH names its ClaML's zip .zip and its
        // workbook .xlsx, which is all there is left to tell the message by.
        claml = name.size() >= 4 &&
                Ansi::UpperCased(std::string_view(name).substr(name.size() - 4)) == ".ZIP";
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        throw ImportFailure(
            name + " : lecture impossible : " + ImportSystem::ErrorText(errno != 0 ? errno : EIO));
    }
    return claml;
}

Inputs Recognise(const std::vector<std::string>& names) {
    Inputs inputs;
    for (const std::string& name : names) {
        File file(ImportSystem::OpenInput(name));
        if (!file) {
            const int error = errno;
            if (error == ENOMEM) {
                throw std::bad_alloc(); // the stream's own memory: told as any other allocation
            }
            throw ImportFailure(name + " : " +
                                (error == EISDIR ? std::string("c'est un dossier")
                                 : error == EINVAL
                                     ? std::string("ce n'est pas un fichier ordinaire")
                                     : ImportSystem::ErrorText(error)));
        }
        std::string start(SniffSize, '\0');
        const std::size_t count = std::fread(start.data(), 1, start.size(), file.get());
        if (std::ferror(file.get()) || std::fseek(file.get(), 0, SEEK_SET) != 0) {
            throw ImportFailure(name + " : lecture impossible : " +
                                ImportSystem::ErrorText(errno != 0 ? errno : EIO));
        }
        start.resize(count);
        const bool zip = start.starts_with(ZipSignature);
        if ((zip && HoldsClaml(file.get(), name)) || (!zip && ClamlFile::Recognises(start))) {
            if (inputs.Claml) {
                throw ImportFailure(name + " : une seule CIM-10 FR en ClaML à la fois (déjà " +
                                    inputs.ClamlName + ")");
            }
            inputs.ClamlName = name;
            inputs.Claml = std::move(file);
        } else if (zip) {
            if (inputs.Workbook) {
                throw ImportFailure(name + " : un seul classeur de la CCAM à la fois (déjà " +
                                    inputs.WorkbookName + ")");
            }
            inputs.WorkbookName = name;
            inputs.Workbook = std::move(file);
        } else if (ReleaseFile::Recognises(start)) {
            if (inputs.OtherHalf) {
                throw ImportFailure(name +
                                    " : un seul fichier de la CIM-10 FR à la fois, ou ses deux "
                                    "moitiés (déjà " +
                                    inputs.ReleaseName + " et " + inputs.OtherHalfName + ")");
            }
            (inputs.Release ? inputs.OtherHalfName : inputs.ReleaseName) = name;
            (inputs.Release ? inputs.OtherHalf : inputs.Release) = std::move(file);
        } else {
            throw ImportFailure(name + " : ni un fichier de la CIM-10 FR (LIBCIM10MULTI.TXT), " +
                                "ni un classeur de la CCAM (.xlsx), ni la CIM-10 FR en ClaML " +
                                "(.xml ou .zip)");
        }
    }
    // The ClaML only adds notes to the diagnoses that the release file gives.
    if (inputs.Claml && !inputs.Release) {
        throw ImportFailure(inputs.ClamlName +
                            " : la ClaML ne donne que les notes des diagnostics ; donnez aussi "
                            "le fichier de la CIM-10 FR de la même année (LIBCIM10MULTI.TXT)");
    }
    return inputs;
}

// Written over one of the inputs, the output would lose ATIH's file before it is read whole;
// the files themselves are compared, as another path or a link may name the same one.
void KeepInputsApart(const Inputs& inputs, const std::string& output) {
    for (const auto& [name, file] : {std::pair{&inputs.ReleaseName, inputs.Release.get()},
                                     std::pair{&inputs.OtherHalfName, inputs.OtherHalf.get()},
                                     std::pair{&inputs.WorkbookName, inputs.Workbook.get()},
                                     std::pair{&inputs.ClamlName, inputs.Claml.get()}}) {
        if (file != nullptr && ImportSystem::SameFile(output, file)) {
            throw ImportFailure(output + " : c'est le fichier à importer " + *name +
                                ", qui ne sera pas remplacé ; choisissez un autre fichier avec -o");
        }
    }
}

// What was imported and when; with a day of validity given, the acts' day too.
std::string DefaultVersion(const Inputs& inputs, std::chrono::sys_days today,
                           const std::optional<std::chrono::sys_days>& validOn) {
    const bool both = inputs.Release && inputs.Workbook;
    const std::string what = both ? "CIM-10 FR et CCAM" : inputs.Release ? "CIM-10 FR" : "CCAM";
    const std::string valid = inputs.Workbook && validOn ? (both ? " valides le " : " valide le ") +
                                                               DayText(*validOn) + ","
                                                         : "";
    return Ansi::FromUtf8(what + valid + (both ? " importées le " : " importée le ") +
                          DayText(today));
}

// French counts: 0 and 1 take the singular.
std::string Counted(std::size_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count > 1 ? plural : singular);
}

// What was written and what was left out, naming only the kinds of file given.
std::string Summary(const Inputs& inputs, const ReleaseFile::Counts& diagnoses,
                    const ProcedureList::Counts& acts, std::size_t replaced) {
    std::string written;
    std::string left;
    if (inputs.Release) {
        written = Counted(diagnoses.Kept, "diagnostic", "diagnostics");
        left = Counted(diagnoses.Deleted, "code supprimé", "codes supprimés") + ", ";
    }
    if (inputs.Workbook) {
        written += (written.empty() ? "" : " et ") + Counted(acts.Kept, "acte", "actes");
        if (acts.FromFirstColumn > 0) {
            written += " (dont " + std::to_string(acts.FromFirstColumn) +
                       " au code pris en première colonne)";
        }
        left +=
            Counted(acts.Ended, "acte qui n'est plus valide", "actes qui ne sont plus valides") +
            ", " + Counted(acts.NotYetValid, "acte pas encore valide", "actes pas encore valides") +
            ", ";
        // Rarities, named only when there are some, for the coder to look at the workbook.
        if (acts.NotActs > 0) {
            left += Counted(acts.NotActs, "ligne de libellé sans code d'acte",
                            "lignes de libellé sans code d'acte") +
                    ", ";
        }
    }
    std::string dates;
    for (const auto& [count, which] :
         {std::pair{acts.SeveralStarts, "de début de validité (la plus ancienne retenue)"},
          std::pair{acts.SeveralEnds, "de fin de validité (la plus tardive retenue)"}}) {
        if (count > 0) {
            dates += Counted(count, "acte", "actes") + " à plusieurs dates " + which + " ; ";
        }
    }
    return written + " ; laissés de côté : " + left +
           Counted(diagnoses.Repeated + acts.Repeated, "code en double", "codes en double") +
           " ; " + dates + Counted(replaced, "caractère remplacé", "caractères remplacés") +
           " par « ? ».";
}

// A coder who gave one half of the kit's release file must know that the other is missing.
std::optional<std::string> ChapterXXNote(const Inputs& inputs,
                                         const ReleaseFile::Counts& diagnoses) {
    if (!inputs.Release || inputs.OtherHalf) {
        return std::nullopt;
    }
    if (diagnoses.InChapterXX == 0) {
        return inputs.ReleaseName +
               " : aucun code du chapitre XX (V01-Y98, causes externes de morbidité) ; s'il en "
               "faut, donnez aussi le fichier de ce chapitre (LIBCIM10MULTI_ch20.TXT)";
    }
    if (diagnoses.OutsideChapterXX == 0) {
        return inputs.ReleaseName +
               " : seulement les codes du chapitre XX (V01-Y98) ; pour les autres chapitres, "
               "donnez aussi LIBCIM10MULTI_saufch20.TXT";
    }
    return std::nullopt;
}

// A sample of codes: the first few, and an ellipsis when there are more.
std::string Sample(const Fiche::ClassificationCoverage::Gap& gap) {
    std::string named;
    for (const std::string& code : gap.First) {
        named += (named.empty() ? "" : ", ") + code;
    }
    return " (" + named + (gap.Count > gap.First.size() ? ", …)" : ")");
}

// Long enough for a title, short enough for a line: cut between characters.
std::string Shortened(const std::string& text, std::size_t most = 100) {
    if (text.size() <= most) {
        return text;
    }
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end) + "…";
}

// What the store holds beside the reference file; with a ClaML, the codes that it and the
// release file do not share, for a ClaML of another year to show at once.
std::string StoreSummary(const Inputs& inputs, const std::string& storeName,
                         const std::string& classification,
                         const std::optional<Fiche::ClassificationCoverage>& coverage) {
    std::string line = storeName + " écrit : la fiche de chaque code";
    if (coverage) {
        line += classification.empty()
                    ? std::string(", avec les notes de la ClaML")
                    : ", avec les notes de « " + Shortened(classification) + " »";
        const Fiche::ClassificationCoverage::Gap& missing = coverage->DiagnosesWithoutClass();
        const Fiche::ClassificationCoverage::Gap extra = coverage->CategoriesWithoutDiagnosis();
        if (missing.Count == 0 && extra.Count == 0) {
            line += " ; la ClaML et le fichier de la CIM-10 FR ont les mêmes codes";
        }
        if (missing.Count > 0) {
            line += " ; " +
                    Counted(missing.Count, "code du fichier de la CIM-10 FR absent",
                            "codes du fichier de la CIM-10 FR absents") +
                    " de la ClaML" + Sample(missing);
        }
        if (extra.Count > 0) {
            line += " ; " +
                    Counted(extra.Count, "catégorie de la ClaML absente",
                            "catégories de la ClaML absentes") +
                    " du fichier de la CIM-10 FR" + Sample(extra);
        }
    } else if (inputs.Release) {
        line += ", sans les notes de la classification (donnez aussi la CIM-10 FR en ClaML pour "
                "les avoir)";
    }
    return line;
}

// Made in advance and told in one write: when memory has run out, building the usual message
// would need some.
constexpr std::string_view OutOfMemoryLine = "morvane-import: mémoire insuffisante\n";

std::string Said(std::string_view line) {
    return std::string(ProgramName) + ": " + std::string(line) + "\n";
}

// Why the help or the version did not reach standard output, in morvane-find's words where
// the system's texts have none of their own.
std::string WriteFailure(int errnoValue) {
    return "erreur d'écriture : " + (errnoValue == ENOSPC  ? std::string("disque plein")
                                     : errnoValue == EBADF ? std::string("sortie fermée")
                                                           : ImportSystem::ErrorText(errnoValue));
}

// Running out of memory, anywhere in here, leaves it as std::bad_alloc, the messages' own
// making included.
int Run(int argc, char* const argv[], std::chrono::sys_days today, const ImportStreams& streams) {
    const auto say = [&](std::string_view line) { streams.Error(Said(line)); };
    try {
        const ImportArguments arguments = ImportArguments::Parse(argc, argv);
        switch (arguments.Wanted) {
        case ImportArguments::Request::BadUsage:
            streams.Error(Said(arguments.Problem) + HelpHint(ProgramName));
            return ImportTrouble;
        case ImportArguments::Request::ShowHelp:
        case ImportArguments::Request::ShowVersion: {
            const bool help = arguments.Wanted == ImportArguments::Request::ShowHelp;
            errno = 0;
            if (streams.Output(help ? ImportUsageText() : VersionText(ProgramName))) {
                return Imported;
            }
            // A reader that went away has nothing to be told.
            if (const int error = errno != 0 ? errno : EIO; error != EPIPE) {
                say(WriteFailure(error));
            }
            return ImportTrouble;
        }
        case ImportArguments::Request::Import:
            break;
        }

        Inputs inputs = Recognise(arguments.Files);
        const std::string storeName = Fiche::StoreNameFor(arguments.Output);
        if (storeName == arguments.Output) {
            throw ImportFailure(arguments.Output + " : c'est le nom que prend la fiche des codes " +
                                "à côté du fichier de référence ; choisissez un autre nom avec -o");
        }
        KeepInputsApart(inputs, arguments.Output);
        KeepInputsApart(inputs, storeName);
        LineText text;
        const std::string version = arguments.TableVersion
                                        ? text.FromUtf8(*arguments.TableVersion)
                                        : DefaultVersion(inputs, today, arguments.Day);
        ImportSystem::ReplacingFile output(arguments.Output);
        ImportSystem::ReplacingFile storeFile(storeName);
        ReferenceWriter writer(output);
        writer.WriteHeader(version);

        // The classification first: read whole, it goes into the store and is let go before
        // the other files are read.
        Fiche::FicheWriter fiche;
        std::string classification;
        std::optional<Fiche::ClassificationCoverage> coverage;
        if (inputs.Claml) {
            const Fiche::Classification read =
                ClamlFile::Read(inputs.Claml.get(), inputs.ClamlName);
            fiche.AddClassification(read);
            coverage.emplace(read);
            classification = read.Title;
        }

        ReleaseFile::Counts diagnoses;
        Fiche::Diagnosis diagnosis;
        const auto writeDiagnosis = [&](std::string_view code, char type, std::string_view label,
                                        std::string_view smrProfile, std::string_view psyType) {
            writer.WriteEntry(type, code, label);
            diagnosis.Code = code;
            diagnosis.Label = Ansi::ToUtf8(label);
            diagnosis.Type = type;
            diagnosis.SmrProfile = smrProfile;
            diagnosis.PsyType = psyType;
            fiche.AddDiagnosis(diagnosis);
            if (coverage) {
                coverage->Diagnosis(code);
            }
        };
        if (inputs.OtherHalf) {
            diagnoses = ReleaseHalves::Read({inputs.Release.get(), inputs.ReleaseName},
                                            {inputs.OtherHalf.get(), inputs.OtherHalfName}, text,
                                            writeDiagnosis);
        } else if (inputs.Release) {
            diagnoses =
                ReleaseFile::Read(inputs.Release.get(), inputs.ReleaseName, text, writeDiagnosis);
        }
        ProcedureList::Counts acts;
        if (inputs.Workbook) {
            Workbook workbook(inputs.Workbook.get(), inputs.WorkbookName);
            const ProcedureList::FicheParts parts{
                [&](Fiche::ActTitle&& title) { fiche.AddActTitle(title); },
                [&](Fiche::Act&& act) { fiche.AddAct(act); },
            };
            acts = ProcedureList::Read(
                workbook, arguments.Day.value_or(today), text,
                [&](std::string_view code, std::string_view label) {
                    writer.WriteEntry(ReferenceWriter::Procedure, code, label);
                },
                parts);
        }
        writer.Close();
        storeFile.Write(fiche.Finish({writer.Size(), writer.Hash()}, Ansi::ToUtf8(version)));
        // Made before the file is put in place: from then on the import stands, and running out
        // of memory must not turn it into a failure.
        std::string summary = Said(arguments.Output +
                                   " écrit : " + Summary(inputs, diagnoses, acts, text.Replaced()));
        if (const std::optional<std::string> note = ChapterXXNote(inputs, diagnoses)) {
            summary += Said(*note);
        }
        summary += Said(StoreSummary(inputs, storeName, classification, coverage));
        const std::string unsynced = " : son dossier n'a pas pu être synchronisé sur le disque";
        const std::string powerCut =
            " : le fichier pourrait ne pas survivre à une coupure de courant";
        const std::string unsyncedLine = Said(arguments.Output + unsynced + powerCut);
        const int folderError = storeFile.CommitWith(output);

        try {
            streams.Error(summary);
            if (folderError != 0) {
                // The file is in place and cannot be taken back: the import stands, but the
                // user must know that a power cut could still undo it. Without memory for the
                // error's text, the line made in advance says it without.
                std::string line;
                try {
                    line = Said(arguments.Output + unsynced + " (" +
                                ImportSystem::ErrorText(folderError) + ")" + powerCut);
                } catch (const std::bad_alloc&) {
                }
                streams.Error(line.empty() ? unsyncedLine : line);
            }
        } catch (const std::bad_alloc&) {
            // What could not be said changes nothing of what was done.
        }
        return Imported;
    } catch (const ImportFailure& failure) {
        say(failure.what());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        say(Ansi::ToUtf8(ErrorMessage(error)));
    }
    return ImportTrouble;
}

} // namespace

ImportStreams SystemStreams() {
    return {
        [](std::string_view text) {
            return ImportSystem::WriteText(ImportSystem::Stream::Output, text);
        },
        [](std::string_view text) {
            return ImportSystem::WriteText(ImportSystem::Stream::Error, text);
        },
    };
}

int ReportOutOfMemory(const ImportStreams& streams) noexcept {
    try {
        streams.Error(OutOfMemoryLine);
    } catch (...) {
        // Nothing more can be done to be heard.
    }
    return ImportTrouble;
}

int RunImportCommand(int argc, char* const argv[], std::chrono::sys_days today,
                     const ImportStreams& streams) {
    try {
        return Run(argc, argv, today, streams);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(streams);
    }
}
