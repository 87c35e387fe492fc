// morvane-import where memory runs out, at every allocation of a run in turn, alone and from
// there on: each run ends with status 0 and the whole new file, or with status 2, the one line
// "mémoire insuffisante" (or a failing case's own message) and the folder as it was, the old
// file byte for byte and no temporary file left. A run that put its file in place has status 0.

#include "AllocationFaults.h"
#include "FolderSnapshot.h"
#include "ImportCommand.h"
#include "ImportSystem.h"
#include "WorkbookBuilder.h"

#include "PageBuffer.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>

namespace {

using AllocationFaults::Failing;

const std::string OutOfMemory = "morvane-import: mémoire insuffisante\n";
const std::string OldFile = "v2020\r\nCat Code\tLibell\xE9\r\nC A00\tChol\xE9ra\r\n";

// What a stream was given, kept without allocating: the test's own code runs armed too.
class FixedText {
public:
    bool Append(std::string_view text) {
        if (text.size() > sizeof Bytes_ - Size_) {
            return false;
        }
        text.copy(Bytes_ + Size_, text.size());
        Size_ += text.size();
        return true;
    }
    std::string Text() const { return std::string(Bytes_, Size_); }

private:
    char Bytes_[8192];
    std::size_t Size_ = 0;
};

struct Outcome {
    int Status = -1;
    std::string Out;
    std::string Err;
    std::map<std::string, std::string> Folder;
};

std::ostream& operator<<(std::ostream& stream, const Outcome& outcome) {
    return stream << "status " << outcome.Status << ", out «" << outcome.Out << "», err «"
                  << outcome.Err << "»";
}

// Fails the folder's sync after the rename, as a disc seldom does, for the object's lifetime.
class FailingFolderSync {
public:
    explicit FailingFolderSync(bool failing)
        : Previous_(failing ? ImportSystem::ReplacingFile::SetFolderSync(
                                  [](const std::string&) { return EIO; })
                            : nullptr) {}
    ~FailingFolderSync() {
        if (Previous_ != nullptr) {
            ImportSystem::ReplacingFile::SetFolderSync(Previous_);
        }
    }
    FailingFolderSync(const FailingFolderSync&) = delete;
    FailingFolderSync& operator=(const FailingFolderSync&) = delete;

private:
    ImportSystem::ReplacingFile::FolderSync Previous_;
};

struct MemoryCase {
    const char* Name;
    // {release}, {workbook}, {missing} and {output} stand for the files.
    std::vector<std::string> Arguments;
    bool FolderWillNotSync = false;
};

void PrintTo(const MemoryCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class ImportMemory : public testing::TestWithParam<MemoryCase> {
protected:
    ImportMemory() {
        WorkbookBuilder()
            .Sheet("CCAM", {ListTitles(),
                            {"", "ACTES DE L'ŒIL", "T"},
                            {"BFGA004", "Extraction extracapsulaire du cristallin, l’œil", "L"},
                            {"LHMH006", "Spondyloplastie", "L", DayNumber(-30)},
                            {"BFGA004", "En double", "L"}})
            .NumberColumn(3)
            .Write(Folder_.File("ccam.xlsx"));
        for (const std::string& argument : GetParam().Arguments) {
            Words_.push_back(argument == "{release}"    ? Release_
                             : argument == "{workbook}" ? Folder_.File("ccam.xlsx")
                             : argument == "{missing}"  ? Folder_.File("absent.txt")
                             : argument == "{output}"   ? Output_
                                                        : argument);
        }
        Words_.insert(Words_.begin(), "morvane-import");
    }

    // One run on the old file, its allocations failing as asked; counted is set to how many
    // it made.
    Outcome Run(Failing failing, std::size_t at, std::int64_t* counted = nullptr) {
        Folder_.Write("CIM10.TXT", OldFile);
        std::vector<char*> argv;
        for (std::string& word : Words_) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        FixedText out;
        FixedText err;
        const ImportStreams streams{[&](std::string_view text) { return out.Append(text); },
                                    [&](std::string_view text) { return err.Append(text); }};
        const std::chrono::sys_days today = ImportSystem::LocalToday();
        Outcome outcome;
        {
            const FailingFolderSync sync(GetParam().FolderWillNotSync);
            AllocationFaults::Arm(failing, at);
            outcome.Status =
                RunImportCommand(static_cast<int>(Words_.size()), argv.data(), today, streams);
            const std::int64_t count = AllocationFaults::Disarm();
            if (counted != nullptr) {
                *counted = count;
            }
        }
        outcome.Out = out.Text();
        outcome.Err = err.Text();
        outcome.Folder = FolderSnapshot(Folder_.Path());
        return outcome;
    }

    std::map<std::string, std::string> Untouched() const {
        std::map<std::string, std::string> folder = FolderSnapshot(Folder_.Path());
        folder["CIM10.TXT"] = OldFile;
        return folder;
    }

    TempDirectory Folder_;
    std::string Release_ =
        Folder_.Write("LIBCIM10MULTI.TXT",
                      "A00   |3|OOO|0|CHOLERA|Chol\xE9ra\r\n"
                      "A000  |0|OOO|0|CHOLERA A VIBRIO|Chol\xE9ra \xE0 Vibrio cholerae 01\r\n"
                      "A90   |3|OOO|0|*** SU17 ***|*** SU17 *** Dengue [dengue classique]\r\n"
                      "K703  |0|OOO|0|CIRRHOSE ALCOOLIQUE|Cirrhose alcoolique (du foie)\r\n");
    std::string Output_ = Folder_.File("CIM10.TXT");
    std::vector<std::string> Words_;
};

// Whether a run that ran out of memory ended as it must, given the run that did not.
testing::AssertionResult EndedAsItMust(const Outcome& result, const Outcome& whole,
                                       const std::map<std::string, std::string>& untouched) {
    if (result.Status == Imported) {
        // Without memory for the reason, a folder that would not sync is said without it, on
        // the last line, after the summary's.
        const std::string summary =
            whole.Err.substr(0, whole.Err.rfind('\n', whole.Err.size() - 2) + 1);
        const std::string unsynced =
            " : son dossier n'a pas pu être synchronisé sur le disque : "
            "le fichier pourrait ne pas survivre à une coupure de courant\n";
        const bool saidWithoutReason =
            whole.Err != summary && result.Err.starts_with(summary) &&
            result.Err.ends_with(unsynced) &&
            result.Err.find('\n', summary.size()) == result.Err.size() - 1;
        if (result.Out != whole.Out || (result.Err != whole.Err && !saidWithoutReason) ||
            result.Folder != whole.Folder) {
            return testing::AssertionFailure() << "a success unlike the whole run: " << result;
        }
        return testing::AssertionSuccess();
    }
    if (result.Status != ImportTrouble || !result.Out.empty() ||
        (result.Err != OutOfMemory && (whole.Status == Imported || result.Err != whole.Err))) {
        return testing::AssertionFailure() << result;
    }
    if (result.Folder != untouched) {
        return testing::AssertionFailure()
               << "a failure that changed the folder (" << result.Folder.size() << " entries for "
               << untouched.size() << "): " << result;
    }
    return testing::AssertionSuccess();
}

// Allocation n fails alone, and then every allocation from n on, for every n of the run. The
// run is made once before it is counted: the texts made once for the program's lifetime are
// then already made.
TEST_P(ImportMemory, AtEveryAllocation) {
    Run(Failing::None, 0);
    std::int64_t total = 0;
    const Outcome whole = Run(Failing::None, 0, &total);
    const std::map<std::string, std::string> untouched = Untouched();
    ASSERT_GT(total, 0);
    for (const Failing failing : {Failing::Only, Failing::From}) {
        for (std::int64_t n = 1; n <= total; ++n) {
            SCOPED_TRACE((failing == Failing::Only ? "only allocation " : "from allocation ") +
                         std::to_string(n) + " of " + std::to_string(total));
            const Outcome result = Run(failing, static_cast<std::size_t>(n));
            ASSERT_TRUE(AllocationFaults::Failed());
            ASSERT_TRUE(EndedAsItMust(result, whole, untouched));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ImportMemory,
    testing::Values(
        MemoryCase{"release_and_workbook", {"-o", "{output}", "{release}", "{workbook}"}},
        MemoryCase{"given_version_and_day",
                   {"-t", "Édition 2021", "-d", "31/12/2025", "-o", "{output}", "{workbook}"}},
        MemoryCase{"folder_will_not_sync", {"-o", "{output}", "{release}"}, true},
        MemoryCase{"missing_input", {"-o", "{output}", "{release}", "{missing}"}},
        MemoryCase{"output_is_an_input", {"-o", "{release}", "{release}"}},
        MemoryCase{"bad_usage", {"--zzz", "{release}"}}, MemoryCase{"help", {"--help"}}),
    [](const testing::TestParamInfo<MemoryCase>& info) { return info.param.Name; });

// The page buffers come from the aligned operator new, which fails as the plain one does.
TEST(AlignedAllocations, FailWhenArmed) {
    AllocationFaults::Arm(Failing::Only, 1);
    EXPECT_THROW(PageBuffer(64 * 1024), std::bad_alloc);
    AllocationFaults::Disarm();
    EXPECT_TRUE(AllocationFaults::Failed());
    AllocationFaults::Arm(Failing::Only, 1);
    void* const refused = ::operator new[](64, std::align_val_t{64}, std::nothrow);
    AllocationFaults::Disarm();
    EXPECT_EQ(refused, nullptr);
    const PageBuffer buffer(64 * 1024);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.Data()) % PageBuffer::PageSize, 0u);
}

} // namespace
