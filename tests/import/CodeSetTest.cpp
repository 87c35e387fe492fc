#include "CodeSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string CodeNumber(std::size_t n) {
    std::string letters;
    for (std::size_t rest = n / 1000, i = 0; i < 4; ++i, rest /= 26) {
        letters += static_cast<char>('A' + rest % 26);
    }
    const std::string digits = std::to_string(1000 + n % 1000).substr(1);
    return letters + digits;
}

// A code seen again is told from codes that share all but a character or an extension.
TEST(CodeSet, TellsACodeSeenAgain) {
    CodeSet seen;
    for (const char* code : {"AHQP001", "AHQP001-01", "AHQP001-10", "AHQP002", "AHQP00", "-"}) {
        EXPECT_TRUE(seen.Insert(code)) << code;
    }
    for (const char* code : {"AHQP001", "AHQP001-01", "AHQP00", "-"}) {
        EXPECT_FALSE(seen.Insert(code)) << code;
    }
    EXPECT_EQ(seen.Size(), 6u);
}

// A sheet's million rows of distinct codes take eight bytes a slot, the table at most half full
// after it has grown.
TEST(CodeSet, AMillionCodesTakeSixteenMegabytes) {
    CodeSet seen;
    constexpr std::size_t count = 1 << 20;
    for (std::size_t n = 0; n < count; ++n) {
        ASSERT_TRUE(seen.Insert(CodeNumber(n))) << CodeNumber(n);
    }
    for (std::size_t n = 0; n < count; n += 997) {
        ASSERT_FALSE(seen.Insert(CodeNumber(n))) << CodeNumber(n);
    }
    EXPECT_EQ(seen.Size(), count);
    EXPECT_LE(seen.HeldBytes(), 2 * count * sizeof(std::uint64_t));
}

} // namespace
