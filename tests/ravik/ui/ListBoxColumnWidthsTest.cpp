/*
 * Measures a list box's columns through the QTreeView behind it, where the widths that take effect
 * can be read. One test gives the widths as percentages, pixels and a star and then resizes the
 * list; the other compares measured text widths with font metrics.
 */
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/support/qt/QtTest.h"

#include <QFontMetrics>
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
    // The share is worked out again for the new size: 5% is 10 of 200 and 20 of 400, while the 40
    // pixels stay.
    list->Width(400);
    EXPECT_EQ(view->columnWidth(0), 20);
    EXPECT_EQ(view->columnWidth(1), 40);
    EXPECT_EQ(list->ColumnWidths(), "5%,40,*");
}

TEST_F(ListBoxColumnWidthsTest, AColumnsTextWidthHoldsItsWidestCellWithWhatComesBeforeTheText)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto list = window->NewControl<DesktopListBox>("List", 0, 0, 200, 100);
    auto* view = static_cast<QTreeView*>(list->widget());
    list->ColumnCount(2);
    list->AddRow({"short", "a much longer value"});
    QFontMetrics const plain(view->font());
    int const valueWidth = list->ColumnTextWidth(1);
    EXPECT_GE(valueWidth, plain.horizontalAdvance("a much longer value"));
    int const flat = list->ColumnTextWidth(0);
    EXPECT_GE(flat, plain.horizontalAdvance("short"));

    // A bold cell is wider; a deeper row of a hierarchical list starts
    // further in.
    list->CellBoldAt(0, 0, true);
    QFont bold = view->font();
    bold.setBold(true);
    // Subtracting the two readings cancels the space before the text, so only the bold letters'
    // extra width is left.
    EXPECT_EQ(list->ColumnTextWidth(0) - flat, QFontMetrics(bold).horizontalAdvance("short") - plain.horizontalAdvance("short"));
    list->AddExpandableRow("parent");
    list->AddRowAt(list->RowCount(), {"short"}, 1);
    ASSERT_EQ(list->RowDepthAt(list->LastAddedRowIndex()), 1);
    // Bold goes off first, so that it cannot account for the growth over the flat reading.
    list->CellBoldAt(0, 0, false);
    int const nested = list->ColumnTextWidth(0);
    EXPECT_GT(nested, flat);
    EXPECT_EQ(list->ColumnTextWidth(1), valueWidth);
}
