// The bundled sample as coders receive reference files today: with LF line ends, in UTF-8 with
// and without the mark. Each form must give exactly the entries and counts of the original
// Windows-1252 file with CR LF line ends.

#include "Ansi.h"
#include "CommandHarness.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Reads the sample in binary mode so its CR LF pairs and Windows-1252 bytes reach the test
// unchanged; a file that fails to open gives an empty string, and the size assertion in the test
// then fails.
std::string SampleBytes() {
    std::ifstream file(MORVANE_SAMPLE_FILE, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Drops each CR that directly precedes an LF and keeps every other byte, so a lone CR survives:
// "a\r\nb\r" becomes "a\nb\r".
std::string WithLineFeedsOnly(std::string bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (!(bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n')) {
            out += bytes[at];
        }
    }
    return out;
}

struct FileForm {
    const char* Name;
    std::string (*Make)(const std::string& windows1252);
};

void PrintTo(const FileForm& row, std::ostream* stream) {
    *stream << row.Name;
}

class FileFormTest : public testing::TestWithParam<FileForm> {};

TEST_P(FileFormTest, FindsWhatTheWindowsFileFinds) {
    const std::string original = SampleBytes();
    // Both guards make sure the real sample was read and that it has CR LF ends; otherwise the
    // line-feed forms would equal the original and prove nothing.
    ASSERT_GT(original.size(), 10000u);
    ASSERT_NE(original.find("\r\n"), std::string::npos);
    TempDirectory directory;
    const std::string reference = directory.Write("reference.txt", original);
    // The reference file keeps the original bytes and the form file holds the parameter's
    // conversion of them.
    const std::string form = directory.Write("form.txt", GetParam().Make(original));
    for (const Arguments& words : {Arguments{"cirrhose", "alcool"}, Arguments{"e"},
                                   Arguments{"élasto"}, Arguments{"CHOLÉ"}, Arguments{"œ"},
                                   Arguments{"-c", "foie"}, Arguments{"introuvable"}}) {
        Arguments onReference{"-f", reference};
        Arguments onForm{"-f", form};
        onReference.insert(onReference.end(), words.begin(), words.end());
        onForm.insert(onForm.end(), words.begin(), words.end());
        // The expected result comes from running on the original rather than from fixed text, so
        // every word compares the two files' whole results, status included.
        const CommandResult expected = RunInProcess(onReference);
        EXPECT_EQ(RunInProcess(onForm), expected) << words.back();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FileFormTest,
    testing::Values(
        FileForm{"lf_line_ends", [](const std::string& b) { return WithLineFeedsOnly(b); }},
        FileForm{"utf8_with_mark",
                 [](const std::string& b) { return "\xEF\xBB\xBF" + Ansi::ToUtf8(b); }},
        FileForm{"utf8_without_mark", [](const std::string& b) { return Ansi::ToUtf8(b); }},
        FileForm{"utf8_with_lf_line_ends",
                 [](const std::string& b) { return WithLineFeedsOnly(Ansi::ToUtf8(b)); }}),
    [](const testing::TestParamInfo<FileForm>& info) { return info.param.Name; });

} // namespace
