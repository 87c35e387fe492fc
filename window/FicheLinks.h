#pragma once

// Which codes of a fiche can be followed, and in what form the search is to be given them. A
// text names a code as ATIH writes it, right after an opening parenthesis: "(O75.3)", a range
// "(O03-O07)", a range of subcategories "(A07.-)", an asterisk code "(K77.0*)", an act
// "(HLQM001)". The code followed drops the range and the mark (O03, A07, K77.0) and keeps the
// dot, which the search finds as the reference file writes the code, without it. It reads
// nothing else of the text.

#include <QString>

#include <optional>
#include <vector>

struct FollowableCode {
    qsizetype Start = 0;  // where the code is written in the text
    qsizetype Length = 0; // the written code, its range or mark included
    QString Code;         // what is followed
};

// The codes the text names after an opening parenthesis, in order.
std::vector<FollowableCode> FollowableCodes(const QString& text);

// The code that a written one (an item's source: K77.0*, A07.-, HLQM001) leads to, or nothing
// when it has neither the CIM-10 shape (a capital, two digits, maybe a dot and characters) nor
// the CCAM one (four capitals, three digits).
std::optional<QString> FollowedCode(const QString& written);
