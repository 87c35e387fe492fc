#include "ContentHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

// Bytes of every value, in no regular pattern, long enough for several stripes and a tail.
std::string Sample(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

std::uint64_t HashOf(std::string_view bytes) {
    ContentHash hash;
    hash.Update(bytes);
    return hash.Value();
}

class PieceSizeTest : public testing::TestWithParam<std::size_t> {};

// A file is read in blocks of whatever size the reader has: the value is the bytes', not the
// pieces'. Sizes on both sides of a stripe, and an empty piece between the others.
TEST_P(PieceSizeTest, PiecesGiveTheValueOfTheWhole) {
    const std::string bytes = Sample(1000);
    ContentHash hash;
    for (std::size_t at = 0; at < bytes.size(); at += GetParam()) {
        hash.Update(std::string_view(bytes).substr(at, GetParam()));
        hash.Update({});
    }
    EXPECT_EQ(hash.Value(), HashOf(bytes));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PieceSizeTest, testing::Values(1, 7, 8, 31, 32, 33, 64, 999));

// Asking for the value midway changes nothing of what follows.
TEST(ContentHash, ValueMidwayLeavesTheStreamAsItWas) {
    const std::string bytes = Sample(300);
    ContentHash hash;
    hash.Update(std::string_view(bytes).substr(0, 45));
    const std::uint64_t midway = hash.Value();
    hash.Update(std::string_view(bytes).substr(45));
    EXPECT_EQ(midway, HashOf(std::string_view(bytes).substr(0, 45)));
    EXPECT_EQ(hash.Value(), HashOf(bytes));
}

// A file that differs from the store's by one bit, in a whole stripe or in the tail, is
// another file.
TEST(ContentHash, EveryBitCounts) {
    const std::string bytes = Sample(77);
    std::set<std::uint64_t> values{HashOf(bytes)};
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
            EXPECT_TRUE(values.insert(HashOf(changed)).second) << at << " bit " << bit;
        }
    }
}

// A file cut short or padded with zeros, as a failed copy leaves it, is another file.
TEST(ContentHash, LengthCountsEvenInZeros) {
    std::set<std::uint64_t> values;
    for (std::size_t size = 0; size <= 100; ++size) {
        EXPECT_TRUE(values.insert(HashOf(std::string(size, '\0'))).second) << size;
    }
}

// Stores record this value: a change of the function would make every store already written
// look made for another file. The same on every system and byte order.
TEST(ContentHash, ValuesStayAsStoresRecordThem) {
    EXPECT_EQ(HashOf(""), 4602473621167742562u);
    EXPECT_EQ(HashOf("v2024\r\nCat Code\tLibell\xE9\r\nC A000\tChol\xE9ra\r\n"),
              4493759360339119505u);
}

} // namespace
