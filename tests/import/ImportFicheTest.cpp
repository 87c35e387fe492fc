// The import with a ClaML: it goes with a release file, in any order and in either form, adds its
// notes to the store written beside the reference file, says which codes the two do not
// share, and on any failure leaves both old files as they were.

#include "FicheStore.h"
#include "FolderSnapshot.h"
#include "ImportCommand.h"
#include "ImportSystem.h"
#include "WorkbookBuilder.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The result of one in-process run. Status starts at -1 and takes RunImportCommand's return value.
// Err gathers everything written to the error stream, in order, so a test can search it for one
// line or compare it whole.
struct Outcome {
    int Status = -1;
    std::string Err;
};

// Builds argv as main would receive it: the program name first and a null pointer last, with argc
// counting only the strings. The pointers point into the by-value arguments vector, which outlives
// the call. Standard output is discarded and the error stream is appended to Err, and both report
// success, so no test here depends on standard output.
Outcome Import(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "morvane-import");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    Outcome outcome;
    const ImportStreams streams{
        [](std::string_view) { return true; },
        [&](std::string_view text) { return outcome.Err.append(text), true; },
    };
    outcome.Status = RunImportCommand(static_cast<int>(arguments.size()), argv.data(),
                                      ImportSystem::LocalToday(), streams);
    return outcome;
}

// Seven diagnoses with fields split by "|" and lines ended by CR LF. Each accent is one escaped
// byte here but two in the ClaML below, so the import reads two encodings. Codes have no dot
// (A064) where the ClaML writes A06.4, and the store is looked up in both forms below.
const std::string Release = "A00   |3|OOO|0|CHOLERA|Chol\xE9ra\r\n"
                            "A000  |0|OOO|0|CHOLERA|Chol\xE9ra \xE0 Vibrio cholerae 01\r\n"
                            "A06   |3|OOO|0|AMIBIASE|Amibiase\r\n"
                            "A064  |0|OONO|1|ABCES|Abc\xE8s amibien du foie\r\n"
                            "K70   |3|OOO|0|MALADIE|Maladie alcoolique du foie\r\n"
                            "K703  |0|OOO|0|CIRRHOSE|Cirrhose alcoolique (du foie)\r\n"
                            "K770  |0|OOO|3|ATTEINTES|Atteintes h\xE9patiques\r\n";

// The title gives the "CIM-10-FR 2025" that the import's summary quotes. The usage kinds aster and
// dagger and the rubric kinds preferred and exclusion are the ones the classes below use.
std::string Claml(const std::string& classes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE ClaML SYSTEM \"ClaML.dtd\">\n"
           "<ClaML version=\"2.0.0\">\n"
           "<Title date=\"2025-01-01\" name=\"CIM-10-FR\" version=\"2025\">CIM-10-FR "
           "2025</Title>\n"
           "<UsageKinds><UsageKind mark=\"*\" name=\"aster\"/>"
           "<UsageKind mark=\"\xE2\x80\xA0\" name=\"dagger\"/></UsageKinds>\n"
           "<RubricKinds><RubricKind inherited=\"false\" name=\"preferred\"/>"
           "<RubricKind inherited=\"false\" name=\"exclusion\"/></RubricKinds>\n" +
           classes + "</ClaML>\n";
}

// Gives one Class element: a SuperClass only when parent is non-empty, a preferred label, then
// `more` verbatim, such as a further rubric. For example, Class("A06", "category", "A00-A09", ...)
// puts A06 under block A00-A09.
std::string Class(const std::string& code, const std::string& kind, const std::string& parent,
                  const std::string& label, const std::string& more = "") {
    return "<Class code=\"" + code + "\" kind=\"" + kind + "\">" +
           (parent.empty() ? "" : "<SuperClass code=\"" + parent + "\"/>") +
           "<Rubric kind=\"preferred\"><Label xml:lang=\"fr\">" + label + "</Label></Rubric>" +
           more + "</Class>\n";
}

// The release file's year: every diagnosis has its class.
const std::string SameYear = Claml(
    Class("I", "chapter", "", "Certaines maladies infectieuses") +
    Class("A00-A09", "block", "I", "Maladies intestinales infectieuses") +
    Class("A00", "category", "A00-A09", "Chol\xC3\xA9ra") +
    Class("A00.0", "category", "A00", "\xC3\x80 Vibrio cholerae 01") +
    Class("A06", "category", "A00-A09", "Amibiase") +
    "<Class code=\"A06.4\" kind=\"category\" usage=\"dagger\"><SuperClass code=\"A06\"/>"
    "<Rubric kind=\"preferred\"><Label xml:lang=\"fr\">Abc\xC3\xA8s amibien du foie<Reference "
    "usage=\"aster\">K77.0</Reference></Label></Rubric></Class>\n" +
    Class("K70", "category", "", "Maladie alcoolique du foie") +
    Class("K70.3", "category", "K70", "Cirrhose alcoolique",
          "<Rubric kind=\"exclusion\"><Label>h\xC3\xA9patite <Reference>K70.1</Reference>"
          "</Label></Rubric>") +
    Class("K77.0", "category", "", "Atteintes h\xC3\xA9patiques"));

// Members are initialised in declaration order, so Folder exists before any name is made from it.
// Output and Store are only names: no file exists under them until an import runs or a test writes
// one.
class ImportFiche : public testing::Test {
protected:
    TempDirectory Folder;
    std::string Output = Folder.File("CIM10.TXT");
    // Output's stem with .db, the name the success message gives the store written beside the
    // reference file.
    std::string Store = Folder.File("CIM10.db");
    std::string ReleaseFile = Folder.Write("LIBCIM10MULTI.TXT", Release);
    std::string Xml = Folder.Write("cim10fr2025.xml", SameYear);

    // Packs the same ClaML as the only entry of a zip with no workbook. Every call rewrites the
    // same path.
    std::string Zip() {
        const std::string path = Folder.File("cim10fr2025.zip");
        WorkbookBuilder().WithoutWorkbook().Part("cim10fr2025.xml", SameYear).Write(path);
        return path;
    }

    // Opens the store for the reference file Output and returns each item of a code as
    // "kind<TAB>source<TAB>text", in the store's order. An unknown code gives an empty vector. A
    // store that is not Ready fails the test without stopping it.
    std::vector<std::string> Kinds(const std::string& code) {
        const Fiche::FicheStore store = Fiche::FicheStore::Open(Output);
        EXPECT_EQ(store.State(), Fiche::FicheStore::Status::Ready) << store.Problem();
        std::vector<std::string> lines;
        if (const std::optional<Fiche::FicheItems> items = store.Lookup(code)) {
            for (const Fiche::Item& item : *items) {
                lines.push_back(item.Kind + "\t" + item.Source + "\t" + item.Text);
            }
        }
        return lines;
    }
};

// With the ClaML, in any order and as the XML or its zip, the store holds its notes.
TEST_F(ImportFiche, TheClamlsNotesReachTheStoreInAnyOrderAndForm) {
    // A06.4's own label comes first, then its chapter, block and category from the SuperClass
    // chain I, A00-A09, A06. The last three items come from the release line's fields 0, OONO and
    // 1.
    const std::vector<std::string> expected{
        "code\tA06.4\tAbc\xC3\xA8s amibien du foie",
        "chapitre\tI\tI Certaines maladies infectieuses",
        "groupe\tA00-A09\tA00-A09 Maladies intestinales infectieuses",
        "catégorie\tA06\tA06 Amibiase",
        "type MCO/HAD\tA06.4\tType 0 : pas de restriction",
        "profil SMR\tA06.4\tOONO : FPP oui, MMP oui, AE non, DAS oui",
        "type PSY\tA06.4\t1 : emploi restreint en psychiatrie (RIM-P), voir la notice de l'ATIH",
    };
    // Every pass writes to the same Output, so passes after the first run over the reference file
    // and store that the previous pass left.
    for (const std::vector<std::string>& files :
         {std::vector{ReleaseFile, Xml}, std::vector{Xml, ReleaseFile},
          std::vector{Zip(), ReleaseFile}}) {
        std::vector<std::string> arguments{"-o", Output, "-t", "v"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        const Outcome outcome = Import(arguments);
        ASSERT_EQ(outcome.Status, 0) << outcome.Err;
        EXPECT_NE(outcome.Err.find("morvane-import: " + Store +
                                   " écrit : la fiche de chaque code, avec les notes de « "
                                   "CIM-10-FR 2025 » ; la ClaML et le fichier de la CIM-10 FR ont "
                                   "les mêmes codes\n"),
                  std::string::npos)
            << outcome.Err;
        std::vector<std::string> lines = Kinds("A06.4");
        // Only this prefix is fixed. Later items, such as the dagger line, are searched for
        // anywhere.
        ASSERT_GE(lines.size(), expected.size());
        EXPECT_EQ(std::vector(lines.begin(), lines.begin() + expected.size()), expected);
        // The asterisk code that the dagger code goes with.
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), "dague\tK77.0\tAtteintes h\xC3\xA9patiques"),
            lines.end())
            << testing::PrintToString(lines);
        // The exclusion's inner Reference is put in parentheses: "hépatite " and "K70.1" give
        // "hépatite (K70.1)", though K70.1 is a code of neither file.
        EXPECT_EQ(Kinds("K703").back(), "exclusion\tK70.3\th\xC3\xA9patite (K70.1)");
    }
}

// A ClaML of another year says at once which codes the two files do not share.
TEST_F(ImportFiche, CodesTheTwoFilesDoNotShareAreCountedAndNamed) {
    // Only A00 and A00.0 are shared. The release's A06, A06.4, K70, K70.3 and K77.0 make the 5,
    // and the ClaML's B99 and C00 make the 2.
    const std::string other =
        Folder.Write("autre.xml", Claml(Class("A00", "category", "", "Chol\xC3\xA9ra") +
                                        Class("A00.0", "category", "A00", "Vibrio") +
                                        Class("B99", "category", "", "Autres") +
                                        Class("C00", "category", "", "Tumeur")));
    // Codes that differ are reported, not refused: the status stays 0.
    const Outcome outcome = Import({"-o", Output, "-t", "v", ReleaseFile, other});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_NE(outcome.Err.find(
                  " ; 5 codes du fichier de la CIM-10 FR absents de la ClaML (A06, "
                  "A06.4, K70, K70.3, K77.0) ; 2 catégories de la ClaML absentes du fichier de la "
                  "CIM-10 FR (B99, C00)\n"),
              std::string::npos)
        << outcome.Err;
}

struct RefusalCase {
    const char* Name;
    std::vector<std::string> Files; // {release}, {xml}, {zip}, {bomb} stand for the files
    std::string Output;             // the -o given, in the folder
    std::string Said;               // after "morvane-import: "; {dir} is the folder
};

// Lets gtest name a failing row by its Name instead of printing its bytes.
void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.Name;
}

// Reuses the fixture so that each row gets the same folder, release file and XML, and the
// parameter only picks the arguments.
class ImportFicheRefusal : public ImportFiche, public testing::WithParamInterface<RefusalCase> {};

// Refused, the import changes nothing: the old reference file and its old store stay.
TEST_P(ImportFicheRefusal, LeavesBothOldFiles) {
    // Old contents under both names, so any write, rename or removal shows in the snapshot
    // comparison.
    Folder.Write("CIM10.TXT", "old reference");
    Folder.Write("CIM10.db", "old store");
    // The entity declarations sit on the file's second line, the line the expected message names.
    const std::string bomb = Folder.Write(
        "bombe.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE ClaML [<!ENTITY a \"aaaaaaaaaa\">"
                     "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n<ClaML>&b;</ClaML>\n");
    const std::string zip = Zip();
    // Keeps only the zip's first half, so the directory the zip format keeps at its end is lost.
    const std::string cut =
        Folder.Write("coupe.zip", FileContents(zip).substr(0, FileContents(zip).size() / 2));
    // Every input is made whether or not a row uses it, so the snapshot below differs only by what
    // the import itself does.
    const std::map<std::string, std::string> files{{"{release}", ReleaseFile},
                                                   {"{xml}", Xml},
                                                   {"{zip}", zip},
                                                   {"{bomb}", bomb},
                                                   {"{cut}", cut}};
    const std::map<std::string, std::string> before = FolderSnapshot(Folder.Path());
    std::vector<std::string> arguments{"-o", Folder.File(GetParam().Output)};
    for (const std::string& file : GetParam().Files) {
        // at() throws on an unknown placeholder, so a mistyped one fails the row instead of
        // passing an empty name.
        arguments.push_back(files.at(file));
    }
    const Outcome outcome = Import(arguments);
    std::string said = GetParam().Said;
    // The folder with the system's separator after it.
    for (std::size_t at; (at = said.find("{dir}/")) != std::string::npos;) {
        // Six is the length of "{dir}/". The loop repeats because a message may name the folder
        // twice, as two_clamls does.
        said.replace(at, 6, (Folder.Path() / "").string());
    }
    // A refusal is exactly one line after the program name, so nothing else was said before it.
    EXPECT_EQ(outcome.Status, 2);
    EXPECT_EQ(outcome.Err, "morvane-import: " + said + "\n");
    EXPECT_EQ(FolderSnapshot(Folder.Path()), before);
}

// The lambda names each row by its Name, giving test names such as
// Inputs/ImportFicheRefusal.LeavesBothOldFiles/two_clamls.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ImportFicheRefusal,
    testing::Values(
        RefusalCase{"a_claml_alone",
                    {"{xml}"},
                    "CIM10.TXT",
                    "{dir}/cim10fr2025.xml : la ClaML ne donne que les notes des diagnostics ; "
                    "donnez aussi le fichier de la CIM-10 FR de la même année (LIBCIM10MULTI.TXT)"},
        RefusalCase{"two_clamls",
                    {"{release}", "{xml}", "{zip}"},
                    "CIM10.TXT",
                    "{dir}/cim10fr2025.zip : une seule CIM-10 FR en ClaML à la fois (déjà "
                    "{dir}/cim10fr2025.xml)"},
        RefusalCase{"a_claml_that_declares_entities",
                    {"{release}", "{bomb}"},
                    "CIM10.TXT",
                    "{dir}/bombe.xml : fichier ClaML refusé : il déclare une entité (ligne 2), ce "
                    "qui n'est pas admis"},
        // Too damaged to list its entries, a zip is told by the name ATIH gives it.
        RefusalCase{"a_cut_claml_zip",
                    {"{release}", "{cut}"},
                    "CIM10.TXT",
                    "{dir}/coupe.zip : fichier ClaML endommagé ou incomplet (son archive zip est "
                    "illisible)"},
        RefusalCase{"an_output_named_as_its_store",
                    {"{release}"},
                    "CIM10.db",
                    "{dir}/CIM10.db : c'est le nom que prend la fiche des codes à côté du fichier "
                    "de référence ; choisissez un autre nom avec -o"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The store names the reference file it was made with: once that file changes, the viewers
// find no notes in it.
TEST_F(ImportFiche, TheStoreGoesWithItsReferenceFileOnly) {
    ASSERT_EQ(Import({"-o", Output, "-t", "v", ReleaseFile, Xml}).Status, 0);
    EXPECT_EQ(Fiche::FicheStore::Open(Output).State(), Fiche::FicheStore::Status::Ready);
    // Appending keeps every old byte and adds one line, so even a pure addition makes the store
    // report OtherReference instead of Ready.
    std::ofstream(Output, std::ios::binary | std::ios::app) << "0 Z99\tAjout\r\n";
    EXPECT_EQ(Fiche::FicheStore::Open(Output).State(), Fiche::FicheStore::Status::OtherReference);
}

} // namespace
