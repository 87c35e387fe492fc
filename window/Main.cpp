#include "Main.h"

#include "Colours.h"
#include "FicheBox.h"
#include "FicheSource.h"
#include "KeyRouter.h"
#include "MessageBox.h"
#include "MorvaneError.h"
#include "Pictures.h"
#include "ResultListView.h"
#include "ResultModel.h"
#include "ScreenPacing.h"
#include "SearchAnimation.h"
#include "Text.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <new>
#include <utility>

namespace {

constexpr int ClientWidth = 676;
constexpr int ClientHeight = 407;
constexpr int CodeColumn = 1;

using namespace Colours;

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QFont Styled(QFont font, bool bold, bool italic) {
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Why the notes are missing, as the line under the label says it: the store's sentences start
// as a clause ("les notes manquent : ...") and often end on a parenthesis, which an error
// box's full stop would leave bare.
QString ProblemSentence(const std::string& problem) {
    QString sentence = QString::fromUtf8(problem);
    if (!sentence.isEmpty()) {
        sentence[0] = sentence[0].toUpper();
        if (!sentence.endsWith(u'.') && !sentence.endsWith(u'!') && !sentence.endsWith(u'?')) {
            sentence += u'.';
        }
    }
    return sentence;
}

// A label whose text is never read as markup or as a mnemonic.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QFrame* LoweredPanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    return panel;
}

// Fills its panel and hides the panel's face, as an opaque label does.
QLabel* CountLabel(const QString& text, QFrame* panel) {
    QLabel* label = PlainLabel(text, panel);
    label->setGeometry(1, 1, panel->width() - 2, panel->height() - 2);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    SetTextColour(label, Red);
    return label;
}

void ColourList(ResultListView* list, const QColor& background, const QColor& text) {
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    // The selection stays as visible when the list loses the focus.
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    list->setPalette(palette);
    list->setFont(Styled(list->font(), true, false));
}

} // namespace

QFont WindowFont() {
    static const QString family =
        QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"))
            ? QStringLiteral("MS Sans Serif")
            : QStringLiteral("Liberation Sans");
    QFont font(family);
    font.setPixelSize(11);
    return font;
}

TMainForm::TMainForm(SearchRun& run, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Run_(run), Title_(title), OwnFiches_(MakeFicheSource()), Fiches_(OwnFiches_.get()),
      OutOfMemoryBox_(std::make_unique<MessageBox>(
          MessageBox::Kind::Error, title, Text::Block(WithFullStop(ErrorMessage(std::bad_alloc()))),
          WindowFont())) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(title);
    setWindowIcon(ProgramIcon());
    setFont(WindowFont());
    QPalette face = palette();
    face.setColor(QPalette::Window, ButtonFace);
    face.setColor(QPalette::Button, ButtonFace);
    setPalette(face);
    setAutoFillBackground(true);
    setFixedSize(ClientWidth, ClientHeight);

    BuildComponents();
    Pacing_ = std::make_unique<ScreenPacing>(*ProgressBar1, *DiagnosisModel_, *ProcedureModel_);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    Edit1->setFocus();
    // Enter, Escape and R are the window's own keys whichever control has the focus.
    new KeyRouter(*this, *BtnFind, *BtnSTOP, {ListViewCIM, ListViewCDAM});
}

TMainForm::~TMainForm() = default;

void TMainForm::SetPumpClock(const PumpClock& clock) {
    Pacing_->SetClock(clock);
}

void TMainForm::SetFicheSource(FicheSource& source) {
    Fiches_ = &source;
}

void TMainForm::BuildComponents() {
    Label1 = PlainLabel(QStringLiteral("Mots à rechercher"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 10);
    Label1->adjustSize();
    Label1->resize(Label1->width(), 13);

    Label3 = PlainLabel(
        QStringLiteral(
            "Entrez les mots significatifs accentués ou leur racine séparés par un espace"),
        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(Styled(font(), false, true));
    SetTextColour(Label3, Qt::black);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->adjustSize();
    // The text runs wider here than where the layout was drawn; it keeps the same middle.
    Label3->setGeometry(104 + 362 / 2 - Label3->width() / 2, 34, Label3->width(), 13);

    LblVersionName = PlainLabel(QStringLiteral("Version table de codes: v000"), this);
    LblVersionName->setObjectName(QStringLiteral("LblVersionName"));
    LblVersionName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Fixed size: a long version line is cut at the right edge, not elided or wrapped.
    LblVersionName->setGeometry(8, 208, 425, 13);

    BtnFind = new QPushButton(QStringLiteral("&Rechercher"), this);
    BtnFind->setObjectName(QStringLiteral("BtnFind"));
    BtnFind->setAccessibleName(QStringLiteral("Rechercher"));
    BtnFind->setGeometry(536, 8, 67, 33);
    BtnFind->setAutoDefault(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progression de la recherche"));
    ProgressBar1->setGeometry(8, 384, 425, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);

    Panel1 = LoweredPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(440, 384, 225, 17);
    LblCountCDAM = CountLabel(QStringLiteral("CDAM"), Panel1);
    LblCountCDAM->setObjectName(QStringLiteral("LblCountCDAM"));

    FindCartoon = new SearchAnimation(this);
    FindCartoon->setObjectName(QStringLiteral("FindCartoon"));
    FindCartoon->setGeometry(616, 8, 48, 45);

    Edit1 = new QueryBox(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("Mots à rechercher"));
    Edit1->setGeometry(104, 8, 409, 21);
    Edit1->setEditable(true);
    // The history is the search's alone: Enter must not add the typed text, nor complete it.
    Edit1->setInsertPolicy(QComboBox::NoInsert);
    Edit1->setCompleter(nullptr);
    Edit1->setDuplicatesEnabled(true);

    ProcedureModel_ = new ResultModel(
        QStringLiteral("Libellé CDAM (cliquer sur le libellé pour le voir en entier)"), this);
    ListViewCDAM = new ResultListView(ProcedureModel_, this);
    ListViewCDAM->setObjectName(QStringLiteral("ListViewCDAM"));
    ListViewCDAM->setAccessibleName(QStringLiteral("Actes CDAM"));
    ColourList(ListViewCDAM, Aqua, Navy);
    ListViewCDAM->setGeometry(8, 224, 657, 153);
    ListViewCDAM->FixColumnWidths();

    DiagnosisModel_ = new ResultModel(
        QStringLiteral("Libellé CIM (cliquer sur le libellé pour le voir en entier)"), this);
    ListViewCIM = new ResultListView(DiagnosisModel_, this);
    ListViewCIM->setObjectName(QStringLiteral("ListViewCIM"));
    ListViewCIM->setAccessibleName(QStringLiteral("Diagnostics CIM"));
    ColourList(ListViewCIM, Lime, Blue);
    ListViewCIM->setGeometry(8, 56, 657, 145);
    ListViewCIM->FixColumnWidths();
    DiagnosisModel_->Append(CodeEntry{"*", "*", "Version du 19/01/2001"});
    DiagnosisModel_->AnnounceAppended();

    Panel3 = LoweredPanel(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(440, 206, 225, 17);
    LblCountCIM = CountLabel(QStringLiteral("CIM"), Panel3);
    LblCountCIM->setObjectName(QStringLiteral("LblCountCIM"));

    BtnSTOP = new QPushButton(StopCrossIcon(), QStringLiteral("STOP !"), this);
    BtnSTOP->setObjectName(QStringLiteral("BtnSTOP"));
    BtnSTOP->setAccessibleName(QStringLiteral("STOP !"));
    BtnSTOP->setGeometry(528, 8, 81, 41);
    BtnSTOP->setFont(Styled(font(), true, false));
    SetTextColour(BtnSTOP, Red);
    BtnSTOP->setAutoDefault(false);
    BtnSTOP->hide();

    setTabOrder(BtnFind, Edit1);
    setTabOrder(Edit1, ListViewCIM);
    setTabOrder(ListViewCIM, ListViewCDAM);
    setTabOrder(ListViewCDAM, BtnSTOP);

    // Every handler runs through Dispatch.
    const auto on = [this](auto* sender, auto signal, std::function<void()> handler) {
        connect(sender, signal, this, [this, handler] { Dispatch(handler); });
    };
    on(BtnFind, &QPushButton::clicked, [this] { BtnFindClick(); });
    on(BtnSTOP, &QPushButton::clicked, [this] { BtnSTOPClick(); });
    on(ListViewCIM, &ResultListView::Clicked, [this] { ListViewCIMClick(); });
    on(ListViewCDAM, &ResultListView::Clicked, [this] { ListViewCDAMClick(); });
    for (const auto& [list, model] :
         {std::pair(ListViewCIM, DiagnosisModel_), std::pair(ListViewCDAM, ProcedureModel_)}) {
        on(list, &ResultListView::CodeCopyRequested,
           [this, list, model] { CopySelected(*list, *model, Copied::Code); });
        on(list, &ResultListView::CodeAndLabelCopyRequested,
           [this, list, model] { CopySelected(*list, *model, Copied::CodeAndLabel); });
    }
}

void TMainForm::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory();
    } catch (const std::exception& error) {
        ShowError(&error);
    } catch (...) {
        ShowError(nullptr);
    }
    if (Ending_ && Searches_ == 0 && !EndRequested_) {
        EndRequested_ = true;
        emit EndRequested();
    }
}

void TMainForm::ShowError(const std::exception* error) noexcept {
    QString text;
    try {
        text = Text::Block(
            WithFullStop(error != nullptr ? ErrorMessage(*error) : "Erreur inattendue"));
    } catch (...) {
        // Telling what went wrong needed memory that was not there.
        ShowOutOfMemory();
        return;
    }
    ShowErrorBox(text);
}

void TMainForm::ShowOutOfMemory() noexcept {
    try {
        if (!Ending_) {
            OutOfMemoryBox_->Open(this);
        }
    } catch (...) {
        // Qt itself found no memory to show it.
    }
}

void TMainForm::ShowErrorBox(const QString& text) noexcept {
    try {
        if (!Ending_) {
            MessageBox::Show(MessageBox::Kind::Error, Title_, text, font(), this);
        }
    } catch (...) {
        // Nothing is left to tell the user with; the event loop must still not see it.
    }
}

void TMainForm::BtnFindClick() {
    ++Searches_;
    struct Finished {
        int& Searches;
        ~Finished() { --Searches; }
    } finished{Searches_};
    try {
        Run_.Find(*this);
    } catch (...) {
        FindAfterSearch_ = false;
        ShowFoundCounts();
        throw;
    }
    if (std::exchange(FindAfterSearch_, false)) {
        QueueFind();
    }
}

void TMainForm::ShowFoundCounts() noexcept {
    // The run's own closing counts may not have reached the labels: memory ran out on the way.
    try {
        SetDiagnosisStatus(DiagnosisCountText(Run_.EntryCount(ResultList::Diagnoses)));
        SetProcedureStatus(ProcedureCountText(Run_.EntryCount(ResultList::Procedures)));
        return;
    } catch (...) {
    }
    // Better no count than "Recherche..." over an idle window.
    try {
        LblCountCIM->clear();
        LblCountCDAM->clear();
    } catch (...) {
    }
}

void TMainForm::BtnSTOPClick() {
    StopRequested_ = true;
}

void TMainForm::ListViewCIMClick() {
    ShowFocusedLabel(*ListViewCIM, *DiagnosisModel_);
}

void TMainForm::ListViewCDAMClick() {
    ShowFocusedLabel(*ListViewCDAM, *ProcedureModel_);
}

void TMainForm::ShowFocusedLabel(const ResultListView& list, const ResultModel& model) {
    const QModelIndex focused = list.currentIndex();
    if (focused.isValid()) {
        ShowFiche(model.Code(focused.row()), model.Label(focused.row()));
    }
}

void TMainForm::ShowFiche(std::string_view code, std::string_view label) {
    if (Ending_) {
        return;
    }
    FicheAnswer answer = Fiches_->Find(Run_.File().Resolve(), code);
    if (!answer.Items && answer.Problem.empty()) {
        ShowMessage(label);
        return;
    }
    // A box holds the search: what it found so far is on screen meanwhile.
    Pacing_->CatchUp();
    if (!answer.Items) {
        const QString text = Text::Block(label) + u'\n' + ProblemSentence(answer.Problem);
        MessageBox::Show(MessageBox::Kind::Message, Title_, text, font(), this);
        return;
    }
    if (const std::optional<QString> followed =
            FicheBox::Show(Title_, Text::Block(label), *answer.Items, font(), this)) {
        FollowCode(*followed);
    }
}

void TMainForm::FollowCode(const QString& code) {
    Edit1->setEditText(code);
    if (IsSearching()) {
        // The running search stops as STOP stops it; its end starts the next.
        StopRequested_ = true;
        FindAfterSearch_ = true;
        return;
    }
    QueueFind();
}

void TMainForm::QueueFind() {
    // Enter in the query box presses Find from the event loop, the box gone by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!Ending_ && BtnFind->isVisible()) {
                BtnFind->click();
            }
        },
        Qt::QueuedConnection);
}

void TMainForm::CopySelected(const ResultListView& list, const ResultModel& model, Copied what) {
    const int row = list.SelectedRow();
    if (row < 0) {
        return;
    }
    // The code as its cell shows it: codes are short and plain, so that is the code itself.
    QString text = model.index(row, CodeColumn).data().toString();
    if (what == Copied::CodeAndLabel) {
        // The label whole, not as the cell cuts it: a coder pastes all of it.
        text += u'\t';
        text += Text::FromAnsi(model.Label(row));
    }
    QGuiApplication::clipboard()->setText(text);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The window stays on screen until the program ends; a running search finishes first.
    event->ignore();
    Ending_ = true;
    if (Searches_ == 0 && !EndRequested_) {
        EndRequested_ = true;
        emit EndRequested();
    }
}

void TMainForm::HideKeepingFocus(QWidget* widget) {
    // Qt would pass the focus on to the next control; it stays on the window itself instead.
    if (focusWidget() == widget) {
        setFocus(Qt::OtherFocusReason);
    }
    widget->hide();
}

std::string TMainForm::QueryText() {
    return Text::ToAnsi(Edit1->currentText());
}

bool TMainForm::HistoryContains(std::string_view text) {
    return Edit1->HistoryIndex(text) >= 0;
}

void TMainForm::AppendHistory(std::string_view text) {
    // Adding the first entry would also put it in the edit field; the typed text stays.
    const QString typed = Edit1->currentText();
    const int cursor = Edit1->lineEdit()->cursorPosition();
    Edit1->addItem(Text::FromAnsi(text));
    Edit1->setEditText(typed);
    Edit1->lineEdit()->setCursorPosition(cursor);
}

void TMainForm::ShowMessage(std::string_view text) {
    // A box opened once the program is ending closes at once.
    if (!Ending_) {
        // A box holds the search: what it found so far is on screen meanwhile.
        Pacing_->CatchUp();
        MessageBox::Show(MessageBox::Kind::Message, Title_, Text::Block(text), font(), this);
    }
}

void TMainForm::SetProgressRange(std::int32_t maximum) {
    Pacing_->SetProgressRange(maximum);
}

void TMainForm::SetProgressPosition(std::int32_t position) {
    Pacing_->SetProgressPosition(position);
}

void TMainForm::ClearDiagnosisList() {
    DiagnosisModel_->Clear();
}

void TMainForm::ClearProcedureList() {
    ProcedureModel_->Clear();
}

bool TMainForm::AddEntry(ResultList list, const CodeEntry& entry) {
    (list == ResultList::Procedures ? ProcedureModel_ : DiagnosisModel_)->Append(entry);
    return true;
}

void TMainForm::SetVersionText(std::string_view text) {
    LblVersionName->setText(Text::OneLine(text));
}

void TMainForm::SetDiagnosisStatus(std::string_view text) {
    LblCountCIM->setText(Text::OneLine(text));
}

void TMainForm::SetProcedureStatus(std::string_view text) {
    LblCountCDAM->setText(Text::OneLine(text));
}

void TMainForm::ShowBusy() {
    StopRequested_ = false;
    Pacing_->Start();
    FindCartoon->show();
    FindCartoon->Start();
    HideKeepingFocus(BtnFind);
    BtnSTOP->show();
}

void TMainForm::ShowIdle() {
    FindCartoon->Stop();
    FindCartoon->hide();
    HideKeepingFocus(BtnSTOP);
    BtnFind->show();
    Pacing_->Finish();
}

bool TMainForm::PumpEvents() {
    // Usually returns at once: the event loop gets its turn only when the pacing says so.
    Pacing_->Step();
    return !StopRequested_;
}

void TMainForm::Beep() {
    QApplication::beep();
    emit Beeped();
}
