#include "Ansi.h"

#include <gtest/gtest.h>

namespace {

std::string Upper(std::string_view utf8) {
    return Ansi::ToUtf8(Ansi::UpperCased(Ansi::FromUtf8(utf8)));
}

TEST(AnsiUpperCase, FollowsTheCodePage) {
    const std::pair<const char*, const char*> cases[] = {
        {"abcxyz", "ABCXYZ"},
        {"éèêëàâäçôöîïùûüñõãåæøý", "ÉÈÊËÀÂÄÇÔÖÎÏÙÛÜÑÕÃÅÆØÝ"},
        {"šžœÿðþ", "ŠŽŒŸÐÞ"},
        // No capital in the code page: unchanged.
        {"µß÷", "µß÷"},
        {"0129 .,;:!?+-\t[]()'", "0129 .,;:!?+-\t[]()'"},
        {"ÉCRIT", "ÉCRIT"},
    };
    for (const auto& [text, upper] : cases) {
        EXPECT_EQ(Upper(text), upper) << text;
    }
}

TEST(AnsiUpperCase, IsIdempotentAndPartnersRoundTrip) {
    for (int byte = 0; byte < 256; ++byte) {
        const unsigned char upper = Ansi::UpperCase(static_cast<unsigned char>(byte));
        EXPECT_EQ(Ansi::UpperCase(upper), upper) << byte;
        // Every byte is its capital or the capital's partner.
        EXPECT_TRUE(byte == upper || Ansi::LowerPartner(upper) == byte) << byte;
    }
}

TEST(AnsiFoldedAccents, FoldsLettersWithMarksAndLigaturesOnly) {
    // Each upper-cased byte with a folded form, as UTF-8; every other byte stays itself.
    const std::pair<const char*, const char*> folded[] = {
        {"ÀÁÂÃÄÅ", "A"}, {"Æ", "AE"},     {"Ç", "C"},  {"ÈÉÊË", "E"}, {"ÌÍÎÏ", "I"},
        {"Ñ", "N"},      {"ÒÓÔÕÖØ", "O"}, {"Œ", "OE"}, {"ÙÚÛÜ", "U"}, {"ÝŸ", "Y"},
        {"Š", "S"},      {"Ž", "Z"},      {"ß", "SS"}, {"ƒ", "F"},
    };
    std::string expected[256];
    for (int byte = 0; byte < 256; ++byte) {
        expected[byte] = std::string(1, static_cast<char>(byte));
    }
    for (const auto& [letters, base] : folded) {
        for (const char byte : Ansi::FromUtf8(letters)) {
            expected[static_cast<unsigned char>(byte)] = base;
        }
    }
    for (int byte = 0; byte < 256; ++byte) {
        const unsigned char upper = Ansi::UpperCase(static_cast<unsigned char>(byte));
        if (upper == byte) {
            EXPECT_EQ(Ansi::FoldedAccents(upper), expected[byte]) << byte;
        }
    }
    // Letters of their own, signs and small letters that upper-casing has already changed.
    for (const char* same : {"Ð", "Þ", "µ", "×", "÷", "ª", "º", "é", "œ", "ÿ", "?"}) {
        const std::string byte = Ansi::FromUtf8(same);
        EXPECT_EQ(Ansi::FoldedAccents(static_cast<unsigned char>(byte[0])), byte) << same;
    }
}

TEST(AnsiEqualIgnoringCase, ComparesWholeTexts) {
    EXPECT_TRUE(
        Ansi::EqualIgnoringCase(Ansi::FromUtf8("Cirrhose été"), Ansi::FromUtf8("CIRRHOSE ÉTÉ")));
    EXPECT_FALSE(Ansi::EqualIgnoringCase("cirrhose", "cirrhos"));
    EXPECT_FALSE(Ansi::EqualIgnoringCase(Ansi::FromUtf8("été"), "ete"));
}

TEST(AnsiConversion, EveryByteRoundTripsThroughUnicode) {
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t codePoint = Ansi::ToUnicode(static_cast<unsigned char>(byte));
        EXPECT_EQ(Ansi::FromUnicode(codePoint), byte) << byte;
        const std::string ansi(1, static_cast<char>(byte));
        EXPECT_EQ(Ansi::FromUtf8(Ansi::ToUtf8(ansi)), ansi) << byte;
    }
    EXPECT_EQ(Ansi::ToUnicode(0x80), U'€');
    EXPECT_EQ(Ansi::ToUnicode(0x9C), U'œ');
    EXPECT_EQ(Ansi::ToUnicode(0x81), 0x81u);
}

TEST(AnsiConversion, FromUtf8ReplacesWhatHasNoForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"Libellé œ €", "Libell\xE9 \x9C \x80"},
        {"日本", "??"},            // no form in the code page
        {"\xF0\x9F\x98\x80", "?"}, // one character outside the plane
        {"\xC2\x80", "?"},         // U+0080 is not the euro sign
        {"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "\x81\x8D\x8F\x90\x9D"},
        {"a\xFF"
         "b",
         "a?b"},                      // each invalid byte becomes one '?'
        {"\xE2\x82", "??"},           // a cut sequence
        {"\xC0\xAF", "??"},           // an overlong form
        {"\xED\xA0\x80", "???"},      // a surrogate
        {"\xF4\x90\x80\x80", "????"}, // past U+10FFFF
    };
    for (const auto& [utf8, ansi] : cases) {
        EXPECT_EQ(Ansi::FromUtf8(utf8), ansi) << utf8;
    }
}

} // namespace
