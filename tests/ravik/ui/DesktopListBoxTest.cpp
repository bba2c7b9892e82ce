#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/core/Exceptions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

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

TEST_F(ListBoxTest, EditedCellsStoreTheirTextBeforeReturnOrTabIsReported)
{
    list->ColumnCount(2);
    list->AddRow({"a", ""});
    list->AddRow({"b", ""});
    QStringList reported;
    list->CellKeyDown.AddHandler([&](DesktopListBox& box, int row, int column, QString key) {
        reported << QString("%1,%2 %3 %4").arg(row).arg(column).arg(key == "\r" ? "return" : "tab").arg(box.CellTextAt(row, column));
        return false;
    });
    auto openEditor = [&]() -> QLineEdit* {
        for (QLineEdit* e : list->widget()->findChildren<QLineEdit*>()) {
            if (!e->isHidden())
                return e;
        }
        return nullptr;
    };
    list->EditCellAt(1, 1);
    ASSERT_TRUE(openEditor());
    openEditor()->setText("typed");
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(openEditor(), &tab);
    EXPECT_EQ(list->CellTextAt(1, 1), "typed");
    EXPECT_EQ(list->EditedRow(), -1);

    // Opening another cell stores the one still open.
    list->EditCellAt(0, 1);
    openEditor()->setText("first");
    list->EditCellAt(0, 0);
    EXPECT_EQ(list->CellTextAt(0, 1), "first");
    EXPECT_EQ(list->EditedColumn(), 0);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(openEditor(), &ret);
    EXPECT_EQ(reported, QStringList({"1,1 tab typed", "0,0 return a"}));
    EXPECT_THROW(list->EditCellAt(0, 2), OutOfBoundsException);
}

TEST_F(ListBoxTest, HeadingsWidthsAndSelectionAreKeptAsSet)
{
    list->ColumnCount(2);
    list->ColumnWidths("40,*");
    list->HeaderAt(1, "Value");
    list->AddRow({"a"});
    list->AddRow({"b"});
    list->RowSelectedAt(1, true);
    EXPECT_EQ(list->ColumnWidths(), "40,*");
    EXPECT_EQ(list->HeaderAt(0), "");
    EXPECT_EQ(list->HeaderAt(1), "Value");
    EXPECT_TRUE(list->RowSelectedAt(1));
    EXPECT_FALSE(list->RowSelectedAt(0));
    list->RowSelectedAt(1, false);
    EXPECT_EQ(list->SelectedRowIndex(), -1);
}
