#pragma once

// The query box: an editable combo box whose drop-down list is the session's query history.
// Opening the list highlights the entry equal to the typed query, if there is one, and the
// typed text changes only when the user picks an entry: a click, or the arrow keys then Enter.
// Enter or Escape alone only close the list. What goes into the history is the search's
// business.

#include <QComboBox>

#include <string_view>

class QueryBox : public QComboBox {
    Q_OBJECT

public:
    explicit QueryBox(QWidget* parent = nullptr);

    // The entry equal to text as a whole, ignoring letter case, or -1.
    int HistoryIndex(std::string_view text) const;

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Set once the keys have moved the highlight since the list opened.
    bool Picked_ = false;
};
