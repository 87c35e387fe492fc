#include "CategoryExplanation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the digits 0 to 4 are types; every other byte, the code page's upper half among them,
// explains nothing.
TEST(CategoryExplanation, OnlyTheFiveTypesExplainAnything) {
    for (int byte = 0; byte < 256; ++byte) {
        const char category = static_cast<char>(byte);
        const std::string_view explanation = CategoryExplanation(category);
        if (category >= '0' && category <= '4') {
            EXPECT_EQ(explanation.substr(0, 9), std::string("Type ") + category + " : ") << byte;
        } else {
            EXPECT_TRUE(explanation.empty()) << byte;
        }
    }
}

} // namespace
