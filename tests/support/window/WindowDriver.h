#pragma once

// What the robustness tests of the window share: the real TMainForm on a reference name, with
// an optional line source put in the reader's place and a clock of search time that moves with
// the lines read; callbacks queued on the event loop, which run inside the search's hand-overs
// or inside an open box; and the answering of boxes, each found open, noted and closed by a
// queued callback, never by a blind timer.

#include "LineReader.h"
#include "Main.h"
#include "MessageBox.h"
#include "PumpClock.h"
#include "SearchAnimation.h"
#include "SearchRun.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

inline const QString WindowTitle = QStringLiteral("Morvane");

// Runs a step from the event loop again and again until it says it is done.
class Queued : public QObject {
public:
    explicit Queued(std::function<bool()> step) : Step_(std::move(step)) { Post(); }
    bool Done() const { return Done_; }

private:
    void Post() {
        QTimer::singleShot(0, this, [this] {
            if (Step_()) {
                Done_ = true;
            } else {
                Post();
            }
        });
    }

    std::function<bool()> Step_;
    bool Done_ = false;
};

struct SeenBox {
    QString Title;
    QString Text;
    MessageBox::Kind Kind;
    bool HasStopIcon;
    bool SearchRunning;
    bool StopVisible;
    bool AnimationRunning;
    int Width;

    // STOP shown and the animation running while the box was open.
    bool SearchLook() const { return StopVisible && AnimationRunning; }
};

// The open box, if any.
inline MessageBox* OpenBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<MessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// How a test closes a box: as a user would, with the mouse or one of the keys OK answers.
enum class BoxAnswer { ClickOk, PressEnter, PressEscape };

inline SeenBox AnswerBox(MessageBox& box, const TMainForm& form,
                         BoxAnswer answer = BoxAnswer::ClickOk) {
    SeenBox seen{box.windowTitle(),
                 box.Text(),
                 box.BoxKind(),
                 box.findChild<QLabel*>(QStringLiteral("StopIcon")) != nullptr,
                 form.IsSearching(),
                 form.BtnSTOP->isVisible(),
                 form.FindCartoon->IsRunning(),
                 box.width()};
    if (answer == BoxAnswer::ClickOk) {
        box.OkButton()->click();
    } else {
        QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box,
                        answer == BoxAnswer::PressEnter ? Qt::Key_Return : Qt::Key_Escape);
    }
    return seen;
}

// Answers every box the program opens while it lives, and keeps what each showed.
class BoxAnswerer {
public:
    explicit BoxAnswerer(const TMainForm& form, BoxAnswer answer = BoxAnswer::ClickOk)
        : Looking_([this, &form, answer] {
              if (MessageBox* box = OpenBox()) {
                  Seen.push_back(AnswerBox(*box, form, answer));
              }
              return false;
          }) {}

    std::vector<SeenBox> Seen;

private:
    Queued Looking_;
};

// Runs an action that should open one box and answers that box from inside it: a callback
// queued before the action finds the box open, notes it and closes it. False when the action
// opened no box; the callback then goes with it.
inline bool AnswerBoxOpenedBy(const TMainForm& form, std::vector<SeenBox>& seen,
                              const std::function<void()>& action) {
    const std::size_t before = seen.size();
    QObject pending;
    std::function<void()> look = [&] {
        if (MessageBox* box = OpenBox()) {
            seen.push_back(AnswerBox(*box, form));
        } else {
            QTimer::singleShot(0, &pending, look);
        }
    };
    QTimer::singleShot(0, &pending, look);
    action();
    return seen.size() == before + 1;
}

// Search time that moves only when the test moves it.
class FakePumpClock : public PumpClock {
public:
    TimePoint Now() const override { return Time_; }
    void Advance(std::chrono::nanoseconds by) { Time_ += by; }

private:
    TimePoint Time_{};
};

// Search time that passes a millisecond for each line the run has read, whatever the machine's
// speed: the window hands over to the event loop at its real interval, every few lines.
class LinePacedClock : public PumpClock {
public:
    static constexpr std::chrono::milliseconds PerLine{1};

    explicit LinePacedClock(const SearchRun& run) : Run_(run) {}
    TimePoint Now() const override { return TimePoint(PerLine * Run_.LineCount()); }

private:
    const SearchRun& Run_;
};

// The real window, shown offscreen, on the given reference name, on the line-paced clock.
class TestWindow {
public:
    // Without a source the window reads the file, as the program does.
    TestWindow(ReferenceName file, std::int32_t blockCount, LineSource* source = nullptr)
        : Reader(std::make_unique<LineReader>()),
          Run(std::make_unique<SearchRun>(std::move(file), blockCount, source ? *source : *Reader)),
          Clock(std::make_unique<LinePacedClock>(*Run)),
          Form(std::make_unique<TMainForm>(*Run, WindowTitle)),
          Beeps(std::make_unique<QSignalSpy>(Form.get(), &TMainForm::Beeped)),
          Ends(std::make_unique<QSignalSpy>(Form.get(), &TMainForm::EndRequested)) {
        Form->SetPumpClock(*Clock);
        Form->show();
        Form->activateWindow();
        if (!QTest::qWaitForWindowActive(Form.get())) {
            qWarning("the window did not become active");
        }
    }

    TMainForm& operator*() const { return *Form; }
    TMainForm* operator->() const { return Form.get(); }

    // Types the query and presses Enter in the query box; the search runs inside.
    void Search(const QString& query) const {
        Form->Edit1->setEditText(query);
        Form->Edit1->setFocus();
        QTest::keyClick(Form->Edit1, Qt::Key_Return);
    }

    std::unique_ptr<LineReader> Reader;
    std::unique_ptr<SearchRun> Run;
    std::unique_ptr<LinePacedClock> Clock;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<QSignalSpy> Beeps;
    std::unique_ptr<QSignalSpy> Ends;
};

// What keeps the window from its idle look, or nothing: Find shown, STOP hidden, the
// animation stopped, hidden and back on its first frame.
inline QString IdleProblems(const TMainForm& form) {
    QStringList problems;
    if (!form.BtnFind->isVisible()) {
        problems << QStringLiteral("Find hidden");
    }
    if (form.BtnSTOP->isVisible()) {
        problems << QStringLiteral("STOP shown");
    }
    if (form.FindCartoon->isVisible()) {
        problems << QStringLiteral("animation shown");
    }
    if (form.FindCartoon->IsRunning() || form.FindCartoon->Frame() != 0) {
        problems << QStringLiteral("animation running");
    }
    if (form.IsSearching()) {
        problems << QStringLiteral("search still running");
    }
    return problems.join(u", ");
}

inline QString DiagnosisCount(qint64 count) {
    return QStringLiteral("CIM: %1 trouvés").arg(count);
}

inline QString ProcedureCount(qint64 count) {
    return QStringLiteral("CDAM: %1 trouvés").arg(count);
}

// How many of this process's descriptors are open on the file at path.
inline int DescriptorsOn(const std::string& path) {
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
    int open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        const std::filesystem::path target = std::filesystem::read_symlink(entry, unreadable);
        if (!unreadable &&
            (target == wanted || target.string() == wanted.string() + " (deleted)")) {
            ++open;
        }
    }
    return open;
}
