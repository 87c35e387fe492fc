#include "Text.h"

#include "Ansi.h"

#include <QList>

#include <algorithm>

namespace {

enum class LineFeeds { AsSpace, Kept };

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

QString Displayed(std::string_view ansi, LineFeeds lineFeeds) {
    const std::size_t size = std::min<std::size_t>(ansi.size(), Text::DisplayLimit);
    QString out(static_cast<qsizetype>(size), Qt::Uninitialized);
    QChar* into = out.data();
    for (std::size_t i = 0; i < size; ++i) {
        char32_t c = Ansi::ToUnicode(static_cast<unsigned char>(ansi[i]));
        if (IsControl(c) && !(c == U'\n' && lineFeeds == LineFeeds::Kept)) {
            c = U' ';
        }
        into[i] = QChar(static_cast<char16_t>(c));
    }
    return out;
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
        out.push_back(static_cast<char>(Ansi::FromUnicode(c).value_or('?')));
    }
    return out;
}

QString OneLine(std::string_view ansi) {
    return Displayed(ansi, LineFeeds::AsSpace);
}

QString Block(std::string_view ansi) {
    return Displayed(ansi, LineFeeds::Kept);
}

} // namespace Text
