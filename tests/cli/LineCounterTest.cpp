#include "CommandHarness.h"
#include "GeneratedLines.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Past 2^31 lines a 32-bit line count turns negative, and the last line would no longer count
// as a data line: it must still be found and counted.
TEST(LineCounterTest, DataLinePastTwoToTheThirtyFirst) {
    GeneratedLines source(std::int64_t{1} << 31, "", "C K700\tCirrhose");
    EXPECT_EQ(RunInProcess({"cirrhose"}, &source),
              (CommandResult{0, "CIM\tC\tK700\tCirrhose\n", ""}));
    EXPECT_EQ(source.LinesRead(), (std::int64_t{1} << 31) + 3);
}

} // namespace
