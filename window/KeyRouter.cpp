#include "KeyRouter.h"

#include "ResultListView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The modifiers that make a key a command: Shift and the keypad's flag aside.
Qt::KeyboardModifiers CommandModifiers(const QKeyEvent& key) {
    return key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
}

// Qt types the character of Alt and a letter into a text field. With Alt alone a key is a
// command here, and one that nothing took (Alt+R while Find is hidden, Alt+X) must not change
// the text. Qt on Windows reports AltGr as Ctrl+Alt: such a key types its character.
bool TypesWithAlt(const QWidget& receiver, const QKeyEvent& key) {
    return CommandModifiers(key) == Qt::AltModifier &&
           receiver.testAttribute(Qt::WA_InputMethodEnabled) && !key.text().isEmpty() &&
           key.text().front().isPrint();
}

} // namespace

KeyRouter::KeyRouter(QWidget& window, QPushButton& find, QPushButton& stop,
                     std::array<const ResultListView*, 2> lists)
    : QObject(&window), Window_(window), Find_(find), Stop_(stop), Lists_(lists) {
    qApp->installEventFilter(this);
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != &Window_ || QApplication::activePopupWidget()) {
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    return PressButtonForKey(key) || TypesWithAlt(*widget, key);
}

bool KeyRouter::PressButtonForKey(const QKeyEvent& key) {
    // The window's own focus child, also while the window is not the active one.
    QWidget* focus = Window_.focusWidget();
    if (focus == nullptr) {
        focus = &Window_;
    }
    // An in-place edit keeps Enter and Escape for itself.
    for (const ResultListView* list : Lists_) {
        if (list->IsEditing() && focus != list) {
            return false;
        }
    }
    const Qt::KeyboardModifiers modifiers = CommandModifiers(key);
    const bool alt = modifiers == Qt::AltModifier;
    if (modifiers != Qt::NoModifier && !(alt && key.key() == Qt::Key_R)) {
        return false;
    }
    auto* focusedButton = qobject_cast<QPushButton*>(focus);
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusedButton != nullptr && focusedButton != &Find_) {
            focusedButton->click();
            return true;
        }
        if (Find_.isVisible()) {
            Find_.click();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (Stop_.isVisible()) {
            Stop_.click();
            return true;
        }
        return false;
    case Qt::Key_R:
        // Alt+R anywhere (the button's mnemonic takes it first, but not with Shift held); R
        // alone where no typed character is expected.
        if ((alt || focus == &Window_ || focusedButton != nullptr) && Find_.isVisible()) {
            Find_.click();
            return true;
        }
        return false;
    default:
        return false;
    }
}
