#include "CommandHarness.h"
#include "GeneratedLines.h"
#include "ReferenceFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const std::string DiscFull = "morvane-find: Erreur d'écriture : disque plein\n";

// A small file fits the output buffer and fails at the last write; a large one fails while
// the file is still being read.
std::string ReferenceFile(const TempDirectory& directory, int dataLines) {
    ReferenceFixture fixture;
    for (int i = 0; i < dataLines; ++i) {
        fixture.Diagnosis("K70" + std::to_string(i),
                          "Cirrhose alcoolique, forme numéro " + std::to_string(i));
    }
    return directory.Write("CIM10.TXT", fixture.Bytes());
}

struct DiscFullCase {
    const char* Name;
    int DataLines;
    bool Counts;
};

void PrintTo(const DiscFullCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class DiscFullTest : public testing::TestWithParam<DiscFullCase> {};

// A full disc is an error: reported in French, status 2.
TEST_P(DiscFullTest, ReportedWithStatusTwo) {
    TempDirectory directory;
    const std::string file = ReferenceFile(directory, GetParam().DataLines);
    Arguments given{"-f", file, "cirrhose"};
    if (GetParam().Counts) {
        given.insert(given.begin(), "-c");
    }
    ExecutableSetup setup;
    setup.OutputPath = "/dev/full";
    EXPECT_EQ(RunExecutable(given, setup), (CommandResult{2, "", DiscFull}));
}

INSTANTIATE_TEST_SUITE_P(Writes, DiscFullTest,
                         testing::Values(DiscFullCase{"at_the_last_write", 3, false},
                                         DiscFullCase{"while_reading", 20000, false},
                                         DiscFullCase{"writing_the_counts", 3, true}),
                         [](const testing::TestParamInfo<DiscFullCase>& info) {
                             return info.param.Name;
                         });

struct ClosedPipeCase {
    const char* Name;
    PipeSignal Sigpipe;
    int ExpectedStatus;
};

void PrintTo(const ClosedPipeCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class ClosedPipeTest : public testing::TestWithParam<ClosedPipeCase> {};

// A reader that went away (head, a closed pager) ends the program without a word, whether
// SIGPIPE kills it or, ignored, leaves it the EPIPE error.
TEST_P(ClosedPipeTest, EndsQuietly) {
    TempDirectory directory;
    const std::string file = ReferenceFile(directory, 20000);
    ExecutableSetup setup;
    setup.OutputToClosedPipe = true;
    setup.Sigpipe = GetParam().Sigpipe;
    EXPECT_EQ(RunExecutable({"-f", file, "cirrhose"}, setup),
              (CommandResult{GetParam().ExpectedStatus, "", ""}));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ClosedPipeTest,
    testing::Values(ClosedPipeCase{"killed_by_sigpipe", PipeSignal::Default, 128 + SIGPIPE},
                    ClosedPipeCase{"sigpipe_ignored", PipeSignal::Ignored, 0}),
    [](const testing::TestParamInfo<ClosedPipeCase>& info) { return info.param.Name; });

// Ignores SIGPIPE for the test's lifetime, as a parent process may have done.
class IgnoredSigpipe {
public:
    IgnoredSigpipe() : Previous_(std::signal(SIGPIPE, SIG_IGN)) {}
    ~IgnoredSigpipe() { std::signal(SIGPIPE, Previous_); }
    IgnoredSigpipe(const IgnoredSigpipe&) = delete;
    IgnoredSigpipe& operator=(const IgnoredSigpipe&) = delete;

private:
    void (*Previous_)(int);
};

// Once nobody reads, the rest of a long file is not read either.
TEST(ClosedPipeTest, StopsReading) {
    const IgnoredSigpipe ignored;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    GeneratedLines source(1'000'000, "C K703\tCirrhose alcoolique", "C K746\tCirrhose");
    EXPECT_EQ(RunInProcessTo(ends[1], {"cirrhose"}, &source), (CommandResult{0, "", ""}));
    ::close(ends[1]);
    EXPECT_LT(source.LinesRead(), source.Total());
}

} // namespace
