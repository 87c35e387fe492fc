#include "FicheBox.h"

#include "FicheLinks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// Every item is outside input: one of megabytes, or a store of many thousand items, would
// stall the layout for minutes.
constexpr qsizetype ItemTextLimit = 32768;
constexpr qsizetype DocumentTextLimit = 524288;
constexpr std::size_t ItemLimit = 4096;
// Narrower than this, the headings wrap.
constexpr int NarrowestText = 360;

// How an item's kind is shown.
enum class Shape {
    Place,        // the code's chapter, group or subdivision: its text, its number first
    CodeAndLabel, // a code that can be followed, with its label
    Attribute,    // a value of the code's own: its text
    Rubric,       // a text, grouped by the class it comes from
};

struct KindLook {
    std::string_view Kind;
    const char* Heading;
    Shape Shown;
};

// The kinds as the store names them, with their headings.
constexpr KindLook Looks[] = {
    {"chapitre", "Chapitre", Shape::Place},
    {"groupe", "Groupe", Shape::Place},
    {"catégorie", "Catégorie", Shape::CodeAndLabel},
    {"subdivision", "Subdivision", Shape::Place},
    {"type MCO/HAD", "Type MCO/HAD", Shape::Attribute},
    {"profil SMR", "Profil SMR", Shape::Attribute},
    {"type PSY", "Type PSY", Shape::Attribute},
    {"dague", "Code dague, à associer au code astérisque", Shape::CodeAndLabel},
    {"astérisque", "Code astérisque, à associer au code dague", Shape::CodeAndLabel},
    {"comprend", "Comprend", Shape::Rubric},
    {"exclusion", "À l'exclusion de", Shape::Rubric},
    {"consigne", "Consigne de codage", Shape::Rubric},
    {"note", "Note", Shape::Rubric},
    {"définition", "Définition", Shape::Rubric},
    {"texte", "Texte", Shape::Rubric},
    {"avis HAS", "Avis HAS", Shape::Attribute},
    {"validité", "Validité", Shape::Attribute},
};
// A heading that may not be coded lists the codes under it, after everything else.
constexpr KindLook SubdivisionList = {"subdivision", "Subdivisions", Shape::CodeAndLabel};

bool IsPlace(std::string_view kind) {
    return kind == "chapitre" || kind == "groupe" || kind == "catégorie";
}

// A store's text as the box shows it: valid characters, no control but the line feed, bounded.
QString Shown(const std::string& utf8) {
    QString text = QString::fromUtf8(
        utf8.data(), static_cast<qsizetype>(std::min<std::size_t>(utf8.size(), 4 * ItemTextLimit)));
    text.truncate(ItemTextLimit);
    for (QChar& c : text) {
        if (c != u'\n' && (c.category() == QChar::Other_Control || c == QChar::ParagraphSeparator ||
                           c == QChar::LineSeparator)) {
            c = u' ';
        }
    }
    return text;
}

bool IsRoman(const QString& source) {
    return !source.isEmpty() && std::all_of(source.begin(), source.end(), [](QChar c) {
        return QStringView(u"IVXL").contains(c);
    });
}

bool IsSubdivisionNumber(const QString& source) {
    return !source.isEmpty() && source.front().isDigit() &&
           std::all_of(source.begin(), source.end(),
                       [](QChar c) { return c.isDigit() || c == u'.'; });
}

// Where an inherited item comes from, as its sub-heading says it.
QString FromWhere(const QString& source) {
    if (IsRoman(source) || (IsSubdivisionNumber(source) && !source.contains(u'.'))) {
        return u"Du chapitre "_qs + source;
    }
    if (IsSubdivisionNumber(source)) {
        return u"De la subdivision "_qs + source;
    }
    if (source.contains(u'-')) {
        return u"Du groupe "_qs + source;
    }
    if (FollowedCode(source)) {
        return u"De la catégorie "_qs + source;
    }
    return u"Hérité de "_qs + source;
}

// Builds the box's document through the cursor alone: no text is ever parsed as markup.
class DocumentWriter {
public:
    DocumentWriter(QTextDocument& document, const QFont& font)
        : Cursor_(&document), Budget_(DocumentTextLimit) {
        document.setIndentWidth(16);
        Plain_.setFont(font);
        Link_ = Plain_;
        Link_.setAnchor(true);
        Link_.setFontUnderline(true);
        Link_.setForeground(QGuiApplication::palette().link());
        Heading_ = Plain_;
        Heading_.setFontWeight(QFont::Bold);
        QFont larger = font;
        if (larger.pixelSize() > 0) {
            larger.setPixelSize(larger.pixelSize() + 2);
        } else {
            larger.setPointSizeF(larger.pointSizeF() + 1.5);
        }
        Heading_.setFont(larger, QTextCharFormat::FontPropertiesSpecifiedOnly);
        Heading_.setFontWeight(QFont::Bold);
        SubHeading_ = Plain_;
        SubHeading_.setFontWeight(QFont::Bold);
        SubHeading_.setFontItalic(true);
    }

    void Label(const QString& label) {
        QTextBlockFormat block;
        block.setBottomMargin(4);
        StartBlock(block);
        QTextCharFormat title = Plain_;
        title.setFontWeight(QFont::Bold);
        Write(label, title, false, block);
    }

    void Heading(const QString& text, int level) {
        QTextBlockFormat block;
        block.setHeadingLevel(level);
        block.setTopMargin(level == 2 ? 8 : 4);
        block.setIndent(level == 2 ? 0 : 1);
        // The items under a class's name stand further in than the code's own.
        ItemIndent_ = level == 2 ? 1 : 2;
        StartBlock(block);
        Cursor_.insertText(text, level == 2 ? Heading_ : SubHeading_);
    }

    // One item's text, its lines as paragraphs, its codes as links; a code to follow first.
    void Item(const QString& text, const std::optional<QString>& leadingCode = std::nullopt,
              qsizetype leadingLength = 0) {
        if (Budget_ <= 0) {
            return;
        }
        QTextBlockFormat block;
        block.setIndent(ItemIndent_);
        block.setTopMargin(1);
        StartBlock(block);
        QString rest = text.left(Budget_);
        Budget_ -= rest.size();
        if (leadingCode) {
            Anchor(rest.left(leadingLength), *leadingCode);
            rest.remove(0, leadingLength);
        }
        // An item's later lines stand one step further in: an exclusion "consécutif à :" and
        // the cases under it would otherwise read as several exclusions.
        QTextBlockFormat laterLines = block;
        laterLines.setIndent(ItemIndent_ + 1);
        laterLines.setTopMargin(0);
        Write(rest, Plain_, true, laterLines);
    }

private:
    void StartBlock(const QTextBlockFormat& block) {
        if (First_) {
            Cursor_.setBlockFormat(block);
            First_ = false;
        } else {
            Cursor_.insertBlock(block, Plain_);
        }
    }

    void Anchor(const QString& written, const QString& code) {
        QTextCharFormat link = Link_;
        // The code has only capitals, digits, dots and '+': nothing a URL reads as its parts.
        link.setAnchorHref(code);
        Cursor_.insertText(written, link);
    }

    // Lines become paragraphs: the first in the current block, the others in blocks of the
    // format given.
    void Write(const QString& text, const QTextCharFormat& format, bool links,
               const QTextBlockFormat& block) {
        bool firstLine = true;
        for (const QStringView line : QStringView(text).split(u'\n')) {
            if (!firstLine) {
                Cursor_.insertBlock(block, Plain_);
            }
            firstLine = false;
            const QString whole = line.toString();
            qsizetype done = 0;
            if (links) {
                for (const FollowableCode& code : FollowableCodes(whole)) {
                    Cursor_.insertText(whole.mid(done, code.Start - done), format);
                    Anchor(whole.mid(code.Start, code.Length), code.Code);
                    done = code.Start + code.Length;
                }
            }
            Cursor_.insertText(whole.mid(done), format);
        }
    }

    QTextCursor Cursor_;
    QTextCharFormat Plain_;
    QTextCharFormat Link_;
    QTextCharFormat Heading_;
    QTextCharFormat SubHeading_;
    qsizetype Budget_;
    int ItemIndent_ = 1;
    bool First_ = true;
};

const KindLook* LookOf(std::string_view kind, bool pastThePlace) {
    if (kind == "subdivision" && pastThePlace) {
        return &SubdivisionList;
    }
    for (const KindLook& look : Looks) {
        if (look.Kind == kind) {
            return &look;
        }
    }
    return nullptr;
}

void WriteFiche(QTextDocument& document, const QFont& font, const QString& label,
                const Fiche::FicheItems& items) {
    DocumentWriter writer(document, font);
    writer.Label(label);
    QString code;
    if (!items.empty() && items.front().Kind == "code") {
        code = Shown(items.front().Source);
    }
    // An act's subdivisions follow its chapter as its place; past the place, a subdivision
    // run is a heading's codes.
    bool pastThePlace = false;
    const KindLook* current = nullptr;
    std::string currentKind;
    QString currentSource;
    for (std::size_t i = 0; i < std::min(items.size(), ItemLimit); ++i) {
        const Fiche::Item& item = items[i];
        if (item.Kind == "code") {
            continue;
        }
        if (item.Kind != "subdivision" && !IsPlace(item.Kind)) {
            pastThePlace = true;
        }
        const KindLook* look = LookOf(item.Kind, pastThePlace);
        const QString source = Shown(item.Source);
        const QString text = Shown(item.Text);
        if (look != current || item.Kind != currentKind) {
            writer.Heading(look ? QString::fromUtf8(look->Heading) : Shown(item.Kind), 2);
            current = look;
            currentKind = item.Kind;
            currentSource = code;
        }
        const Shape shape = look ? look->Shown : Shape::Rubric;
        switch (shape) {
        case Shape::Place:
            writer.Item(source.isEmpty() || text == source || text.startsWith(source + u' ')
                            ? text
                            : source + u' ' + text);
            break;
        case Shape::CodeAndLabel: {
            const std::optional<QString> followed = FollowedCode(source);
            const bool written =
                source.isEmpty() || text == source || text.startsWith(source + u' ');
            const QString line = written ? text : source + u' ' + text;
            writer.Item(line, followed, source.size());
            break;
        }
        case Shape::Attribute:
            writer.Item(text);
            break;
        case Shape::Rubric:
            if (source != currentSource) {
                currentSource = source;
                if (source != code) {
                    writer.Heading(FromWhere(source), 3);
                }
            }
            writer.Item(text);
            break;
        }
    }
}

} // namespace

FicheBox::FicheBox(const QString& title, const QString& label, const Fiche::FicheItems& items,
                   const QFont& font) {
    setObjectName(QStringLiteral("FicheBox"));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(font);

    Text_ = new QTextBrowser(this);
    Text_->setObjectName(QStringLiteral("FicheText"));
    Text_->setOpenLinks(false);
    Text_->setOpenExternalLinks(false);
    Text_->setUndoRedoEnabled(false);
    Text_->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    Text_->setFrameStyle(QFrame::NoFrame);
    QPalette face = Text_->palette();
    face.setColor(QPalette::Base, palette().color(QPalette::Window));
    Text_->setPalette(face);
    // Qt's own menu for selectable text speaks English.
    Text_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Text_, &QWidget::customContextMenuRequested, this, &FicheBox::ShowTextMenu);
    connect(Text_, &QTextBrowser::anchorClicked, this, &FicheBox::Follow);
    WriteFiche(*Text_->document(), font, label, items);
    Text_->moveCursor(QTextCursor::Start);
    const QString code = !items.empty() && items.front().Kind == "code"
                             ? QString::fromUtf8(items.front().Source)
                             : QString();
    Text_->setAccessibleName(code.isEmpty() ? u"Fiche du code"_qs : u"Fiche du code "_qs + code);
    Text_->setAccessibleDescription(label);
    setAccessibleName(Text_->accessibleName());

    Ok_ = new QPushButton(QStringLiteral("OK"), this);
    Ok_->setObjectName(QStringLiteral("OkButton"));
    Ok_->setDefault(true);
    Ok_->setAutoDefault(true);
    Ok_->setMinimumWidth(75);
    // Enter presses OK, but on a link that Tab reached, which the text follows; Escape closes
    // the box as reject() does.
    connect(Ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(Text_, 1);
    layout->addWidget(Ok_, 0, Qt::AlignHCenter);
}

QString FicheBox::Text() const {
    return Text_->document()->toPlainText();
}

void FicheBox::Follow(const QUrl& link) {
    Followed_ = link.toString();
    accept();
}

void FicheBox::ShowTextMenu(const QPoint& at) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Copier"));
    copy->setEnabled(Text_->textCursor().hasSelection());
    QAction* all = menu.addAction(QStringLiteral("Tout sélectionner"));
    const QAction* chosen = menu.exec(Text_->viewport()->mapToGlobal(at));
    if (chosen == copy) {
        Text_->copy();
    } else if (chosen == all) {
        Text_->selectAll();
    }
}

void FicheBox::FitTo(const QRect& screen) {
    QTextDocument* document = Text_->document();
    const QMargins margins = layout()->contentsMargins();
    const int scrollBar = Text_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Text_);
    // Around the text: the box's margins, the browser's frame, and room for its scroll bar.
    const int aroundWidth =
        margins.left() + margins.right() + 2 * Text_->frameWidth() + scrollBar + 2;
    const int aroundHeight = margins.top() + margins.bottom() + layout()->spacing() +
                             Ok_->sizeHint().height() + 2 * Text_->frameWidth() + 2;
    const int widest = screen.width() * 2 / 3;
    const int highest = screen.height() * 2 / 3;
    // Measured on a copy: the browser lays its own document out at its own width.
    const std::unique_ptr<QTextDocument> probe(document->clone());
    probe->setDefaultFont(document->defaultFont());
    probe->setDocumentMargin(document->documentMargin());
    probe->setTextWidth(-1);
    const int ideal = static_cast<int>(probe->idealWidth()) + 1;
    const int textWidth = std::clamp(ideal, std::min(NarrowestText, widest - aroundWidth),
                                     std::max(widest - aroundWidth, 1));
    probe->setTextWidth(textWidth);
    const int textHeight = static_cast<int>(probe->size().height()) + 1;
    resize(textWidth + aroundWidth, std::min(textHeight + aroundHeight, highest));
}

void FicheBox::CentreOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        FitTo(screen->availableGeometry());
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    } else {
        FitTo(QRect(0, 0, 1024, 768));
    }
}

std::optional<QString> FicheBox::Show(const QString& title, const QString& label,
                                      const Fiche::FicheItems& items, const QFont& font,
                                      QWidget* owner) {
    FicheBox box(title, label, items, font);
    return box.Open(owner);
}

std::optional<QString> FicheBox::Open(QWidget* owner) {
    CentreOnScreen();
    Text_->setFocus();
    const QPointer<QWidget> keysBackTo = owner;
    exec();
    if (keysBackTo) {
        keysBackTo->activateWindow();
    }
    return Followed_;
}
