/*
 * Checks that the start-up window stays hidden, has its expected title and size, and closes on
 * request.
 */
#include "designer/dialogs/winMaster.h"

#include "tests/support/qt/QtTest.h"

#include <QWidget>

using namespace ravik;

class winMasterTest : public qvtest::QtTest {};

TEST_F(winMasterTest, HiddenStartUpWindowClosesOnFileCloseAndHandlesNoReply)
{
    auto master = DesktopWindow::Implicit<winMaster>();
    master->Visible(false);
    qvtest::flushEvents();
    EXPECT_FALSE(master->widget()->isVisible()); // never shown, not even for a moment
    EXPECT_EQ(master->Title(), "Interface Skeleton Mac");
    EXPECT_EQ(QSize(master->Width(), master->Height()), QSize(642, 441));
    EXPECT_FALSE(master->MessageError(nullptr));

    EXPECT_FALSE(master->MenuAction("FileClose"));
    EXPECT_TRUE(master->IsClosed());
    // After closing, a new window is made on demand. The old one is still held here, so the
    // addresses cannot coincide.
    EXPECT_NE(DesktopWindow::Implicit<winMaster>(), master);
}
