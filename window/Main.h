#pragma once

// The program's one window, TMainForm: the query box, the Find and STOP buttons, the two result
// lists with their count labels, the version label, the progress bar and the search animation.
// It lays its components out, wires the user's clicks (and, through KeyRouter, the window's own
// keys) to the search run, and carries out the SearchView operations with its components. It
// matches and parses nothing: the search run does that, and every text from the file or the query
// crosses over through Text.

#include "PumpClock.h"
#include "QueryBox.h"
#include "SearchRun.h"
#include "SearchView.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class FicheSource;
class MessageBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class ResultListView;
class ResultModel;
class ScreenPacing;
class SearchAnimation;

// MS Sans Serif where it is installed, otherwise Liberation Sans, at 11 pixels.
QFont WindowFont();

class TMainForm : public QWidget, public SearchView {
    Q_OBJECT

public:
    // The title captions the window and every box it opens.
    TMainForm(SearchRun& run, const QString& title, QWidget* parent = nullptr);
    ~TMainForm() override;

    ResultModel* DiagnosisModel() const { return DiagnosisModel_; }
    ResultModel* ProcedureModel() const { return ProcedureModel_; }
    // Set once the user has closed the window: the program ends when no search is running.
    bool IsEnding() const { return Ending_; }
    bool IsSearching() const { return Searches_ > 0; }

    // The clock of a search's turns in Qt's event loop (ScreenPacing), the steady clock unless
    // a test gives its own, which must then outlive the window.
    void SetPumpClock(const PumpClock& clock);

    // Where a click on an entry looks for the code's fiche: the program's own source (the store
    // beside the reference file) unless a test gives its own, which must outlive the window.
    void SetFicheSource(FicheSource& source);

    // SearchView
    std::string QueryText() override;
    bool HistoryContains(std::string_view text) override;
    void AppendHistory(std::string_view text) override;
    void ShowMessage(std::string_view text) override;
    void SetProgressRange(std::int32_t maximum) override;
    void SetProgressPosition(std::int32_t position) override;
    void ClearDiagnosisList() override;
    void ClearProcedureList() override;
    bool AddEntry(ResultList list, const CodeEntry& entry) override;
    void SetVersionText(std::string_view text) override;
    void SetDiagnosisStatus(std::string_view text) override;
    void SetProcedureStatus(std::string_view text) override;
    void ShowBusy() override;
    void ShowIdle() override;
    bool PumpEvents() override;
    void Beep() override;

    // The components, by the names the design gives them, in creation order.
    QLabel* Label1; // the query box's caption
    QLabel* Label3; // the hint on how to type the words, under the query box
    QLabel* LblVersionName;
    QPushButton* BtnFind;
    QProgressBar* ProgressBar1;   // the search's progress: lines read against the file's blocks
    QFrame* Panel1;               // the sunken frame of the procedure count
    QLabel* LblCountCDAM;         // the procedure count
    SearchAnimation* FindCartoon; // the animation that runs while a search does
    QueryBox* Edit1;              // the query box; its drop-down list is the session's history
    ResultListView* ListViewCDAM; // the procedures found
    ResultListView* ListViewCIM;  // the diagnoses found
    QFrame* Panel3;               // the sunken frame of the diagnosis count
    QLabel* LblCountCIM;          // the diagnosis count
    QPushButton* BtnSTOP;

signals:
    // The user has closed the window and no search is running: the program should end.
    void EndRequested();
    // The closing beep of a search.
    void Beeped();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildComponents();
    // The one point where the window's handlers run: an error that leaves a handler is shown
    // in the error box here and goes no further, so that none ever crosses Qt's event loop.
    void Dispatch(const std::function<void()>& handler);
    // The error's message in the error box; null for an exception of no known kind. Memory
    // running out is told from a text made in advance, since the message may not be made.
    void ShowError(const std::exception* error) noexcept;
    void ShowOutOfMemory() noexcept;
    void ShowErrorBox(const QString& text) noexcept;
    // The counts of what the run found, after a search that failed.
    void ShowFoundCounts() noexcept;
    void HideKeepingFocus(QWidget* widget);
    void ShowFocusedLabel(const ResultListView& list, const ResultModel& model);
    // The code's fiche in its box, or the label alone in the message box as without a store,
    // with the reason the notes are missing where there is one.
    void ShowFiche(std::string_view code, std::string_view label);
    // A code followed from a fiche goes into the query box and is searched as Enter searches
    // it, once a running search has stopped.
    void FollowCode(const QString& code);
    void QueueFind();
    enum class Copied { Code, CodeAndLabel };
    void CopySelected(const ResultListView& list, const ResultModel& model, Copied what);

    void BtnFindClick();
    void BtnSTOPClick();
    void ListViewCIMClick();
    void ListViewCDAMClick();

    SearchRun& Run_;
    // Set by STOP and Escape, answered by the PumpEvents of the line in hand.
    bool StopRequested_ = false;
    QString Title_;
    std::unique_ptr<FicheSource> OwnFiches_;
    FicheSource* Fiches_;
    // Set by a code followed during a search, which the search's end then finds.
    bool FindAfterSearch_ = false;
    // Made at the start: when memory has run out, making a box could fail too.
    std::unique_ptr<MessageBox> OutOfMemoryBox_;
    ResultModel* DiagnosisModel_;
    ResultModel* ProcedureModel_;
    // When the bar and the lists change during a search, and when the event loop gets a turn.
    std::unique_ptr<ScreenPacing> Pacing_;
    int Searches_ = 0;
    bool Ending_ = false;
    bool EndRequested_ = false;
};
