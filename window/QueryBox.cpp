#include "QueryBox.h"

#include "Ansi.h"
#include "Query.h"
#include "Text.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include <string>

QueryBox::QueryBox(QWidget* parent) : QComboBox(parent) {
    // The list's own filter is installed with the list; this one, installed later, runs first.
    view()->installEventFilter(this);
}

int QueryBox::HistoryIndex(std::string_view text) const {
    for (int i = 0; i < count(); ++i) {
        if (Ansi::EqualIgnoringCase(Text::ToAnsi(itemText(i)), text)) {
            return i;
        }
    }
    return -1;
}

void QueryBox::showPopup() {
    QComboBox::showPopup();
    // Qt highlights the current entry, the first one as soon as the history has one, whatever
    // has been typed since. The history keeps queries trimmed, so the typed text is too.
    const std::string typed = Text::ToAnsi(currentText());
    const int match = HistoryIndex(TrimBlanks(typed));
    QItemSelectionModel* selection = view()->selectionModel();
    if (match >= 0) {
        selection->setCurrentIndex(model()->index(match, modelColumn()),
                                   QItemSelectionModel::ClearAndSelect);
    } else {
        selection->clear();
    }
    Picked_ = false;
}

bool QueryBox::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (watched != view() || !key) {
        return QComboBox::eventFilter(watched, event);
    }
    const auto* press = static_cast<const QKeyEvent*>(event);
    switch (press->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (event->type() == QEvent::KeyPress) {
            Picked_ = true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Qt's list takes Enter for a pick of the highlighted entry, and with none it stays open.
        if (!Picked_ || !view()->currentIndex().isValid()) {
            hidePopup();
            return true;
        }
        break;
    default:
        break;
    }
    return QComboBox::eventFilter(watched, event);
}
