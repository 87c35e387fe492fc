/*
 * Checks `Utf8::Decode`, `Utf8::Append` and `Utf8::Encode` against each other. The table feeds
 * `Decode` well-formed sequences and the malformed kinds it must reject: overlong, surrogate, past
 * U+10FFFF, cut off, or interrupted. The exhaustive test then encodes every value up to two past
 * the last code point and decodes each form back. That pins both the byte count of each range and
 * the round trip.
 */
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DecodeCase {
    const char* Name;
    std::string Bytes;
    char32_t CodePoint; // when it is a sequence
    // Only the first sequence at the front of `Bytes` is measured, so trailing bytes such as "z"
    // after é must not count.
    std::size_t Length; // 0: no sequence
};

void PrintTo(const DecodeCase& row, std::ostream* out) {
    *out << row.Name;
}

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

// Only the shortest form of a code point that is no surrogate, up to U+10FFFF, is a sequence.
TEST_P(Utf8Decode, TakesWellFormedSequencesOnly) {
    const Utf8::Sequence sequence = Utf8::Decode(GetParam().Bytes);
    EXPECT_EQ(sequence.Length, GetParam().Length);
    // A rejected input's `CodePoint` is left unchecked, so its value is free.
    if (GetParam().Length != 0) {
        EXPECT_EQ(sequence.CodePoint, GetParam().CodePoint);
    }
}

// The boundary pairs bracket each limit from both sides, for example U+D7FF, accepted, against ED
// A0 80, the first surrogate, rejected.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decode,
    testing::Values(DecodeCase{"ascii", "A\xC3\xA9", U'A', 1},
                    DecodeCase{"two_bytes", "\xC3\xA9z", U'é', 2},
                    DecodeCase{"three_bytes", "\xE2\x82\xAC", U'€', 3},
                    DecodeCase{"four_bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
                    DecodeCase{"largest_code_point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
                    DecodeCase{"past_the_largest", "\xF4\x90\x80\x80", 0, 0},
                    DecodeCase{"lead_past_f4", "\xF5\x80\x80\x80", 0, 0},
                    DecodeCase{"overlong_two_bytes", "\xC1\xBF", 0, 0},
                    DecodeCase{"overlong_nul", "\xC0\x80", 0, 0},
                    DecodeCase{"overlong_three_bytes", "\xE0\x9F\xBF", 0, 0},
                    DecodeCase{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", 0, 0},
                    DecodeCase{"first_surrogate", "\xED\xA0\x80", 0, 0},
                    DecodeCase{"last_surrogate", "\xED\xBF\xBF", 0, 0},
                    DecodeCase{"just_below_the_surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
                    DecodeCase{"continuation_alone", "\x80", 0, 0},
                    DecodeCase{"cut_off_two_bytes", "\xC3", 0, 0},
                    DecodeCase{"cut_off_four_bytes", "\xF0\x9F\x98", 0, 0},
                    DecodeCase{"interrupted", "\xE2\x82z", 0, 0}, DecodeCase{"empty", "", 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Every code point but the surrogates comes back from its own form, in as many bytes as its
// range takes; a surrogate and a value past the last have no form, and nothing is written.
TEST(Utf8Encode, EveryCodePointDecodesToItself) {
    // Runs two past the last code point so that values with no form are covered too; `char32_t`
    // holds these without wrapping.
    for (char32_t codePoint = 0; codePoint <= Utf8::LastCodePoint + 2; ++codePoint) {
        std::string form;
        Utf8::Append(form, codePoint);
        // Expected byte count by range, for example 0x7F gives 1, 0x80 gives 2, 0x7FF gives 2,
        // 0x800 gives 3, 0xFFFF gives 3 and 0x10000 gives 4.
        const std::size_t length = codePoint >= 0xD800 && codePoint <= 0xDFFF ? 0
                                   : codePoint > Utf8::LastCodePoint          ? 0
                                   : codePoint < 0x80                         ? 1
                                   : codePoint < 0x800                        ? 2
                                   : codePoint < 0x10000                      ? 3
                                                                              : 4;
        // `ASSERT` stops at the first wrong value instead of reporting over a million; the code
        // point is shown in hex.
        ASSERT_EQ(form.size(), length) << std::hex << static_cast<unsigned>(codePoint);
        if (length == 0) {
            continue;
        }
        const Utf8::Sequence sequence = Utf8::Decode(form);
        ASSERT_EQ(sequence.Length, length) << std::hex << static_cast<unsigned>(codePoint);
        ASSERT_EQ(sequence.CodePoint, codePoint);
    }
    char out[Utf8::LongestSequence];
    // A returned pointer equal to `out` means no byte was written for a value far past U+10FFFF.
    EXPECT_EQ(Utf8::Encode(0xFFFFFFFF, out), out);
}

} // namespace
