#include "designer/dialogs/winTransfer.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <map>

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

TEST_F(winTransferTest, ChunksInQuickSuccessionReachTheCountWithThePacedRefresh)
{
    auto w = winTransfer::Instance();
    w->Init("Restore of lab_lamp", "Start restoring 5000 bytes...", 1, 5000);
    w->TwoSet(0, 5000);
    auto* shown = qobject_cast<QLabel*>(w->fldCount()->widget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "0 of 5000 bytes (0 %)");
    // Each chunk would give the label new text and a repaint of its own.
    w->TwoSet(2048, 0);
    w->TwoSet(4096, 0);
    EXPECT_EQ(shown->text(), "0 of 5000 bytes (0 %)");
    EXPECT_EQ(w->ProgressBar2()->Value(), 4096);
    QElapsedTimer waited;
    waited.start();
    while (shown->text() != "4096 of 5000 bytes (81 %)" && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(shown->text(), "4096 of 5000 bytes (81 %)");
    // What a reader asks for is the latest count, held or not.
    w->TwoSet(5000, 0);
    EXPECT_EQ(w->fldCount()->Text(), "5000 of 5000 bytes (100 %)");
    EXPECT_EQ(shown->text(), "5000 of 5000 bytes (100 %)");
    // A reset in between leaves nothing held for the next showing.
    w->TwoSet(1000, 0);
    w->TwoReset();
    qvtest::flushEvents();
    EXPECT_EQ(shown->text(), "");
}

TEST_F(winTransferTest, APacedStepDrawsItsBarAndCountAndLeavesTheRestOfTheWindowAlone)
{
    auto w = winTransfer::Instance();
    w->Init("Restore of lab_lamp", "Start restoring 8192 bytes...", 1, 8192);
    w->TwoSet(0, 8192);
    w->Show();
    auto* window = w->widget()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Past the pace: the window is drawn and nothing is held.
    QTest::qWait(250);
    qvtest::flushEvents();

    // Paints of each control the window holds.
    struct Painted : QObject {
        std::map<QObject*, int> paints;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints[watched];
            return false;
        }
    } painted;
    QWidget* const message = w->fldMsg()->widget();
    QWidget* const steps = w->ProgressBar1()->widget();
    QWidget* const bytes = w->ProgressBar2()->widget();
    QWidget* const count = w->fldCount()->widget();
    QWidget* const cancel = w->btnCancel()->widget();
    for (QWidget* each : {message, steps, bytes, count, cancel})
        each->installEventFilter(&painted);

    // Chunks in quick succession: the first after the quiet while is shown
    // at once, the others with the paced refresh.
    for (std::int64_t done = 2048; done <= 8192; done += 2048)
        w->TwoSet(done, 0);
    auto* shown = qobject_cast<QLabel*>(count);
    auto* bar = qobject_cast<QProgressBar*>(bytes);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->text() == "8192 of 8192 bytes (100 %)" && bar->value() == 1000; }, 2000));
    QTest::qWait(250);
    qvtest::flushEvents();
    EXPECT_GE(painted.paints[bytes], 1);
    EXPECT_GE(painted.paints[count], 1);
    for (QWidget* unchanged : {message, steps, cancel})
        EXPECT_EQ(painted.paints[unchanged], 0) << unchanged->metaObject()->className();
    for (QWidget* each : {message, steps, bytes, count, cancel})
        each->removeEventFilter(&painted);
    w->Close();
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

TEST_F(winTransferTest, TheCountNamesTheBytesAndCancelOrClosingStopsTheTransferOnce)
{
    auto w = winTransfer::Instance();
    w->Init("Restore of lab_lamp", "Start restoring 5000 bytes...", 1, 5000);
    EXPECT_EQ(w->menuBarView(), nullptr);
    EXPECT_FALSE(w->btnCancel()->Enabled());
    struct Case {
        std::int64_t value;
        std::int64_t max;
        char const* count;
    };
    for (Case const c : {Case{0, 5000, "0 of 5000 bytes (0 %)"}, Case{2048, 0, "2048 of 5000 bytes (40 %)"},
                         Case{5000, 5000, "5000 of 5000 bytes (100 %)"}}) {
        w->TwoSet(c.value, c.max);
        EXPECT_EQ(w->fldCount()->Text(), c.count);
    }
    w->TwoReset();
    EXPECT_EQ(w->fldCount()->Text(), "");

    // Cancel, the close box and File > Close each stop what runs, once;
    // a finished transfer stops nothing.
    enum class End { Cancel, CloseBox, Finish };
    for (End const end : {End::Cancel, End::CloseBox, End::Finish}) {
        auto window = winTransfer::Instance();
        int stops = 0;
        window->Cancellable([&] {
            ++stops;
            window->Close(); // as a feature ending its transfer does
        });
        EXPECT_TRUE(window->btnCancel()->Enabled());
        if (end == End::Cancel)
            window->btnCancel()->Press();
        else if (end == End::CloseBox)
            EXPECT_FALSE(window->_FileClose_Action());
        else
            window->Finish();
        EXPECT_TRUE(window->IsClosed());
        EXPECT_EQ(stops, end == End::Finish ? 0 : 1);
        qvtest::flushEvents();
    }
}
