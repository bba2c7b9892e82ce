#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/support/qt/QtTest.h"

using namespace ravik;

namespace {

class ListBoxTest : public qvtest::QtTest {
protected:
    ListBoxTest()
    {
        window = DesktopWindow::Implicit<DesktopWindow>();
        list = window->NewControl<DesktopListBox>("List", 0, 0, 200, 200);
    }

    // Adds top-level rows of the given depths by expanding their parents.
    void addTree()
    {
        list->AddExpandableRow("root");
        list->RowExpanded.AddHandler([](DesktopListBox& box, int row) {
            if (box.CellTextAt(row, 0) == "root") {
                box.AddExpandableRow("child");
                box.AddRow({"leaf", "second"});
            } else if (box.CellTextAt(row, 0) == "child") {
                box.AddRow({"grandchild"});
            }
        });
        list->RowExpandedAt(0, true);
        list->RowExpandedAt(1, true);
    }

    std::shared_ptr<DesktopWindow> window;
    std::shared_ptr<DesktopListBox> list;
};

} // namespace

TEST_F(ListBoxTest, ExpandingInsertsChildrenAfterTheRowOneLevelDeeper)
{
    list->ColumnCount(2);
    addTree();
    list->AddRow({"after"});
    ASSERT_EQ(list->RowCount(), 5);
    struct Expected {
        char const* text;
        int depth;
    };
    Expected const rows[] = {{"root", 0}, {"child", 1}, {"grandchild", 2}, {"leaf", 1}, {"after", 0}};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(list->CellTextAt(row, 0), rows[row].text);
        EXPECT_EQ(list->RowDepthAt(row), rows[row].depth) << row;
    }
    EXPECT_EQ(list->CellTextAt(3, 1), "second");
    EXPECT_EQ(list->CellTextAt(3, 7), "");

    list->RowExpandedAt(0, false);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->CellTextAt(1, 0), "after");
}

TEST_F(ListBoxTest, TagsSelectionAndBounds)
{
    list->AddRow({"a"});
    list->AddRow({"b"});
    list->RowTagAt(1, Variant(42));
    EXPECT_EQ(list->RowTagAt(1).Int32Value(), 42);
    int changes = 0;
    list->SelectionChanged.AddHandler([&](DesktopListBox&) { ++changes; });
    list->SelectedRowIndex(1);
    EXPECT_EQ(list->SelectedRowIndex(), 1);
    EXPECT_EQ(changes, 1);
    list->RemoveRowAt(0);
    EXPECT_EQ(list->CellTextAt(0, 0), "b");
    EXPECT_THROW(list->CellTextAt(5, 0), OutOfBoundsException);
}
