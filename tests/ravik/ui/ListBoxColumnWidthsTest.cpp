#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/support/qt/QtTest.h"

#include <QTreeView>

using namespace ravik;

class ListBoxColumnWidthsTest : public qvtest::QtTest {};

TEST_F(ListBoxColumnWidthsTest, PercentagesFollowTheListsWidth)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto list = window->NewControl<DesktopListBox>("List", 0, 0, 200, 100);
    auto* view = static_cast<QTreeView*>(list->widget());
    list->ColumnCount(3);
    list->ColumnWidths("5%,40,*");
    EXPECT_EQ(view->columnWidth(0), 10);
    EXPECT_EQ(view->columnWidth(1), 40);
    list->Width(400);
    EXPECT_EQ(view->columnWidth(0), 20);
    EXPECT_EQ(view->columnWidth(1), 40);
    EXPECT_EQ(list->ColumnWidths(), "5%,40,*");
}
