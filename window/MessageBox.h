#pragma once

// The program's modal box: a text and one OK button, captioned with the program's title and
// centred on the screen, with every other window of the program disabled while it is open.
// The message box has no icon, the error box a stop icon. The text is always plain: whatever
// it holds is shown as it stands, and it can be selected and copied with the mouse or the
// keys. Deciding when to open one is the window's business.

#include <QDialog>
#include <QString>

#include <string>

class QLabel;
class QPushButton;

class MessageBox : public QDialog {
    Q_OBJECT

public:
    enum class Kind { Message, Error };

    MessageBox(Kind kind, const QString& title, const QString& text, const QFont& font);

    // Opens the box and returns once it is closed; the owner gets the keys back then. The box
    // is centred on the screen, not on its owner.
    static void Show(Kind kind, const QString& title, const QString& text, const QFont& font,
                     QWidget* owner);
    // The same for a box made in advance, which stays made once closed.
    void Open(QWidget* owner);

    Kind BoxKind() const { return Kind_; }
    QString Text() const;
    QPushButton* OkButton() const { return Ok_; }

private:
    void CentreOnScreen();
    void ShowTextMenu(const QPoint& at);

    Kind Kind_;
    QLabel* Text_;
    QPushButton* Ok_;
};

// An error's message as the error box shows it: followed by a full stop, unless it is empty or
// already ends in a full stop or a character of a lower code (a space, "!", a quote...).
std::string WithFullStop(std::string message);
