#include "ReferenceName.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(MeasureBlockCount, CountsWhole128ByteBlocks) {
    TempDirectory directory;
    const std::pair<std::size_t, std::int32_t> cases[] = {
        {0, 0}, {127, 0}, {128, 1}, {256, 2}, {1000, 7}};
    for (const auto& [size, blocks] : cases) {
        EXPECT_EQ(MeasureBlockCount(directory.Write("f", std::string(size, 'x'))), blocks) << size;
    }
}

TEST(MeasureBlockCount, ReadOnlyFileKeepsItsTrueCount) {
    TempDirectory directory;
    const std::string path = directory.Write("f", std::string(300, 'x'));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(MeasureBlockCount(path), 2);
}

TEST(MeasureBlockCount, GivesZeroForWhatCannotBeRead) {
    TempDirectory directory;
    ASSERT_EQ(::mkdir(directory.File("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(directory.File("fifo").c_str(), 0644), 0);
    EXPECT_EQ(MeasureBlockCount(directory.File("missing")), 0);
    EXPECT_EQ(MeasureBlockCount(directory.File("folder")), 0);
    EXPECT_EQ(MeasureBlockCount(directory.File("fifo")), 0); // without waiting for a writer
}

TEST(MeasureBlockCount, ClampsToThirtyTwoBits) {
    TempDirectory directory;
    const std::string path = directory.Write("sparse", "");
    ASSERT_EQ(::truncate(path.c_str(), std::int64_t{1} << 40), 0); // sparse: takes no space
    EXPECT_EQ(MeasureBlockCount(path), std::numeric_limits<std::int32_t>::max());
}

TEST(ReferenceName, DefaultNameIgnoresLetterCase) {
    TempDirectory directory;
    const CurrentDirectory inside(directory.Path());
    const ReferenceName name = ReferenceName::InCurrentDirectory();
    EXPECT_EQ(name.Resolve(), "CIM10.TXT"); // nothing there yet: the name as it is
    directory.Write("cim10.txt", "");
    EXPECT_EQ(name.Resolve(), "cim10.txt");
    directory.Write("Cim10.Txt", "");
    EXPECT_EQ(name.Resolve(), "Cim10.Txt"); // the same choice every time
    directory.Write("CIM10.TXT", "");
    EXPECT_EQ(name.Resolve(), "CIM10.TXT"); // the exact name wins
}

TEST(ReferenceName, SkipsCandidatesThatAreNoFiles) {
    TempDirectory directory;
    const CurrentDirectory inside(directory.Path());
    ASSERT_EQ(::mkdir("Cim10.txt", 0755), 0);
    EXPECT_EQ(ReferenceName::InCurrentDirectory().Resolve(), "CIM10.TXT");
    directory.Write("cim10.TXT", "");
    EXPECT_EQ(ReferenceName::InCurrentDirectory().Resolve(), "cim10.TXT");
}

TEST(ReferenceName, GivenPathIsTakenAsWritten) {
    TempDirectory directory;
    const CurrentDirectory inside(directory.Path());
    directory.Write("cim10.txt", "");
    EXPECT_EQ(ReferenceName::AsGiven("CIM10.TXT").Resolve(), "CIM10.TXT");
}

} // namespace
