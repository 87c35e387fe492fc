/*
 * Builds the program's modal box: a plain, selectable, word-wrapped label and one OK button, with
 * a stop icon beside the text when the kind is Error. The constructor fixes the label's width from
 * a measurement of the wrapped text. The fixed-size layout then makes the whole box exactly as
 * large as its contents. Open centres the box on the primary screen, focuses OK and runs it until
 * it closes, then gives the keys back to the owner if the owner still exists. Show does the same
 * for a box made on the stack.
 */
#include "MessageBox.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Can be null. Both callers allow for that: the width limit falls back to 640, and centring is
// skipped.
QScreen* BoxScreen() {
    return QGuiApplication::primaryScreen();
}

} // namespace

MessageBox::MessageBox(Kind kind, const QString& title, const QString& text, const QFont& font)
    : Kind_(kind) {
    setObjectName(QStringLiteral("MessageBox"));
    setWindowTitle(title);
    // Application-modal: every other window of the program takes no input until the box closes.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(font);

    Text_ = new QLabel(this);
    Text_->setObjectName(QStringLiteral("MessageText"));
    Text_->setTextFormat(Qt::PlainText);
    Text_->setWordWrap(true);
    Text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Qt's own menu for selectable text speaks English.
    Text_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Text_, &QWidget::customContextMenuRequested, this, &MessageBox::ShowTextMenu);
    Text_->setText(text);
    // Lines break at word boundaries and none is wider than half the screen, except that a
    // single longer word widens the box.
    const int limit = BoxScreen() ? BoxScreen()->geometry().width() / 2 : 640;
    // The very tall rectangle lets the text wrap freely within the limit, so the measured width is
    // that of the widest wrapped line or of a longer unbroken word. On a 1920-pixel screen the
    // limit is 960.
    const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, limit, 1 << 20),
                                                         Qt::TextWordWrap | Qt::AlignLeft, text);
    Text_->setFixedWidth(qMax(needed.width(), 1) + 2);

    Ok_ = new QPushButton(QStringLiteral("OK"), this);
    Ok_->setObjectName(QStringLiteral("OkButton"));
    Ok_->setDefault(true);
    Ok_->setAutoDefault(true);
    Ok_->setMinimumWidth(75);
    // Escape closes the box as reject() does; Enter presses the default button.
    connect(Ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    if (kind == Kind::Error) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("StopIcon"));
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    row->addWidget(Text_, 1, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    // The box takes its layout's size hint and cannot be resized; that size follows the label's
    // fixed width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(row);
    layout->addWidget(Ok_, 0, Qt::AlignHCenter);
}

QString MessageBox::Text() const {
    return Text_->text();
}

void MessageBox::ShowTextMenu(const QPoint& at) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Copier"));
    copy->setEnabled(Text_->hasSelectedText());
    QAction* all = menu.addAction(QStringLiteral("Tout sélectionner"));
    // exec returns null when the menu is dismissed, which matches neither action.
    const QAction* chosen = menu.exec(Text_->mapToGlobal(at));
    if (chosen == copy) {
        // The selection separates lines as paragraphs; the clipboard gets the text's own line
        // feeds back, as Ctrl+C gives them.
        QString selected = Text_->selectedText();
        selected.replace(QChar::ParagraphSeparator, u'\n');
        QGuiApplication::clipboard()->setText(selected);
    } else if (chosen == all) {
        // Selects the label's whole text, from its first character to its length.
        Text_->setSelection(0, static_cast<int>(Text_->text().size()));
    }
}

void MessageBox::CentreOnScreen() {
    // The size is settled before the frame is read, so that centring uses the box's final size.
    adjustSize();
    if (QScreen* screen = BoxScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}

void MessageBox::Show(Kind kind, const QString& title, const QString& text, const QFont& font,
                      QWidget* owner) {
    // The box is destroyed when Open returns.
    MessageBox box(kind, title, text, font);
    box.Open(owner);
}

void MessageBox::Open(QWidget* owner) {
    CentreOnScreen();
    Ok_->setFocus();
    // The pointer turns null if the owner is destroyed while the box is open, so no deleted widget
    // is activated.
    const QPointer<QWidget> keysBackTo = owner;
    exec();
    if (keysBackTo) {
        keysBackTo->activateWindow();
    }
}

std::string WithFullStop(std::string message) {
    // Compared as unsigned: any byte above '.' gets a full stop, including letters, digits and
    // bytes of 128 and up. "Fichier introuvable" becomes "Fichier introuvable.", while "Erreur!"
    // stays as it is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message.push_back('.');
    }
    return message;
}
