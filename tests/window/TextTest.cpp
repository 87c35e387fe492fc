// The pieces of the window that need no window: the crossing between the core's bytes and
// QString, the program's title, and the error box's full stop.

#include "Text.h"
#include "MessageBox.h"
#include "ProgramTitle.h"

#include <QTest>

#include <string>

// Each slot ending in _data fills a table that QtTest runs through the slot of the same name once
// per row, whose values that slot takes back with QFETCH.
class TextTest : public QObject {
    Q_OBJECT

private slots:
    void oneLinePlaces_data();
    void oneLinePlaces();
    void messageBoxText_data();
    void messageBoxText();
    void displayCutAtTheLimit();
    void fromAnsiKeepsEveryByte();
    void toAnsi_data();
    void toAnsi();
    void programTitle_data();
    void programTitle();
    void errorFullStop_data();
    void errorFullStop();
};

// Every control byte, line feed, tab, NUL and DEL included, becomes exactly one space, so the text
// stays on one line; markup and ampersands are kept as plain characters.
void TextTest::oneLinePlaces_data() {
    QTest::addColumn<QByteArray>("ansi");
    QTest::addColumn<QString>("shown");
    QTest::newRow("accents_and_euro_through_the_code_page")
        << QByteArray("Chol\xE9ra \x80 \x9C") << QString::fromUtf8("Choléra € œ");
    QTest::newRow("line_feed_shows_as_space") << QByteArray("v2024\nsuite") << u"v2024 suite"_qs;
    // The literal is split after each hex escape because the hex digits c and d would otherwise be
    // read as part of the escape.
    QTest::newRow("tab_and_other_controls_show_as_space") << QByteArray("a\tb\x01"
                                                                        "c\x7F"
                                                                        "d")
                                                          << u"a b c d"_qs;
    // The five bytes the code page leaves undefined are control characters in Unicode.
    QTest::newRow("undefined_byte_shows_as_space") << QByteArray("x\x81y") << u"x y"_qs;
    QTest::newRow("markup_and_ampersand_stay_text") << QByteArray("<b>T&N</b>") << u"<b>T&N</b>"_qs;
    // The length 3 is given so that the array keeps the NUL; built from the bare literal it would
    // stop at it.
    QTest::newRow("nul_byte_shows_as_space") << QByteArray("a\0b", 3) << u"a b"_qs;
}

void TextTest::oneLinePlaces() {
    QFETCH(QByteArray, ansi);
    QFETCH(QString, shown);
    // The view is built from data and size so that an embedded NUL reaches OneLine rather than
    // ending the text.
    QCOMPARE(Text::OneLine(std::string_view(ansi.constData(), ansi.size())), shown);
}

// Block keeps line feeds, turns other controls into spaces and widens a tab to the next multiple
// of eight columns.
void TextTest::messageBoxText_data() {
    QTest::addColumn<QByteArray>("ansi");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line_feeds_kept") << QByteArray("un\ndeux") << u"un\ndeux"_qs;
    // The carriage return is a control like any other here, so "a\rb\x01" shows as "a b ".
    QTest::newRow("other_controls_show_as_space") << QByteArray("a\rb\x01") << u"a b "_qs;
    // A TAB shows as the spaces up to the next tab stop, every eight characters.
    QTest::newRow("tab_up_to_the_next_stop") << QByteArray("deux\ttrois") << u"deux    trois"_qs;
    QTest::newRow("tab_on_a_stop_is_a_whole_stop")
        << QByteArray("cirrhose\tfoie") << u"cirrhose        foie"_qs;
    QTest::newRow("tab_first") << QByteArray("\tfoie") << u"        foie"_qs;
    // Columns restart after the line feed: "deux" ends at column 4, so its tab adds 4 spaces;
    // "trois" then ends at column 13, so the next tab adds 3 to reach 16.
    QTest::newRow("tab_stops_counted_from_the_line_start")
        << QByteArray("un\ndeux\ttrois\tx") << u"un\ndeux    trois   x"_qs;
    // é takes one column, so "fémur" ends at column 5 and its tab adds 3 spaces.
    QTest::newRow("accents_count_as_one_character")
        << QByteArray("f\xE9mur\t\x9C") << QString::fromUtf8("fémur   œ");
}

void TextTest::messageBoxText() {
    QFETCH(QByteArray, ansi);
    QFETCH(QString, shown);
    QCOMPARE(Text::Block(std::string_view(ansi.constData(), ansi.size())), shown);
}

// The cut applies after tab widening: in the last case the tab's spaces reach the limit, so "fin"
// never shows.
void TextTest::displayCutAtTheLimit() {
    // A huge text is cut for display only, also where its TABs widen it.
    const std::string huge(10000, 'x');
    QCOMPARE(Text::Block(huge).size(), Text::DisplayLimit);
    QCOMPARE(Text::OneLine(huge).size(), Text::DisplayLimit);
    const std::string tabs(10000, '\t');
    QCOMPARE(Text::Block(tabs), QString(Text::DisplayLimit, u' '));
    const std::string lastTab = std::string(Text::DisplayLimit - 3, 'x') + "\tfin";
    QCOMPARE(Text::Block(lastTab), QString(Text::DisplayLimit - 3, u'x') + u"   "_qs);
}

// Every one of the 256 byte values must become one character and come back unchanged, so the round
// trip loses nothing; turning controls into spaces happens only in the display forms.
void TextTest::fromAnsiKeepsEveryByte() {
    std::string all;
    // An int counter is used because a char counter could never pass 255 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const QString text = Text::FromAnsi(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(Text::ToAnsi(text), all);
}

// A character with no byte in the code page becomes '?'; one outside the basic plane, two UTF-16
// units, still gives a single '?'.
void TextTest::toAnsi_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("ansi");
    QTest::newRow("latin_letters") << QString::fromUtf8("fémur") << QByteArray("f\xE9mur");
    QTest::newRow("code_page_extras") << QString::fromUtf8("€Œž") << QByteArray("\x80\x8C\x9E");
    QTest::newRow("no_form_becomes_question_mark")
        << QString::fromUtf8("a中b") << QByteArray("a?b");
    QTest::newRow("character_beyond_the_plane_is_one_question_mark")
        << QString::fromUtf8("a\U0001F600b") << QByteArray("a?b");
}

void TextTest::toAnsi() {
    QFETCH(QString, text);
    QFETCH(QByteArray, ansi);
    QCOMPARE(QByteArray::fromStdString(Text::ToAnsi(text)), ansi);
}

// The folder is dropped with either kind of separator, the name is cut at its first dot and
// lower-cased, then its first letter is upper-cased, accented letters included; a name with
// nothing before the dot gives an empty title.
void TextTest::programTitle_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("bare_name") << u"Morvane"_qs << u"Morvane"_qs;
    QTest::newRow("folder_dropped") << u"/usr/local/bin/Morvane"_qs << u"Morvane"_qs;
    QTest::newRow("windows_folder_and_extension") << u"C:\\Outils\\MORVANE.EXE"_qs << u"Morvane"_qs;
    QTest::newRow("installed_lower_case_name") << u"/usr/bin/morvane"_qs << u"Morvane"_qs;
    QTest::newRow("cut_at_first_dot") << u"morvane.tar.gz"_qs << u"Morvane"_qs;
    QTest::newRow("first_letter_upper_cased") << u"mORVANE"_qs << u"Morvane"_qs;
    QTest::newRow("accented_letters_lowered")
        << QString::fromUtf8("ÉTÉ.EXE") << QString::fromUtf8("Été");
    QTest::newRow("accented_first_letter_upper_cased")
        << QString::fromUtf8("/usr/bin/été") << QString::fromUtf8("Été");
    QTest::newRow("nothing_before_the_dot") << u"/opt/.hidden"_qs << QString();
}

void TextTest::programTitle() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(TitleFromProgramFile(path), title);
}

// In these rows a stop is added only when the last byte has a code above the full stop's, which
// holds for letters, digits and accented bytes but not for '.', '!', ')' or a space.
void TextTest::errorFullStop_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("full_stop_added") << QByteArray("Disque plein") << QByteArray("Disque plein.");
    QTest::newRow("digit_is_above_the_full_stop")
        << QByteArray("Erreur E/S 30") << QByteArray("Erreur E/S 30.");
    QTest::newRow("accented_letter_is_above_the_full_stop")
        << QByteArray("Acc\xE8s refus\xE9") << QByteArray("Acc\xE8s refus\xE9.");
    QTest::newRow("ends_in_full_stop") << QByteArray("Fin.") << QByteArray("Fin.");
    QTest::newRow("ends_in_exclamation") << QByteArray("Non !") << QByteArray("Non !");
    QTest::newRow("ends_in_parenthesis") << QByteArray("(code 5)") << QByteArray("(code 5)");
    QTest::newRow("ends_in_space") << QByteArray("Fin ") << QByteArray("Fin ");
    QTest::newRow("empty_stays_empty") << QByteArray() << QByteArray();
}

void TextTest::errorFullStop() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(WithFullStop(message.toStdString())), shown);
}

// Nothing in these cases needs a window, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TextTest)
#include "TextTest.moc"
