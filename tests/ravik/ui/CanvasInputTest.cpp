// The canvas's keys (Tab when it asks for them), focus, wheel, dropped texts
// with their drop point, its context menu, an immediate repaint and the
// system alert that tests can count.
#include "ravik/ui/Beep.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DragItem.h"
#include "ravik/ui/Graphics.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

using namespace ravik;

// Puts a canvas and a button into the shared implicit window, sends Qt events to the canvas's
// widget and checks what its framework events deliver. Each test adds the handlers it needs
// itself.
class CanvasInputTest : public qvtest::QtTest {
protected:
    CanvasInputTest()
    {
        window = DesktopWindow::Implicit<DesktopWindow>();
        // Tests give their points from the canvas's own corner, so with 200 by 150 the drop at 37,
        // 91 lies inside although the canvas starts at 10, 10.
        canvas = window->NewControl<DesktopCanvas>("Canvas", 10, 10, 200, 150);
        other = window->NewControl<DesktopButton>("Other", 10, 170, 60, 20);
    }

    // The window is the process's one implicit window and outlives the
    // test: its canvas must not call back into a finished test.
    ~CanvasInputTest() override
    {
        canvas->FocusReceived.RemoveHandler();
        canvas->FocusLost.RemoveHandler();
    }

    QStringList events;
    std::shared_ptr<DesktopWindow> window;
    std::shared_ptr<DesktopCanvas> canvas;
    std::shared_ptr<DesktopButton> other;
};

TEST_F(CanvasInputTest, KeysAndFocusArriveOnlyOnceItTakesTheFocus)
{
    // The key handler returns this by reference, so changing it later turns the same handler from
    // taking keys to leaving them.
    bool use = true;
    canvas->KeyDown.AddHandler([&](DesktopCanvas&, QString const& key) {
        // Notes the code of the first character: the right arrow arrives as 29 and Tab as 9.
        events << QString::number(key.at(0).unicode());
        return use;
    });
    canvas->FocusReceived.AddHandler([&](DesktopCanvas&) { events << "in"; });
    canvas->FocusLost.AddHandler([&](DesktopCanvas&) { events << "out"; });
    // Without an active window Qt gives no widget the focus, and the checks below would say
    // nothing.
    ASSERT_TRUE(qvtest::activate(window->widget()));

    // By default a click leaves the focus where it was.
    qvtest::click(canvas->widget(), QPoint(20, 20));
    EXPECT_NE(QApplication::focusWidget(), canvas->widget());
    canvas->AllowFocus(true);
    qvtest::click(canvas->widget(), QPoint(20, 20));
    ASSERT_EQ(QApplication::focusWidget(), canvas->widget());

    QTest::keyClick(canvas->widget(), Qt::Key_Right);
    // Until the canvas asks for tabs, this key belongs to Qt's focus chain: it adds "out" to the
    // events and no 9.
    QTest::keyClick(canvas->widget(), Qt::Key_Tab);
    // Tab moved the focus on.
    EXPECT_NE(QApplication::focusWidget(), canvas->widget());
    canvas->AllowTabs(true);
    // The Tab before took the focus away, so it has to be brought back before keys can arrive
    // again.
    canvas->SetFocus();
    QTest::keyClick(canvas->widget(), Qt::Key_Tab);
    // Going backwards arrives as the same character as Tab, so the handler sees 9 twice.
    QTest::keyClick(canvas->widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), canvas->widget());
    // In order: the click, the right arrow, the Tab that left, SetFocus, then Tab and Shift+Tab as
    // keys.
    EXPECT_EQ(events, QStringList({"in", "29", "out", "in", "9", "9"}));

    // A key the handler leaves goes on to the window.
    use = false;
    // Built by hand, not with keyClick, so that its accepted state can be read after it was sent.
    QKeyEvent unused(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(canvas->widget(), &unused);
    EXPECT_FALSE(unused.isAccepted());
}

TEST_F(CanvasInputTest, TheWheelCountsLinesAtThePointer)
{
    std::vector<std::array<int, 4>> turns;
    canvas->MouseWheel.AddHandler([&](DesktopCanvas&, int x, int y, int dx, int dy) {
        turns.push_back({x, y, dx, dy});
        // Takes one direction and leaves the other, so the two turns show both answers reaching
        // the Qt event.
        return dy > 0;
    });
    // Qt counts 120 units for one notch, positive away from the user. The canvas turns the sign
    // round and counts lines: -120 gives a dy of plus the system's lines per notch, which is 3
    // where that setting is 3.
    auto wheel = [&](int units) {
        QWheelEvent event(QPointF(20, 25), canvas->widget()->mapToGlobal(QPointF(20, 25)), QPoint(),
                          QPoint(0, units), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas->widget(), &event);
        return event.isAccepted();
    };
    // Asked from Qt because the setting differs between systems.
    int const lines = QApplication::wheelScrollLines();
    EXPECT_TRUE(wheel(-120));
    EXPECT_FALSE(wheel(120));
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0], (std::array<int, 4>{20, 25, 0, lines}));
    EXPECT_EQ(turns[1][3], -lines);
}

TEST_F(CanvasInputTest, DroppedTextsArriveWithTheirDropPointOnceAccepted)
{
    std::vector<DragItem> dropped;
    canvas->DropObject.AddHandler([&](DesktopCanvas&, DragItem& item, DragItem::Types) { dropped.push_back(item); });
    auto drop = [&](QMimeData const& data, QPoint at) {
        // A drag has to be let in before it can be dropped, so a refusal here ends the attempt and
        // no drop is sent.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->widget(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->widget(), &event);
        return event.isAccepted();
    };
    QMimeData text;
    text.setText(QStringLiteral("Rectangle"));
    // The same text is refused before AcceptTextDrop and taken after it, so the call alone makes
    // the difference.
    EXPECT_FALSE(drop(text, QPoint(5, 5)));
    canvas->AcceptTextDrop();
    EXPECT_TRUE(drop(text, QPoint(37, 91)));
    // A file's path as text is still a file, refused without its type.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
    file.setText(QStringLiteral("/tmp/a.png"));
    EXPECT_FALSE(drop(file, QPoint(5, 5)));
    // Of three attempts only the accepted one may have reached the handler.
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].Text(), "Rectangle");
    EXPECT_EQ(dropped[0].DropLeft(), 37);
    EXPECT_EQ(dropped[0].DropTop(), 91);
}

TEST_F(CanvasInputTest, AContextMenuIsBuiltByItsHandlerAndItsChoiceHandled)
{
    QPoint const at(30, 40);
    auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->widget()->mapToGlobal(at));
        QApplication::sendEvent(canvas->widget(), &event);
        return event.isAccepted();
    };
    QPoint asked;
    canvas->ConstructContextualMenu.AddHandler([&](DesktopCanvas&, DesktopMenuItem& base, int x, int y) {
        // Kept to show that the handler gets the point within the canvas, not the one on the
        // screen that the event also carries.
        asked = QPoint(x, y);
        base.AddMenu(std::make_shared<DesktopMenuItem>(QStringLiteral("Delete")));
        return false;
    });
    QString chosen;
    canvas->ContextualMenuItemSelected.AddHandler([&](DesktopCanvas&, DesktopMenuItem& item) {
        chosen = item.Text();
        return true;
    });
    // The answer is queued before the click, because the menu is opened and answered while the
    // event is being sent.
    Dialogs::QueueChoice(QStringLiteral("Delete"));
    EXPECT_TRUE(rightClick());
    EXPECT_EQ(asked, at);
    EXPECT_EQ(chosen, "Delete");
    // Shows that the queued choice was used up by the menu.
    EXPECT_TRUE(Dialogs::AllAnswered());
}

TEST_F(CanvasInputTest, AnImmediateRefreshPaintsBeforeItReturns)
{
    window->Show();
    int paints = 0;
    canvas->Paint.AddHandler([&](DesktopCanvas&, Graphics&) { ++paints; });
    ASSERT_TRUE(qvtest::activate(window->widget()));
    // Lets the paints that come with showing and activating the window happen first, so they are
    // not counted below.
    QApplication::processEvents();
    int const before = paints;
    // Only asks for a paint. No events are served before the next check, so the count has to stay.
    canvas->Refresh(false);
    EXPECT_EQ(paints, before);
    canvas->Refresh(true);
    // Exactly one more: the paint asked for before and the immediate one become a single paint.
    EXPECT_EQ(paints, before + 1);
}

TEST(BeepHook, AlertsGoToTheHookWhileOneIsSet)
{
    int beeps = 0;
    SetBeepHook([&] { ++beeps; });
    Beep();
    Beep();
    // The hook holds a reference to the local counter, so it has to be taken out before the test
    // returns.
    SetBeepHook({});
    EXPECT_EQ(beeps, 2);
}
