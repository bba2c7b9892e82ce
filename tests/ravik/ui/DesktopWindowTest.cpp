/*
 * Exercises DesktopWindow and its controls on real Qt widgets: layout by locked edges, opening and
 * closing, modal runs, keys, menus, full screen and painting. AnchoredWindow serves the layout
 * test, while Recorder logs the opening and closing events and keeps the caption of the button
 * that closed it. A modal run needs an answer queued with Dialogs beforehand, which acts as the
 * user while ShowModal runs. Where an effect arrives through the event loop, such as a user's
 * resize or a first painting, the test lets the loop run before it checks.
 */
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/PagePanel.h"

#include "tests/support/qt/PaintCounter.h"
#include "tests/support/qt/QtTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <typeinfo>

using namespace ravik;

namespace {

// Reads the control's own figures, not the widget's geometry; the two differ once a size goes
// negative.
QRect bounds(DesktopUIControl const& c)
{
    return QRect(c.Left(), c.Top(), c.Width(), c.Height());
}

std::shared_ptr<DesktopButton> button(ControlParent& parent, QString const& name, int l, int t, int w, int h,
                                      bool left, bool top, bool right, bool bottom)
{
    auto b = parent.NewControl<DesktopButton>(name, l, t, w, h);
    b->LockLeft(left);
    b->LockTop(top);
    b->LockRight(right);
    b->LockBottom(bottom);
    return b;
}

// A window with one control for each way of anchoring.
class AnchoredWindow : public DesktopWindow {
public:
    AnchoredWindow()
    {
        // Sized before the controls are placed, as their distances to the right and bottom edges
        // come from 500 by 200: "rightBottom" ends at 490 and 190, so it keeps 10 to both edges.
        Width(500);
        Height(200);
        fixed = button(*this, "fixed", 10, 10, 50, 20, false, false, false, false);
        rightBottom = button(*this, "rightBottom", 420, 170, 70, 20, false, false, true, true);
        stretched = button(*this, "stretched", 80, 10, 400, 140, true, true, true, true);
        container = std::make_shared<DesktopContainer>(480, 40);
        container->LockLeft(true);
        container->LockRight(true);
        container->EmbedWithin(*this, 10, 150, 480, 40);
        // Placed in the container's coordinates: it ends at 470 of 480 and keeps 10 to the
        // container's right edge, not the window's.
        inner = button(*container, "inner", 400, 5, 70, 20, false, true, true, false);
    }

    std::shared_ptr<DesktopButton> fixed, rightBottom, stretched, inner;
    std::shared_ptr<DesktopContainer> container;
};

} // namespace

class DesktopWindowTest : public qvtest::QtTest {};

TEST_F(DesktopWindowTest, LockedEdgesKeepTheirDistanceWhenTheWindowChangesSize)
{
    auto w = DesktopWindow::Implicit<AnchoredWindow>();
    int containerResizes = 0;
    w->container->Resizing.AddHandler([&] { ++containerResizes; });

    w->Width(400);
    w->Height(150);
    EXPECT_EQ(bounds(*w->fixed), QRect(10, 10, 50, 20));
    // 400 - 10 - 70 gives the left edge and 150 - 10 - 20 the top.
    EXPECT_EQ(bounds(*w->rightBottom), QRect(320, 120, 70, 20));
    // Locked on both sides, it gives up its size instead: 20 stay free on the right and 50 below,
    // so 400 - 20 - 80 = 300 wide and 150 - 50 - 10 = 90 high.
    EXPECT_EQ(bounds(*w->stretched), QRect(80, 10, 300, 90));
    // Neither top nor bottom is locked, so it stays at 150 though the window is now just 150 high.
    EXPECT_EQ(bounds(*w->container), QRect(10, 150, 380, 40));
    EXPECT_EQ(bounds(*w->inner), QRect(300, 5, 70, 20)); // follows its container
    // The change of height leaves the container's size alone, so the change of width is the one
    // that is reported.
    EXPECT_EQ(containerResizes, 1);

    // Shrunk past zero the size goes negative and comes back exactly.
    w->Width(64);
    // 64 - 20 - 80 = -36. The control keeps the negative width, since the way back is reckoned
    // from it; the widget cannot go below 0.
    EXPECT_EQ(w->stretched->Width(), -36);
    EXPECT_EQ(w->stretched->widget()->width(), 0);
    w->Width(500);
    // The height is still 90, as the window's height has stayed at 150.
    EXPECT_EQ(bounds(*w->stretched), QRect(80, 10, 400, 90));

    // A resize by the user reaches the controls as well.
    w->Show();
    w->widget()->resize(600, 250);
    QApplication::processEvents();
    EXPECT_EQ(w->Width(), 600);
    EXPECT_EQ(bounds(*w->rightBottom), QRect(520, 220, 70, 20));
    EXPECT_EQ(w->rightBottom->widget()->geometry(), QRect(520, 220, 70, 20));
}

TEST_F(DesktopWindowTest, PagesOfAPagePanelFollowThePanel)
{
    auto w = std::make_shared<DesktopWindow>();
    w->Width(300);
    w->Height(100);
    auto panel = w->NewControl<PagePanel>("panel", 0, 0, 300, 100);
    panel->LockLeft(true);
    panel->LockTop(true);
    panel->LockRight(true);
    panel->LockBottom(true);
    panel->AddPanel();
    panel->AddPanel();
    auto label = panel->Panel(1).NewControl<DesktopLabel>("onPage1", 0, 0, 300, 90);
    label->LockLeft(true);
    label->LockRight(true);
    label->LockBottom(true);
    label->LockTop(true);
    EXPECT_EQ(panel->SelectedPanelIndex(), 0);
    EXPECT_EQ(w->Control("onPage1"), nullptr); // on the page, not the window
    w->Width(350);
    w->Height(120);
    // The label filled the width and left 10 below, so it becomes 350 wide and 120 - 10 = 110
    // high.
    EXPECT_EQ(bounds(*label), QRect(0, 0, 350, 110));

    // Every selection is reported, also of the page shown; a page that does
    // not exist is refused before anything is reported.
    std::vector<int> reported;
    panel->PanelChanged.AddHandler([&](PagePanel& p) { reported.push_back(p.SelectedPanelIndex()); });
    panel->SelectedPanelIndex(1);
    panel->SelectedPanelIndex(1);
    EXPECT_THROW(panel->SelectedPanelIndex(2), OutOfBoundsException);
    EXPECT_EQ(reported, (std::vector<int>{1, 1}));
    // The window is not shown here, so isVisible would be false; isVisibleTo asks whether the page
    // would show along with its panel.
    EXPECT_TRUE(label->widget()->parentWidget()->isVisibleTo(panel->widget()));
}

namespace {

// A window that writes down its course. The buttons store their caption in answer before they
// close the window, so an answer that stays empty means it was closed some other way.
class Recorder : public DesktopWindow {
public:
    Recorder()
    {
        ok = NewControl<DesktopButton>("btnOk", 10, 10, 60, 20);
        ok->Caption("OK");
        ok->Default(true);
        cancel = NewControl<DesktopButton>("btnCancel", 80, 10, 60, 20);
        cancel->Caption("Cancel");
        cancel->Cancel(true);
        field = NewControl<DesktopTextField>("field", 10, 40, 100, 20);
        // The handlers capture the bare this. A shared pointer here would make the window keep
        // itself alive, and the test for its release would fail.
        field->Opening.AddHandler([this] { events << "field opening"; });
        field->Closing.AddHandler([this] { events << "field closing"; });
        Opening.AddHandler([this] { events << "window opening"; });
        Closing.AddHandler([this] { events << "window closing"; });
        ok->Pressed.AddHandler([this](DesktopButton& b) {
            answer = b.Caption();
            Close();
        });
        cancel->Pressed.AddHandler([this](DesktopButton& b) {
            answer = b.Caption();
            Close();
        });
    }

    std::shared_ptr<DesktopButton> ok, cancel;
    std::shared_ptr<DesktopTextField> field;
    QStringList events;
    QString answer;
};

// Sends the key straight to the window's widget, past any focused control. The event carries no
// text and may live on the stack, as sendEvent delivers it before returning.
void key(DesktopWindow& w, Qt::Key k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w.widget(), &press);
}

} // namespace

TEST_F(DesktopWindowTest, ImplicitInstanceLivesFromFirstUseUntilItCloses)
{
    auto first = DesktopWindow::Implicit<Recorder>();
    EXPECT_EQ(DesktopWindow::Implicit<Recorder>(), first);
    // Both events have happened by the time Implicit returns, the control's before the window's.
    EXPECT_EQ(first->events, QStringList({"field opening", "window opening"}));

    std::weak_ptr<Recorder> gone = first;
    first->Close();
    // Skips the two opening events; closing runs the other way round, the window first.
    EXPECT_EQ(first->events.mid(2), QStringList({"window closing", "field closing"}));
    EXPECT_TRUE(first->IsClosed());
    auto second = DesktopWindow::Implicit<Recorder>();
    // Compared while first still holds the old window, so the new one cannot have got the same
    // address.
    EXPECT_NE(second, first);
    // The test's own reference goes first and then the event loop runs; after that nothing may
    // hold the window.
    first.reset();
    qvtest::flushEvents();
    EXPECT_TRUE(gone.expired());
}

TEST_F(DesktopWindowTest, ModalRunTakesTheScriptedUserAndKeysPressTheDefaultAndCancelButtons)
{
    // The answer is queued before the run that uses it. Each call works on a new Recorder, since
    // the one before has closed, and the local pointer keeps the closed window alive until its
    // answer is read.
    auto pressByKey = [](Qt::Key k) {
        Dialogs::QueueWindowAnswer([k](DesktopWindow& w) { key(w, k); });
        auto w = DesktopWindow::Implicit<Recorder>();
        w->ShowModal();
        return w->answer;
    };
    EXPECT_EQ(pressByKey(Qt::Key_Return), "OK");
    EXPECT_EQ(pressByKey(Qt::Key_Escape), "Cancel");

    // A hidden cancel button is not pressed by Escape.
    Dialogs::QueueWindowAnswer([](DesktopWindow& w) {
        auto& r = static_cast<Recorder&>(w);
        r.cancel->Visible(false);
        key(w, Qt::Key_Escape);
        EXPECT_FALSE(w.IsClosed());
        w.widget()->close(); // the title bar's close button
    });
    auto w = DesktopWindow::Implicit<Recorder>();
    w->ShowModal();
    EXPECT_EQ(w->answer, "");
    EXPECT_TRUE(w->IsClosed());

    // One request for each of the three modal runs. An ASSERT, because the next line indexes the
    // list.
    ASSERT_EQ(Dialogs::Requests().size(), 3u);
    EXPECT_EQ(Dialogs::Requests()[0].kind, DialogRequest::Kind::Window);
}

TEST_F(DesktopWindowTest, ModalRunFailsWithoutAScriptedUserOrWhenTheWindowStaysOpen)
{
    auto w = DesktopWindow::Implicit<Recorder>();
    // Nothing is queued, so the run throws instead of waiting for a user.
    EXPECT_THROW(w->ShowModal(), RuntimeException);

    // An answer that does nothing leaves the window open; the run then throws too, but closes the
    // window first.
    Dialogs::QueueWindowAnswer([](DesktopWindow&) {});
    auto again = DesktopWindow::Implicit<Recorder>();
    EXPECT_THROW(again->ShowModal(), RuntimeException);
    EXPECT_TRUE(again->IsClosed());
}

TEST_F(DesktopWindowTest, MenuHandlersAreFoundByItemNameAndAnswerWhatTheyAnswer)
{
    auto w = DesktopWindow::Implicit<Recorder>();
    // Returns false although it does its work, so the result of MenuAction alone cannot tell a
    // missing handler from this one.
    w->AddMenuHandler("FileClose", [&] {
        w->Close();
        return false;
    });
    EXPECT_FALSE(w->MenuAction("EditCopy"));
    // The name matches in spite of its case; that the handler ran shows in the closed window, not
    // in the false.
    EXPECT_FALSE(w->MenuAction("fileclose"));
    EXPECT_TRUE(w->IsClosed());
}

TEST_F(DesktopWindowTest, ExceptionInAHandlerGoesToTheUnhandledExceptionHandler)
{
    QString caught;
    SetUnhandledExceptionHandler([&](RuntimeException const& e) {
        caught = e.Message();
        return true;
    });
    auto w = DesktopWindow::Implicit<Recorder>();
    w->ok->Pressed.AddHandler([](DesktopButton&) { throw NilObjectException("no object"); });
    // The exception does not come out of Press, or the test would end here.
    w->ok->Press();
    EXPECT_EQ(caught, "no object");
    // The handler refers to the local caught, so it has to be removed before the test returns.
    SetUnhandledExceptionHandler(nullptr);
}

namespace {

// Adds nothing, so the type alone tells it from a Recorder.
class SpecialRecorder : public Recorder {};

} // namespace

TEST_F(DesktopWindowTest, ImplicitNeverHandsOutAWindowOfASubclass)
{
    // Made first, so that a search accepting subclasses would find this window when a Recorder is
    // asked for.
    auto special = DesktopWindow::Implicit<SpecialRecorder>();
    auto plain = DesktopWindow::Implicit<Recorder>();
    EXPECT_NE(std::static_pointer_cast<DesktopWindow>(plain), std::static_pointer_cast<DesktopWindow>(special));
    Recorder const& made = *plain;
    // On a reference to a polymorphic class typeid gives the type of the object itself, so a
    // SpecialRecorder would be noticed.
    EXPECT_EQ(typeid(made), typeid(Recorder));
    EXPECT_EQ(DesktopWindow::Implicit<Recorder>(), plain);
    EXPECT_EQ(DesktopWindow::Implicit<SpecialRecorder>(), special);
}

TEST_F(DesktopWindowTest, AWindowTheUserCannotResizeIsResizedByCode)
{
    for (bool shown : {false, true}) {
        auto w = std::make_shared<DesktopWindow>();
        w->Width(300);
        w->Height(200);
        w->Resizeable(false);
        if (shown)
            w->Show();
        w->Width(420);
        w->Height(90);
        EXPECT_EQ(QSize(w->Width(), w->Height()), QSize(420, 90)) << "shown " << shown;
        // Qt holds a widget's size between its minimum and maximum, so for a fixed window both
        // limits have to move along with the size.
        EXPECT_EQ(w->widget()->size(), QSize(420, 90));
        // The user still cannot change it.
        EXPECT_EQ(w->widget()->minimumSize(), QSize(420, 90));
        EXPECT_EQ(w->widget()->maximumSize(), QSize(420, 90));
        w->Close();
    }
}

TEST_F(DesktopWindowTest, KeysTheControlsLeaveReachTheWindowBeforeItsButtons)
{
    auto w = DesktopWindow::Implicit<Recorder>();
    w->Show();
    QStringList seen;
    // True takes the key: the space ends here, while "a" and Return are passed on.
    w->KeyDown.AddHandler([&](QString const& typed) {
        seen << typed;
        return typed == QLatin1String(" ");
    });
    for (auto [code, text] : {std::pair{Qt::Key_Space, " "}, std::pair{Qt::Key_A, "a"}}) {
        QKeyEvent typed(QEvent::KeyPress, code, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(w->widget(), &typed);
    }
    // A key the window leaves still presses the default button.
    key(*w, Qt::Key_Return);
    // key() sends no text, yet the handler is given character 13 for Return.
    EXPECT_EQ(seen, (QStringList{" ", "a", QString(QChar(13))}));
    EXPECT_EQ(w->answer, "OK");
}

TEST_F(DesktopWindowTest, FullScreenFillsTheScreenAndSwitchesBackToTheFormerFrame)
{
    auto const w = std::make_shared<DesktopWindow>();
    w->Width(300);
    w->Height(200);
    // Asked for before the window shows, it opens full screen.
    w->FullScreen(true);
    w->Show();
    EXPECT_TRUE(w->widget()->isFullScreen());
    w->FullScreen(false);
    EXPECT_FALSE(w->FullScreen());
    EXPECT_FALSE(w->widget()->isFullScreen());
    EXPECT_EQ(w->Width(), 300);
    EXPECT_EQ(w->Height(), 200);
    // This time on a window already shown, where the first switch came before Show.
    w->FullScreen(true);
    EXPECT_TRUE(w->FullScreen());
    EXPECT_TRUE(w->widget()->isFullScreen());
    w->Close();
}

TEST_F(DesktopWindowTest, TheUserClosingAWindowAsksItFirstAndCodeClosingDoesNot)
{
    auto w = DesktopWindow::Implicit<DesktopWindow>();
    int asked = 0;
    // Captured by reference, so the test can change the answer between the two attempts; true
    // keeps the window open.
    bool keep = true;
    w->CancelClosing.AddHandler([&] {
        ++asked;
        return keep;
    });
    w->Show();
    w->widget()->close(); // the title bar's close button
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w->IsClosed());
    keep = false;
    w->widget()->close();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(w->IsClosed());

    auto other = std::make_shared<DesktopWindow>();
    other->CancelClosing.AddHandler([&] {
        ++asked;
        return true;
    });
    other->Show();
    other->Close();
    // Still 2: Close by code does not ask, so this handler's true cannot hold the window.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(other->IsClosed());
}

TEST_F(DesktopWindowTest, AWindowShownIsDrawnOnceAndAControlShownAfterItsDrawingIsDrawn)
{
    for (bool const shownBeforeTheWindow : {true, false}) {
        // Shown from the event loop, as a window made on first use is.
        auto w = DesktopWindow::Implicit<DesktopWindow>();
        auto title = w->NewControl<DesktopLabel>("title", 10, 10, 200, 20);
        title->Text("Backing up");
        auto ok = w->NewControl<DesktopButton>("ok", 190, 80, 100, 24);
        // Shown by code before the window is first drawn, as a transfer's
        // first count shows its byte bar: before the window shows or after.
        auto count = w->NewControl<DesktopLabel>("count", 10, 40, 200, 20);
        count->Text("0 of 100 bytes");
        count->Visible(false);
        auto later = w->NewControl<DesktopLabel>("later", 10, 60, 200, 20);
        later->Text("done");
        later->Visible(false);
        // The counters are made before the event loop runs, so the first painting is counted as
        // well.
        qvtest::PaintCounter const window(w->widget());
        qvtest::PaintCounter const titleDrawn(title->widget());
        qvtest::PaintCounter const okDrawn(ok->widget());
        qvtest::PaintCounter const countDrawn(count->widget());
        qvtest::PaintCounter const laterDrawn(later->widget());
        if (shownBeforeTheWindow)
            count->Visible(true);
        else
            QTimer::singleShot(0, [&] { count->Visible(true); });
        // No call of Show is needed: the implicit window becomes visible once the event loop runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->widget()->isVisible(); }, 2000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->widget()));
        // Leaves time for a second painting to turn up, so that a count of 1 also means no more
        // than one.
        QTest::qWait(50);
        qvtest::flushEvents();
        EXPECT_TRUE(count->widget()->isVisible());
        EXPECT_EQ(window.paints, 1) << shownBeforeTheWindow;
        EXPECT_EQ(titleDrawn.paints, 1) << shownBeforeTheWindow;
        EXPECT_EQ(okDrawn.paints, 1) << shownBeforeTheWindow;
        EXPECT_EQ(countDrawn.paints, 1) << shownBeforeTheWindow;
        EXPECT_EQ(laterDrawn.paints, 0) << shownBeforeTheWindow;

        // Once the window is drawn, a control that shows is drawn by itself.
        later->Visible(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return laterDrawn.paints == 1; }, 2000)) << shownBeforeTheWindow;
        // Lets repaints of the neighbours come in before their counts are checked again.
        qvtest::flushEvents();
        EXPECT_EQ(titleDrawn.paints, 1) << shownBeforeTheWindow;
        EXPECT_EQ(okDrawn.paints, 1) << shownBeforeTheWindow;
        // Closed so that Implicit makes a new window in the next round instead of returning this
        // one.
        w->Close();
        qvtest::flushEvents();
    }
}
