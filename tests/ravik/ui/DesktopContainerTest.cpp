// The container's input: dropped text, the wheel in lines, keys while it has
// the focus (Tab included when it asks for it), presses on its own area, the
// pointer entering, its context menu and which of its declared events its
// user handles; its background and backdrop; and the rectangle and the group
// box that hold controls.
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopRectangle.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QTest>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

using namespace ravik;

// Gives the container an event of its own, declared under a name so that IsEventImplemented can
// look it up.
class EventPane : public DesktopContainer {
public:
    EventPane() : DesktopContainer(300, 200) { declareEvent(QStringLiteral("Chosen"), Chosen); }
    Event<bool(int)> Chosen;
};

// The pane sits at 10,10 in the window and is 300 by 200. The helpers send events directly to its
// widget in pane coordinates and return whether the event was accepted, which is how the tests see
// if input was used or left to go on.
class ContainerTest : public qvtest::QtTest {
protected:
    ContainerTest()
    {
        window = DesktopWindow::Implicit<DesktopWindow>();
        pane = std::make_shared<EventPane>();
        pane->EmbedWithin(*window, 10, 10, 300, 200);
    }

    // Drags the data over the pane and drops it; whether it was taken.
    bool drop(QMimeData const& data)
    {
        QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->widget(), &enter);
        // A refused enter means no drop is sent, as in a real drag, so the handler cannot run for
        // it.
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(30, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->widget(), &event);
        return event.isAccepted();
    }

    // Turns the wheel by that many units (120 a notch); whether the pane
    // used it.
    bool wheel(int units)
    {
        // Only the angle delta is filled in; the pixel delta stays empty and there is no scroll
        // phase, as with a plain notched wheel.
        QWheelEvent event(QPointF(20, 25), pane->widget()->mapToGlobal(QPointF(20, 25)), QPoint(), QPoint(0, units),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane->widget(), &event);
        return event.isAccepted();
    }

    std::shared_ptr<DesktopWindow> window;
    std::shared_ptr<EventPane> pane;
};

TEST_F(ContainerTest, TakesDroppedTextOnlyOnceRegisteredAndNoFiles)
{
    QStringList dropped;
    pane->DropObject.AddHandler([&](DragItem& item, DragItem::Types action, int x, int y) {
        dropped << QStringLiteral("%1 %2 %3,%4").arg(item.Text()).arg(int(action)).arg(x).arg(y);
    });
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(drop(text));
    pane->AcceptTextDrop();
    EXPECT_TRUE(drop(text));
    QMimeData file;
    // This data carries text as well as a file URL, so the refusal shows that the presence of text
    // alone is not enough.
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/f.txt"))});
    file.setText(QStringLiteral("/tmp/f.txt"));
    EXPECT_FALSE(drop(file));
    QMimeData raw;
    raw.setData(QStringLiteral("application/octet-stream"), "abc");
    EXPECT_FALSE(drop(raw));
    // One entry for four attempts: the handler ran only for the accepted text. The 1 is the
    // action's number and 30,40 the point of the drop.
    EXPECT_EQ(dropped, QStringList({"hello 1 30,40"}));
}

TEST_F(ContainerTest, TheWheelCountsLinesAndGoesOnWhenUnused)
{
    std::vector<int> lines;
    bool use = true;
    pane->MouseWheel.AddHandler([&](int x, int y, int dx, int dy) {
        EXPECT_EQ(x, 20);
        EXPECT_EQ(y, 25);
        EXPECT_EQ(dx, 0);
        lines.push_back(dy);
        return use;
    });
    // The lines per notch come from Qt's setting, so the expected values follow it instead of
    // assuming a number.
    int const perNotch = QApplication::wheelScrollLines();
    // The sign turns round on the way: -120 units give a positive line count and 120 a negative
    // one.
    EXPECT_TRUE(wheel(-120));
    EXPECT_TRUE(wheel(120));
    // A fine wheel adds up its small steps to whole lines.
    int const step = 120 / perNotch;
    // With 3 lines a notch, a step is 40 units and each half is 20. The first half completes no
    // line and raises no event, yet counts as used; the second brings the sum to one line. Four
    // turns therefore leave three entries.
    EXPECT_TRUE(wheel(-step / 2));
    EXPECT_TRUE(wheel(-step / 2));
    EXPECT_EQ(lines, (std::vector<int>{perNotch, -perNotch, 1}));
    // When the handler declines, the event must stay unaccepted so that it can go on to the
    // parent.
    use = false;
    EXPECT_FALSE(wheel(-120));
}

TEST_F(ContainerTest, IsEventImplementedAnswersForDeclaredEventsOnly)
{
    // Being declared is not enough: the answer turns true once a handler is added. The lookup
    // below ignores case, and a name this pane never declared gives false.
    EXPECT_FALSE(pane->IsEventImplemented("Chosen"));
    pane->Chosen.AddHandler([](int) { return true; });
    EXPECT_TRUE(pane->IsEventImplemented("chosen"));
    EXPECT_FALSE(pane->IsEventImplemented("Resizing"));
}

TEST_F(ContainerTest, ARectangleHoldsControlsThatFollowItsEdges)
{
    auto shape = std::make_shared<DesktopRectangle>();
    shape->SetBounds(20, 20, 100, 60);
    shape->CornerSize(20);
    shape->FillColor(Color(0x606060));
    shape->BorderColor(Color(0xFF000000));
    pane->AddControl(shape);
    // Inner leaves 10 on each side of the 100 wide shape. Locked left and right it keeps both
    // margins, so a width of 150 makes it 130 wide while its left edge stays at 10.
    auto inner = std::make_shared<DesktopContainer>(80, 40);
    inner->LockLeft(true);
    inner->LockTop(true);
    inner->LockRight(true);
    inner->SetBounds(10, 10, 80, 40);
    shape->AddControl(inner);
    // The window is found through two levels of parents, the shape and the pane.
    EXPECT_EQ(inner->Window(), window.get());
    shape->Width(150);
    EXPECT_EQ(inner->Width(), 130);
    EXPECT_EQ(inner->Left(), 10);

    QImage const image = shape->widget()->grab().toImage();
    // The point 75,5 is halfway along the top, clear of the rounded corners and above inner, which
    // starts at 10, so it shows the fill.
    EXPECT_EQ(QColor(image.pixel(75, 5)), QColor(0x60, 0x60, 0x60));
    // The rounded corner shows what lies behind, not the fill.
    EXPECT_NE(QColor(image.pixel(0, 0)), QColor(0x60, 0x60, 0x60));
}


TEST_F(ContainerTest, KeysReachKeyDownWhileItHasTheFocusAndGoOnUnused)
{
    auto button = std::make_shared<DesktopButton>();
    button->SetBounds(10, 10, 60, 20);
    pane->AddControl(button);
    QStringList keys;
    bool use = true;
    // Logs the code of the key's first character in decimal, so x reads 120 and c with Control
    // reads "99+cmd".
    pane->KeyDown.AddHandler([&](QString const& key) {
        keys << QString::number(key.at(0).unicode()) + (Keyboard::CommandKey() ? "+cmd" : "");
        return use;
    });
    pane->AllowFocus(true);
    // The window has to be active before the focus is set, or Qt would report no focus widget and
    // the keys below would prove nothing.
    ASSERT_TRUE(qvtest::activate(window->widget()));
    pane->SetFocus();
    ASSERT_EQ(QApplication::focusWidget(), pane->widget());

    QTest::keyClick(pane->widget(), Qt::Key_X);
    QTest::keyClick(pane->widget(), Qt::Key_C, Qt::ControlModifier);
    // Enter on the keypad is expected as 13, a carriage return.
    QTest::keyClick(pane->widget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(keys, QStringList({"120", "99+cmd", "13"}));

    // Without AllowTabs Tab moves the focus on; with it Tab is a key.
    keys.clear();
    // Tab is taken for moving the focus before KeyDown sees it, so the log stays empty and the
    // pane has to be focused again for the next part.
    QTest::keyClick(pane->widget(), Qt::Key_Tab);
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_NE(QApplication::focusWidget(), pane->widget());
    pane->SetFocus();
    pane->AllowTabs(true);
    QTest::keyClick(pane->widget(), Qt::Key_Tab);
    // Shift+Tab reaches Qt as a key of its own, Backtab, but the handler gets the same 9 as for
    // Tab.
    QTest::keyClick(pane->widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(keys, QStringList({"9", "9"}));
    EXPECT_EQ(QApplication::focusWidget(), pane->widget());

    // Keys that a control inside leaves unused are not the container's.
    keys.clear();
    // Qt passes a key the button ignores up to its parent, the pane. The pane must tell such a key
    // from one pressed while it has the focus itself.
    button->SetFocus();
    QTest::keyClick(button->widget(), Qt::Key_Q);
    EXPECT_TRUE(keys.isEmpty());

    // An unused key goes on to the window.
    pane->SetFocus();
    use = false;
    // The event is built by hand because keyClick does not tell whether it was accepted. The
    // handler is still asked, hence the 113 for q, and its false leaves the event unaccepted.
    QKeyEvent unused(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(pane->widget(), &unused);
    EXPECT_FALSE(unused.isAccepted());
    EXPECT_EQ(keys, QStringList({"113"}));
}

TEST_F(ContainerTest, AContextMenuIsBuiltByItsHandlerAndItsChoiceHandled)
{
    QPoint const at(30, 40);
    auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane->widget()->mapToGlobal(at));
        QApplication::sendEvent(pane->widget(), &event);
        return event.isAccepted();
    };
    // Without a handler the click goes on to the window.
    bool windowAsked = false;
    // Returns false as it shows no menu; it is there only to record that the click got as far as
    // the window.
    window->ConstructContextualMenu.AddHandler([&](DesktopMenuItem&, int, int) {
        windowAsked = true;
        return false;
    });
    rightClick();
    EXPECT_TRUE(windowAsked);

    QPoint asked;
    pane->ConstructContextualMenu.AddHandler([&](DesktopMenuItem& base, int x, int y) {
        asked = QPoint(x, y);
        base.AddMenu(std::make_shared<DesktopMenuItem>("First"));
        base.AddMenu(std::make_shared<DesktopMenuItem>("Second"));
        return true;
    });
    QString chosen;
    pane->ContextualMenuItemSelected.AddHandler([&](DesktopMenuItem& item) {
        chosen = item.Text();
        return true;
    });
    windowAsked = false;
    // The choice must be queued before the click, since the menu is answered while the click is
    // being handled. AllAnswered at the end confirms that it was used up.
    Dialogs::QueueChoice("Second");
    EXPECT_TRUE(rightClick());
    EXPECT_EQ(asked, at);
    EXPECT_EQ(chosen, "Second");
    // The flag was reset before the second click, so it staying false shows that a menu handled by
    // the pane is not offered to the window as well.
    EXPECT_FALSE(windowAsked);
    EXPECT_TRUE(Dialogs::AllAnswered());
}

TEST_F(ContainerTest, APressOnItsOwnAreaIsTheContainersAndOneOnAControlIsNot)
{
    // The label has no mouse handler, so its press could pass up to the pane as Qt does with
    // ignored presses. It would then show up as a second point, 105,105, in the list below.
    auto label = pane->NewControl<DesktopLabel>(QStringLiteral("Label"), 100, 100, 50, 20);
    label->Text(QStringLiteral("x"));
    std::vector<QPoint> presses;
    pane->MouseDown.AddHandler([&](int x, int y) {
        presses.emplace_back(x, y);
        return false;
    });
    QTest::mouseClick(pane->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    QTest::mouseClick(label->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(presses, std::vector<QPoint>{QPoint(30, 40)});
}

TEST_F(ContainerTest, ThePointerEnteringRaisesMouseEnter)
{
    int entered = 0;
    pane->MouseEnter.AddHandler([&] { ++entered; });
    // Starts outside the pane, whose corner is at 10,10, so that the next move crosses its edge.
    QTest::mouseMove(window->widget(), QPoint(5, 5));
    QTest::mouseMove(pane->widget(), QPoint(30, 40));
    qvtest::flushEvents();
    // A lower bound, since the test asks only that entering is reported, not how often.
    EXPECT_GE(entered, 1);
}

TEST_F(ContainerTest, ItPaintsItsBackgroundWhenSwitchedOnAndItsBackdropFromTheCorner)
{
    // Taken before anything is set, as the reference for what the pane shows without a background
    // of its own.
    QColor const behind = pane->widget()->grab().toImage().pixelColor(150, 150);
    // Setting a colour alone must change nothing; it is drawn only once HasBackgroundColor is on.
    pane->BackgroundColor(Color::RGB(255, 255, 255));
    EXPECT_EQ(pane->widget()->grab().toImage().pixelColor(150, 150), behind);
    pane->HasBackgroundColor(true);
    EXPECT_EQ(pane->widget()->grab().toImage().pixelColor(150, 150), QColor(Qt::white));

    // The picture is 20 by 10, so 19,9 is its last pixel and 25,15 lies just beyond it. Red at the
    // first and the old colour at the second show that it is drawn once, unscaled, from the top
    // left corner.
    QImage red(20, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    auto const picture = std::make_shared<Picture>(red);
    pane->HasBackgroundColor(false);
    pane->Backdrop(picture);
    QImage const shot = pane->widget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(19, 9), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(25, 15), behind);
    EXPECT_EQ(pane->Backdrop(), picture);
}

TEST_F(ContainerTest, ItsContextMenuShowsWhatTheHandlerBuiltAndReportsTheChoice)
{
    // With no handler to build a menu there is nothing to show, and the call returns false.
    EXPECT_FALSE(pane->ShowContextualMenu(5, 5));
    QStringList chosen;
    pane->ConstructContextualMenu.AddHandler([](DesktopMenuItem& base, int, int) {
        base.AddMenu(std::make_shared<DesktopMenuItem>(QStringLiteral("All")));
        base.AddMenu(std::make_shared<DesktopMenuItem>(QStringLiteral("Display")));
        return true;
    });
    pane->ContextualMenuItemSelected.AddHandler([&](DesktopMenuItem& item) {
        chosen << item.Text();
        return true;
    });
    Dialogs::QueueChoice(QStringLiteral("Display"));
    EXPECT_TRUE(pane->ShowContextualMenu(5, 5));
    EXPECT_EQ(chosen, QStringList{"Display"});
    // The recorded request lists the items in the order in which the handler added them.
    EXPECT_EQ(Dialogs::Requests().back().choices, (QStringList{"All", "Display"}));
}

TEST_F(ContainerTest, AGroupBoxHoldsControlsInItsCoordinatesAndHidesThemWithIt)
{
    auto frame = pane->NewControl<DesktopGroupBox>(QStringLiteral("Frame"), 6, 0, 200, 150);
    frame->LockLeft(true);
    frame->LockTop(true);
    frame->LockRight(true);
    frame->LockBottom(true);
    auto inner = std::make_shared<DesktopContainer>(50, 40);
    inner->SetBounds(5, 5, 50, 40);
    // The right lock makes inner move and not grow when the frame widens. The pane going from 300
    // to 400 takes the frame, locked on all four sides, from 200 to 300, and inner's left edge
    // from 5 to 105.
    inner->LockRight(true);
    frame->AddControl(inner);
    EXPECT_EQ(inner->Window(), window.get());
    // Inner's widget is a child of the frame's widget, so its 5,5 is counted from the frame's
    // corner and not from the pane's.
    EXPECT_EQ(inner->widget()->parentWidget(), frame->widget());
    EXPECT_EQ(inner->widget()->geometry(), QRect(5, 5, 50, 40));
    pane->Width(400);
    EXPECT_EQ(frame->Width(), 300);
    EXPECT_EQ(inner->Left(), 105);
    frame->Visible(false);
    EXPECT_FALSE(inner->widget()->isVisible());
}
