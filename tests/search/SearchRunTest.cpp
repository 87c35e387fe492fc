#include "SearchRun.h"
#include "IoError.h"
#include "LineReader.h"
#include "PlainRules.h"
#include "RecordingView.h"
#include "ReferenceFixture.h"
#include "ScriptedSource.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <new>

namespace {

using Lines = std::vector<std::string>;

// Runs searches on a reference file of its own in a temporary directory.
class SearchRunTest : public testing::Test {
protected:
    TempDirectory Directory;
    RecordingView View;
    LineReader Reader;

    std::string Write(const std::string& bytes) { return Directory.Write("CIM10.TXT", bytes); }
    ReferenceName File() const { return ReferenceName::AsGiven(Directory.File("CIM10.TXT")); }

    static std::string SmallFile() {
        return ReferenceFixture()
            .Version("  v2024 ")
            .Diagnosis("K703", "Cirrhose alcoolique")
            .Procedure("HMFC004", "Cholécystectomie")
            .Diagnosis("K746", "Cirrhose, autre")
            .Bytes();
    }
};

TEST_F(SearchRunTest, EmptyQueryOnlyShowsItsMessage) {
    SearchRun run(File(), 7, Reader);
    View.Query = " \t ";
    EXPECT_EQ(run.Find(View), SearchOutcome::EmptyQuery);
    EXPECT_EQ(View.Transcript,
              (Lines{"QueryText", "ShowMessage Il n'y a pas de mot à rechercher !"}));
    EXPECT_EQ(run.BlockCount(), 7);
}

TEST_F(SearchRunTest, NormalSearchTranscript) {
    Write(SmallFile());
    SearchRun run(File(), 0, Reader);
    View.Query = " cirrhose ";
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    EXPECT_EQ(View.Transcript, (Lines{
                                   "QueryText",
                                   "HistoryContains cirrhose",
                                   "AppendHistory cirrhose",
                                   "SetProgressRange 0",
                                   "SetProgressPosition 0",
                                   "ClearDiagnosisList",
                                   "ClearProcedureList",
                                   "ShowBusy",
                                   "SetProcedureStatus Recherche...",
                                   "SetDiagnosisStatus Recherche...",
                                   "SetVersionText v2024",
                                   "SetProgressPosition 1",
                                   "PumpEvents",
                                   "SetProgressPosition 2",
                                   "PumpEvents",
                                   "SetProgressPosition 3",
                                   "AddEntry CIM C|K703|Cirrhose alcoolique",
                                   "PumpEvents",
                                   "SetProgressPosition 4",
                                   "PumpEvents",
                                   "SetProgressPosition 5",
                                   "AddEntry CIM C|K746|Cirrhose, autre",
                                   "PumpEvents",
                                   "ShowIdle",
                                   "SetDiagnosisStatus CIM: 2 trouvés",
                                   "SetProcedureStatus CDAM: 0 trouvés",
                                   "Beep",
                               }));
    EXPECT_EQ(run.LineCount(), 5);
    EXPECT_EQ(run.WordList(), (Lines{"CIRRHOSE"}));
    // The block count of 0 is replaced once, by the lines the first search read.
    EXPECT_EQ(run.BlockCount(), 5);
    Write(SmallFile() + "C X\tY\r\n");
    run.Find(View);
    EXPECT_EQ(run.BlockCount(), 5);
}

// Lines the look-ahead shows cannot match are passed over in one step, with one position and
// one pump for all of them; the first two lines are always read.
TEST_F(SearchRunTest, LinesThatCannotMatchArePassedInOneStep) {
    Write(ReferenceFixture()
              .Version("v1")
              .Diagnosis("K70", "foie")
              .Diagnosis("K71", "rein")
              .Diagnosis("K72", "rate")
              .Diagnosis("K73", "cirrhose")
              .Diagnosis("K74", "coeur")
              .Bytes());
    SearchRun run(File(), 1, Reader);
    View.Query = "cirrhose";
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    const auto first =
        std::find(View.Transcript.begin(), View.Transcript.end(), "SetVersionText v1");
    ASSERT_NE(first, View.Transcript.end());
    EXPECT_EQ(Lines(first, View.Transcript.end()), (Lines{
                                                       "SetVersionText v1",
                                                       "SetProgressPosition 1",
                                                       "PumpEvents",
                                                       "SetProgressPosition 2",
                                                       "PumpEvents",
                                                       "SetProgressPosition 5",
                                                       "PumpEvents",
                                                       "SetProgressPosition 6",
                                                       "AddEntry CIM C|K73|cirrhose",
                                                       "PumpEvents",
                                                       "SetProgressPosition 7",
                                                       "PumpEvents",
                                                       "ShowIdle",
                                                       "SetDiagnosisStatus CIM: 1 trouvés",
                                                       "SetProcedureStatus CDAM: 0 trouvés",
                                                       "Beep",
                                                   }));
    // A stop answered after such a step ends the search there, its lines counted.
    View.OnPump = [](std::int64_t pump) { return pump != 3; };
    View.Pumps = 0;
    EXPECT_EQ(run.Find(View), SearchOutcome::Stopped);
    EXPECT_EQ(run.LineCount(), 5);
    EXPECT_TRUE(View.Diagnoses.empty());
}

TEST_F(SearchRunTest, ProceduresGoToTheirListAndHistoryKeepsTheFirstForm) {
    Write(SmallFile());
    SearchRun run(File(), 3, Reader);
    View.Query = Ansi::FromUtf8("Cholé");
    run.Find(View);
    View.Query = Ansi::FromUtf8("CHOLÉ");
    run.Find(View);
    EXPECT_EQ(View.History, (Lines{Ansi::FromUtf8("Cholé")}));
    ASSERT_EQ(View.Procedures.size(), 1u);
    EXPECT_EQ(View.Procedures[0].Code, "HMFC004");
    EXPECT_TRUE(View.Diagnoses.empty());
    EXPECT_EQ(View.Transcript.back(), "Beep");
    EXPECT_EQ(run.BlockCount(), 3);
}

TEST_F(SearchRunTest, MissingFileShowsItsMessageWhileBusyAndBeeps) {
    SearchRun run(File(), 0, Reader);
    View.Query = "cirrhose";
    EXPECT_EQ(run.Find(View), SearchOutcome::FileNotOpened);
    EXPECT_EQ(View.Transcript, (Lines{
                                   "QueryText",
                                   "HistoryContains cirrhose",
                                   "AppendHistory cirrhose",
                                   "SetProgressRange 0",
                                   "SetProgressPosition 0",
                                   "ClearDiagnosisList",
                                   "ClearProcedureList",
                                   "ShowBusy",
                                   "ShowMessage Fichier référence introuvable.",
                                   "ShowIdle",
                                   "SetDiagnosisStatus CIM: 0 trouvés",
                                   "SetProcedureStatus CDAM: 0 trouvés",
                                   "Beep",
                               }));
    EXPECT_EQ(run.BlockCount(), 0);
    // A file put in place later is found by the next search.
    Write(SmallFile());
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    EXPECT_EQ(View.Diagnoses.size(), 2u);
}

TEST_F(SearchRunTest, StopInsidePumpEventsEndsAfterThatLine) {
    Write(SmallFile());
    SearchRun run(File(), 1, Reader);
    View.Query = "c";
    View.RecordLines = false;
    View.OnPump = [](std::int64_t pump) { return pump != 4; };
    EXPECT_EQ(run.Find(View), SearchOutcome::Stopped);
    EXPECT_EQ(run.LineCount(), 4);
    ASSERT_EQ(View.Diagnoses.size(), 1u);
    ASSERT_EQ(View.Procedures.size(), 1u);
    const Lines tail(View.Transcript.end() - 4, View.Transcript.end());
    EXPECT_EQ(tail, (Lines{"ShowIdle", "SetDiagnosisStatus CIM: 1 trouvés",
                           "SetProcedureStatus CDAM: 1 trouvés", "Beep"}));
}

TEST_F(SearchRunTest, AStopEndsOnlyItsOwnSearch) {
    Write(SmallFile());
    SearchRun run(File(), 1, Reader);
    View.Query = "cirrhose";
    View.OnPump = [](std::int64_t pump) { return pump != 2; };
    EXPECT_EQ(run.Find(View), SearchOutcome::Stopped);
    View.OnPump = nullptr;
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    EXPECT_EQ(run.LineCount(), 5);
}

// A front that can take no more (a closed pipe) stops the search by its answer, as STOP does:
// the line still gets its pump, then the closing calls follow.
TEST_F(SearchRunTest, AddEntryAnsweringFalseStopsAfterThatLine) {
    Write(SmallFile());
    SearchRun run(File(), 1, Reader);
    View.Query = "c";
    View.OnEntry = [](std::int64_t entry) { return entry != 1; };
    EXPECT_EQ(run.Find(View), SearchOutcome::Stopped);
    EXPECT_EQ(run.LineCount(), 3);
    EXPECT_EQ(run.EntryCount(ResultList::Diagnoses), 1);
    const Lines tail(View.Transcript.end() - 7, View.Transcript.end());
    EXPECT_EQ(tail, (Lines{"SetProgressPosition 3", "AddEntry CIM C|K703|Cirrhose alcoolique",
                           "PumpEvents", "ShowIdle", "SetDiagnosisStatus CIM: 1 trouvés",
                           "SetProcedureStatus CDAM: 0 trouvés", "Beep"}));
}

// Each line is served by a read of its own, so asking whether the file is at its end after a
// line means reading: a stopped search must not ask, and so never meets the failing read.
TEST_F(SearchRunTest, AStoppedSearchNeverReadsAgain) {
    const std::string bytes = SmallFile();
    Write(bytes);
    ScriptedSource source;
    for (std::size_t start = 0, end; start < bytes.size(); start = end) {
        const std::size_t lineEnd = bytes.find('\r', start);
        end = lineEnd == std::string::npos ? bytes.size() : lineEnd + 1;
        source.ReadSizes.push_back(end - start);
    }
    LineReader reader(source);
    SearchRun run(File(), 1, reader);
    View.Query = "c";
    View.OnPump = [&](std::int64_t pump) {
        if (pump == 3) {
            source.FailingRead = source.Reads + 1;
            source.Fail = [] { throw IoError(30); };
            return false;
        }
        return true;
    };
    EXPECT_EQ(run.Find(View), SearchOutcome::Stopped);
    EXPECT_EQ(run.LineCount(), 3);
    EXPECT_FALSE(source.IsOpen);
}

// A size that could not be measured is replaced by the line count of a whole file only.
TEST_F(SearchRunTest, UnmeasuredSizeIsReplacedOnlyByAWholeFilesLineCount) {
    Write(SmallFile());
    SearchRun run(File(), 0, Reader);
    View.Query = "c";
    View.OnPump = [](std::int64_t pump) { return pump != 2; };
    EXPECT_EQ(run.Find(View), SearchOutcome::Stopped);
    EXPECT_EQ(run.BlockCount(), 0);
    View.OnPump = nullptr;
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    EXPECT_EQ(run.BlockCount(), 5);
}

// A source whose Open fails with an exception, as memory running out while the name is
// resolved or the file opened would.
class ThrowingOpen : public LineSource {
public:
    explicit ThrowingOpen(std::function<void()> fail) : Fail_(std::move(fail)) {}
    bool Open(const std::string&) override {
        Fail_();
        return true;
    }
    BufferedLines Buffered() override { return {}; }
    void Consume(std::size_t) override {}
    void Close() override { ++Closes; }
    int Closes = 0;

private:
    std::function<void()> Fail_;
};

// Every way out of a search after ShowBusy leaves the front idle, so that a new one can start.
TEST_F(SearchRunTest, FailureBeforeTheScanLeavesTheViewIdle) {
    ThrowingOpen source([] { throw std::bad_alloc(); });
    SearchRun run(File(), 4, source);
    View.Query = "cirrhose";
    EXPECT_THROW(run.Find(View), std::bad_alloc);
    const Lines tail(View.Transcript.end() - 4, View.Transcript.end());
    EXPECT_EQ(tail, (Lines{"ShowBusy", "ShowIdle", "SetDiagnosisStatus CIM: 0 trouvés",
                           "SetProcedureStatus CDAM: 0 trouvés"}));
    EXPECT_EQ(source.Closes, 1);
    EXPECT_EQ(run.BlockCount(), 4);
}

// A front whose message box fails (the missing file's message) is left idle too.
TEST_F(SearchRunTest, FailingMessageWhileBusyLeavesTheViewIdle) {
    struct FailingMessages : RecordingView {
        void ShowMessage(std::string_view text) override {
            RecordingView::ShowMessage(text);
            throw std::runtime_error("no box");
        }
    } view;
    SearchRun run(File(), 0, Reader); // no file written
    view.Query = "cirrhose";
    EXPECT_THROW(run.Find(view), std::runtime_error);
    const Lines tail(view.Transcript.end() - 4, view.Transcript.end());
    EXPECT_EQ(tail,
              (Lines{"ShowMessage Fichier référence introuvable.", "ShowIdle",
                     "SetDiagnosisStatus CIM: 0 trouvés", "SetProcedureStatus CDAM: 0 trouvés"}));
}

TEST_F(SearchRunTest, HeadingAndLinesAfterCtrlZAreNeverMatched) {
    Write(ReferenceFixture()
              .Version("cirrhose v1")
              .Heading("cirrhose")
              .Diagnosis("K70", "cirrhose")
              .Bytes() +
          "\x1A"
          "C K74\tcirrhose\r\n");
    SearchRun run(File(), 1, Reader);
    View.Query = "cirrhose";
    run.Find(View);
    EXPECT_EQ(View.Diagnoses, (std::vector<KeptEntry>{{"C", "K70", "cirrhose"}}));
    EXPECT_EQ(run.LineCount(), 3);
}

TEST_F(SearchRunTest, LfFileIsReadByItsOwnLineEnds) {
    Write("v1\nheading\nC K70\tcirrhose\r\nC K71\tcirrhose\rsuite\n");
    SearchRun run(File(), 1, Reader);
    View.Query = "cirrhose";
    run.Find(View);
    EXPECT_EQ(View.Diagnoses,
              (std::vector<KeptEntry>{{"C", "K70", "cirrhose"}, {"C", "K71", "cirrhose\rsuite"}}));
    EXPECT_EQ(run.LineCount(), 4);
    EXPECT_NE(std::find(View.Transcript.begin(), View.Transcript.end(), "SetVersionText v1"),
              View.Transcript.end());
}

// Fails the n-th read of the file, as a failing disc would, through a small buffer.
struct FailingFile {
    FailingFile(int failingRead, std::function<void()> fail) {
        Bytes.FailingRead = failingRead;
        Bytes.Fail = std::move(fail);
    }
    ScriptedSource Bytes;
    LineReader Reader{Bytes, 16};
};

TEST_F(SearchRunTest, ReadErrorLeavesTheViewIdleWithCountsAndNoBeep) {
    Write(SmallFile());
    FailingFile failing(5, [] { throw IoError(30); }); // inside line 4
    SearchRun run(File(), 0, failing.Reader);
    View.Query = "c";
    View.RecordLines = false;
    try {
        run.Find(View);
        FAIL() << "the read error should leave Find()";
    } catch (const IoError& error) {
        EXPECT_EQ(error.Code(), 30);
    }
    EXPECT_FALSE(failing.Bytes.IsOpen);
    const Lines tail(View.Transcript.end() - 3, View.Transcript.end());
    EXPECT_EQ(tail, (Lines{"ShowIdle", "SetDiagnosisStatus CIM: 1 trouvés",
                           "SetProcedureStatus CDAM: 0 trouvés"}));
    EXPECT_EQ(run.BlockCount(), 0); // left alone
    // A new search starts and runs normally.
    failing.Bytes.FailingRead = 0;
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    EXPECT_EQ(View.Diagnoses.size(), 2u);
}

TEST_F(SearchRunTest, MemoryExhaustionTakesTheSameRoad) {
    Write(SmallFile());
    FailingFile failing(3, [] { throw std::bad_alloc(); });
    SearchRun run(File(), 9, failing.Reader);
    View.Query = "c";
    EXPECT_THROW(run.Find(View), std::bad_alloc);
    EXPECT_FALSE(failing.Bytes.IsOpen);
    EXPECT_EQ(View.Transcript.back(), "SetProcedureStatus CDAM: 0 trouvés");
    EXPECT_EQ(run.BlockCount(), 9);
}

// The counts are the rows the front took: an entry whose AddEntry throws (the front's store out
// of memory) is not counted, on the way out either.
TEST_F(SearchRunTest, AnEntryTheFrontFailedToTakeIsNotCounted) {
    struct FailingSecondEntry : RecordingView {
        bool AddEntry(ResultList list, const CodeEntry& entry) override {
            if (Diagnoses.size() + Procedures.size() == 1) {
                throw std::bad_alloc();
            }
            return RecordingView::AddEntry(list, entry);
        }
    } view;
    Write(SmallFile());
    SearchRun run(File(), 1, Reader);
    view.Query = "c";
    view.RecordLines = false;
    EXPECT_THROW(run.Find(view), std::bad_alloc);
    EXPECT_EQ(view.Diagnoses.size(), 1u);
    EXPECT_TRUE(view.Procedures.empty());
    EXPECT_EQ(run.EntryCount(ResultList::Diagnoses), 1);
    EXPECT_EQ(run.EntryCount(ResultList::Procedures), 0);
    const Lines tail(view.Transcript.end() - 2, view.Transcript.end());
    EXPECT_EQ(tail,
              (Lines{"SetDiagnosisStatus CIM: 1 trouvés", "SetProcedureStatus CDAM: 0 trouvés"}));
}

// Yields any number of empty lines without touching a disc, then one data line. The empty lines
// after the first two are handed out a mebibyte at a time, as a reader hands out its buffer, so
// that counts past 2^31 take little time, even under the sanitizers.
class EmptyLines : public LineSource {
public:
    explicit EmptyLines(std::int64_t count) : Count_(count), Block_(std::size_t{1} << 20, '\n') {}
    bool Open(const std::string&) override {
        Given_ = 0;
        return true;
    }
    BufferedLines Buffered() override {
        if (Given_ >= Count_) {
            return {Given_ == Count_ ? std::string_view(Last) : std::string_view(), '\n'};
        }
        const auto ahead = static_cast<std::size_t>(
            std::min<std::int64_t>(Count_ - Given_, static_cast<std::int64_t>(Block_.size())));
        return {std::string_view(Block_).substr(0, ahead), '\n'};
    }
    void Consume(std::size_t size) override {
        Given_ += Given_ < Count_ ? static_cast<std::int64_t>(size) : size > 0;
    }
    void Close() override {}

private:
    static constexpr std::string_view Last = "C Z99\tfin";
    std::int64_t Count_;
    std::int64_t Given_ = 0;
    std::string Block_;
};

TEST_F(SearchRunTest, CountersPassThirtyTwoBitsAndProgressIsClamped) {
    const std::int64_t lines = (std::int64_t{1} << 31) + 2;
    EmptyLines source(lines);
    SearchRun run(File(), 0, source);
    View.Query = "fin";
    View.RecordLines = false;
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    EXPECT_EQ(run.LineCount(), lines + 1);
    EXPECT_EQ(View.LastPosition, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(run.BlockCount(), std::numeric_limits<std::int32_t>::max());
    ASSERT_EQ(View.Diagnoses.size(), 1u);
    EXPECT_EQ(View.Transcript[View.Transcript.size() - 3], "SetDiagnosisStatus CIM: 1 trouvés");
}

} // namespace

namespace {

// Lines passed over through the reader's buffer must leave exactly what the plain rules find,
// wherever the buffer boundaries and line ends fall, in a Windows-1252 file and in UTF-8 files
// whose lines are passed over in their own bytes or converted first.
void ExpectPlainResults(const std::vector<std::string>& alphabet,
                        const std::vector<std::string>& utf8Alphabet,
                        const std::vector<const char*>& queries, AccentRule accents) {
    TempDirectory directory;
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
    const auto randomText = [&next](const std::vector<std::string>& pieces) {
        std::string text;
        for (int i = 0; i < 2000; ++i) {
            text += pieces[next() % pieces.size()];
        }
        return text;
    };
    const std::string files[] = {
        "v1\r\nheading\r\n" + randomText(alphabet),
        "\xEF\xBB\xBFv1\r\nheading\r\n" + randomText(utf8Alphabet), // the mark says UTF-8
        "v\xC3\xA9\nheading\n" + randomText(utf8Alphabet),          // invalid bytes later on
    };
    const auto plain =
        accents == AccentRule::Folded ? PlainRules::Accents::Folded : PlainRules::Accents::Kept;
    for (const std::string& bytes : files) {
        const std::string path = directory.Write("CIM10.TXT", bytes);
        for (const std::size_t bufferSize : {1, 2, 5, 16, 33, 100, 65536}) {
            const std::vector<PlainRules::PlainLine> lines =
                PlainRules::FileLines(bytes, bufferSize);
            for (const char* query : queries) {
                const std::vector<std::string> words = PlainRules::Words(query);
                std::vector<KeptEntry> diagnoses;
                std::vector<KeptEntry> procedures;
                for (std::size_t index = 2; index < lines.size(); ++index) {
                    const std::string& line = lines[index].Text;
                    if (PlainRules::Matches(line, words, plain)) {
                        const PlainRules::PlainEntry entry = PlainRules::Entry(line);
                        (entry.Category == "A" ? procedures : diagnoses)
                            .emplace_back(entry.Category, entry.Code, entry.Label);
                    }
                }
                LineReader reader(bufferSize);
                SearchRun run(ReferenceName::AsGiven(path), 1, reader);
                run.SetAccentRule(accents);
                RecordingView view;
                view.Query = query;
                view.RecordLines = false;
                run.Find(view);
                EXPECT_EQ(run.LineCount(), static_cast<std::int64_t>(lines.size()))
                    << query << " buffer " << bufferSize;
                EXPECT_EQ(view.Diagnoses, diagnoses) << query << " buffer " << bufferSize;
                EXPECT_EQ(view.Procedures, procedures) << query << " buffer " << bufferSize;
            }
        }
    }
}

TEST(SearchRunLookahead, FindsWhatThePlainRulesFind) {
    const std::vector<std::string> letters = {"a", "b", "c", "A", "B",  "C",  " ",   "\t",
                                              "?", "x", "y", "z", "\r", "\n", "\r\n"};
    std::vector<std::string> windows1252 = letters;
    windows1252.insert(windows1252.end(), {"\xE9", "\xC9"});
    std::vector<std::string> utf8 = letters;
    // é, É, a character Windows-1252 lacks, and an invalid byte.
    utf8.insert(utf8.end(), {"\xC3\xA9", "\xC3\x89", "\xC4\x80", "\xFF"});
    ExpectPlainResults(windows1252, utf8,
                       {"ab", "a",
                        "\xE9"
                        "c",
                        "abc ca", "cba", "zz", "c\tA", "c\rA", "b\na", "a\r \nb", "a?", "\xC9"},
                       AccentRule::Kept);
}

// A dotted code is looked ahead for by what comes before its dot, and folded accents by what no
// accent folds into: neither may pass over a line that its other forms would match.
TEST(SearchRunLookahead, OtherFormsOfWordsAreNeverPassedOver) {
    const std::vector<std::string> pieces = {"K70", "k70.3", "K703", ".", "3",    "0",    "e", "E",
                                             "o",   "s",     "t",    " ", "\r\n", "\r\n", "\n"};
    std::vector<std::string> windows1252 = pieces;
    // é, É, œ, Œ, ß, and È.
    windows1252.insert(windows1252.end(), {"\xE9", "\xC9", "\x9C", "\x8C", "\xDF", "\xC8"});
    std::vector<std::string> utf8 = pieces;
    utf8.insert(utf8.end(),
                {"\xC3\xA9", "\xC3\x89", "\xC5\x93", "\xC5\x92", "\xC3\x9F", "\xC4\x80", "\xFF"});
    const std::vector<const char*> queries = {"k70.3",      "K70.3 e", "K70.30", "k70.",
                                              "oe",         "\xE9t",   "ss",     "set",
                                              "K70.3 \xC9", "e",       "\x9C"};
    ExpectPlainResults(windows1252, utf8, queries, AccentRule::Kept);
    ExpectPlainResults(windows1252, utf8, queries, AccentRule::Folded);
}

} // namespace
