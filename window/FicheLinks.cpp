#include "FicheLinks.h"

namespace {

// A written code with its marks is short; past this it is a word that only starts like one.
constexpr qsizetype LongestWritten = 24;

bool IsCapital(QChar c) {
    return c >= u'A' && c <= u'Z';
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber();
}

// Where the written code ends: at a space or a punctuation mark that closes or separates.
bool EndsWritten(QChar c) {
    return c.isSpace() || c == u')' || c == u'(' || c == u',' || c == u';' || c == u':';
}

// The code at text[at], and how many characters it takes, without its marks.
std::optional<QString> CodeAt(const QString& text, qsizetype at, qsizetype& length) {
    const auto character = [&](qsizetype i) {
        return at + i < text.size() ? text[at + i] : QChar();
    };
    qsizetype end = 0;
    if (IsCapital(character(0)) && IsDigit(character(1)) && IsDigit(character(2))) {
        end = 3;
        qsizetype sub = character(3) == u'.' ? 4 : 3;
        qsizetype subEnd = sub;
        while (IsCapital(character(subEnd)) || IsDigit(character(subEnd)) ||
               (subEnd > sub && character(subEnd) == u'+')) {
            ++subEnd;
        }
        if (subEnd > sub) {
            end = subEnd;
        }
    } else if (IsCapital(character(0)) && IsCapital(character(1)) && IsCapital(character(2)) &&
               IsCapital(character(3)) && IsDigit(character(4)) && IsDigit(character(5)) &&
               IsDigit(character(6))) {
        end = 7;
    } else {
        return std::nullopt;
    }
    // A longer word that merely begins with a code's characters.
    if (IsWordCharacter(character(end))) {
        return std::nullopt;
    }
    length = end;
    return text.mid(at, end);
}

} // namespace

std::vector<FollowableCode> FollowableCodes(const QString& text) {
    std::vector<FollowableCode> codes;
    for (qsizetype open = text.indexOf(u'('); open >= 0; open = text.indexOf(u'(', open + 1)) {
        const qsizetype at = open + 1;
        qsizetype length = 0;
        std::optional<QString> code = CodeAt(text, at, length);
        if (!code) {
            continue;
        }
        qsizetype written = length;
        while (at + written < text.size() && !EndsWritten(text[at + written]) &&
               written < LongestWritten) {
            ++written;
        }
        if (at + written < text.size() && !EndsWritten(text[at + written])) {
            written = length;
        }
        codes.push_back(FollowableCode{at, written, *code});
    }
    return codes;
}

std::optional<QString> FollowedCode(const QString& written) {
    qsizetype length = 0;
    return CodeAt(written, 0, length);
}
