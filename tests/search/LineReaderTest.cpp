#include "LineReader.h"
#include "IoError.h"
#include "PlainRules.h"
#include "ScriptedSource.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> ReadAll(LineReader& reader, const std::string& path) {
    std::vector<std::string> lines;
    EXPECT_TRUE(reader.Open(path));
    while (!reader.AtEnd()) {
        lines.emplace_back(reader.ReadLine());
    }
    reader.Close();
    return lines;
}

struct LineCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;
};

const std::vector<LineCase> LineCases = {
    // CR LF and CR alone both end a line.
    {"cr_lf_ends_a_line", "ab\r\ncd\r\n", {"ab", "cd"}},
    {"cr_alone_ends_a_line", "ab\rcd\r", {"ab", "cd"}},
    {"mixed_line_ends", "ab\r\ncd\ref\r\n", {"ab", "cd", "ef"}},
    // When the file's first line end is a CR, a lone LF is an ordinary character.
    {"lone_lf_is_ordinary_in_a_cr_file", "ab\rcd\nef\r", {"ab", "cd\nef"}},
    {"cr_lf_first_makes_a_cr_file", "ab\r\ncd\nef", {"ab", "cd\nef"}},
    // When it is an LF, an LF or a CR LF ends a line, and a lone CR is ordinary.
    {"lf_ends_lines_when_it_comes_first", "ab\ncd\nef", {"ab", "cd", "ef"}},
    {"cr_lf_ends_a_line_in_an_lf_file", "ab\ncd\r\nef\n", {"ab", "cd", "ef"}},
    {"lone_cr_is_ordinary_in_an_lf_file", "ab\ncd\ref\n", {"ab", "cd\ref"}},
    {"lf_before_cr_makes_an_lf_file", "ab\n\rcd", {"ab", "\rcd"}},
    {"cr_at_the_end_of_an_lf_file_is_ordinary", "ab\ncd\r", {"ab", "cd\r"}},
    {"lf_cr_lf_gives_an_empty_line", "a\n\r\nb", {"a", "", "b"}},
    {"empty_lines_of_an_lf_file", "\n\nab\n", {"", "", "ab"}},
    {"first_line_longer_than_the_buffer_decides", "abcdefghij\nk\rl\n", {"abcdefghij", "k\rl"}},
    {"ctrl_z_ends_an_lf_file", "ab\ncd\x1A\nef", {"ab", "cd"}},
    // Only the first LF after a CR belongs to the line end.
    {"second_lf_after_cr_starts_the_next_line", "ab\r\n\ncd", {"ab", "\ncd"}},
    {"cr_cr_gives_an_empty_line", "ab\r\rcd", {"ab", "", "cd"}},
    // The last line needs no line end, and a final line end adds no empty line.
    {"last_line_without_line_end", "ab\r\ncd", {"ab", "cd"}},
    {"final_line_end_adds_no_empty_line", "ab\r\n", {"ab"}},
    {"empty_file_has_no_line", "", {}},
    {"single_cr_is_one_empty_line", "\r", {""}},
    {"empty_lines_are_counted", "\r\n\r\nab\r\n\r\n", {"", "", "ab", ""}},
    // Ctrl-Z ends the file, also inside a line.
    {"ctrl_z_ends_the_file",
     "ab\r\n\x1A"
     "cd\r\n",
     {"ab"}},
    {"ctrl_z_inside_a_line_ends_it",
     "ab\x1A"
     "cd\r\nef",
     {"ab"}},
    {"ctrl_z_first_means_no_line",
     "\x1A"
     "ab",
     {}},
    {"ctrl_z_after_cr_swallows_nothing_more", "ab\r\x1A\n", {"ab"}},
    {"nul_bytes_are_ordinary", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    {"tabs_and_high_bytes_are_ordinary", "C K70\t\xE9\xFF\r\n", {"C K70\t\xE9\xFF"}},
    // UTF-8, told by its mark or by a first buffer of UTF-8 alone, reaches the lines in
    // Windows-1252; a character without a Windows-1252 form, and each byte of an invalid
    // sequence, becomes '?'. Each first multi-byte sequence here lies within 4 bytes, which
    // every first buffer holds.
    {"mark_makes_utf8_and_is_no_part_of_line_1", "\xEF\xBB\xBFv\xC3\xA9\r\n", {"v\xE9"}},
    {"mark_without_multi_byte_text",
     "\xEF\xBB\xBF"
     "ab\r\ncd",
     {"ab", "cd"}},
    {"mark_alone_is_no_line", "\xEF\xBB\xBF", {}},
    {"utf8_without_mark", "\xC3\xA9t\xC3\xA9\ncaf\xC3\xA9\n", {"\xE9t\xE9", "caf\xE9"}},
    {"sequences_of_every_length_split_anywhere",
     "\xC3\xA9\xE2\x82\xAC\xC5\x93\xF0\x9F\x98\x80x\r\n",
     {"\xE9\x80\x9C?x"}},
    {"invalid_bytes_after_the_mark_become_question_marks",
     "\xEF\xBB\xBF\xC3\xA9\r\nab\xFF\xC3(\xE9\r\ncd",
     {"\xE9",
      "ab?"
      "?(?",
      "cd"}},
    {"sequence_cut_off_by_the_end", "\xEF\xBB\xBF\xC3\xA9\r\nab\xE2\x82", {"\xE9", "ab??"}},
    {"sequence_cut_off_by_ctrl_z", "\xEF\xBB\xBF\xC3\xA9\r\nab\xE2\x1A\xAC", {"\xE9", "ab?"}},
    {"line_ends_are_never_part_of_a_sequence",
     "\xEF\xBB\xBF"
     "a\xC3\r\n\xA9"
     "b\n",
     {"a?", "?b\n"}},
    // Every other file is Windows-1252, read as it is.
    {"windows1252_accents_are_no_utf8", "caf\xE9 cr\xE8me\r\n", {"caf\xE9 cr\xE8me"}},
    {"overlong_form_is_no_utf8", "\xC0\xAF\xC3\xA9\r\n", {"\xC0\xAF\xC3\xA9"}},
    {"mark_after_an_invalid_byte_is_ordinary_text", "\xE9\xEF\xBB\xBF\r\n", {"\xE9\xEF\xBB\xBF"}},
};

// Every case at every buffer size, so that each line end and each Ctrl-Z also falls on a
// boundary between two reads: a CR ending one buffer with its LF starting the next.
class LineRules : public testing::TestWithParam<std::tuple<LineCase, std::size_t>> {};

TEST_P(LineRules, CutsLinesAtEveryBufferSize) {
    const auto& [lineCase, bufferSize] = GetParam();
    TempDirectory directory;
    const std::string path = directory.Write("CIM10.TXT", lineCase.Bytes);
    LineReader reader(bufferSize);
    EXPECT_EQ(ReadAll(reader, path), lineCase.Lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineRules,
                         testing::Combine(testing::ValuesIn(LineCases),
                                          testing::Values(1, 2, 3, 4, 5, 7, 65536)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_buffer_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// What the reader hands out holds whole lines only, cut by the same rules: a line is never cut
// where a buffer ends.
TEST_P(LineRules, HandsOutWholeLinesAtEveryBufferSize) {
    const auto& [lineCase, bufferSize] = GetParam();
    ScriptedSource bytes(lineCase.Bytes);
    LineReader reader(bytes, bufferSize);
    ASSERT_TRUE(reader.Open("CIM10.TXT"));
    std::vector<std::string> lines;
    for (BufferedLines held = reader.Buffered(); !held.Bytes.empty(); held = reader.Buffered()) {
        for (std::size_t start = 0; start < held.Bytes.size();) {
            const BufferedLines::Line line = held.LineAt(start);
            lines.emplace_back(line.Text);
            start = line.Next;
        }
        reader.Consume(held.Bytes.size());
    }
    EXPECT_EQ(lines, lineCase.Lines);
}

TEST(LineReader, ReadsLinesFarLongerThanItsBuffer) {
    TempDirectory directory;
    const std::string longLine(1'000'003, 'x');
    const std::string path = directory.Write("CIM10.TXT", "v1\r\n" + longLine + "\r\nend");
    LineReader reader(4096);
    EXPECT_EQ(ReadAll(reader, path), (std::vector<std::string>{"v1", longLine, "end"}));
}

TEST(LineReader, ShortReadsAreNoEndOfFile) {
    TempDirectory directory;
    const std::string path = directory.Write("CIM10.TXT", "ab\r\ncd\r\n\r\nef");
    // At most one byte per read, as a slow pipe or network share may hand them out.
    ScriptedSource bytes;
    bytes.ReadSizes = {1};
    LineReader reader(bytes);
    EXPECT_EQ(ReadAll(reader, path), (std::vector<std::string>{"ab", "cd", "", "ef"}));
}

// Every read lands on a page boundary, where the system copies fastest; a UTF-8 sequence cut
// off by one read is kept before the boundary, not at it, for a Windows-1252 file and a UTF-8
// one whose 'é's straddle every buffer's end, at the reader's own size and a small one.
TEST(LineReader, EveryReadLandsOnAPageBoundary) {
    std::string ansi = "v1\r\n";
    std::string utf8 = "a";
    std::string converted = "a";
    while (utf8.size() < 3 * LineReader::DefaultBufferSize) {
        ansi += "C A00\tChol\xE9ra\r\n";
        utf8 += "\xC3\xA9";
        converted += '\xE9';
    }
    for (const std::size_t bufferSize : {LineReader::DefaultBufferSize, std::size_t{8192}}) {
        for (const bool isUtf8 : {false, true}) {
            ScriptedSource source(isUtf8 ? utf8 : ansi);
            LineReader reader(source, bufferSize);
            const std::vector<std::string> read = ReadAll(reader, "CIM10.TXT");
            EXPECT_GT(source.PageOffsets.size(), 3u);
            EXPECT_EQ(source.PageOffsets, std::vector<std::size_t>(source.PageOffsets.size(), 0))
                << bufferSize << (isUtf8 ? " UTF-8" : "");
            if (isUtf8) {
                EXPECT_EQ(read, std::vector<std::string>{converted}) << bufferSize;
            }
        }
    }
}

// Consume takes only what ends where a line does, within what was handed out; anything else
// is the caller's fault.
struct ConsumeCase {
    const char* Name;
    std::string Bytes;
    std::size_t Size;
    bool Taken;
};

class ConsumedAmounts : public testing::TestWithParam<ConsumeCase> {};

TEST_P(ConsumedAmounts, EndAtALineEndWithinWhatWasHandedOut) {
    const ConsumeCase& row = GetParam();
    ScriptedSource bytes(row.Bytes);
    LineReader reader(bytes);
    ASSERT_TRUE(reader.Open("CIM10.TXT"));
    ASSERT_FALSE(reader.Buffered().Bytes.empty());
    if (row.Taken) {
        EXPECT_NO_THROW(reader.Consume(row.Size));
    } else {
        EXPECT_THROW(reader.Consume(row.Size), std::logic_error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsumedAmounts,
    testing::Values(ConsumeCase{"nothing", "ab\r\ncd\r\n", 0, true},
                    ConsumeCase{"after_a_cr_lf", "ab\r\ncd\r\n", 4, true},
                    ConsumeCase{"after_the_cr_of_a_cr_lf_in_a_cr_file", "ab\r\ncd\r\n", 3, true},
                    ConsumeCase{"all_handed_out", "ab\r\ncd\r\n", 8, true},
                    ConsumeCase{"inside_a_line", "ab\r\ncd\r\n", 1, false},
                    ConsumeCase{"past_what_was_handed_out", "ab\r\ncd\r\n", 9, false},
                    ConsumeCase{"to_the_end_of_an_unended_last_line", "ab\ncd", 5, true},
                    ConsumeCase{"inside_an_unended_last_line", "ab\ncd", 4, false},
                    ConsumeCase{"at_a_lone_lf_of_a_cr_file", "ab\rc\nd\r", 5, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LineReader, ReadErrorsAreThrownWithTheirCode) {
    TempDirectory directory;
    const std::string path = directory.Write("CIM10.TXT", "abcdefgh\r\n");
    // The second read fails as a failing disc would.
    ScriptedSource bytes;
    bytes.FailingRead = 2;
    bytes.Fail = [] { throw IoError::FromErrno(EIO); };
    LineReader reader(bytes, 4);
    ASSERT_TRUE(reader.Open(path));
    try {
        reader.ReadLine(); // the first line is whole only after the second read
        FAIL() << "the second read should have failed";
    } catch (const IoError& error) {
        EXPECT_EQ(error.Code(), 30);
        EXPECT_STREQ(error.what(), "Erreur E/S 30");
    }
}

TEST(LineReader, FailsToOpenWhatIsNoRegularFile) {
    TempDirectory directory;
    ASSERT_EQ(::mkdir(directory.File("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(directory.File("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("nowhere", directory.File("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", directory.File("loop").c_str()), 0);
    const std::string file = directory.Write("file", "v1\r\n");
    ASSERT_EQ(::symlink(file.c_str(), directory.File("link").c_str()), 0);

    LineReader reader;
    EXPECT_FALSE(reader.Open(directory.File("missing")));
    EXPECT_FALSE(reader.Open(directory.File("folder")));
    EXPECT_FALSE(reader.Open(directory.File("fifo"))); // and returns at once: no writer waits
    EXPECT_FALSE(reader.Open(directory.File("dangling")));
    EXPECT_FALSE(reader.Open(directory.File("loop")));
    EXPECT_FALSE(reader.Open("/dev/null"));
    EXPECT_TRUE(reader.Open(directory.File("link")));
}

TEST(LineReader, TruncatedWhileReadingEndsAtTheNewEnd) {
    TempDirectory directory;
    const std::string path = directory.Write("CIM10.TXT", "line1\r\nline2\r\nline3\r\nline4\r\n");
    LineReader reader(8);
    ASSERT_TRUE(reader.Open(path));
    ASSERT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(), "line1");
    ASSERT_EQ(::truncate(path.c_str(), 10), 0); // the buffer already holds "line1\r\nl"
    std::vector<std::string> rest;
    while (!reader.AtEnd()) {
        rest.emplace_back(reader.ReadLine());
    }
    EXPECT_EQ(rest, (std::vector<std::string>{"lin"}));
}

TEST(LineReader, RemovedOrReplacedFileIsStillReadThroughItsHandle) {
    TempDirectory directory;
    const std::string path = directory.Write("CIM10.TXT", "old1\r\nold2\r\nold3\r\n");
    LineReader reader(4);
    ASSERT_TRUE(reader.Open(path));
    ASSERT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(), "old1");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    directory.Write("CIM10.TXT", "new1\r\n");
    std::vector<std::string> rest;
    while (!reader.AtEnd()) {
        rest.emplace_back(reader.ReadLine());
    }
    EXPECT_EQ(rest, (std::vector<std::string>{"old2", "old3"}));
}

TEST(LineReader, OpensAgainAfterClose) {
    TempDirectory directory;
    const std::string first = directory.Write("a", "a1\r\na2");
    const std::string second = directory.Write("b", "b1\r");
    LineReader reader(3);
    ASSERT_TRUE(reader.Open(first));
    ASSERT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(), "a1");
    EXPECT_EQ(ReadAll(reader, second), (std::vector<std::string>{"b1"}));
}

} // namespace

namespace {

#ifdef __linux__
// A real read failure rather than an injected one: /proc/self/mem is a regular file whose first
// read, at address 0 where nothing is mapped, fails with EIO.
TEST(LineReader, RealReadFailureIsThrownWithItsCode) {
    struct stat status {};
    ASSERT_EQ(::stat("/proc/self/mem", &status), 0);
    ASSERT_TRUE(S_ISREG(status.st_mode)); // otherwise Open() refuses it like a device
    LineReader reader;
    ASSERT_TRUE(reader.Open("/proc/self/mem"));
    try {
        reader.AtEnd();
        FAIL() << "the first read of /proc/self/mem should have failed";
    } catch (const IoError& error) {
        EXPECT_EQ(error.Code(), 30);
        EXPECT_STREQ(error.what(), "Erreur E/S 30");
    }
    reader.Close();
}
#endif

} // namespace

// The encoding is decided once, on the first 64 KiB: what comes later never changes it, even
// in the same buffer.
TEST(LineReader, FirstBufferDecidesTheEncoding) {
    TempDirectory directory;
    static_assert(LineReader::EncodingWindow + 100 < LineReader::DefaultBufferSize);
    const std::string ascii(LineReader::EncodingWindow + 100, 'a');
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Lines;
    };
    const std::vector<Case> cases = {
        // Taken as UTF-8: a later invalid byte becomes '?', and the line count stays.
        {"invalid_utf8_past_the_first_64_kib",
         "\xC3\xA9" + ascii + "\r\nb\xFF\xC3\xA9\r\n",
         {"\xE9" + ascii, "b?\xE9"}},
        // No multi-byte sequence in the first 64 KiB: Windows-1252 to the end.
        {"utf8_only_past_the_first_64_kib", ascii + "\r\ncaf\xC3\xA9\r\n", {ascii, "caf\xC3\xA9"}},
        // Past the first buffer too.
        {"utf8_only_past_the_first_buffer",
         std::string(LineReader::DefaultBufferSize + 100, 'a') + "\r\ncaf\xC3\xA9\r\n",
         {std::string(LineReader::DefaultBufferSize + 100, 'a'), "caf\xC3\xA9"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        LineReader reader;
        EXPECT_EQ(ReadAll(reader, directory.Write("CIM10.TXT", row.Bytes)), row.Lines);
    }
}
