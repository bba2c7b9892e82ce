// The transfer object's speed cap and progress texts, as tables with a
// clock of the test's own.

#include "designer/cloud/CCURL.h"

#include <gtest/gtest.h>

namespace {

// The time in microseconds, moved by hand so that the speeds do not depend on how fast the test
// runs.
double clockNow = 0;
double testClock()
{
    return clockNow;
}

} // namespace

TEST(DownloadTransferTest, TheCapFollowsTheFileSize)
{
    struct Case {
        std::int64_t total;
        std::int64_t cap;
    };
    // Each bound is tried from both sides: 102,399 still gets 4,096 and 102,400 already gets
    // 256,000. A total of 0 gets the lowest cap.
    Case const cases[] = {{0, 4'096},
                          {102'399, 4'096},
                          {102'400, 256'000},
                          {3'071'999, 256'000},
                          {3'072'000, 1'024'000},
                          {10'239'999, 1'024'000},
                          {10'240'000, 3'072'000},
                          {102'399'999, 3'072'000},
                          {102'400'000, 16'384'000}};
    for (Case const& c : cases) {
        CCURL transfer;
        EXPECT_FALSE(transfer.Event_Progress(c.total, 0, 0.0));
        EXPECT_EQ(transfer.MaxRecvSpeed(), c.cap) << c.total;
        EXPECT_EQ(CCURL::SpeedCap(c.total), c.cap);
    }
}

TEST(DownloadTransferTest, ProgressTextsCountKilobytesFirstThenShowTheMeanSpeed)
{
    // The clock hook is static, so it is set back to null at the end for the tests that follow.
    CCURL::Microseconds = testClock;
    struct Step {
        double at;
        std::int64_t total;
        std::int64_t received;
        double percent;
        char const* message;
        std::int64_t percentOfFile;
    };
    // The text takes its percentage from the bytes, rounded: 5,120,000 of 10,485,760 is 48.8,
    // shown as 49%. PercentOfFile cuts the percent argument instead, so 48.8 gives 48, and in the
    // last step 99.9 gives 99 while the text stays.
    Step const steps[] = {
        {0, 0, 0, 0.0, "Downloading...", 0},
        {0, 10'485'760, 0, 0.0, "Downloading 0% 0 of 10240 KB", 0},
        {500'000, 10'485'760, 1'024'000, 9.77, "Downloading 10% 1000 of 10240 KB", 9},
        {1'000'000, 10'485'760, 2'048'000, 19.5, "Downloading 20% 2000 of 10240 KB", 19},
        {2'000'000, 10'485'760, 5'120'000, 48.8, "Downloading with 2.5 MB/s, 49%, 4.9 of 10.0 MB", 48},
        {2'000'000, 10'485'760, 5'120'000, 99.9, "Downloading with 2.5 MB/s, 49%, 4.9 of 10.0 MB", 99},
    };
    // One object runs through all steps, because the change from kilobytes to a speed depends on
    // the calls before.
    CCURL transfer;
    for (Step const& s : steps) {
        clockNow = s.at;
        EXPECT_FALSE(transfer.Event_Progress(s.total, s.received, s.percent));
        EXPECT_EQ(transfer.Message(), s.message) << s.received;
        EXPECT_EQ(transfer.PercentOfFile(), s.percentOfFile);
    }
    // Message() was read after every step without using the text up; GetMessage() hands it out and
    // empties it.
    EXPECT_EQ(transfer.GetMessage(), steps[5].message);
    EXPECT_EQ(transfer.GetMessage(), ""); // each text once

    // A resumed file counts the bytes it had, the cap its own size.
    CCURL resumed;
    // 1,000,000 + 500,000 bytes make 1465 KB, and 1,000,000 + 2,000,000 make 2930 KB, hence 50%.
    // The percent argument of 25 is not adjusted.
    resumed.offset = 1'000'000;
    resumed.Event_Progress(2'000'000, 500'000, 25.0);
    EXPECT_EQ(resumed.Message(), "Downloading 50% 1465 of 2930 KB");
    EXPECT_EQ(resumed.MaxRecvSpeed(), 256'000);
    EXPECT_EQ(resumed.PercentOfFile(), 25);

    // No bytes between the first and the last sample, or no time: 0.0.
    CCURL still;
    for (int i = 0; i < 4; ++i) {
        // The times are 0, 1000, 2000 and 2000, with the same byte count throughout.
        clockNow = i < 3 ? i * 1000.0 : 2000.0;
        still.Event_Progress(200'000, 100'000, 50.0);
    }
    EXPECT_EQ(still.Message(), "Downloading with 0.0 MB/s, 50%, 0.1 of 0.2 MB");
    CCURL::Microseconds = nullptr;
}

TEST(DownloadTransferTest, AWriteTakesTheWholeChunkOrFailsIt)
{
    CCURL transfer;
    EXPECT_EQ(transfer.Event_Write("abc", 3), 0); // no destination
    QFile file(QStringLiteral("/dev/null"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    transfer.bs = &file;
    EXPECT_EQ(transfer.Event_Write("abcdef", 6), 6);
    // Zero is the full count for an empty chunk, while for the three bytes above it meant failure.
    EXPECT_EQ(transfer.Event_Write("", 0), 0);
}
