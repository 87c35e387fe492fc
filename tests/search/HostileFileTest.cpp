// Whole searches on reference files that are not what they should be, and on reads that fail,
// come short or find the file changed under them: none may crash, hang or lose what was found.

#include "HostileFiles.h"
#include "IoError.h"
#include "LineReader.h"
#include "PlainRules.h"
#include "RecordingView.h"
#include "ScriptedSource.h"
#include "SearchRun.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <new>
#include <unistd.h>

// Rows of the shared hostile kinds print as their names.
void PrintTo(const UnopenableKind& row, std::ostream* stream) {
    *stream << row.Name;
}

namespace {

using Lines = std::vector<std::string>;
using Entries = std::vector<KeptEntry>;

std::string Utf8(std::string_view ansi) {
    return Ansi::ToUtf8(ansi);
}

// Runs Find() on another thread, so that a search that hangs fails the test instead of
// stopping it. A FIFO that holds the search in open() is released by opening it for writing.
SearchOutcome FindWithoutHanging(SearchRun& run, RecordingView& view, const std::string& path) {
    auto search = std::async(std::launch::async, [&] { return run.Find(view); });
    if (search.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the search hangs";
        const int release = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (release >= 0) {
            ::close(release);
        }
    }
    return search.get();
}

// What cannot be read as a regular file counts as a missing file: no block count, the
// message while busy, then idle with counts of 0 and the beep.
class UnopenableFile : public testing::TestWithParam<UnopenableKind> {};

TEST_P(UnopenableFile, ActsAsAMissingFile) {
    TempDirectory directory;
    ASSERT_TRUE(MakeUnopenable(GetParam().Kind, directory));
    CurrentDirectory inside(directory.Path());
    EXPECT_EQ(MeasureBlockCount("CIM10.TXT"), 0);
    LineReader reader;
    SearchRun run(ReferenceName::Default(), 0, reader);
    RecordingView view;
    view.Query = "cirrhose";
    EXPECT_EQ(FindWithoutHanging(run, view, directory.File("CIM10.TXT")),
              SearchOutcome::FileNotOpened);
    const Lines tail(view.Transcript.end() - 6, view.Transcript.end());
    EXPECT_EQ(tail, (Lines{"ShowBusy", "ShowMessage Fichier référence introuvable.", "ShowIdle",
                           "SetDiagnosisStatus CIM: 0 trouvés",
                           "SetProcedureStatus CDAM: 0 trouvés", "Beep"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnopenableFile, testing::ValuesIn(UnopenableKinds),
                         [](const auto& info) { return info.param.Name; });

// Files of odd content are read to their end as bytes, as the plain reading of the line rules
// cuts them, and every matching line is found with its label whole.
struct ContentCase {
    const char* Name;
    std::function<std::string()> Bytes;
    std::string Query;
    std::int64_t Lines; // as read; -1 where only the plain reading can tell
};

void PrintTo(const ContentCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class OddContent : public testing::TestWithParam<ContentCase> {};

TEST_P(OddContent, IsReadWholeAsThePlainRulesCutIt) {
    TempDirectory directory;
    const std::string bytes = GetParam().Bytes();
    const std::string path = directory.Write("CIM10.TXT", bytes);
    const std::vector<PlainRules::PlainLine> lines = PlainRules::FileLines(bytes);
    const std::vector<std::string> words = PlainRules::Words(GetParam().Query);
    Entries diagnoses;
    Entries procedures;
    for (std::size_t index = 2; index < lines.size(); ++index) {
        if (PlainRules::Matches(lines[index].Text, words)) {
            const PlainRules::PlainEntry plain = PlainRules::Entry(lines[index].Text);
            (plain.Category == "A" ? procedures : diagnoses)
                .push_back({plain.Category, plain.Code, plain.Label});
        }
    }

    LineReader reader;
    SearchRun run(ReferenceName::AsGiven(path), MeasureBlockCount(path), reader);
    RecordingView view;
    view.Query = GetParam().Query;
    view.RecordLines = false;
    EXPECT_EQ(FindWithoutHanging(run, view, path), SearchOutcome::Searched);
    EXPECT_EQ(run.LineCount(), static_cast<std::int64_t>(lines.size()));
    if (GetParam().Lines >= 0) {
        EXPECT_EQ(run.LineCount(), GetParam().Lines);
    }
    EXPECT_EQ(run.BlockCount(), static_cast<std::int32_t>(bytes.size() / 128));
    EXPECT_TRUE(view.Diagnoses == diagnoses);
    EXPECT_TRUE(view.Procedures == procedures);
    const std::string version = lines.empty() ? "" : PlainRules::Trimmed(lines[0].Text);
    EXPECT_NE(std::find(view.Transcript.begin(), view.Transcript.end(),
                        "SetVersionText " + Utf8(version)),
              view.Transcript.end());
    const Lines tail(view.Transcript.end() - 4, view.Transcript.end());
    EXPECT_EQ(tail,
              (Lines{"ShowIdle", "SetDiagnosisStatus " + Utf8(DiagnosisCountText(diagnoses.size())),
                     "SetProcedureStatus " + Utf8(ProcedureCountText(procedures.size())), "Beep"}));
}

const std::string TenMegabytes(10 * 1024 * 1024, 'x');

const std::vector<ContentCase> ContentCases = {
    {"program", [] { return ProgramBytes(64 * 1024); }, "a", -1},
    {"nul_bytes_only", [] { return std::string(1024 * 1024, '\0'); }, "a", 1},
    {"nul_bytes_inside_lines",
     [] { return "v\r\nh\r\n" + Repeated(std::string("C K\0\t\0a\0\r\n", 11), 100000); }, "a", -1},
    // Lines ended by LF alone make one single line, held whole: line 1, never searched.
    {"no_line_end_at_all", [] { return Repeated("C K70\tcirrhose ", 4 * 1024 * 1024); }, "cirrhose",
     1},
    {"label_of_ten_megabytes",
     [] { return "v\r\nh\r\nC K70\t" + TenMegabytes + " cirrhose\r\nC K71\tcirrhose\r\n"; },
     "cirrhose x", 4},
    {"empty_lines_only", [] { return std::string(300000, '\r'); }, "a", 300000},
};

INSTANTIATE_TEST_SUITE_P(Cases, OddContent, testing::ValuesIn(ContentCases),
                         [](const auto& info) { return info.param.Name; });

// A reader over a source whose reads can fail at a chosen one, or hand out one byte at a time.
struct FaultyReader {
    explicit FaultyReader(std::size_t bufferSize) : Reader(Bytes, bufferSize) {}
    ScriptedSource Bytes;
    LineReader Reader;
};

struct FaultKind {
    const char* Name;
    std::function<void()> Throw;
    std::function<bool(std::exception_ptr)> IsExpected;
};

void PrintTo(const FaultKind& row, std::ostream* stream) {
    *stream << row.Name;
}

class FaultAtEveryRead : public testing::TestWithParam<FaultKind> {};

// Whichever read fails, the file is closed, the screen is idle and shows the counts of what was
// found so far, no beep sounds, the block count is left alone, and the next search runs whole.
TEST_P(FaultAtEveryRead, LeavesTheRunReadyForANewSearch) {
    TempDirectory directory;
    const ReferenceName file =
        ReferenceName::AsGiven(directory.Write("CIM10.TXT", SmallCirrhosisFile()));
    FaultyReader reader(16);
    RecordingView whole;
    {
        SearchRun run(file, 0, reader.Reader);
        whole.Query = "cirrhose";
        ASSERT_EQ(run.Find(whole), SearchOutcome::Searched);
    }
    const int reads = reader.Bytes.Reads;
    ASSERT_GT(reads, 10);
    ASSERT_EQ(whole.Diagnoses.size(), 4u);
    ASSERT_EQ(whole.Procedures.size(), 2u);

    for (int failing = 1; failing <= reads; ++failing) {
        SCOPED_TRACE("failing read " + std::to_string(failing));
        reader.Bytes.FailingRead = failing;
        reader.Bytes.Fail = GetParam().Throw;
        SearchRun run(file, 0, reader.Reader);
        RecordingView view;
        view.Query = "cirrhose";
        std::exception_ptr error;
        try {
            run.Find(view);
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error != nullptr) << "the fault should leave Find()";
        EXPECT_TRUE(GetParam().IsExpected(error));
        EXPECT_FALSE(reader.Bytes.IsOpen);
        EXPECT_EQ(run.BlockCount(), 0);
        // Up to the fault, the same calls as the whole search; then only the closing three.
        const std::size_t before = view.Transcript.size() - 3;
        ASSERT_LE(before, whole.Transcript.size());
        EXPECT_TRUE(std::equal(view.Transcript.begin(), view.Transcript.begin() + before,
                               whole.Transcript.begin()));
        const Lines tail(view.Transcript.begin() + before, view.Transcript.end());
        EXPECT_EQ(
            tail,
            (Lines{"ShowIdle",
                   "SetDiagnosisStatus " + Utf8(DiagnosisCountText(view.Diagnoses.size())),
                   "SetProcedureStatus " + Utf8(ProcedureCountText(view.Procedures.size()))}));

        reader.Bytes.FailingRead = 0;
        RecordingView next;
        next.Query = "cirrhose";
        EXPECT_EQ(run.Find(next), SearchOutcome::Searched);
        EXPECT_EQ(next.Transcript.size(), whole.Transcript.size());
        EXPECT_TRUE(next.Diagnoses == whole.Diagnoses);
        EXPECT_TRUE(next.Procedures == whole.Procedures);
    }
}

const std::vector<FaultKind> FaultKinds = {
    {"read_error", [] { throw IoError(30); },
     [](std::exception_ptr error) {
         try {
             std::rethrow_exception(error);
         } catch (const IoError& io) {
             return io.Code() == 30 && std::string(io.what()) == "Erreur E/S 30";
         } catch (...) {
             return false;
         }
     }},
    {"memory_exhausted", [] { throw std::bad_alloc(); },
     [](std::exception_ptr error) {
         try {
             std::rethrow_exception(error);
         } catch (const std::bad_alloc&) {
             return true;
         } catch (...) {
             return false;
         }
     }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, FaultAtEveryRead, testing::ValuesIn(FaultKinds),
                         [](const auto& info) { return info.param.Name; });

// Reads that return a single byte each change nothing a search shows.
TEST(ShortReads, OneByteAtATimeGivesTheSameSearch) {
    TempDirectory directory;
    const std::string bytes = SmallCirrhosisFile() + "C K74\tcirrhose sans fin de ligne";
    const ReferenceName file = ReferenceName::AsGiven(directory.Write("CIM10.TXT", bytes));
    RecordingView whole;
    whole.Query = "cirrhose";
    LineReader plain;
    SearchRun(file, 0, plain).Find(whole);
    FaultyReader reader(LineReader::DefaultBufferSize);
    reader.Bytes.ReadSizes = {1};
    RecordingView bytewise;
    bytewise.Query = "cirrhose";
    SearchRun(file, 0, reader.Reader).Find(bytewise);
    EXPECT_EQ(bytewise.Transcript, whole.Transcript);
    EXPECT_EQ(reader.Bytes.Reads, static_cast<int>(bytes.size()) + 1); // the last one finds the end
}

using NumberedFile::DataLineEnd;
using NumberedFile::DataLines;

// The file changed under a running search, while the reader holds no more than a small
// buffer of it: a shorter file ends where it now ends; a removed or replaced one is still read
// whole through the descriptor already open.
struct ChangeCase {
    const char* Name;
    std::function<void(const TempDirectory&)> Change;
    std::int64_t Lines;
    std::size_t Found;
    SearchOutcome Next; // what the next search, on the file as it now is, gives
};

void PrintTo(const ChangeCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class ChangedDuringSearch : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedDuringSearch, EndsNormallyWithWhatWasRead) {
    TempDirectory directory;
    const ReferenceName file =
        ReferenceName::AsGiven(directory.Write("CIM10.TXT", NumberedFile::Bytes()));
    LineReader reader(64);
    SearchRun run(file, 1, reader);
    RecordingView view;
    view.Query = "cirrhose";
    view.RecordLines = false;
    view.OnPump = [&](std::int64_t pump) {
        if (pump == 10) {
            GetParam().Change(directory);
        }
        return true;
    };
    EXPECT_EQ(run.Find(view), SearchOutcome::Searched);
    EXPECT_EQ(run.LineCount(), GetParam().Lines);
    EXPECT_EQ(view.Diagnoses.size(), GetParam().Found);
    const Lines tail(view.Transcript.end() - 4, view.Transcript.end());
    EXPECT_EQ(tail,
              (Lines{"ShowIdle",
                     "SetDiagnosisStatus CIM: " + std::to_string(GetParam().Found) + " trouvés",
                     "SetProcedureStatus CDAM: 0 trouvés", "Beep"}));

    view.OnPump = nullptr;
    EXPECT_EQ(run.Find(view), GetParam().Next);
}

const std::vector<ChangeCase> ChangeCases = {
    {"truncated_at_a_line_end",
     [](const TempDirectory& d) {
         ASSERT_EQ(::truncate(d.File("CIM10.TXT").c_str(), DataLineEnd(40)), 0);
     },
     42, 40, SearchOutcome::Searched},
    {"truncated_inside_a_line",
     [](const TempDirectory& d) {
         ASSERT_EQ(::truncate(d.File("CIM10.TXT").c_str(), DataLineEnd(40) + 17), 0);
     },
     43, 41, SearchOutcome::Searched}, // "C K041\tcirrhose 0" is left of the last line
    {"removed", [](const TempDirectory& d) { std::filesystem::remove(d.File("CIM10.TXT")); },
     DataLines + 2, DataLines, SearchOutcome::FileNotOpened},
    {"replaced", [](const TempDirectory& d) { ReplaceWith(d, "v2\r\nh\r\nC X\tautre\r\n"); },
     DataLines + 2, DataLines, SearchOutcome::Searched},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChangedDuringSearch, testing::ValuesIn(ChangeCases),
                         [](const auto& info) { return info.param.Name; });

} // namespace
