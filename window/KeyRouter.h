#pragma once

// The window's own keys, whichever of its controls has the focus: Enter presses Find (or the
// focused button), Escape presses STOP, Alt+R presses Find, and so does R where no character
// is typed; a key with Alt alone that nothing took types nothing. It watches the program's key
// presses for one window and only presses that window's buttons: what they do is the window's
// business.

#include <QObject>

#include <array>

class QKeyEvent;
class QPushButton;
class QWidget;
class ResultListView;

class KeyRouter : public QObject {
    Q_OBJECT

public:
    // The lists' in-place editors keep Enter and Escape for themselves.
    KeyRouter(QWidget& window, QPushButton& find, QPushButton& stop,
              std::array<const ResultListView*, 2> lists);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PressButtonForKey(const QKeyEvent& key);

    QWidget& Window_;
    QPushButton& Find_;
    QPushButton& Stop_;
    std::array<const ResultListView*, 2> Lists_;
};
