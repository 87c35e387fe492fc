// How long the real window takes for a whole search, from Enter in the query box to the beep,
// beside the floor of the design: the core's scan of the same file with one idle
// processEvents() at every pump, after each line read and each run of lines passed over. Also how
// the time grows with a file ten times as large, and how much resident memory each listed row
// costs. Then the window against the command line: each search as a ratio to `morvane-find -c` with
// the same query on the same file, the built program run as a child in the same run, on the file
// ten and a hundred times over (bench/make_large_file.sh) and on 2^25 empty lines before one data
// line. Prints figures; it checks nothing.
//
//   window_bench [FILE]    (default: the bundled sample, data/CIM10.TXT of the source tree;
//                           give a full-size reference file for figures worth comparing)
//
// With --box, the real window over FILE, which has its store beside it, searches each CODE as
// a coder types it, then times the click on its entry until the box that opens has painted,
// median of RUNS clicks; beside it, the same click with the program's store left out, which
// opens today's plain box with the label alone.
//
//   window_bench --box RUNS FILE CODE...
// The Qt platform is offscreen unless QT_QPA_PLATFORM says otherwise (xvfb-run, a desktop).

#include "FicheSource.h"
#include "LineReader.h"
#include "Main.h"
#include "ResultListView.h"
#include "ResultModel.h"
#include "SearchRun.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The floor's view: nothing on screen, one idle processEvents() at every pump.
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

// Named after the process, so that two benchmarks at once never share or remove each other's.
std::string TempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name))
        .string();
}

// The header lines of the file, then its data lines the given number of times over, by the
// benchmarks' own generator.
std::string Copies(const std::string& file, int copies) {
    const std::string copy = TempFile("morvane-window-bench-x" + std::to_string(copies) + ".txt");
    const std::string command = "bash '" MORVANE_SOURCE_DIR "/bench/make_large_file.sh' -n " +
                                std::to_string(copies) + " -o '" + copy + "' '" + file +
                                "' >/dev/null";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "window_bench: %s failed\n", command.c_str());
        std::exit(2);
    }
    return copy;
}

// Where every line is the same empty line and the pump is all the work: 2^25 of them, then
// one line that "cirrhose alcool" finds.
std::string EmptyLines() {
    const std::string path = TempFile("morvane-window-bench-empty.txt");
    std::ofstream out(path, std::ios::binary);
    out << "v-empty\r\nCat Code\tLibell\xE9\r\n";
    std::string lines;
    for (int i = 0; i < 1 << 20; ++i) {
        lines += "\r\n";
    }
    for (int i = 0; i < 1 << 5; ++i) {
        out << lines;
    }
    out << "C K703\tCirrhose alcoolique\r\n";
    return path;
}

// `morvane-find -c -f FILE -- WORD...`, as a child with its output thrown away, from the start
// to its end.
double TimeCommandLine(const std::string& file, const std::string& query) {
    std::vector<std::string> arguments = {MORVANE_FIND, "-c", "-f", file, "--"};
    std::istringstream words(query);
    for (std::string word; words >> word;) {
        arguments.push_back(word);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const auto start = Clock::now();
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    if (failed == 0) {
        waitpid(child, &status, 0);
    }
    const double seconds = Seconds(Clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    // 1 is "nothing found", which is an answer too.
    if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "window_bench: %s did not run\n", MORVANE_FIND);
        std::exit(2);
    }
    return seconds;
}

// The real window over a file of its own, shown and painted once, as the program opens it.
struct ShownWindow {
    explicit ShownWindow(const std::string& file)
        : Run(ReferenceName::AsGiven(file), MeasureBlockCount(file), Reader),
          Form(Run, QStringLiteral("Morvane")) {
        Form.show();
        QCoreApplication::processEvents();
    }

    LineReader Reader;
    SearchRun Run;
    TMainForm Form;
};

// The window against the command line, each timed in the same run, on the same window.
struct RatioRow {
    std::string File;
    std::string Query;
    double Target;
    double CommandLine;
    double Window;
    std::int64_t Rows;
    double MegabytesPerMillionRows;
};

RatioRow MeasureRatio(const std::string& label, const std::string& file, const std::string& query,
                      double target, int runs) {
    ShownWindow shown(file);
    TMainForm& form = shown.Form;
    std::vector<double> commandLine, window;
    double megabytes = 0;
    for (int i = 0; i < runs; ++i) {
        commandLine.push_back(TimeCommandLine(file, query));
        const double before = ResidentMegabytes();
        window.push_back(TimeWindow(form, query));
        if (i == 0) {
            megabytes = ResidentMegabytes() - before;
        }
    }
    const std::int64_t rows =
        form.DiagnosisModel()->EntryCount() + form.ProcedureModel()->EntryCount();
    return {label,
            query,
            target,
            Median(commandLine),
            Median(window),
            rows,
            rows > 0 ? megabytes * 1e6 / static_cast<double>(rows) : 0.0};
}

struct Row {
    std::string File;
    std::string Query;
    double Floor;
    double Window;
    std::int64_t Rows;
};

Row Measure(const std::string& label, const std::string& file, const std::string& query, int runs) {
    ShownWindow shown(file);
    TMainForm& form = shown.Form;
    std::vector<double> floor, window;
    FloorView last("");
    for (int i = 0; i < runs; ++i) {
        floor.push_back(TimeFloor(file, query, &last));
        window.push_back(TimeWindow(form, query));
    }
    return {label, query, Median(floor), Median(window), last.Rows()};
}

// A program built without the store: every click opens the plain box.
class NoFiches : public FicheSource {
public:
    FicheAnswer Find(const std::string&, std::string_view) override { return {}; }
};

// Notes when a box has first painted after a click and closes it then, as a coder would read
// it and press Escape; a box that never paints is closed after a few seconds, and not counted.
class BoxWatch : public QObject {
public:
    std::optional<Clock::time_point> Painted;
    bool IsFiche = false;

    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr || Painted) {
            return false;
        }
        QPointer<QDialog> box = qobject_cast<QDialog*>(widget->window());
        if (box == nullptr) {
            return false;
        }
        if (event->type() == QEvent::Show && widget == box) {
            QTimer::singleShot(5000, box, [box] { box->reject(); });
        } else if (event->type() == QEvent::Paint && !Painting_) {
            // The box and its children paint in one pass; the clock stops once it is done.
            Painting_ = true;
            IsFiche = box->inherits("FicheBox");
            QMetaObject::invokeMethod(
                box,
                [this, box] {
                    Painted = Clock::now();
                    box->reject();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool Painting_ = false;
};

void SendClick(QWidget* viewport, QPoint at) {
    const QPointF local(at), global(viewport->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QApplication::sendEvent(viewport, &release);
}

// The code's entry after the window has searched it: its list and its row, the first of the
// list's rows whose code is the code without its dot, else nothing.
std::optional<std::pair<ResultListView*, int>> EntryOf(TMainForm& form, std::string code) {
    std::erase(code, '.');
    for (auto [list, model] : {std::pair(form.ListViewCIM, form.DiagnosisModel()),
                               std::pair(form.ListViewCDAM, form.ProcedureModel())}) {
        for (int row = 0; row < model->EntryCount(); ++row) {
            if (model->Code(row) == code) {
                return std::pair(list, row);
            }
        }
    }
    return std::nullopt;
}

// One click on the entry, in milliseconds until its box has painted; nothing when no box was
// seen, and `fiche` says whether the box was the fiche's.
std::optional<double> TimeClick(ResultListView& list, int row, bool& fiche) {
    BoxWatch watch;
    QApplication::instance()->installEventFilter(&watch);
    const QPoint at = list.visualRect(list.model()->index(row, 2)).center();
    const auto start = Clock::now();
    SendClick(list.viewport(), at);
    QApplication::instance()->removeEventFilter(&watch);
    if (!watch.Painted) {
        return std::nullopt;
    }
    fiche = watch.IsFiche;
    return std::chrono::duration<double, std::milli>(*watch.Painted - start).count();
}

int TimeBoxes(int runs, const std::string& file, const std::vector<std::string>& codes) {
    ShownWindow shown(file);
    TMainForm& form = shown.Form;
    NoFiches none;
    const std::unique_ptr<FicheSource> store = MakeFicheSource();
    std::printf("window_bench --box on %s, Qt platform %s: from the click on the entry to the "
                "box painted, median of %d clicks each, the two boxes in turn (goal: the "
                "fiche's box within 50 ms)\n\n",
                file.c_str(), qPrintable(QGuiApplication::platformName()), runs);
    std::printf("%-10s %14s %16s %7s\n", "code", "fiche box ms", "plain box ms", "ratio");
    int status = 0;
    for (const std::string& code : codes) {
        TimeWindow(form, code);
        const auto entry = EntryOf(form, code);
        if (!entry) {
            std::printf("%-10s not found by the search\n", code.c_str());
            status = 1;
            continue;
        }
        auto [list, row] = *entry;
        list->scrollTo(list->model()->index(row, 2));
        std::vector<double> withStore, plain;
        bool fiche = true, plainFiche = false;
        // The first pair is not counted: it loads the boxes' fonts and the store's pages.
        for (int i = -1; i < runs && fiche && !plainFiche; ++i) {
            form.SetFicheSource(*store);
            const std::optional<double> one = TimeClick(*list, row, fiche);
            form.SetFicheSource(none);
            const std::optional<double> other = TimeClick(*list, row, plainFiche);
            if (!one || !other) {
                fiche = false;
                break;
            }
            if (i >= 0) {
                withStore.push_back(*one);
                plain.push_back(*other);
            }
        }
        if (!fiche || plainFiche) {
            std::printf("%-10s no box seen, or the store gave no fiche\n", code.c_str());
            status = 1;
            continue;
        }
        std::printf("%-10s %14.2f %16.2f %7.2f\n", code.c_str(), Median(withStore), Median(plain),
                    Median(withStore) / Median(plain));
    }
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc >= 5 && argv[1] == std::string("--box")) {
        const int runs = std::atoi(argv[2]);
        const std::string file = argv[3];
        if (runs < 1 || !std::filesystem::is_regular_file(file)) {
            std::fprintf(stderr, "usage: window_bench --box RUNS FILE CODE...\n");
            return 2;
        }
        QApplication application(argc, argv);
        return TimeBoxes(runs, file, std::vector<std::string>(argv + 4, argv + argc));
    }
    const std::string file =
        argc > 1 ? argv[1] : std::string(MORVANE_SOURCE_DIR) + "/data/CIM10.TXT";
    if (!std::filesystem::is_regular_file(file)) {
        std::fprintf(stderr, "window_bench: %s not found\n", file.c_str());
        return 2;
    }
    QApplication application(argc, argv);

    ShownWindow shown(file);
    TMainForm& form = shown.Form;

    // Memory first, on a fresh window: what the "e" search adds, against its rows' text.
    TimeWindow(form, "zzzzqqqq");
    const double before = ResidentMegabytes();
    TimeWindow(form, "e");
    const double after = ResidentMegabytes();
    const std::int64_t rows =
        form.DiagnosisModel()->EntryCount() + form.ProcedureModel()->EntryCount();
    FloorView text("e");
    TimeFloor(file, "e", &text);

    std::printf("window_bench on %s, Qt platform %s (median of runs, page cache warm)\n\n",
                file.c_str(), qPrintable(QGuiApplication::platformName()));
    std::printf("%-6s %-16s %8s %10s %10s %7s\n", "file", "query", "rows", "floor s", "window s",
                "ratio");
    const std::string large = Copies(file, 10);
    std::vector<Row> results;
    form.hide();
    for (const char* query : {"cirrhose alcool", "e"}) {
        results.push_back(Measure("x1", file, query, 5));
    }
    for (const char* query : {"cirrhose alcool", "e"}) {
        results.push_back(Measure("x10", large, query, 3));
    }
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

    std::printf("\nthe window against morvane-find -c (%s), same file and query, same run\n\n",
                MORVANE_FIND);
    std::printf("%-14s %-16s %8s %10s %10s %7s %7s %9s\n", "file", "query", "rows", "find -c s",
                "window s", "ratio", "target", "B/row");
    std::vector<RatioRow> ratios;
    for (const char* query : {"cirrhose alcool", "e"}) {
        ratios.push_back(MeasureRatio("x10", large, query, query[1] == '\0' ? 3 : 1.5, 5));
    }
    std::filesystem::remove(large);
    const std::string hundred = Copies(file, 100);
    for (const char* query : {"cirrhose alcool", "e"}) {
        ratios.push_back(MeasureRatio("x100", hundred, query, query[1] == '\0' ? 3 : 1.5, 3));
    }
    std::filesystem::remove(hundred);
    const std::string empty = EmptyLines();
    ratios.push_back(MeasureRatio("2^25 empty + 1", empty, "cirrhose alcool", 3, 5));
    std::filesystem::remove(empty);
    for (const RatioRow& r : ratios) {
        std::printf("%-14s %-16s %8lld %10.3f %10.3f %7.2f %7.1f %9.0f\n", r.File.c_str(),
                    r.Query.c_str(), static_cast<long long>(r.Rows), r.CommandLine, r.Window,
                    r.Window / r.CommandLine, r.Target, r.MegabytesPerMillionRows);
    }
    return 0;
}
