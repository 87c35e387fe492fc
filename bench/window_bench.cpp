// How long the real window takes for a whole search, from Enter in the query box to the beep,
// beside the floor of the design: the core's scan of the same file with one idle
// processEvents() a line. Also how the time grows with a file ten times as large, and how much
// resident memory each listed row costs. Prints figures; it checks nothing.
//
//   window_bench [FILE]    (default: the bundled sample, data/CIM10.TXT of the source tree;
//                           give a full-size reference file for figures worth comparing)

#include "LineReader.h"
#include "Main.h"
#include "ResultModel.h"
#include "SearchRun.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The floor's view: nothing on screen, one idle processEvents() a line.
class FloorView : public SearchView {
public:
    explicit FloorView(std::string query) : Query_(std::move(query)) {}

    std::string QueryText() override { return Query_; }
    bool HistoryContains(std::string_view) override { return true; }
    void ShowMessage(std::string_view) override {}
    void ClearDiagnosisList() override { Counts_[0] = 0; }
    void ClearProcedureList() override { Counts_[1] = 0; }
    bool AddEntry(ResultList list, const CodeEntry& entry) override {
        ++Counts_[list == ResultList::Procedures];
        TextBytes += entry.Category.size() + entry.Code.size() + entry.Label.size();
        return true;
    }
    void SetDiagnosisStatus(std::string_view) override {}
    void SetProcedureStatus(std::string_view) override {}
    bool PumpEvents() override {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return true;
    }

    std::int64_t Rows() const { return Counts_[0] + Counts_[1]; }
    std::size_t TextBytes = 0;

private:
    std::string Query_;
    std::int64_t Counts_[2] = {0, 0};
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ResidentMegabytes() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

double TimeFloor(const std::string& file, const std::string& query, FloorView* last = nullptr) {
    LineReader reader;
    SearchRun run(ReferenceName::AsGiven(file), MeasureBlockCount(file), reader);
    FloorView view(query);
    const auto start = Clock::now();
    run.Find(view);
    const double seconds = Seconds(Clock::now() - start);
    if (last != nullptr) {
        *last = view;
    }
    return seconds;
}

// Types the query and presses Enter in the window's query box; the clock stops at the beep.
double TimeWindow(TMainForm& form, const std::string& query) {
    form.Edit1->setEditText(QString::fromStdString(query));
    form.Edit1->setFocus();
    Clock::time_point beep;
    const auto connection =
        QObject::connect(&form, &TMainForm::Beeped, [&] { beep = Clock::now(); });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    const auto start = Clock::now();
    QApplication::sendEvent(form.Edit1, &press);
    QApplication::sendEvent(form.Edit1, &release);
    QObject::disconnect(connection);
    return Seconds(beep - start);
}

std::string TenTimesAsLarge(const std::string& file) {
    const std::string copy =
        (std::filesystem::temp_directory_path() / "morvane-window-bench-x10.txt").string();
    std::ifstream in(file, std::ios::binary);
    std::string head1, head2, rest;
    std::getline(in, head1);
    std::getline(in, head2);
    rest.assign(std::istreambuf_iterator<char>(in), {});
    std::ofstream out(copy, std::ios::binary);
    out << head1 << '\n' << head2 << '\n';
    for (int i = 0; i < 10; ++i) {
        out << rest;
    }
    return copy;
}

struct Row {
    std::string File;
    std::string Query;
    double Floor;
    double Window;
    std::int64_t Rows;
};

Row Measure(const std::string& label, const std::string& file, const std::string& query, int runs) {
    LineReader reader;
    SearchRun run(ReferenceName::AsGiven(file), MeasureBlockCount(file), reader);
    TMainForm form(run, QStringLiteral("Morvane"));
    form.show();
    QCoreApplication::processEvents();
    std::vector<double> floor, window;
    FloorView last("");
    for (int i = 0; i < runs; ++i) {
        floor.push_back(TimeFloor(file, query, &last));
        window.push_back(TimeWindow(form, query));
    }
    return {label, query, Median(floor), Median(window), last.Rows()};
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string file =
        argc > 1 ? argv[1] : std::string(MORVANE_SOURCE_DIR) + "/data/CIM10.TXT";
    if (!std::filesystem::is_regular_file(file)) {
        std::fprintf(stderr, "window_bench: %s not found\n", file.c_str());
        return 2;
    }
    QApplication application(argc, argv);

    LineReader reader;
    SearchRun run(ReferenceName::AsGiven(file), MeasureBlockCount(file), reader);
    TMainForm form(run, QStringLiteral("Morvane"));
    form.show();
    QCoreApplication::processEvents();

    // Memory first, on a fresh window: what the "e" search adds, against its rows' text.
    TimeWindow(form, "zzzzqqqq");
    const double before = ResidentMegabytes();
    TimeWindow(form, "e");
    const double after = ResidentMegabytes();
    const std::int64_t rows =
        form.DiagnosisModel()->EntryCount() + form.ProcedureModel()->EntryCount();
    FloorView text("e");
    TimeFloor(file, "e", &text);

    std::printf("window_bench on %s (median of runs, page cache warm)\n\n", file.c_str());
    std::printf("%-6s %-16s %8s %10s %10s %7s\n", "file", "query", "rows", "floor s", "window s",
                "ratio");
    const std::string large = TenTimesAsLarge(file);
    std::vector<Row> results;
    form.hide();
    for (const char* query : {"cirrhose alcool", "e"}) {
        results.push_back(Measure("x1", file, query, 5));
    }
    for (const char* query : {"cirrhose alcool", "e"}) {
        results.push_back(Measure("x10", large, query, 3));
    }
    std::filesystem::remove(large);
    for (const Row& r : results) {
        std::printf("%-6s %-16s %8lld %10.3f %10.3f %7.2f\n", r.File.c_str(), r.Query.c_str(),
                    static_cast<long long>(r.Rows), r.Floor, r.Window, r.Window / r.Floor);
    }
    std::printf("\ngrowth x10/x1, window: cirrhose alcool %.2f, e %.2f (floor: %.2f, %.2f)\n",
                results[2].Window / results[0].Window, results[3].Window / results[1].Window,
                results[2].Floor / results[0].Floor, results[3].Floor / results[1].Floor);
    const double perRow = (after - before) * 1e6 / static_cast<double>(rows);
    const double textPerRow =
        static_cast<double>(text.TextBytes) / static_cast<double>(text.Rows());
    std::printf("memory: \"e\" adds %.1f MB resident for %lld rows: %.0f bytes a row, "
                "%.0f bytes of text a row, ratio %.2f\n",
                after - before, static_cast<long long>(rows), perRow, textPerRow,
                perRow / textPerRow);
    return 0;
}
