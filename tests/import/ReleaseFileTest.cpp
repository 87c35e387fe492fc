/*
 * Tests the release-file reader end to end: each case's bytes go into a temporary file,
 * ReleaseFile::Read reads it, and what its callback received, or the ImportFailure message, is
 * compared with an expected value. ReadRelease turns a read into either a Read or a string, so one
 * parameterised test covers good files and bad ones alike. The other suites test
 * ReleaseFile::IsCode on code shapes, the SMR profile and PSY type handed to the callback, the
 * chapter XX counts, and ReleaseFile::Recognises on the opening of a file.
 */
#include "ReleaseFile.h"
#include "ImportFailure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <variant>

namespace {

// What a successful read yields: the callback's lines in the order it saw them, and the reader's
// two counts; the defaulted equality lets a whole result be checked in one EXPECT_EQ.
struct Read {
    std::vector<std::string> Lines; // "TYPE CODE|label" in Windows-1252, as kept
    std::size_t Deleted = 0;
    // Lines whose code was already seen; a_code_seen_again_left_out expects 2, because A00 comes
    // back twice after its first line.
    std::size_t Repeated = 0;
    bool operator==(const Read&) const = default;
};

// Lets gtest show a failing Read as its quoted lines and both counts, not as raw object bytes; it
// is found by argument lookup because it shares Read's namespace.
void PrintTo(const Read& read, std::ostream* out) {
    *out << "{";
    for (const std::string& line : read.Lines) {
        *out << '"' << line << "\" ";
    }
    *out << "deleted " << read.Deleted << ", repeated " << read.Repeated << "}";
}

// Deleter for unique_ptr, so the temporary file is closed on every way out, including the
// runtime_error below and a caught ImportFailure.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// What the release file's reader makes of the bytes: its lines, or the message it fails with.
std::variant<Read, std::string> ReadRelease(const std::string& bytes) {
    // tmpfile opens in binary update mode, so CR, LF, a BOM and high bytes reach the reader
    // exactly as the case wrote them.
    std::unique_ptr<std::FILE, CloseFile> file(std::tmpfile());
    // A failed open, a short write or a failed rewind throws runtime_error rather than returning a
    // string, so a setup fault can never pass as an expected message; the rewind makes the reader
    // start at byte 0.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fseek(file.get(), 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot write a temporary file");
    }
    LineText text;
    Read read;
    try {
        const ReleaseFile::Counts counts = ReleaseFile::Read(
            file.get(), "LIB.TXT", text,
            [&](std::string_view code, char type, std::string_view label, auto, auto) {
                // Each kept code is flattened to type, code and label, e.g. type '3', code A00 and
                // label Choléra give "3 A00|Choléra"; the last two arguments are ignored here.
                read.Lines.push_back(std::string(1, type) + " " + std::string(code) + "|" +
                                     std::string(label));
            });
        read.Deleted = counts.Deleted;
        read.Repeated = counts.Repeated;
        // Kept must equal the callback's calls, so a code that is counted but not handed on, or
        // the reverse, fails even when the lines match.
        EXPECT_EQ(counts.Kept, read.Lines.size());
    } catch (const ImportFailure& failure) {
        // Only ImportFailure becomes the expected string; any other exception escapes and fails
        // the test.
        return failure.what();
    }
    return read;
}

// One table row: Name is the test's name suffix, and Expected holds either the whole Read or the
// exact failure message.
struct ReleaseCase {
    const char* Name;
    std::string Bytes;
    std::variant<Read, std::string> Expected;
};

// Only the name is printed, so a failing row does not dump up to 78 000 bytes of input.
void PrintTo(const ReleaseCase& row, std::ostream* out) {
    *out << row.Name;
}

class ReleaseFileRead : public testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseFileRead, KeepsTheCodesCodersMayPick) {
    // A Read compared with a message, or the reverse, is unequal, so a file that should fail but
    // reads, or reads but should fail, is caught too.
    EXPECT_EQ(ReadRelease(GetParam().Bytes), GetParam().Expected);
}

// Lines of plain ASCII, 78 000 bytes of them, past the first 64 KiB, and what the reader keeps.
constexpr int AsciiCount = 3000;

// Each line is 26 bytes: "A10000" (6), "|0|OOO|0|X|" (11), "Cholera" (7) and CR LF (2); 3000 of
// them make 78 000 bytes, past 65 536, so the line that follows starts beyond the first 64 KiB
// buffer.
std::string AsciiLines() {
    std::string lines;
    for (int i = 0; i < AsciiCount; ++i) {
        lines += "A" + std::to_string(10000 + i) + "|0|OOO|0|X|Cholera\r\n";
    }
    return lines;
}

// Expected lines for AsciiLines: type 0, codes A10000 to A12999 with label Cholera, then the
// case's own last line.
std::vector<std::string> AsciiRead(const std::string& last) {
    std::vector<std::string> read;
    for (int i = 0; i < AsciiCount; ++i) {
        read.push_back("0 A" + std::to_string(10000 + i) + "|Cholera");
    }
    read.push_back(last);
    return read;
}

// A type 3 line whose label holds the Windows-1252 byte E9.
const std::string Cholera = "A00   |3|OOO|0|CHOLERA|Chol\xE9ra\r\n";
// A type 3 line whose label starts with the deleted mark; with it, the cases expect the code to be
// left out and counted in Deleted, while deleted_mark_only_with_type_3 shows the same mark under
// type 0 is kept.
const std::string Deleted =
    "A90   |3|OOO|0|*** SU17 *** DENGUE|*** SU17 *** Dengue [dengue classique]\r\n";

// Read{{...}, n} fills Lines and Deleted and leaves Repeated at 0 unless a third value is given.
// The prefix "A00   |3|OOO|0|X|" is 17 bytes: with 65535 - 17 letters, the CR is byte 65 536, the
// last of the first buffer, and its LF the first of the next; with 65536 - 17 letters, the line is
// exactly 65 536 bytes before CR LF and is kept, while 200 000 letters fail. The UTF-8 cases
// expect the same label bytes as their Windows-1252 counterparts.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReleaseFileRead,
    testing::Values(
        // Field 1 without its padding, field 6 trimmed.
        ReleaseCase{"code_unpadded_and_long_label_trimmed",
                    "A000  |0|OOO|0|CHOLERA A VIBRIO|  Chol\xE9ra \xE0 Vibrio cholerae 01 \r\n",
                    Read{{"0 A000|Chol\xE9ra \xE0 Vibrio cholerae 01"}, 0}},
        ReleaseCase{"parents_of_type_3_stay", Cholera, Read{{"3 A00|Chol\xE9ra"}, 0}},
        ReleaseCase{"deleted_codes_left_out", Cholera + Deleted, Read{{"3 A00|Chol\xE9ra"}, 1}},
        ReleaseCase{"deleted_mark_only_with_type_3", "A90   |0|OOO|0|X|*** SU17 *** Dengue\r\n",
                    Read{{"0 A90|*** SU17 *** Dengue"}, 0}},
        // The type MCO/HAD is kept as ATIH writes it, each of the five.
        ReleaseCase{"every_type_kept",
                    "A00   |3|NNN|3|CHOLERA|Chol\xE9ra\r\nA000  |0|OOO|0|X|Vibrio\r\n"
                    "A289  |1|NNO|1|X|Anthropozoonose\r\nV010  | 2 |NNN|0|X|Pi\xE9ton\r\n"
                    "Z000  |4|NNO|0|X|Examen\r\n",
                    Read{{"3 A00|Chol\xE9ra", "0 A000|Vibrio", "1 A289|Anthropozoonose",
                          "2 V010|Pi\xE9ton", "4 Z000|Examen"},
                         0}},
        ReleaseCase{"type_5_unknown", Cholera + "A01   |5|OOO|0|X|Y\r\n",
                    "LIB.TXT, ligne 2 : type MCO/HAD « 5 » inconnu (de 0 à 4)"},
        ReleaseCase{"type_empty", "A01   ||OOO|0|X|Y\r\n",
                    "LIB.TXT, ligne 1 : type MCO/HAD «  » inconnu (de 0 à 4)"},
        ReleaseCase{"type_of_two_digits", "A01   |03|OOO|0|X|Y\r\n",
                    "LIB.TXT, ligne 1 : type MCO/HAD « 03 » inconnu (de 0 à 4)"},
        ReleaseCase{"type_a_letter", "A01   |C|OOO|0|X|Y\r\n",
                    "LIB.TXT, ligne 1 : type MCO/HAD « C » inconnu (de 0 à 4)"},
        ReleaseCase{"codes_with_a_plus", "B24+0 |0|OOO|0|X|Maladie VIH\r\n",
                    Read{{"0 B24+0|Maladie VIH"}, 0}},
        ReleaseCase{"lf_line_ends",
                    "A00   |3|OOO|0|X|Chol\xE9ra\nA01   |3|OOO|0|X|Typho\xEF"
                    "de\n",
                    Read{{"3 A00|Chol\xE9ra", "3 A01|Typho\xEF"
                                              "de"},
                         0}},
        ReleaseCase{"last_line_without_end", "A00   |3|OOO|0|X|Chol\xE9ra",
                    Read{{"3 A00|Chol\xE9ra"}, 0}},
        ReleaseCase{"empty_lines_passed_over", "\r\n" + Cholera + "\r\n  \r\n\x1A",
                    Read{{"3 A00|Chol\xE9ra"}, 0}},
        ReleaseCase{"utf8_with_its_mark",
                    "\xEF\xBB\xBF"
                    "A00   |3|OOO|0|X|Chol\xC3\xA9ra \xC5\x93il\r\n",
                    Read{{"3 A00|Chol\xE9ra \x9Cil"}, 0}},
        ReleaseCase{"utf8_without_mark", "A00   |3|OOO|0|X|Chol\xC3\xA9ra\r\n",
                    Read{{"3 A00|Chol\xE9ra"}, 0}},
        ReleaseCase{"windows_1252_that_is_not_utf8", "A00   |3|OOO|0|X|\xC3\xA9t\xE9\r\n",
                    Read{{"3 A00|\xC3\xA9t\xE9"}, 0}},
        // The first line past ASCII decides, however far into the file it is.
        ReleaseCase{"utf8_whose_first_accent_is_past_64_kib",
                    AsciiLines() + "Z00   |3|OOO|0|X|Chol\xC3\xA9ra\r\n",
                    Read{AsciiRead("3 Z00|Chol\xE9ra"), 0}},
        ReleaseCase{"windows_1252_whose_first_accent_is_past_64_kib",
                    AsciiLines() + "Z00   |3|OOO|0|X|\xC3\xA9t\xE9\r\n",
                    Read{AsciiRead("3 Z00|\xC3\xA9t\xE9"), 0}},
        ReleaseCase{"nothing_but_deleted_codes", Deleted + Deleted,
                    "LIB.TXT : aucun diagnostic à écrire : ses 2 codes sont tous marqués "
                    "supprimés"},
        ReleaseCase{"no_code_at_all", "\r\n\r\n",
                    "LIB.TXT : aucun diagnostic à écrire : le fichier ne tient aucun code"},
        ReleaseCase{"cr_line_ends",
                    "A00   |3|OOO|0|X|Chol\xE9ra\rA01   |3|OOO|0|X|Typho\xEF"
                    "de\r\rA02   |3|OOO|0|X|Salmonelles\r",
                    Read{{"3 A00|Chol\xE9ra",
                          "3 A01|Typho\xEF"
                          "de",
                          "3 A02|Salmonelles"},
                         0}},
        // Each of CR, LF and CR LF is one line end, so the line numbers stay right.
        ReleaseCase{"mixed_line_ends_counted_once",
                    Cholera + "A01   |3|OOO|0|X|Y\nA02   |3|OOO|0|X|Z\r" + "A03|X\r\n",
                    "LIB.TXT, ligne 4 : 2 champs séparés par « | » au lieu de six"},
        // The CR of a CR LF ends the first 64 KiB buffer, its LF begins the next.
        ReleaseCase{"cr_lf_cut_by_the_buffer",
                    "A00   |3|OOO|0|X|" + std::string(65535 - 17, 'a') + "\r\nA01|X\r\n",
                    "LIB.TXT, ligne 2 : 2 champs séparés par « | » au lieu de six"},
        // Control characters of a label become spaces.
        ReleaseCase{"label_with_a_tab_and_a_ctrl_z",
                    "A00   |3|OOO|0|X|b\tc\x1A"
                    "d\r\n",
                    Read{{"3 A00|b c d"}, 0}},
        ReleaseCase{"a_code_seen_again_left_out",
                    Cholera + "A00   |0|OOO|0|X|Autre\r\nA00|0|OOO|0|X|Encore\r\n",
                    Read{{"3 A00|Chol\xE9ra"}, 0, 2}},
        // A field more, wherever it is, would shift or glue the labels.
        ReleaseCase{"seven_fields", "A00   |3|NNN|3|CHOLERA|Chol\xE9ra|X\r\n",
                    "LIB.TXT, ligne 1 : 7 champs séparés par « | » au lieu de six"},
        ReleaseCase{"fewer_than_six_fields", Cholera + "\r\nA01   |3|OOO|0|TYPHOIDE\r\n",
                    "LIB.TXT, ligne 3 : 5 champs séparés par « | » au lieu de six"},
        // A file without line ends is not held whole: its first 64 KiB already say what it is.
        ReleaseCase{"a_line_past_64_kib", Cholera + "A01   |3|OOO|0|X|" + std::string(200000, 'x'),
                    "LIB.TXT, ligne 2 : ligne de plus de 65536 octets, ce qu'aucun fichier de la "
                    "CIM-10 FR n'a"},
        ReleaseCase{"a_line_of_64_kib", "A01   |3|OOO|0|X|" + std::string(65536 - 17, 'x') + "\r\n",
                    Read{{"3 A01|" + std::string(65536 - 17, 'x')}, 0}},
        ReleaseCase{"one_field", Cholera + "A01\r\n",
                    "LIB.TXT, ligne 2 : un seul champ (aucun « | ») au lieu de six"},
        ReleaseCase{"code_of_another_shape",
                    Cholera + "a01   |3|OOO|0|X|Typho\xEF"
                              "de\r\n",
                    "LIB.TXT, ligne 2 : « a01 » n'est pas un code de la CIM-10"},
        ReleaseCase{"code_too_long", "A0123456|0|O|0|X|Y\r\n",
                    "LIB.TXT, ligne 1 : « A0123456 » n'est pas un code de la CIM-10"},
        ReleaseCase{"code_with_a_control_byte_shown_as_a_space", "A\x1B[2J|0|O|0|X|Y\r\n",
                    "LIB.TXT, ligne 1 : « A [2J » n'est pas un code de la CIM-10"},
        ReleaseCase{"empty_code", "      |0|O|0|X|Y\r\n",
                    "LIB.TXT, ligne 1 : «  » n'est pas un code de la CIM-10"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A code string and whether ReleaseFile::IsCode must accept it.
struct CodeShape {
    const char* Code;
    bool IsCode;
};

class ReleaseCodeShape : public testing::TestWithParam<CodeShape> {};

// A capital, two digits, then up to four digits, capitals or '+'.
TEST_P(ReleaseCodeShape, IsTold) {
    // The code is streamed into the failure, so a failing row names itself.
    EXPECT_EQ(ReleaseFile::IsCode(GetParam().Code), GetParam().IsCode) << GetParam().Code;
}

// The shape's bounds: three characters (A00) and seven (Z9988AB) pass, two (A0) and nine
// (A00000000) fail, as do a dot, a leading digit, a letter where a digit belongs, a small letter
// and an inner space.
INSTANTIATE_TEST_SUITE_P(Codes, ReleaseCodeShape,
                         testing::Values(CodeShape{"A00", true}, CodeShape{"K703", true},
                                         CodeShape{"B24+0", true}, CodeShape{"Z9988AB", true},
                                         CodeShape{"A0", false}, CodeShape{"A00000000", false},
                                         CodeShape{"K70.3", false}, CodeShape{"0A0", false},
                                         CodeShape{"AA0", false}, CodeShape{"k703", false},
                                         CodeShape{"A00 1", false}));

// A second line for the file, with the SMR profile and PSY type the callback should receive for
// it.
struct BesideCase {
    const char* Name;
    std::string Line;
    std::string SmrProfile;
    std::string PsyType;
};

void PrintTo(const BesideCase& row, std::ostream* out) {
    *out << row.Name;
}

class ReleaseFieldsBesideTheType : public testing::TestWithParam<BesideCase> {};

// The SMR profile (three or four letters O or N) and the type PSY (a digit) are handed on as
// written; a field of another shape is handed on empty, and the code is still kept.
TEST_P(ReleaseFieldsBesideTheType, AreHandedOnWhenOfTheirShape) {
    std::unique_ptr<std::FILE, CloseFile> file(std::tmpfile());
    // The fixed first line has X in both fields and one space of padding after its code; it is
    // expected to give A00 with both fields empty, and each case's line is expected to give A000.
    const std::string bytes = "A00 |0|X|X|X|Chol\xE9ra\r\n" + GetParam().Line + "\r\n";
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    // Reading must start at the first byte; rewind returns nothing, so only the write above can be
    // checked.
    std::rewind(file.get());
    LineText text;
    std::vector<std::string> beside;
    // The counts are not needed here; an ImportFailure is not caught, so it would fail the test.
    ReleaseFile::Read(file.get(), "LIB.TXT", text,
                      [&](std::string_view code, char, std::string_view,
                          std::string_view smrProfile, std::string_view psyType) {
                          beside.push_back(std::string(code) + " «" + std::string(smrProfile) +
                                           "» «" + std::string(psyType) + "»");
                      });
    // Both lines must come through in order, with fields trimmed: " NNN " and "  0 " give NNN and
    // 0.
    EXPECT_EQ(beside,
              (std::vector<std::string>{"A00 «» «»", "A000 «" + GetParam().SmrProfile + "» «" +
                                                         GetParam().PsyType + "»"}));
}

// A profile is kept only when it is three or four capital O or N, and a PSY type only when it is
// one digit; the other rows expect an empty field, while A000 is still handed on.
INSTANTIATE_TEST_SUITE_P(
    Fields, ReleaseFieldsBesideTheType,
    testing::Values(BesideCase{"three_letters_and_a_digit", "A000  |0|OON|1|X|Y", "OON", "1"},
                    BesideCase{"four_letters_of_the_older_years", "A000  |0|NOON|3|X|Y", "NOON",
                               "3"},
                    BesideCase{"padded_with_spaces", "A000  |0| NNN |  0 |X|Y", "NNN", "0"},
                    BesideCase{"a_digit_not_yet_explained", "A000  |0|OOO|2|X|Y", "OOO", "2"},
                    BesideCase{"empty_fields", "A000  |0|||X|Y", "", ""},
                    BesideCase{"two_letters", "A000  |0|ON|0|X|Y", "", "0"},
                    BesideCase{"five_letters", "A000  |0|OONON|0|X|Y", "", "0"},
                    BesideCase{"other_letters", "A000  |0|OXO|0|X|Y", "", "0"},
                    BesideCase{"small_letters", "A000  |0|oon|0|X|Y", "", "0"},
                    BesideCase{"letters_with_a_space_inside", "A000  |0|O NO|0|X|Y", "", "0"},
                    BesideCase{"type_psy_of_two_digits", "A000  |0|OOO|10|X|Y", "OOO", ""},
                    BesideCase{"type_psy_a_letter", "A000  |0|OOO|P|X|Y", "OOO", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// Every code line counts towards its side of chapter XX, kept, deleted or seen again; the first
// of each side is named.
TEST(ReleaseFileRead, CountsTheCodesInChapterXXAndOutside) {
    std::unique_ptr<std::FILE, CloseFile> file(std::tmpfile());
    // Lines: A90 (deleted), W19, U071, Y98, V01, W19 again, Y99. Inside V01-Y98 fall W19, Y98, V01
    // and the second W19, which makes 4; outside fall A90, U071 and Y99, which makes 3. So the
    // counts include deleted and repeated lines, and A90 is still named first outside.
    const std::string bytes = Deleted + "W19   |0|OOO|0|X|Chute\r\nU071  |0|OOO|0|X|Covid\r\n" +
                              "Y98   |0|OOO|0|X|Mode de vie\r\nV01   |3|OOO|0|X|Pi\xE9ton\r\n" +
                              "W19   |0|OOO|0|X|Encore\r\nY99   |0|OOO|0|X|Hors\r\n";
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    std::rewind(file.get());
    LineText text;
    const ReleaseFile::Counts counts =
        ReleaseFile::Read(file.get(), "LIB.TXT", text, [](auto, auto, auto, auto, auto) {});
    EXPECT_EQ(counts.InChapterXX, 4u);
    EXPECT_EQ(counts.OutsideChapterXX, 3u);
    EXPECT_EQ(counts.FirstInChapterXX, "W19");
    EXPECT_EQ(counts.FirstOutsideChapterXX, "A90");
}

// Recognition skips leading empty lines, a UTF-8 BOM and CR line ends, and accepts a first line of
// seven fields that Read itself rejects. It refuses tab-separated text, a first line of five
// fields even when the next has six, and an empty input.
TEST(ReleaseFileRecognises, AFileWhoseFirstLineHasSixFields) {
    EXPECT_TRUE(ReleaseFile::Recognises("\r\n\r\nA00   |3|OOO|0|X|Y\r\n"));
    EXPECT_TRUE(ReleaseFile::Recognises("\xEF\xBB\xBF"
                                        "A00|3|OOO|0|X|Y"));
    EXPECT_TRUE(ReleaseFile::Recognises("\rA00|3|OOO|0|X|Y\rA01|3|OOO|0|X|Y\r"));
    EXPECT_TRUE(ReleaseFile::Recognises("A00|3|NNN|3|X|Y|Z\r\n"));
    EXPECT_FALSE(ReleaseFile::Recognises("v2024\r\nCat Code\tLibell\xE9\r\nC A00\tChol\xE9ra\r\n"));
    EXPECT_FALSE(ReleaseFile::Recognises("A00|3|OOO|0|X\r\nA00|3|OOO|0|X|Y\r\n"));
    EXPECT_FALSE(ReleaseFile::Recognises("A00|3|OOO|0|X\rA00|3|OOO|0|X|Y\r"));
    EXPECT_FALSE(ReleaseFile::Recognises(""));
}

} // namespace
