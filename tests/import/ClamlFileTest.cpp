/*
 * Tests the ClaML reader by writing XML or zipped XML into a temporary folder, reading it through
 * ClamlFile::Read and turning the classification into one text line per class and per rubric, or
 * into the message of the ImportFailure it was refused with. Comparing whole Outcome variants lets
 * one check cover both the lines and the exact refusal. The parameterised suites cover how one
 * rubric's label is flattened into plain text, a whole classification, recognising a file by its
 * first bytes, telling a ClaML zip from other archives, reading at every bound, and every way a
 * file is refused.
 */
#include "ClamlFile.h"
#include "ImportFailure.h"
#include "ImportSystem.h"
#include "WorkbookBuilder.h"
#include "ZipArchive.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <variant>

namespace {

// Deleter for the std::FILE handles from ImportSystem::OpenInput, so every path out of a test
// closes the file; unique_ptr never calls it on a null handle.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Builds count copies of piece, reserving the full size first so the large inputs of the bound and
// refusal cases are built without repeated reallocation; a count of zero gives an empty string.
std::string Repeated(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// A ClaML document as ATIH writes its head, around the test's own elements.
std::string Document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE ClaML SYSTEM \"ClaML.dtd\">\n"
           "<ClaML version=\"2.0.0\">\n"
           "\t<Title date=\"2025-01-01\" name=\"CIM-10-FR\" version=\"2025\">CIM-10-FR "
           "2025</Title>\n"
           "\t<UsageKinds>\n"
           "\t\t<UsageKind mark=\"*\" name=\"aster\"/>\n"
           "\t\t<UsageKind mark=\"\xE2\x80\xA0\" name=\"dagger\"/>\n"
           "\t</UsageKinds>\n" +
           body + "</ClaML>\n";
}

// One category with one rubric of the test's labels.
std::string OneRubric(const std::string& labels) {
    // With no RubricKinds, Lines yields exactly four lines here: title, an empty inherited line,
    // the category line and the one rubric, so the rubric is always lines[3].
    return Document("<Class code=\"A41\" kind=\"category\"><Rubric kind=\"exclusion\">" + labels +
                    "</Rubric></Class>");
}

// A file's classes and rubrics a line each, or the message it is refused with.
using Outcome = std::variant<std::vector<std::string>, std::string>;

// Comma-separated codes with no comma before the first; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& codes) {
    std::string text;
    for (const std::string& code : codes) {
        text += (text.empty() ? "" : ",") + code;
    }
    return text;
}

// The order is fixed: title and version, inherited rubric kinds, then modifiers, modifier classes
// and classes, each followed by its rubrics indented by two spaces. Each rubric's references are
// appended as [code usage], with the usage left out when empty.
std::vector<std::string> Lines(const Fiche::Classification& classification) {
    std::vector<std::string> lines{"title " + classification.Title + " " + classification.Version,
                                   "inherited " + Joined(classification.InheritedKinds)};
    // Appends to lines through the captured reference, so rubrics land right after the line of the
    // modifier, modifier class or class that owns them.
    const auto rubrics = [&lines](const std::vector<Fiche::Rubric>& list) {
        for (const Fiche::Rubric& rubric : list) {
            std::string line = "  " + rubric.Kind + ": " + rubric.Text;
            for (const Fiche::Reference& reference : rubric.References) {
                line += " [" + reference.Code + (reference.Usage.empty() ? "" : " ") +
                        reference.Usage + "]";
            }
            lines.push_back(line);
        }
    };
    for (const Fiche::Modifier& modifier : classification.Modifiers) {
        lines.push_back("modifier " + modifier.Code);
        rubrics(modifier.Rubrics);
    }
    for (const Fiche::ModifierClass& modifierClass : classification.ModifierClasses) {
        // The usage follows the code only when set, so the ".0 dagger" and ".9" lines differ only
        // by it.
        lines.push_back("modifier class " + modifierClass.Modifier + " " + modifierClass.Code +
                        (modifierClass.Usage.empty() ? "" : " " + modifierClass.Usage));
        rubrics(modifierClass.Rubrics);
    }
    for (const Fiche::Class& each : classification.Classes) {
        // Superclass, usage, ModifiedBy and ExcludeModifier are each added only when non-empty, so
        // an empty <Class/> gives a line of just its empty kind, a space and its empty code.
        lines.push_back(
            each.Kind + " " + each.Code +
            (each.SuperClass.empty() ? "" : " in " + each.SuperClass) +
            (each.Usage.empty() ? "" : " " + each.Usage) +
            (each.ModifiedBy.empty() ? "" : " by " + Joined(each.ModifiedBy)) +
            (each.ExcludeModifier.empty() ? "" : " not " + Joined(each.ExcludeModifier)));
        rubrics(each.Rubrics);
    }
    return lines;
}

// Only ImportFailure is turned into a message. std::bad_alloc or any other exception leaves the
// test as an error rather than as a refusal, and name is the file name every message starts with.
Outcome ReadFile(const std::string& path, const std::string& name) {
    File file(ImportSystem::OpenInput(path));
    try {
        return Lines(ClamlFile::Read(file.get(), name));
    } catch (const ImportFailure& failure) {
        return std::string(failure.what());
    }
}

// Written in binary so line ends reach the reader unchanged and the line numbers in messages match
// the bytes as built.
Outcome ReadXml(const std::string& bytes) {
    TempDirectory folder;
    const std::string path = folder.File("cim10.xml");
    std::ofstream(path, std::ios::binary) << bytes;
    return ReadFile(path, "cim10.xml");
}

Outcome ReadZip(const WorkbookBuilder& builder) {
    TempDirectory folder;
    const std::string path = folder.File("cim10.zip");
    builder.Write(path);
    return ReadFile(path, "cim10.zip");
}

// An archive holding nothing but one XML part, without the workbook parts; refusals inside it name
// that part, cim10fr2025.xml.
WorkbookBuilder Zipped(const std::string& bytes) {
    return WorkbookBuilder().WithoutWorkbook().Part("cim10fr2025.xml", bytes);
}

// What one rubric's label becomes.
struct LabelCase {
    const char* Name;
    std::string Labels;
    // The expected rubric text, compared after the "  exclusion: " prefix that OneRubric's rubric
    // kind gives.
    std::string Line;
};

// googletest prints the parameter by its name instead of dumping the struct's bytes.
void PrintTo(const LabelCase& row, std::ostream* out) {
    *out << row.Name;
}

class ClamlLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(ClamlLabel, IsPlainText) {
    const Outcome outcome = ReadXml(OneRubric(GetParam().Labels));
    // Stops at a refusal and prints its message, since the std::get on the next line needs the
    // lines alternative.
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(outcome))
        << std::get<std::string>(outcome);
    const auto& lines = std::get<std::vector<std::string>>(outcome);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "  exclusion: " + GetParam().Line);
}

// The Name fields become the test names, so each must be unique and made of identifier characters.
// The cases show the flattening: runs of white space collapse and are trimmed; a reference is
// shown in place in parentheses with a space before it and its usage mark inside, then collected
// in brackets at the end of the whole rubric, under its code attribute when it has one (A07.-
// becomes [A07]). Paragraphs, fragments, list items and table rows each get a line, table cells
// are joined by " | ", and a French or language-less label wins over other languages.
INSTANTIATE_TEST_SUITE_P(
    Content, ClamlLabel,
    testing::Values(
        LabelCase{
            "white_space_collapsed_and_trimmed",
            "<Label xml:lang=\"fr\" xml:space=\"default\">\n\t  bactériémie \t\n SAI  </Label>",
            "bactériémie SAI"},
        LabelCase{"the_five_entities_and_character_references",
                  "<Label>&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos; &#233;t&#xE9;</Label>",
                  "<a> & \"b\" 'c' été"},
        LabelCase{"a_reference_in_place", "<Label>entérite<Reference>A18.3</Reference></Label>",
                  "entérite (A18.3) [A18.3]"},
        LabelCase{"a_reference_within_a_sentence",
                  "<Label>un code supplémentaire<Reference class=\"in brackets\">R57.2</Reference>"
                  "pour identifier le choc septique. </Label>",
                  "un code supplémentaire (R57.2) pour identifier le choc septique. [R57.2]"},
        LabelCase{"a_range_shown_as_written_leading_to_its_code",
                  "<Label>protozoaires<Reference code=\"A07\">A07.-</Reference></Label>",
                  "protozoaires (A07.-) [A07]"},
        LabelCase{"references_side_by_side",
                  "<Label>avortement<Reference code=\"O03\">O03-O07</Reference><Reference>O08.0"
                  "</Reference></Label>",
                  "avortement (O03-O07) (O08.0) [O03] [O08.0]"},
        LabelCase{
            "an_asterisk_reference_with_its_mark",
            "<Label>Abcès amibien du foie<Reference usage=\"aster\">K77.0</Reference> </Label>",
            "Abcès amibien du foie (K77.0*) [K77.0 aster]"},
        LabelCase{"a_dagger_reference_with_its_mark",
                  "<Label>Abcès du foie<Reference usage=\"dagger\"> A06.4 </Reference></Label>",
                  "Abcès du foie (A06.4\xE2\x80\xA0) [A06.4 dagger]"},
        LabelCase{"a_reference_before_a_punctuation_mark",
                  "<Label>voir<Reference>A00</Reference>, puis<Reference>A01</Reference>.</Label>",
                  "voir (A00), puis (A01). [A00] [A01]"},
        LabelCase{"paragraphs_on_lines_of_their_own",
                  "<Label>Comprend :<Para> les cas  </Para><Para>graves</Para>suite</Label>",
                  "Comprend :\nles cas\ngraves\nsuite"},
        LabelCase{"fragments_of_either_type_on_lines_of_their_own",
                  "<Label>\n<Fragment type=\"list\">consécutif à :</Fragment>\n"
                  "<Fragment type=\"item\">avortement<Reference>O08.0</Reference></Fragment>\n"
                  "</Label>",
                  "consécutif à :\navortement (O08.0) [O08.0]"},
        LabelCase{"a_term_inline",
                  "<Label>maladie de <Term class=\"eponym\">Crohn</Term> SAI</Label>",
                  "maladie de Crohn SAI"},
        LabelCase{"a_list_an_item_a_line",
                  "<Label>Sepsis :<List><ListItem>à streptocoques</ListItem><ListItem><Para>à "
                  "staphylocoques</Para></ListItem></List>fin</Label>",
                  "Sepsis :\nà streptocoques\nà staphylocoques\nfin"},
        LabelCase{"a_table_a_row_a_line_its_cells_between_bars",
                  "<Label><Table><Caption>Stades</Caption><THead><Row><Cell>Stade</Cell>"
                  "<Cell>Sens</Cell></Row></THead><TBody><Row><Cell>1</Cell><Cell><Para>léger"
                  "</Para><Para>voir<Reference>R52</Reference></Para></Cell></Row><Row><Cell/>"
                  "<Cell>grave</Cell></Row></TBody></Table></Label>",
                  "Stades\nStade | Sens\n1 | léger voir (R52)\n| grave [R52]"},
        LabelCase{"a_french_label_rather_than_another_language",
                  "<Label xml:lang=\"en\">other</Label><Label xml:lang=\"fr\">autre</Label>"
                  "<Label xml:lang=\"de\">andere</Label>",
                  "autre"},
        LabelCase{"a_label_without_language_as_french",
                  "<Label>autre</Label><Label xml:lang=\"en\">other</Label>", "autre"},
        LabelCase{"another_language_where_there_is_no_french",
                  "<Label xml:lang=\"en\">other<Reference>A01</Reference></Label>"
                  "<Label xml:lang=\"de\">andere</Label>",
                  "other (A01) [A01]"},
        LabelCase{"markup_of_the_text_never_kept",
                  "<Label><![CDATA[<b>gras</b>]]> <Include rubric=\"x\"/>fin</Label>",
                  "<b>gras</b> fin"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A made-up classification in the shapes of ATIH's file: a chapter, nested blocks, categories
// and subcategories, dagger codes, a modifier and its classes, rubrics of every kind.
const std::string Classification = Document(R"(	<RubricKinds>
		<RubricKind inherited="false" name="coding-hint"/>
		<RubricKind inherited="true" name="exclusion"/>
		<RubricKind name="note"><Display xml:lang="fr">Note</Display></RubricKind>
		<RubricKind inherited="false" name="preferred"/>
	</RubricKinds>
	<Modifier code="S04E10_4">
		<SubClass code=".0"/>
		<Rubric id="m1" kind="text">
			<Label xml:lang="fr" xml:space="default">
				<Para>Les subdivisions suivantes peuvent être utilisées avec les rubriques E10-E14 :</Para>
			</Label>
		</Rubric>
	</Modifier>
	<ModifierClass code=".0" modifier="S04E10_4" usage="dagger">
		<SuperClass code="S04E10_4"/>
		<Rubric kind="preferred"><Label xml:lang="fr">Avec coma</Label></Rubric>
		<Rubric kind="inclusion"><Label xml:lang="fr">Coma diabétique</Label></Rubric>
	</ModifierClass>
	<ModifierClass code=".9">
		<SuperClass code="S04E10_4"/>
		<Rubric kind="preferred"><Label xml:lang="fr">Sans complication</Label></Rubric>
	</ModifierClass>
	<Class code="IV" kind="chapter">
		<SubClass code="E00-E90"/>
		<Rubric kind="preferred"><Label xml:lang="fr">Maladies endocriniennes</Label></Rubric>
		<Rubric kind="note"><Label xml:lang="fr">Une note du chapitre</Label></Rubric>
	</Class>
	<Class code="E00-E90" kind="block">
		<SuperClass code="IV"/>
		<SubClass code="E10-E14"/>
		<Rubric kind="preferred"><Label xml:lang="fr">Groupe large</Label></Rubric>
	</Class>
	<Class code="E10-E14" kind="block">
		<SuperClass code="E00-E90"/>
		<SubClass code="E10"/>
		<Rubric kind="preferred"><Label xml:lang="fr">Diabète sucré</Label></Rubric>
		<Rubric kind="exclusion"><Label xml:lang="fr">diabète gestationnel<Reference>O24.4</Reference></Label></Rubric>
	</Class>
	<Class code="E10" kind="category">
		<Meta name="excludeOnPrecedingModifier" value="x"/>
		<SuperClass code="E10-E14"/>
		<ModifiedBy code="S04E10_4" all="true"/>
		<ModifiedBy code="S05E10_5"/>
		<Rubric kind="preferred"><Label xml:lang="fr">Diabète sucré de type 1</Label></Rubric>
		<Rubric kind="inclusion"><Label xml:lang="fr">Diabète insulinodépendant</Label></Rubric>
		<Rubric kind="exclusion"><Label xml:lang="fr">malnutrition<Reference>E12.-</Reference></Label></Rubric>
		<Rubric kind="coding-hint"><Label xml:lang="fr">Coder aussi</Label></Rubric>
		<Rubric kind="note"><Label xml:lang="fr">Une note</Label></Rubric>
		<Rubric kind="definition"><Label xml:lang="fr">Une définition</Label></Rubric>
		<Rubric kind="introduction"><Label xml:lang="fr">Une introduction</Label></Rubric>
		<Rubric kind="text"><Label xml:lang="fr">Un texte</Label></Rubric>
		<Rubric kind="footnote"><Label xml:lang="fr">Une note de bas de page</Label></Rubric>
		<Rubric kind="modifierlink"><Label xml:lang="fr"></Label></Rubric>
		<Rubric kind="note"><Label xml:lang="fr">Une seconde note</Label></Rubric>
	</Class>
	<Class code="E10.9" kind="category">
		<SuperClass code="E10"/>
		<ExcludeModifier code="S05E10_5"/>
		<Rubric kind="preferred"><Label xml:lang="fr">Sans complication</Label></Rubric>
	</Class>
	<Class code="A06.4" kind="category" usage="dagger">
		<SuperClass code="A06"/>
		<Rubric kind="preferred"><Label xml:lang="fr">Abcès amibien du foie<Reference usage="aster">K77.0</Reference></Label></Rubric>
	</Class>
)");

// Expected lines for Classification. "inherited exclusion,note" shows that a kind without the
// inherited attribute counts as inherited. The .9 modifier class, which has no modifier attribute,
// takes S04E10_4 from its SuperClass. SubClass, Meta and ModifiedBy's all attribute leave no
// trace, an empty label still gives "  modifierlink: ", and a reference without a code attribute
// is kept as written, [E12.-].
const std::vector<std::string> ClassificationLines = {
    "title CIM-10-FR 2025 2025",
    "inherited exclusion,note",
    "modifier S04E10_4",
    "  text: Les subdivisions suivantes peuvent être utilisées avec les rubriques E10-E14 :",
    "modifier class S04E10_4 .0 dagger",
    "  preferred: Avec coma",
    "  inclusion: Coma diabétique",
    "modifier class S04E10_4 .9",
    "  preferred: Sans complication",
    "chapter IV",
    "  preferred: Maladies endocriniennes",
    "  note: Une note du chapitre",
    "block E00-E90 in IV",
    "  preferred: Groupe large",
    "block E10-E14 in E00-E90",
    "  preferred: Diabète sucré",
    "  exclusion: diabète gestationnel (O24.4) [O24.4]",
    "category E10 in E10-E14 by S04E10_4,S05E10_5",
    "  preferred: Diabète sucré de type 1",
    "  inclusion: Diabète insulinodépendant",
    "  exclusion: malnutrition (E12.-) [E12.-]",
    "  coding-hint: Coder aussi",
    "  note: Une note",
    "  definition: Une définition",
    "  introduction: Une introduction",
    "  text: Un texte",
    "  footnote: Une note de bas de page",
    "  modifierlink: ",
    "  note: Une seconde note",
    "category E10.9 in E10 not S05E10_5",
    "  preferred: Sans complication",
    "category A06.4 in A06 dagger",
    "  preferred: Abcès amibien du foie (K77.0*) [K77.0 aster]",
};

// Every kind of rubric in the file's order; RubricKinds inherited unless marked false.
TEST(ClamlClasses, AreReadWithTheirLinksAndRubrics) {
    // Comparing whole Outcomes means a refusal message would fail here as well as wrong lines.
    EXPECT_EQ(ReadXml(Classification), Outcome(ClassificationLines));
}

// The same from ATIH's zip, deflated or stored.
TEST(ClamlClasses, AreReadFromTheirZip) {
    EXPECT_EQ(ReadZip(Zipped(Classification)), Outcome(ClassificationLines));
    // Stored writes the part without compression, so both the inflating path and the plain copy
    // path of the zip reader give the same lines.
    EXPECT_EQ(ReadZip(Zipped(Classification).Stored("cim10fr2025.xml")),
              Outcome(ClassificationLines));
}

// Without UsageKinds, the standard's marks.
TEST(ClamlClasses, MarksDefaultToTheStandardsOwn) {
    // A bare root with no UsageKinds: aster still shows "*" and dagger its standard mark, while
    // the unknown usage "autre" shows no mark in place but is kept in the brackets.
    const Outcome outcome =
        ReadXml("<ClaML><Class code=\"A06.4\"><Rubric kind=\"preferred\"><Label>foie<Reference "
                "usage=\"aster\">K77.0</Reference> et<Reference usage=\"dagger\">A06.4</Reference>"
                "<Reference usage=\"autre\">A00</Reference></Label></Rubric></Class></ClaML>");
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(outcome));
    EXPECT_EQ(std::get<std::vector<std::string>>(outcome).back(),
              "  preferred: foie (K77.0*) et (A06.4\xE2\x80\xA0) (A00) [K77.0 aster] [A06.4 "
              "dagger] [A00 autre]");
}

struct RecognitionCase {
    const char* Name;
    // The first bytes of a file; Recognises is given only this prefix, not a whole document.
    std::string Start;
    bool Recognised;
};

void PrintTo(const RecognitionCase& row, std::ostream* out) {
    *out << row.Name;
}

class ClamlRecognition : public testing::TestWithParam<RecognitionCase> {};

TEST_P(ClamlRecognition, ByTheRootElement) {
    EXPECT_EQ(ClamlFile::Recognises(GetParam().Start), GetParam().Recognised);
}

// The root must be the first element after a byte order mark, the declaration, comments and
// processing instructions, even when these contain '>'. A DOCTYPE's internal subset is skipped to
// its real end, past a "]>" quoted in an entity or inside a comment; without that end, or with a
// longer root name, or with ClaML only inside a comment, the start is not recognised.
INSTANTIATE_TEST_SUITE_P(
    Starts, ClamlRecognition,
    testing::Values(
        RecognitionCase{"atihs_head", Document("").substr(0, 120), true},
        RecognitionCase{"the_root_alone", "<ClaML>", true},
        RecognitionCase{"the_root_empty", "<ClaML/>", true},
        RecognitionCase{"after_a_byte_order_mark_and_comments",
                        "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<!-- a > b --><?pi x?>\n<ClaML "
                        "version=\"2.0.0\">",
                        true},
        RecognitionCase{"after_a_document_type_with_an_internal_subset",
                        "<!DOCTYPE ClaML [<!ENTITY a \"]>\"> <!-- ] > -->]>\n<ClaML>", true},
        RecognitionCase{"another_root", "<?xml version=\"1.0\"?><worksheet>", false},
        RecognitionCase{"a_longer_name", "<ClaMLs>", false},
        RecognitionCase{"a_name_in_a_comment_only", "<!-- <ClaML> -->", false},
        RecognitionCase{"a_document_type_without_its_end", "<!DOCTYPE ClaML [ <ClaML>", false},
        RecognitionCase{"a_release_file", "A00 Choléra\r\n", false},
        RecognitionCase{"a_zip", "PK\x03\x04", false}, RecognitionCase{"nothing", "", false}),
    [](const auto& info) { return std::string(info.param.Name); });

struct ArchiveCase {
    const char* Name;
    WorkbookBuilder Archive;
    bool Claml;
};

void PrintTo(const ArchiveCase& row, std::ostream* out) {
    *out << row.Name;
}

class ClamlArchive : public testing::TestWithParam<ArchiveCase> {};

// Only the archive's list of parts is judged, through ZipArchive::IsClamlArchive, without reading
// the XML.
TEST_P(ClamlArchive, HoldsOneXmlFile) {
    TempDirectory folder;
    const std::string path = folder.File("archive.zip");
    GetParam().Archive.Write(path);
    File file(ImportSystem::OpenInput(path));
    ZipArchive zip(file.get(), "archive.zip");
    EXPECT_EQ(ClamlFile::IsClamlArchive(zip), GetParam().Claml);
}

// A ClaML archive holds exactly one part ending in .xml, in any case; a workbook, a part of
// another kind, a name with a control character or a second XML part each make it something else.
INSTANTIATE_TEST_SUITE_P(
    Archives, ClamlArchive,
    testing::Values(
        ArchiveCase{"atihs_zip", Zipped("<ClaML/>"), true},
        ArchiveCase{"a_name_in_capitals", WorkbookBuilder().WithoutWorkbook().Part("CIM10.XML", ""),
                    true},
        ArchiveCase{"a_workbook", WorkbookBuilder().Sheet("A", {{"a"}}), false},
        ArchiveCase{"one_file_of_another_kind",
                    WorkbookBuilder().WithoutWorkbook().Part("cim10.txt", ""), false},
        ArchiveCase{"a_name_with_a_control_character",
                    WorkbookBuilder().WithoutWorkbook().Part("cim\x1B[2J.xml", ""), false},
        ArchiveCase{"two_xml_files", Zipped("<ClaML/>").Part("autre.xml", "<ClaML/>"), false}),
    [](const auto& info) { return std::string(info.param.Name); });

// At every bound at once, a file is read whole.
TEST(ClamlBounds, AreNotRefusedAtThemselves) {
    // Each reference adds " (A00)", six bytes, to the text in place, so text plus 256 references
    // reach RubricLimit exactly, and 256 is the reference limit itself. The code is CodeLimit
    // bytes long, and ClassLimit - 1 empty classes after the first make ClassLimit classes.
    const std::string references = Repeated("<Reference>A00</Reference>", 256);
    const std::string text(ClamlFile::RubricLimit - 256 * 6, 'x');
    const std::string code(ClamlFile::CodeLimit, 'A');
    // ClaML, Class, Rubric, Label: 28 more elements make the deepest 32.
    const std::string nested = Repeated("<Term>", 28) + "y" + Repeated("</Term>", 28);
    const Outcome outcome = ReadXml(
        "<ClaML><Class code=\"" + code + "\"><Rubric kind=\"note\"><Label>" + text + references +
        "</Label></Rubric><Rubric><Label>" + nested + "</Label></Rubric></Class>" +
        Repeated("<Class/>", ClamlFile::ClassLimit - 1) + "</ClaML>");
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(outcome))
        << std::get<std::string>(outcome);
    const auto& lines = std::get<std::vector<std::string>>(outcome);
    // Title and inherited lines, one line per class, then the first class's two rubrics.
    ASSERT_EQ(lines.size(), 2 + ClamlFile::ClassLimit + 2);
    // The bracketed references, six more bytes each, come on top of RubricLimit, so they are not
    // counted against the rubric's text.
    EXPECT_EQ(lines[3].size(), std::string("  note: ").size() + ClamlFile::RubricLimit +
                                   256 * std::string(" [A00]").size());
    // The second rubric has no kind, hence nothing before the colon, and the 28 nested Terms
    // flatten inline to their text.
    EXPECT_EQ(lines[4], "  : y");
}

// A file that is not what it says, or would take the reader past its bounds, stops it with
// one message naming it.
struct RefusalCase {
    const char* Name;
    // Made when the case runs: some take megabytes.
    std::function<Outcome()> Read;
    std::string Expected;
};

// Prints only the name, since Read is a function and Expected can be long.
void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.Name;
}

class ClamlRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ClamlRefusal, StopsTheReading) {
    // Outcome(Expected) holds the string alternative, so any successful reading fails this
    // comparison.
    EXPECT_EQ(GetParam().Read(), Outcome(GetParam().Expected));
}

const std::string EntityBomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE ClaML [\n"
                               " <!ENTITY lol \"lol\">\n"
                               " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
                               " <!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
                               " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
                               "]>\n<ClaML><Title>&lol3;</Title></ClaML>\n";

const std::string ExternalEntity =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE ClaML [<!ENTITY passwd SYSTEM \"file:///etc/passwd\">]>\n"
    "<ClaML><Title>&passwd;</Title></ClaML>\n";

// A prefix of size bytes; substr clamps a size past the end to the whole string.
std::string Cut(const std::string& bytes, std::size_t size) {
    return bytes.substr(0, size);
}

// Every message starts with the name given to ReadFile. "refusé" marks entities and bounds passed,
// "endommagé" XML that does not parse or a zip that cannot be read; inside a zip, the XML part's
// name is added.
INSTANTIATE_TEST_SUITE_P(
    Hostile, ClamlRefusal,
    testing::Values(
        RefusalCase{"an_entity_bomb", [] { return ReadXml(EntityBomb); },
                    "cim10.xml : fichier ClaML refusé : il déclare une entité (ligne 3), ce qui "
                    "n'est pas admis"},
        RefusalCase{"an_external_entity", [] { return ReadXml(ExternalEntity); },
                    "cim10.xml : fichier ClaML refusé : il déclare une entité (ligne 2), ce qui "
                    "n'est pas admis"},
        RefusalCase{"a_parameter_entity",
                    [] {
                        return ReadXml("<!DOCTYPE ClaML [<!ENTITY % dtd SYSTEM "
                                       "\"http://example.org/x.dtd\"> %dtd;]><ClaML/>");
                    },
                    "cim10.xml : fichier ClaML refusé : il déclare une entité (ligne 1), ce qui "
                    "n'est pas admis"},
        // The DTD would say what it is; it is never read.
        RefusalCase{"an_entity_the_dtd_would_declare",
                    [] { return ReadXml(Document("<Title>&copy;</Title>")); },
                    "cim10.xml : fichier ClaML refusé : il appelle une entité qu'il ne déclare "
                    "pas (ligne 9)"},
        RefusalCase{"an_entity_in_a_zip", [] { return ReadZip(Zipped(EntityBomb)); },
                    "cim10.zip : fichier ClaML refusé : cim10fr2025.xml déclare une entité (ligne "
                    "3), ce qui n'est pas admis"},
        RefusalCase{"another_root", [] { return ReadXml("<worksheet><ClaML/></worksheet>"); },
                    "cim10.xml : fichier ClaML refusé : ligne 1 : ce n'est pas un fichier ClaML "
                    "(son élément racine n'est pas ClaML)"},
        RefusalCase{"a_deep_nest",
                    [] {
                        return ReadXml(OneRubric("<Label>" + Repeated("<Para>", 40) + "x" +
                                                 Repeated("</Para>", 40) + "</Label>"));
                    },
                    "cim10.xml : fichier ClaML refusé : ligne 9 : plus de 32 éléments imbriqués"},
        RefusalCase{"elements_nested_without_end",
                    [] { return ReadXml("<ClaML>" + Repeated("<x>", 1 << 20)); },
                    "cim10.xml : fichier ClaML refusé : ligne 1 : plus de 32 éléments imbriqués"},
        RefusalCase{
            "a_huge_text",
            [] { return ReadXml(OneRubric("<Label>" + Repeated("mot ", 1 << 20) + "</Label>")); },
            "cim10.xml : fichier ClaML refusé : ligne 9 : une rubrique a plus de 64 Kio "
            "de texte"},
        RefusalCase{"a_rubric_of_many_small_texts",
                    [] {
                        // 4000 paragraphs of 26 letters come to 104 000 bytes, past 64 KiB, though
                        // no single text is large: the bound is on the rubric's total.
                        return ReadXml(OneRubric(
                            "<Label>" + Repeated("<Para>abcdefghijklmnopqrstuvwxyz</Para>", 4000) +
                            "</Label>"));
                    },
                    "cim10.xml : fichier ClaML refusé : ligne 9 : une rubrique a plus de 64 Kio "
                    "de texte"},
        // The parenthesis a reference opens with is counted too.
        RefusalCase{"a_rubric_full_before_a_reference",
                    [] {
                        // One byte short of RubricLimit before the reference, so the characters
                        // the reference adds in place are what cross it.
                        return ReadXml(OneRubric("<Label>" +
                                                 std::string(ClamlFile::RubricLimit - 1, 'x') +
                                                 "<Reference>A00</Reference></Label>"));
                    },
                    "cim10.xml : fichier ClaML refusé : ligne 9 : une rubrique a plus de 64 Kio "
                    "de texte"},
        RefusalCase{"a_huge_title",
                    [] {
                        // 1 MiB of title against its 64 KiB bound.
                        return ReadXml("<ClaML><Title>" + std::string(1 << 20, 't') +
                                       "</Title></ClaML>");
                    },
                    "cim10.xml : fichier ClaML refusé : ligne 1 : un titre a plus de 64 Kio de "
                    "texte"},
        RefusalCase{"a_huge_code",
                    [] {
                        // A 1000-byte code against the 64-byte bound on the code attribute.
                        return ReadXml("<ClaML><Class code=\"" + std::string(1000, 'A') +
                                       "\"/></ClaML>");
                    },
                    "cim10.xml : fichier ClaML refusé : ligne 1 : l'attribut code a plus de 64 "
                    "octets"},
        RefusalCase{"a_start_tag_past_what_expat_may_hold",
                    [] {
                        // One start tag of over 5 MiB is more than 4 MiB to parse in one piece;
                        // this message carries no line number.
                        return ReadXml("<ClaML><Class x=\"" + std::string(5 << 20, 'A') +
                                       "\"/></ClaML>");
                    },
                    "cim10.xml : fichier ClaML refusé : il a une balise ou une imbrication "
                    "démesurée (plus de 4 Mio à lire d'un tenant)"},
        RefusalCase{"too_many_references_in_a_rubric",
                    [] {
                        // One reference past the 256 that ClamlBounds reads whole.
                        return ReadXml(OneRubric(
                            "<Label>" + Repeated("<Reference>A00</Reference>", 257) + "</Label>"));
                    },
                    "cim10.xml : fichier ClaML refusé : ligne 9 : une rubrique a plus de 256 "
                    "références"},
        RefusalCase{"too_many_classes",
                    [] {
                        // One class past ClassLimit, which ClamlBounds reads whole.
                        return ReadXml("<ClaML>" + Repeated("<Class/>", ClamlFile::ClassLimit + 1) +
                                       "</ClaML>");
                    },
                    "cim10.xml : fichier ClaML refusé : ligne 1 : plus de 100 000 classes"},
        RefusalCase{"too_many_rubrics",
                    [] {
                        // RubricCountLimit/10 classes of ten rubrics each, then one more class
                        // whose single rubric is one past the bound.
                        return ReadXml("<ClaML>" +
                                       Repeated("<Class>" + Repeated("<Rubric/>", 10) + "</Class>",
                                                ClamlFile::RubricCountLimit / 10) +
                                       "<Class><Rubric/></Class></ClaML>");
                    },
                    "cim10.xml : fichier ClaML refusé : ligne 1 : plus de 200 000 rubriques"},
        // Each rubric is small, the whole is not.
        RefusalCase{"rubrics_past_what_the_classification_may_hold",
                    [] {
                        return ReadXml("<ClaML><Class>" +
                                       Repeated("<Rubric><Label>" + std::string(4000, 'x') +
                                                    "</Label></Rubric>\n",
                                                ClamlFile::HeldLimit / 4000) +
                                       "</Class></ClaML>");
                    },
                    "cim10.xml : fichier ClaML refusé : ligne 6087 : il tiendrait plus de 24 "
                    "Mio une fois lu"},
        RefusalCase{"a_file_cut_in_a_tag",
                    [] { return ReadXml(Cut(Classification, Classification.size() / 2 + 7)); },
                    "cim10.xml : fichier ClaML endommagé : il n'est pas du XML valide (ligne 45)"},
        RefusalCase{"a_file_cut_between_elements",
                    [] { return ReadXml(Cut(Classification, Classification.rfind("</ClaML>"))); },
                    "cim10.xml : fichier ClaML endommagé : il n'est pas du XML valide (ligne 74)"},
        RefusalCase{"mismatched_tags",
                    [] { return ReadXml(OneRubric("<Label><Para>x</Label></Para>")); },
                    "cim10.xml : fichier ClaML endommagé : il n'est pas du XML valide (ligne 9)"},
        RefusalCase{"an_empty_file", [] { return ReadXml(""); },
                    "cim10.xml : fichier ClaML endommagé : il n'est pas du XML valide (ligne 1)"},
        RefusalCase{"a_cut_zip",
                    [] {
                        // Builds a whole zip and then rewrites it without its last 30 bytes, where
                        // a zip ends with the record that locates its directory.
                        TempDirectory folder;
                        const std::string path = folder.File("cim10.zip");
                        Zipped(Classification).Write(path);
                        std::string bytes;
                        {
                            // Scoped so the input stream is closed before the same path is
                            // truncated and rewritten.
                            std::ifstream in(path, std::ios::binary);
                            bytes.assign(std::istreambuf_iterator<char>(in), {});
                        }
                        std::ofstream(path, std::ios::binary | std::ios::trunc)
                            << bytes.substr(0, bytes.size() - 30);
                        return ReadFile(path, "cim10.zip");
                    },
                    "cim10.zip : fichier ClaML endommagé ou incomplet (son archive zip est "
                    "illisible)"},
        RefusalCase{"a_zip_whose_xml_is_cut",
                    [] { return ReadZip(Zipped(Cut(Classification, 3000))); },
                    "cim10.zip : fichier ClaML endommagé : cim10fr2025.xml n'est pas du XML "
                    "valide (ligne 63)"},
        RefusalCase{"a_zip_of_another_kind",
                    [] { return ReadZip(WorkbookBuilder().Sheet("A", {{"a"}})); },
                    "cim10.zip : archive zip qui n'est pas celle d'un fichier ClaML (un seul "
                    "fichier .xml)"},
        // Said at once from what the entry says; when it says less, no more is read.
        RefusalCase{"a_zip_that_says_it_inflates_to_100_mio",
                    [] {
                        // The entry declares 100 MiB inflated, more than the 64 MiB bound, so the
                        // archive is refused before any inflating.
                        return ReadZip(
                            Zipped(Classification).DeclaredSize("cim10fr2025.xml", 100ull << 20));
                    },
                    "cim10.zip : fichier ClaML refusé : cim10fr2025.xml dépasse 64 Mio une fois "
                    "décompressé"},
        RefusalCase{"a_zip_that_inflates_to_100_mio_saying_less",
                    [] {
                        // 100 × 1024 comments of 1009 bytes inflate to about 100 MiB, but the
                        // entry declares 1000 bytes; inflating stops there, and the cut shows up
                        // as a checksum that does not match.
                        return ReadZip(
                            Zipped("<ClaML>" +
                                   Repeated("<!-- " + std::string(1000, 'c') + " -->", 100 * 1024) +
                                   "</ClaML>")
                                .DeclaredSize("cim10fr2025.xml", 1000));
                    },
                    "cim10.zip : fichier ClaML endommagé : cim10fr2025.xml a une somme de "
                    "contrôle fausse"},
        RefusalCase{"a_file_past_its_size",
                    [] {
                        // 65 × 1024 comments of 1009 bytes make a plain file of about 65 MiB,
                        // refused as past 64 MiB with no line number, before any other bound is
                        // reached.
                        return ReadXml(
                            "<ClaML>" +
                            Repeated("<!-- " + std::string(1000, 'c') + " -->", 65 * 1024) +
                            "</ClaML>");
                    },
                    "cim10.xml : fichier ClaML refusé : il dépasse 64 Mio"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
