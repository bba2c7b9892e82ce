/*
 * Drives the about window's scrolling credits by hand. Each paint of the credits moves them by one
 * point and lowers rowCount, while the timer action decides on speed, stop and return to the
 * start. The tests therefore call paint and tick in a fixed order and compare rowCount with exact
 * numbers.
 */
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAbout.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QWheelEvent>

using namespace ravik;

class winAboutTest : public qvtest::QtTest {
protected:
    winAboutTest()
    {
        Globals::folderOS = std::make_shared<FolderItem>(home.file("OS"));
        // The literal is split because the E after \x7f would be read as part of the hex escape.
        // The length is passed because the zero byte would otherwise end the array.
        qvtest::writeFile(home.file("OS/Devices/std/firmware.bin"), QByteArray("\x7f" "ELFXy*_&;1.4.27\0rest", 20));
        QImage logo(200, 60, QImage::Format_ARGB32_Premultiplied);
        logo.fill(QColor(20, 80, 160));
        Globals_lib::progIcon = std::make_shared<Picture>(logo);
        Globals_lib::progVersion = "2.0.1633";
        // The folder, icon and version have to be set before this point, since Init builds the
        // backdrop from the icon.
        about = DesktopWindow::Implicit<winAbout>();
        about->Init();
    }
    ~winAboutTest() override
    {
        Globals::folderOS.reset();
        Globals_lib::progIcon.reset();
    }

    // Grabbing renders the widget and so runs its paint code at once, without waiting for the
    // event loop.
    void paint() { about->fldCredits()->widget()->grab(); }
    void tick() { about->Timer1_Action(about->Timer1()); }
    void wheel(int notches, Qt::KeyboardModifiers modifiers)
    {
        // Qt counts 120 units for one wheel notch; the sign is turned so that positive notches
        // raise rowCount.
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(about->widget(), &event);
    }

    std::shared_ptr<winAbout> about;
};

TEST_F(winAboutTest, InitWaitsThenScrollsOnePointPerPaintAndRestsAtTheStart)
{
    EXPECT_EQ(about->rowCount, 30);
    EXPECT_EQ(about->Timer1().RunMode(), Timer::RunModes::Multiple);
    EXPECT_EQ(about->Timer1().Period(), 1500);
    ASSERT_TRUE(about->Backdrop());
    // Column 150 lies within the centred logo and column 20 outside it, where the backdrop stays
    // transparent.
    EXPECT_EQ(about->Backdrop()->image().pixelColor(150, 30), QColor(20, 80, 160)); // the logo, centred
    EXPECT_EQ(about->Backdrop()->image().pixelColor(20, 30).alpha(), 0);

    paint();
    EXPECT_EQ(about->rowCount, 29);
    EXPECT_EQ(about->topOff, 29 + 730); // the last baseline: the trademark line
    about->Show();
    qvtest::screenshot(about->widget(), "winAbout");
    EXPECT_EQ(about->rowCount, 28); // rendering the window paints the credits too

    // The first tick ends the waiting time of 1500 and switches to the scrolling period of 50.
    tick();
    // From 28, another 828 paints lead to exactly -800, the last position that still counts as
    // inside. One more paint gives -801, and the next tick resets to 30 and stops the timer.
    EXPECT_EQ(about->Timer1().Period(), 50);
    for (int i = 0; i < 828; ++i)
        paint();
    EXPECT_EQ(about->rowCount, -800);
    tick(); // not yet below the end
    EXPECT_EQ(about->Timer1().RunMode(), Timer::RunModes::Multiple);
    paint();
    tick();
    EXPECT_EQ(about->rowCount, 30);
    EXPECT_EQ(about->Timer1().RunMode(), Timer::RunModes::Off);
    paint();
    EXPECT_EQ(about->rowCount, 29);

    about->Event_MouseDown(5, 5);
    EXPECT_EQ(about->Timer1().RunMode(), Timer::RunModes::Multiple);
    EXPECT_EQ(about->Timer1().Period(), 50);
}

TEST_F(winAboutTest, WheelMovesTheCreditsOnlyWithTheCommandKeyAndWithinTheirBounds)
{
    about->rowCount = 0;
    wheel(3, Qt::NoModifier);
    EXPECT_EQ(about->rowCount, 0);
    // Qt reports the Command key as ControlModifier on macOS. One notch is worth three points, so
    // -3 notches give -9 and ten more give 21.
    wheel(-3, Qt::ControlModifier);
    EXPECT_EQ(about->rowCount, -9);
    wheel(10, Qt::ControlModifier);
    EXPECT_EQ(about->rowCount, 21);
    wheel(10, Qt::ControlModifier); // never above the start
    EXPECT_EQ(about->rowCount, 30);
    // One notch down from -799 would give -802, which is past the end.
    about->rowCount = -799;
    wheel(-1, Qt::ControlModifier); // below the end: back to the start
    EXPECT_EQ(about->rowCount, 30);
}

TEST_F(winAboutTest, SecondLineShowsTheKeptOperatingSystemVersion)
{
    QImage credits = about->fldCredits()->widget()->grab().toImage();
    // This folder has no firmware file, so the credits must look different after the second Init.
    Globals::folderOS = std::make_shared<FolderItem>(home.file("none"));
    about->Init();
    QImage without = about->fldCredits()->widget()->grab().toImage();
    EXPECT_NE(credits, without);
    // False is returned even though the window closes.
    EXPECT_FALSE(about->MenuAction("FileClose"));
    EXPECT_TRUE(about->IsClosed());
}
