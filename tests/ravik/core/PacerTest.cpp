#include "ravik/core/Pacer.h"

#include <QTest>

#include "tests/support/qt/QtTest.h"

using ravik::Pacer;

namespace {

class PacerTest : public qvtest::QtTest {};

TEST_F(PacerTest, TheFirstChangeShowsAtOnceAndTheNextOnesOnceTogether)
{
    int shown = 0;
    Pacer pacer(60 * 60 * 1000, [&] { ++shown; });
    EXPECT_FALSE(pacer.Hold()); // the caller shows it
    EXPECT_TRUE(pacer.Hold());
    EXPECT_TRUE(pacer.Hold());
    EXPECT_TRUE(pacer.Holding());
    pacer.Flush();
    pacer.Flush();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(pacer.Holding());
    // Within the interval of that showing, a change is held again.
    EXPECT_TRUE(pacer.Hold());
    pacer.Cancel();
    pacer.Flush();
    EXPECT_EQ(shown, 1);
}

TEST_F(PacerTest, HeldChangesAreShownWhenTheIntervalIsOver)
{
    int shown = 0;
    Pacer pacer(20, [&] { ++shown; });
    EXPECT_FALSE(pacer.Hold());
    EXPECT_TRUE(pacer.Hold());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000));
    EXPECT_FALSE(pacer.Holding());
}

TEST_F(PacerTest, ARunHeldFromItsStartShowsItsFirstChangeWithTheOthersWhenTheIntervalIsOver)
{
    int shown = 0;
    Pacer pacer(20, [&] { ++shown; });
    // After a quiet interval the first change would be shown at once.
    pacer.HoldComing();
    EXPECT_TRUE(pacer.Holding());
    EXPECT_TRUE(pacer.Hold());
    pacer.HoldComing();
    EXPECT_TRUE(pacer.Hold());
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000));
    EXPECT_FALSE(pacer.Holding());
    // Right after that showing a run is held until the interval is over,
    // and read early by Flush.
    pacer.HoldComing();
    EXPECT_TRUE(pacer.Hold());
    pacer.Flush();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(pacer.Hold());
    pacer.Cancel();
}

} // namespace
