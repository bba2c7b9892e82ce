#include "designer/dialogs/winTransfer.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>

using namespace ravik;

class winTransferTest : public qvtest::QtTest {};

TEST_F(winTransferTest, ProgressMovesBothBarsAsTheFeatureDrivesIt)
{
    auto w = winTransfer::Instance();
    w->Init(" Backup ", "Starting backup...", 3, 0);
    EXPECT_EQ(w->Title(), " Backup ");
    EXPECT_FALSE(w->ProgressBar2()->Visible());

    w->OneAdd("Backing up lamp");
    w->TwoSet(5, 20);
    EXPECT_EQ(w->fldMsg()->Text(), "Backing up lamp");
    EXPECT_EQ(w->ProgressBar1()->Value(), 1);
    EXPECT_EQ(w->ProgressBar1()->MaximumValue(), 3);
    EXPECT_TRUE(w->ProgressBar2()->Visible());
    EXPECT_EQ(w->ProgressBar2()->Value(), 5);
    EXPECT_EQ(w->ProgressBar2()->MaximumValue(), 20);
    QDir().mkpath(qvtest::screenshotFolder() + "/prefs");
    qvtest::screenshot(w->widget(), "prefs/winTransfer");

    w->TwoSet(10, 0); // a maximum of 0 keeps the one set before
    EXPECT_EQ(w->ProgressBar2()->MaximumValue(), 20);

    // A new step starts without the second bar; steps may exceed the maximum.
    for (int i = 0; i < 3; ++i)
        w->OneAdd("next");
    EXPECT_EQ(w->ProgressBar1()->Value(), 4);
    EXPECT_FALSE(w->ProgressBar2()->Visible());
    EXPECT_EQ(w->ProgressBar2()->MaximumValue(), 0);

    // Init with a second maximum shows that bar at the value it had.
    w->Init("Restore", "Start restoring 100 bytes...", 1, 100);
    EXPECT_TRUE(w->ProgressBar2()->Visible());
    EXPECT_EQ(w->ProgressBar2()->MaximumValue(), 100);
    EXPECT_EQ(w->ProgressBar1()->Value(), 0);
    EXPECT_FALSE(w->IsClosed()); // the window never closes itself
}

TEST_F(winTransferTest, ClosedByTheUserTheNextCallBringsAFreshWindow)
{
    auto first = winTransfer::Instance();
    first->Init("Downloading file", "/data/log.txt", 1, 0);
    first->deviceName = "lamp";
    first->OneAdd("one");
    EXPECT_FALSE(first->_FileClose_Action());
    EXPECT_TRUE(first->IsClosed());
    qvtest::flushEvents();

    auto fresh = winTransfer::Instance();
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->Title(), "Transfer");
    EXPECT_EQ(fresh->fldMsg()->Text(), "...");
    EXPECT_EQ(fresh->ProgressBar1()->Value(), 0);
    EXPECT_EQ(fresh->deviceName, "");
    fresh->TwoSet(3, 9);
    EXPECT_TRUE(fresh->ProgressBar2()->Visible());
    fresh->Close();
}
