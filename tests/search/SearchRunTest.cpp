#include "SearchRun.h"
#include "IoError.h"
#include "RecordingView.h"
#include "ReferenceFixture.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>

namespace {

using Lines = std::vector<std::string>;

// Runs searches on a reference file of its own in a temporary directory.
class SearchRunTest : public testing::Test {
protected:
    TempDirectory Directory;
    RecordingView View;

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
    SearchRun run(File(), 7);
    View.Query = " \t ";
    EXPECT_EQ(run.Find(View), SearchOutcome::EmptyQuery);
    EXPECT_EQ(View.Transcript,
              (Lines{"QueryText", "ShowMessage Il n'y a pas de mot à rechercher !"}));
    EXPECT_EQ(run.BlockCount, 7);
}

TEST_F(SearchRunTest, NormalSearchTranscript) {
    Write(SmallFile());
    SearchRun run(File(), 0);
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
    EXPECT_EQ(run.LineCount, 5);
    EXPECT_EQ(run.WordList, (Lines{"CIRRHOSE"}));
    // The block count of 0 is replaced once, by the lines the first search read.
    EXPECT_EQ(run.BlockCount, 5);
    Write(SmallFile() + "C X\tY\r\n");
    run.Find(View);
    EXPECT_EQ(run.BlockCount, 5);
}

TEST_F(SearchRunTest, ProceduresGoToTheirListAndHistoryKeepsTheFirstForm) {
    Write(SmallFile());
    SearchRun run(File(), 3);
    View.Query = Ansi::FromUtf8("Cholé");
    run.Find(View);
    View.Query = Ansi::FromUtf8("CHOLÉ");
    run.Find(View);
    EXPECT_EQ(View.History, (Lines{Ansi::FromUtf8("Cholé")}));
    ASSERT_EQ(View.Procedures.size(), 1u);
    EXPECT_EQ(View.Procedures[0].Code, "HMFC004");
    EXPECT_TRUE(View.Diagnoses.empty());
    EXPECT_EQ(View.Transcript.back(), "Beep");
    EXPECT_EQ(run.BlockCount, 3);
}

TEST_F(SearchRunTest, MissingFileShowsItsMessageWhileBusyAndBeeps) {
    SearchRun run(File(), 0);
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
    EXPECT_EQ(run.BlockCount, 0);
    // A file put in place later is found by the next search.
    Write(SmallFile());
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    EXPECT_EQ(View.Diagnoses.size(), 2u);
}

TEST_F(SearchRunTest, StopInsidePumpEventsEndsAfterThatLine) {
    Write(SmallFile());
    SearchRun run(File(), 1);
    View.Query = "c";
    View.RecordLines = false;
    View.OnPump = [&](int pump) {
        if (pump == 4) {
            run.Stop();
        }
    };
    EXPECT_EQ(run.Find(View), SearchOutcome::Stopped);
    EXPECT_EQ(run.LineCount, 4);
    ASSERT_EQ(View.Diagnoses.size(), 1u);
    ASSERT_EQ(View.Procedures.size(), 1u);
    const Lines tail(View.Transcript.end() - 4, View.Transcript.end());
    EXPECT_EQ(tail, (Lines{"ShowIdle", "SetDiagnosisStatus CIM: 1 trouvés",
                           "SetProcedureStatus CDAM: 1 trouvés", "Beep"}));
}

TEST_F(SearchRunTest, StopBeforeTheScanHasNoEffect) {
    Write(SmallFile());
    SearchRun run(File(), 1);
    run.Stop();
    View.Query = "cirrhose";
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    EXPECT_EQ(run.LineCount, 5);
}

TEST_F(SearchRunTest, HeadingAndLinesAfterCtrlZAreNeverMatched) {
    Write(ReferenceFixture()
              .Version("cirrhose v1")
              .Heading("cirrhose")
              .Diagnosis("K70", "cirrhose")
              .Bytes() +
          "\x1A"
          "C K74\tcirrhose\r\n");
    SearchRun run(File(), 1);
    View.Query = "cirrhose";
    run.Find(View);
    EXPECT_EQ(View.Diagnoses, (std::vector<CodeEntry>{{"C", "K70", "cirrhose"}}));
    EXPECT_EQ(run.LineCount, 3);
}

TEST_F(SearchRunTest, LfOnlyFileIsOneVersionLine) {
    Write("v1\nC K70\tcirrhose\n");
    SearchRun run(File(), 1);
    View.Query = "cirrhose";
    run.Find(View);
    EXPECT_TRUE(View.Diagnoses.empty());
    EXPECT_EQ(run.LineCount, 1);
    EXPECT_NE(std::find(View.Transcript.begin(), View.Transcript.end(),
                        "SetVersionText v1\nC K70\tcirrhose"),
              View.Transcript.end());
}

// Fails the n-th read of the file, as a failing disc would.
class FailingReader : public LineReader {
public:
    FailingReader(int failingRead, std::function<void()> fail)
        : LineReader(16), FailingRead_(failingRead), Fail_(std::move(fail)) {}
    int Reads = 0;
    bool Closed = false;
    void Close() override {
        Closed = true;
        LineReader::Close();
    }

protected:
    std::size_t ReadSome(char* into, std::size_t size) override {
        if (++Reads == FailingRead_) {
            Fail_();
        }
        return LineReader::ReadSome(into, size);
    }

private:
    int FailingRead_;
    std::function<void()> Fail_;
};

TEST_F(SearchRunTest, ReadErrorLeavesTheViewIdleWithCountsAndNoBeep) {
    Write(SmallFile());
    FailingReader reader(5, [] { throw IoError(30); }); // inside line 4
    SearchRun run(File(), 0, reader);
    View.Query = "c";
    View.RecordLines = false;
    try {
        run.Find(View);
        FAIL() << "the read error should leave Find()";
    } catch (const IoError& error) {
        EXPECT_EQ(error.Code(), 30);
    }
    EXPECT_TRUE(reader.Closed);
    const Lines tail(View.Transcript.end() - 3, View.Transcript.end());
    EXPECT_EQ(tail, (Lines{"ShowIdle", "SetDiagnosisStatus CIM: 1 trouvés",
                           "SetProcedureStatus CDAM: 0 trouvés"}));
    EXPECT_EQ(run.BlockCount, 0); // left alone
    // A new search starts and runs normally.
    reader.Reads = 100;
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    EXPECT_EQ(View.Diagnoses.size(), 2u);
}

TEST_F(SearchRunTest, MemoryExhaustionTakesTheSameRoad) {
    Write(SmallFile());
    FailingReader reader(3, [] { throw std::bad_alloc(); });
    SearchRun run(File(), 9, reader);
    View.Query = "c";
    EXPECT_THROW(run.Find(View), std::bad_alloc);
    EXPECT_TRUE(reader.Closed);
    EXPECT_EQ(View.Transcript.back(), "SetProcedureStatus CDAM: 0 trouvés");
    EXPECT_EQ(run.BlockCount, 9);
}

// Yields any number of empty lines without touching a disc, then one data line.
class EmptyLines : public LineSource {
public:
    explicit EmptyLines(std::int64_t count) : Count_(count) {}
    bool Open(const std::string&) override {
        Given_ = 0;
        return true;
    }
    bool AtEnd() override { return Given_ > Count_; }
    std::string_view ReadLine() override { return ++Given_ > Count_ ? "C Z99\tfin" : ""; }
    void Close() override {}

private:
    std::int64_t Count_;
    std::int64_t Given_ = 0;
};

TEST_F(SearchRunTest, CountersPassThirtyTwoBitsAndProgressIsClamped) {
    const std::int64_t lines = (std::int64_t{1} << 31) + 2;
    EmptyLines source(lines);
    SearchRun run(File(), 0, source);
    View.Query = "fin";
    View.RecordLines = false;
    View.CountOffset = std::int64_t{3} << 31;
    EXPECT_EQ(run.Find(View), SearchOutcome::Searched);
    EXPECT_EQ(run.LineCount, lines + 1);
    EXPECT_EQ(View.LastPosition, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(run.BlockCount, std::numeric_limits<std::int32_t>::max());
    ASSERT_EQ(View.Diagnoses.size(), 1u);
    EXPECT_EQ(View.Transcript[View.Transcript.size() - 3],
              "SetDiagnosisStatus CIM: 6442450945 trouvés");
}

} // namespace

namespace {

// Lines that skip ahead through the reader's buffer must find exactly what testing every line
// finds, wherever the buffer boundaries and line ends fall.
TEST(SearchRunLookahead, FindsWhatTestingEveryLineFinds) {
    TempDirectory directory;
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
    const std::string alphabet = "abcABC \t\r\n\xE9\xC9xyz";
    std::string bytes = "v1\r\nheading\r\n";
    for (int i = 0; i < 4000; ++i) {
        bytes += alphabet[next() % alphabet.size()];
    }
    const std::string path = directory.Write("CIM10.TXT", bytes);
    for (const char* query : {"ab", "a",
                              "\xE9"
                              "c",
                              "abc ca", "cba", "zz", "c\tA"}) {
        std::vector<std::string> words;
        SplitWords(Normalise(query).UpperCase, words);
        const WordMatcher matcher(words);
        LineReader plain;
        ASSERT_TRUE(plain.Open(path));
        std::vector<CodeEntry> expected;
        for (int number = 1; !plain.AtEnd(); ++number) {
            const std::string_view line = plain.ReadLine();
            if (number > 2 && matcher.Matches(line)) {
                expected.push_back(BuildEntry(line));
            }
        }
        for (const std::size_t bufferSize : {1, 2, 5, 16, 33, 100, 65536}) {
            LineReader reader(bufferSize);
            SearchRun run(ReferenceName::AsGiven(path), 1, reader);
            RecordingView view;
            view.Query = query;
            view.RecordLines = false;
            run.Find(view);
            std::vector<CodeEntry> found = view.Diagnoses;
            found.insert(found.end(), view.Procedures.begin(), view.Procedures.end());
            std::vector<CodeEntry> sortedExpected = expected;
            const auto byLabel = [](const CodeEntry& a, const CodeEntry& b) {
                return std::tie(a.Category, a.Code, a.Label) <
                       std::tie(b.Category, b.Code, b.Label);
            };
            std::sort(found.begin(), found.end(), byLabel);
            std::sort(sortedExpected.begin(), sortedExpected.end(), byLabel);
            EXPECT_EQ(found, sortedExpected) << query << " buffer " << bufferSize;
        }
    }
}

} // namespace
