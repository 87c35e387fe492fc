#pragma once

// The one place where the core's Windows-1252 bytes become QString and back. Everything the
// window shows from the reference file or the query passes through here, so that it is
// always plain text: callers set the result with Qt::PlainText and never as markup.

#include <QString>

#include <string>
#include <string_view>

namespace Text {

// The most characters any one text puts on screen; the entry itself keeps its text whole.
// A label of megabytes would otherwise stall the layout for minutes.
inline constexpr qsizetype DisplayLimit = 4096;

// Every byte through the code page's table, nothing dropped or replaced.
QString FromAnsi(std::string_view ansi);
// Characters that Windows-1252 cannot hold become '?'.
std::string ToAnsi(const QString& text);

// For one-line places (labels, list cells): control characters, line breaks among them,
// show as spaces, and the text is cut at DisplayLimit.
QString OneLine(std::string_view ansi);
// For the message box: the text's own line feeds stay, a TAB shows as the spaces up to the
// next tab stop (every eight characters), other control characters show as spaces, and the
// text is cut at DisplayLimit.
QString Block(std::string_view ansi);

} // namespace Text
