// The canvas's mouse: a taken press is followed by drags, repeated while the
// button is held, and its release; a double click adds DoublePressed; the
// handlers see the press's modifiers and whether it is a contextual click.
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Keyboard.h"

#include "tests/support/qt/QtTest.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace ravik;

namespace {

// Each handler writes one line to the shared log, so a test can check the order of events as well
// as their coordinates. The answer of MouseDown comes from take, which a test sets before the
// press it is meant for.
class CanvasMouseTest : public qvtest::QtTest {
protected:
    CanvasMouseTest()
    {
        window = DesktopWindow::Implicit<DesktopWindow>();
        canvas = window->NewControl<DesktopCanvas>("Canvas", 0, 0, 200, 100);
        // The modifier and the contextual state are read inside the handler, so the logged words
        // show what a handler sees during the press and not what holds later.
        canvas->MouseDown.AddHandler([this](DesktopCanvas&, int x, int y) {
            log << QStringLiteral("down %1,%2%3%4")
                       .arg(x)
                       .arg(y)
                       .arg(IsContextualClick() ? " contextual" : "")
                       .arg(Keyboard::ShiftKey() ? " shift" : "");
            return take;
        });
        canvas->MouseDrag.AddHandler([this](DesktopCanvas&, int x, int y) {
            log << QStringLiteral("drag %1,%2%3").arg(x).arg(y).arg(Keyboard::ShiftKey() ? " shift" : "");
        });
        // Releases and double clicks are logged without modifiers: a release with Shift held still
        // reads "up 250,130".
        canvas->MouseUp.AddHandler([this](DesktopCanvas&, int x, int y) { log << QStringLiteral("up %1,%2").arg(x).arg(y); });
        canvas->DoublePressed.AddHandler([this](DesktopCanvas&, int x, int y) { log << QStringLiteral("double %1,%2").arg(x).arg(y); });
        window->Show();
        qvtest::flushEvents();
    }

    QWidget* surface() const { return canvas->widget(); }

    std::shared_ptr<DesktopWindow> window;
    std::shared_ptr<DesktopCanvas> canvas;
    QStringList log;
    bool take = true;
};

TEST_F(CanvasMouseTest, ATakenPressIsFollowedByItsDragsAndRelease)
{
    QTest::mousePress(surface(), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    QTest::mouseMove(surface(), QPoint(15, 25));
    // This point lies outside the 200 by 100 canvas, and the drag is still expected, in canvas
    // coordinates. The moves are sent without modifiers, yet their drags must report Shift as the
    // press did.
    QTest::mouseMove(surface(), QPoint(250, 130));
    QTest::mouseRelease(surface(), Qt::LeftButton, Qt::ShiftModifier, QPoint(250, 130));
    EXPECT_EQ(log, QStringList({"down 10,20 shift", "drag 15,25 shift", "drag 250,130 shift", "up 250,130"}));

    // A press the handler does not take gets neither.
    log.clear();
    take = false;
    QTest::mousePress(surface(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    QTest::mouseMove(surface(), QPoint(15, 25));
    QTest::mouseRelease(surface(), Qt::LeftButton, Qt::NoModifier, QPoint(15, 25));
    EXPECT_EQ(log, QStringList({"down 10,20"}));
}

TEST_F(CanvasMouseTest, TheDragRepeatsWhileTheButtonIsHeldStill)
{
    QTest::mousePress(surface(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    // No further move is sent after this one, so one "drag 40,150" can come from the move itself
    // and the others must come from the repeat.
    QTest::mouseMove(surface(), QPoint(40, 150));
    // The bound of 200 waits makes a repeat that never comes fail the check below instead of
    // hanging the test.
    for (int wait = 0; wait < 200 && log.count("drag 40,150") < 4; ++wait)
        QTest::qWait(DesktopCanvas::DragRepeatMs);
    EXPECT_GE(log.count("drag 40,150"), 4);
    QTest::mouseRelease(surface(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 150));
    // The size is taken after the release, so any drag that still repeats in the next four
    // intervals would make the log grow.
    qsizetype const released = log.size();
    QTest::qWait(4 * DesktopCanvas::DragRepeatMs);
    EXPECT_EQ(log.size(), released);
    EXPECT_EQ(log.back(), "up 40,150");
}

TEST_F(CanvasMouseTest, ADoubleClicksSecondPressIsAPressThenDoublePressed)
{
    // As the window system delivers one: press, release, double click,
    // release.
    QPoint const at(12, 14);
    // The click gives the first down and up. The double-click event alone must then give both the
    // second down and the double, in that order.
    QTest::mouseClick(surface(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(surface(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(surface(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(log, QStringList({"down 12,14", "up 12,14", "down 12,14", "double 12,14", "up 12,14"}));
}

TEST_F(CanvasMouseTest, ASecondaryButtonPressIsAContextualClick)
{
    // With the press refused, the log ends at the down line and the release adds nothing.
    take = false;
    QTest::mousePress(surface(), Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
    QTest::mouseRelease(surface(), Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
    EXPECT_EQ(log, QStringList({"down 10,20 contextual"}));
    EXPECT_FALSE(IsContextualClick());
    {
        // The state holds until the closing brace, after which the answer is false again.
        ContextualClickScope const scope(true);
        EXPECT_TRUE(IsContextualClick());
    }
    EXPECT_FALSE(IsContextualClick());
}

} // namespace
