/*
 * Tests ReleaseHalves::Read, which joins two release files, one expected to hold chapter XX (V01
 * to Y98) and the other every other code, and hands the codes on in the order the whole file would
 * give them. Release builds a half from a list of codes; each line's fields depend on
 * ReleaseFile::PlaceOf, so the callback can check that every code kept its own line's fields. Join
 * writes both halves to temporary files, reads them as A.TXT and B.TXT, and returns the codes in
 * order or the ImportFailure message.
 */
#include "ReleaseHalves.h"
#include "ImportFailure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <variant>

namespace {

// Deleter for unique_ptr, so both temporary files are closed however Join ends.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Writes bytes to a binary temporary file and rewinds it; a setup fault throws runtime_error,
// which can never match an expected message.
File Temporary(const std::string& bytes) {
    File file(std::tmpfile());
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fseek(file.get(), 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot write a temporary file");
    }
    return file;
}

// A release file of the codes given, each with an ASCII label of its own and, beside the type,
// fields that tell its half.
std::string Release(std::initializer_list<const char*> codes) {
    std::string bytes;
    for (const char* code : codes) {
        const bool chapterXX = ReleaseFile::PlaceOf(code) == ReleaseFile::Place::ChapterXX;
        bytes += std::string(code) + (chapterXX ? "|0|NNNO|3|X|" : "|0|OON|1|X|") + code + "\r\n";
    }
    return bytes;
}

using Codes = std::vector<std::string>;

// The codes handed on, in their order, or the message.
std::variant<Codes, std::string> Join(const std::string& first, const std::string& second) {
    // Both files stay open until Join returns, because Read takes their FILE pointers.
    const File one = Temporary(first);
    const File other = Temporary(second);
    LineText text;
    Codes codes;
    try {
        const ReleaseFile::Counts counts =
            ReleaseHalves::Read({one.get(), "A.TXT"}, {other.get(), "B.TXT"}, text,
                                [&](std::string_view code, char, std::string_view label,
                                    std::string_view smrProfile, std::string_view psyType) {
                                    // The label equals the code only if each code travelled with
                                    // its own line.
                                    EXPECT_EQ(code, label);
                                    // Each code keeps its own line's fields.
                                    const bool chapterXX =
                                        ReleaseFile::PlaceOf(code) == ReleaseFile::Place::ChapterXX;
                                    EXPECT_EQ(smrProfile, chapterXX ? "NNNO" : "OON") << code;
                                    EXPECT_EQ(psyType, chapterXX ? "3" : "1") << code;
                                    codes.emplace_back(code);
                                });
        // On success, Kept must match the callback's calls, and both sides must have been seen.
        EXPECT_EQ(counts.Kept, codes.size());
        EXPECT_GT(counts.InChapterXX, 0u);
        EXPECT_GT(counts.OutsideChapterXX, 0u);
    } catch (const ImportFailure& failure) {
        return failure.what();
    }
    return codes;
}

struct HalvesCase {
    const char* Name;
    std::string First;
    std::string Second;
    std::variant<Codes, std::string> Expected;
};

void PrintTo(const HalvesCase& row, std::ostream* out) {
    *out << row.Name;
}

class ReleaseHalvesRead : public testing::TestWithParam<HalvesCase> {};

TEST_P(ReleaseHalvesRead, GiveWhatTheWholeFileGives) {
    EXPECT_EQ(Join(GetParam().First, GetParam().Second), GetParam().Expected);
}

// This half spans U and Z codes, so chapter XX's place is between U909 and Z00.
const std::string Others = Release({"A00", "U071", "U909", "Z00", "Z000"});
// As ATIH lists them: not sorted inside.
const std::string ChapterXX = Release({"V01", "W19", "V010", "Y98"});
// The shared middle of every message that refuses the pair.
const std::string NotHalves = " : ce ne sont pas les deux moitiés de la CIM-10 FR (le chapitre "
                              "XX, V01-Y98, et tous les autres) : ";

// Chapter XX goes after the last code below V01 and before the first above Y98. With U909 then
// A00, nothing follows, so it ends the list; with Z00 then Y99, nothing precedes it, so it starts
// the list. Z00 before U909 leaves no place.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ReleaseHalvesRead,
    testing::Values(
        HalvesCase{"chapter_xx_between_u_and_z_as_it_comes", Others, ChapterXX,
                   Codes{"A00", "U071", "U909", "V01", "W19", "V010", "Y98", "Z00", "Z000"}},
        HalvesCase{"in_either_order", ChapterXX, Others,
                   Codes{"A00", "U071", "U909", "V01", "W19", "V010", "Y98", "Z00", "Z000"}},
        HalvesCase{"at_the_end_when_nothing_follows_it", Release({"U909", "A00"}), ChapterXX,
                   Codes{"U909", "A00", "V01", "W19", "V010", "Y98"}},
        HalvesCase{"at_the_start_when_nothing_precedes_it", Release({"Z00", "Y99"}), ChapterXX,
                   Codes{"V01", "W19", "V010", "Y98", "Z00", "Y99"}},
        HalvesCase{"the_whole_file_and_a_half", Others + ChapterXX, ChapterXX,
                   "A.TXT et B.TXT" + NotHalves + "le code V01 est dans les deux"},
        HalvesCase{"the_same_half_twice", Others, Others,
                   "A.TXT et B.TXT" + NotHalves + "le code A00 est dans les deux"},
        HalvesCase{"neither_holds_chapter_xx", Others, Release({"K70"}),
                   "A.TXT et B.TXT" + NotHalves + "aucun des deux ne tient le chapitre XX"},
        HalvesCase{"both_hold_only_chapter_xx", ChapterXX, Release({"X00"}),
                   "A.TXT et B.TXT" + NotHalves + "les deux ne tiennent que le chapitre XX"},
        HalvesCase{"one_holds_chapter_xx_and_more", Others, Release({"K70", "X00"}),
                   "A.TXT et B.TXT" + NotHalves +
                       "B.TXT tient des codes du chapitre XX (X00) et d'autres chapitres (K70)"},
        // Chapter XX's place is after every code before V01 and before every code after Y98.
        HalvesCase{"no_place_between_the_others", Release({"A00", "Z00", "U909"}), ChapterXX,
                   "A.TXT : le code Z00 vient avant le code U909 : la place du chapitre XX, après "
                   "les codes qui précèdent V01 et avant ceux qui suivent Y98, ne se trouve pas"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
