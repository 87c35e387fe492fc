/*
 * Turns single-byte text in Ansi's code page into QString and back, one character per byte,
 * through Ansi's conversions. OneLine and Block also cut the text to DisplayLimit characters and
 * show control characters as spaces. Block keeps line feeds and turns each tab into spaces up to
 * the next stop.
 */
#include "Text.h"

#include "Ansi.h"

#include <QList>

#include <algorithm>

namespace {

// Tab stops every eight characters, as a plain-text viewer sets them.
constexpr qsizetype TabWidth = 8;

bool IsControl(char32_t c) {
    // C0 controls, DEL and the C1 range.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

QChar Shown(char byte) {
    const char32_t c = Ansi::ToUnicode(static_cast<unsigned char>(byte));
    return IsControl(c) ? QChar(u' ') : QChar(static_cast<char16_t>(c));
}

} // namespace

namespace Text {

QString FromAnsi(std::string_view ansi) {
    QString out(static_cast<qsizetype>(ansi.size()), Qt::Uninitialized);
    QChar* into = out.data();
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        // Every code point of the code page lies in the Basic Multilingual Plane.
        into[i] =
            QChar(static_cast<char16_t>(Ansi::ToUnicode(static_cast<unsigned char>(ansi[i]))));
    }
    return out;
}

std::string ToAnsi(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t c : text.toUcs4()) {
        // A character the code page cannot hold becomes '?', so each code point gives exactly one
        // byte.
        out.push_back(static_cast<char>(Ansi::FromUnicode(c).value_or('?')));
    }
    return out;
}

QString OneLine(std::string_view ansi) {
    const std::size_t size = std::min<std::size_t>(ansi.size(), DisplayLimit);
    QString out(static_cast<qsizetype>(size), Qt::Uninitialized);
    QChar* into = out.data();
    for (std::size_t i = 0; i < size; ++i) {
        into[i] = Shown(ansi[i]);
    }
    return out;
}

QString Block(std::string_view ansi) {
    QString out;
    out.reserve(static_cast<qsizetype>(std::min<std::size_t>(ansi.size(), DisplayLimit)));
    qsizetype column = 0;
    for (const char byte : ansi) {
        if (out.size() == DisplayLimit) {
            break;
        }
        if (byte == '\t') {
            // At column 5 a tab adds 3 spaces and moves to column 8. Near the limit only the
            // spaces that fit are added, and the loop then stops.
            const qsizetype spaces = TabWidth - column % TabWidth;
            out.append(QString(std::min(spaces, DisplayLimit - out.size()), u' '));
            column += spaces;
        } else if (byte == '\n') {
            out.append(u'\n');
            column = 0;
        } else {
            out.append(Shown(byte));
            ++column;
        }
    }
    return out;
}

} // namespace Text
