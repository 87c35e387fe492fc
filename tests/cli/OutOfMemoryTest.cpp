// morvane-find where memory runs out, at every allocation of a run in turn: each time it ends
// with status 2 and the one line "Mémoire insuffisante." (the entries written before the
// failure may stand before it), and the next run finds everything again.

#include "AllocationFaults.h"
#include "CommandHarness.h"
#include "ContentHash.h"
#include "FindCommand.h"
#include "IoError.h"
#include "LineReader.h"
#include "OutputBuffer.h"
#include "ReferenceFixture.h"
#include "ScriptedSource.h"
#include "StoreFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

#include <functional>

namespace {

using AllocationFaults::Failing;

const std::string OutOfMemory = "morvane-find: Mémoire insuffisante.\n";

// RunFindCommand with its allocations counted, and failing as asked, from its call to its end.
CommandResult RunCounted(const Arguments& arguments, Failing failing, std::size_t at,
                         LineSource* source = nullptr, std::int64_t* counted = nullptr) {
    // Made before any allocation is counted.
    CommandLine line("morvane-find", arguments);
    Capture out;
    Capture err;
    AllocationFaults::Arm(failing, at);
    const int status = RunFindCommand(line.Count(), line.Vector(),
                                      FindStreams{out.Descriptor(), err.Descriptor()}, source);
    const std::int64_t count = AllocationFaults::Disarm();
    if (counted != nullptr) {
        *counted = count;
    }
    return {status, out.Contents(), err.Contents()};
}

std::string SmallFile(const TempDirectory& directory) {
    ReferenceFixture fixture;
    for (int i = 0; i < 40; ++i) {
        // Labels past the short-string size, so that copies of them allocate.
        fixture.Diagnosis("K70" + std::to_string(i),
                          "Cirrhose alcoolique du foie, forme numéro " + std::to_string(i));
    }
    fixture.Procedure("HMFC004", "Cholécystectomie pour cirrhose");
    return directory.Write("CIM10.TXT", fixture.Bytes());
}

struct CommandCase {
    const char* Name;
    Arguments Given; // {file}: the small file, {missing}: no file
};

void PrintTo(const CommandCase& row, std::ostream* stream) {
    *stream << row.Name;
}

// The fixture's store, made for the file.
std::string StoreBeside(const TempDirectory& directory, const std::string& file) {
    std::ifstream stream(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(stream), {}};
    ContentHash hash;
    hash.Update(bytes);
    StoreFixture fixture;
    fixture.Reference = {bytes.size(), hash.Value()};
    return directory.Write("CIM10.db", fixture.Bytes());
}

class OutOfMemoryTest : public testing::TestWithParam<CommandCase> {
protected:
    Arguments Given() const {
        return Substituted(GetParam().Given,
                           {{"file", File_}, {"missing", Directory_.File("absent")}});
    }

    TempDirectory Directory_;
    std::string File_ = SmallFile(Directory_);
    std::string Store_ = StoreBeside(Directory_, File_);
};

// Whether a run that ran out of memory ended as it must: status 2, the message alone on the
// error stream, and on the output no more than what a whole run writes, cut at a line's end
// or where the output buffer was last flushed.
testing::AssertionResult EndedOutOfMemory(const CommandResult& result, const CommandResult& whole) {
    if (result.Status != FindTrouble || !result.Err.ends_with(OutOfMemory) ||
        !whole.Out.starts_with(result.Out)) {
        return testing::AssertionFailure() << result;
    }
    // A usage error's own line may come first: the hint after it is what needed memory.
    const std::string before = result.Err.substr(0, result.Err.size() - OutOfMemory.size());
    if (!before.empty() && !whole.Err.starts_with(before)) {
        return testing::AssertionFailure() << result;
    }
    return testing::AssertionSuccess();
}

// Allocation n fails alone, and then every allocation from n on, for every n of the run. The
// run is made once before it is counted: the texts made once for the program's lifetime are
// then already made.
TEST_P(OutOfMemoryTest, AtEveryAllocation) {
    RunCounted(Given(), Failing::None, 0);
    std::int64_t total = 0;
    const CommandResult whole = RunCounted(Given(), Failing::None, 0, nullptr, &total);
    ASSERT_GT(total, 0);
    for (const Failing failing : {Failing::Only, Failing::From}) {
        for (std::int64_t n = 1; n <= total; ++n) {
            SCOPED_TRACE((failing == Failing::Only ? "only allocation " : "from allocation ") +
                         std::to_string(n) + " of " + std::to_string(total));
            const CommandResult result = RunCounted(Given(), failing, static_cast<std::size_t>(n));
            EXPECT_TRUE(AllocationFaults::Failed());
            EXPECT_TRUE(EndedOutOfMemory(result, whole));
            EXPECT_EQ(RunCounted(Given(), Failing::None, 0), whole);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OutOfMemoryTest,
    testing::Values(CommandCase{"entries", {"-f", "{file}", "cirrhose"}},
                    CommandCase{"counts", {"-c", "-f", "{file}", "cirrhose"}},
                    CommandCase{"colour", {"--color=always", "-f", "{file}", "cirrhose", "foie"}},
                    CommandCase{"accents_ignored", {"-a", "-f", "{file}", "CHOLECYST"}},
                    CommandCase{"missing_file", {"-f", "{missing}", "cirrhose"}},
                    CommandCase{"empty_query", {"-f", "{file}", " "}},
                    CommandCase{"bad_usage", {"--couleur"}}, CommandCase{"help", {"--help"}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.Name; });

// SQLite gets by without some of its allocations (a slot of its page cache, a lookaside
// buffer): a fiche run where one fails ends as a whole run does or out of memory, nothing else.
TEST(OutOfMemoryFiche, AtEveryAllocation) {
    TempDirectory directory;
    const std::string file = SmallFile(directory);
    StoreBeside(directory, file);
    const Arguments given{"--fiche", "-f", file, "A06", "K99.9", "AAQP007"};
    RunCounted(given, Failing::None, 0);
    std::int64_t total = 0;
    const CommandResult whole = RunCounted(given, Failing::None, 0, nullptr, &total);
    ASSERT_EQ(whole.Status, FoundNothing) << whole;
    for (const Failing failing : {Failing::Only, Failing::From}) {
        for (std::int64_t n = 1; n <= total; ++n) {
            SCOPED_TRACE((failing == Failing::Only ? "only allocation " : "from allocation ") +
                         std::to_string(n) + " of " + std::to_string(total));
            const CommandResult result = RunCounted(given, failing, static_cast<std::size_t>(n));
            EXPECT_TRUE(result == whole || EndedOutOfMemory(result, whole)) << result;
            EXPECT_EQ(RunCounted(given, Failing::None, 0), whole);
        }
    }
}

// The output buffer is the run's one large allocation, made before anything is read.
TEST(OutOfMemoryPoints, OutputBuffer) {
    TempDirectory directory;
    const Arguments given{"-f", SmallFile(directory), "cirrhose"};
    EXPECT_EQ(RunCounted(given, Failing::OfSize, OutputBuffer::Capacity),
              (CommandResult{2, "", OutOfMemory}));
    EXPECT_TRUE(AllocationFaults::Failed());
    EXPECT_EQ(RunCounted(given, Failing::None, 0).Status, FoundSomething);
}

// A read error whose message finds no memory to be told is told as memory running out; the
// entries found before it are still written.
TEST(OutOfMemoryPoints, ErrorPath) {
    TempDirectory directory;
    const std::string file = SmallFile(directory);
    ScriptedSource bytes;
    LineReader reader(bytes, 64);
    bytes.FailingRead = 3;
    bytes.FailOnce = true;
    bytes.Fail = [] {
        const IoError error(30);
        AllocationFaults::Arm(Failing::From, 1); // from the throw on, nothing more is given
        throw error;
    };
    const CommandResult result = RunCounted({"-f", file, "cirrhose"}, Failing::None, 0, &reader);
    EXPECT_TRUE(AllocationFaults::Failed());
    EXPECT_EQ(result.Status, FindTrouble);
    EXPECT_EQ(result.Err, OutOfMemory);
    EXPECT_TRUE(result.Out.starts_with("CIM\tC\tK700\t")) << result;
    EXPECT_EQ(RunCounted({"-f", file, "cirrhose"}, Failing::None, 0, &reader).Status,
              FoundSomething);
}

} // namespace
