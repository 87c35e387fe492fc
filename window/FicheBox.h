#pragma once

// The box a click on an entry opens when the store has the code's fiche: the full label first,
// as the message box shows it, then what the classification says around the code, under French
// headings, the items a code inherits under the group or chapter they come from. Modal like the
// message box, closed by Enter, Escape or OK; sized to the screen and scrolled when longer; its
// text selectable and copyable, by the mouse and the keys, and read by screen readers. A code
// its text names can be followed: the box closes and tells which. Everything from the store is
// plain text, never markup. What to do with a followed code is the window's business.

#include "FicheStore.h"

#include <QDialog>
#include <QString>

#include <optional>

class QPushButton;
class QTextBrowser;
class QUrl;

class FicheBox : public QDialog {
    Q_OBJECT

public:
    // The label as the message box shows it; the fiche as the store gives it, its code line first.
    FicheBox(const QString& title, const QString& label, const Fiche::FicheItems& items,
             const QFont& font);

    // Opens the box centred on the screen and returns once it is closed, with the code the
    // user followed, if any; the owner gets the keys back then.
    static std::optional<QString> Show(const QString& title, const QString& label,
                                       const Fiche::FicheItems& items, const QFont& font,
                                       QWidget* owner);
    std::optional<QString> Open(QWidget* owner);

    // As wide as its longest line and as high as its text, but for at most two thirds of the
    // screen's width and height each, beyond which the text scrolls.
    void FitTo(const QRect& screen);

    QTextBrowser* TextView() const { return Text_; }
    QPushButton* OkButton() const { return Ok_; }
    // The text as shown, headings included, one line a paragraph.
    QString Text() const;
    const std::optional<QString>& Followed() const { return Followed_; }

private:
    void Follow(const QUrl& link);
    void ShowTextMenu(const QPoint& at);
    void CentreOnScreen();

    QTextBrowser* Text_;
    QPushButton* Ok_;
    std::optional<QString> Followed_;
};
