// The list box's cell types, the events of a cell edited in place, the
// wheel event and the text painting context.

#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include "tests/support/qt/QtTest.h"

using namespace ravik;
using CellTypes = DesktopListBox::CellTypes;

namespace {

// Shows a list of ten rows and two columns whose handlers write each event to one log. Comparing
// the whole log checks not only which events came but also their order and that there were no
// others.
class ListBoxCellTest : public qvtest::QtTest {
protected:
    ListBoxCellTest()
    {
        window = DesktopWindow::Implicit<DesktopWindow>();
        list = window->NewControl<DesktopListBox>("List", 0, 0, 300, 120);
        list->ColumnCount(2);
        list->ColumnWidths("100");
        // Row 0 holds a and a1, row 2 holds c and c1, so a text in the log tells which cell it
        // came from.
        for (char const* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
            list->AddRow({name, QString(name) + "1"});
        // The text is read back from the list, not from the edit field, so the log shows what the
        // cell already holds when the event arrives.
        list->CellTextChanged.AddHandler([this](DesktopListBox& box, int row, int column) {
            log << QString("changed %1,%2 %3").arg(row).arg(column).arg(box.CellTextAt(row, column));
        });
        list->CellFocusReceived.AddHandler(
            [this](DesktopListBox&, int row, int column) { log << QString("received %1,%2").arg(row).arg(column); });
        list->CellFocusLost.AddHandler([this](DesktopListBox& box, int row, int column) {
            log << QString("lost %1,%2 %3").arg(row).arg(column).arg(box.CellTextAt(row, column));
        });
        // The answer comes from the fixture's flag, so a test can let the handler take a press by
        // setting it.
        list->CellPressed.AddHandler([this](DesktopListBox&, int row, int column, int, int) {
            log << QString("pressed %1,%2").arg(row).arg(column);
            return consume;
        });
        list->CellKeyDown.AddHandler([this](DesktopListBox&, int row, int column, QString) {
            log << QString("key %1,%2").arg(row).arg(column);
            return false;
        });
        // The tests click on cell positions, which are right only once the list has been shown and
        // laid out, so pending events are handled here.
        window->Show();
        qvtest::flushEvents();
    }

    // The cast is unchecked and relies on the list's widget being a tree view.
    QTreeView* view() const { return static_cast<QTreeView*>(list->widget()); }
    // The point is in the viewport's coordinates, so clicks that use it must be sent to the
    // viewport and not to the view.
    QPoint centre(int row, int column) const { return view()->visualRect(view()->model()->index(row, column)).center(); }
    // Finds the field of the open cell, or null if none is open. Hidden fields are passed over,
    // since a field may still be a child of the view without being in use.
    QLineEdit* field() const
    {
        for (QLineEdit* edit : view()->findChildren<QLineEdit*>()) {
            if (!edit->isHidden())
                return edit;
        }
        return nullptr;
    }

    std::shared_ptr<DesktopWindow> window;
    std::shared_ptr<DesktopListBox> list;
    QStringList log;
    bool consume = false;
};

TEST_F(ListBoxCellTest, ACellsTypeIsItsOwnElseItsCheckBoxValueElseItsColumns)
{
    // The column's type is set first and then overridden in two ways: cell 1,1 by a check-box
    // value and cell 2,1 by a type of its own. Cell 0,1 is left to follow the column.
    list->ColumnTypeAt(1, CellTypes::TextField);
    list->CellCheckBoxValueAt(1, 1, true);
    list->CellTypeAt(2, 1, CellTypes::Normal);
    list->CellTypeAt(3, 0, CellTypes::CheckBox);
    struct Case {
        int row, column;
        CellTypes type;
    } const table[] = {
        {0, 1, CellTypes::TextField}, // its column's
        {1, 1, CellTypes::CheckBox},  // a check-box value makes a box
        {2, 1, CellTypes::Normal},    // its own
        {3, 0, CellTypes::CheckBox},  // its own, without a value yet
        {0, 0, CellTypes::Default},
    };
    for (Case const& c : table) {
        EXPECT_EQ(list->CellTypeAt(c.row, c.column), c.type) << c.row << "," << c.column;
        EXPECT_EQ(list->CellIsCheckBox(c.row, c.column), c.type == CellTypes::CheckBox);
    }
    // A check-box type alone gives no value, and a missing value reads as false.
    EXPECT_FALSE(list->CellCheckBoxValueAt(3, 0));
    // A click on a check-box cell's box turns it over, whatever made it one.
    QRect const cell = view()->visualRect(view()->model()->index(3, 0));
    // The box is at the left of the cell, so the click goes 8 pixels in from the edge and not to
    // the centre.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 8, cell.center().y()));
    EXPECT_TRUE(list->CellCheckBoxValueAt(3, 0));
    // This cell still has the check-box value from above; its own type must win over it.
    list->CellTypeAt(1, 1, CellTypes::Normal);
    EXPECT_FALSE(list->CellIsCheckBox(1, 1));
}

TEST_F(ListBoxCellTest, AnOpenCellReportsEveryChangeAndItsFocus)
{
    EXPECT_EQ(list->ActiveTextControl(), nullptr);
    list->EditCellAt(2, 1);
    ASSERT_NE(field(), nullptr);
    // Held past the closing of the cell, so that the control can be asked once more at the end.
    std::shared_ptr<ListBoxTextField> const active = list->ActiveTextControl();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->Text(), "c1");
    // The cell's rectangle is relative to the viewport, while Left is compared in the list's
    // coordinates, hence the added offset. The field may start up to 8 pixels inside the cell.
    int const cellLeft = view()->visualRect(view()->model()->index(2, 1)).left() + view()->viewport()->x();
    EXPECT_TRUE(active->Left() >= cellLeft && active->Left() < cellLeft + 8) << active->Left() << " in a cell at " << cellLeft;
    active->Width(250);
    EXPECT_EQ(field()->width(), 250);

    // Puts the cursor behind c1 and drops any selection, so that the keys add to the text instead
    // of replacing it.
    field()->setCursorPosition(2);
    QTest::keyClicks(field(), "xy");
    // Text set from code is reported like typing, but as one change with the whole new text.
    active->Text("set");
    QTest::keyClick(field(), Qt::Key_Return);
    // Each typed key gives its own change. Return closes the cell first and is reported as a key
    // after that, so the loss of focus comes before it.
    EXPECT_EQ(log, (QStringList{"received 2,1", "changed 2,1 c1x", "changed 2,1 c1xy", "changed 2,1 set", "lost 2,1 set",
                                "key 2,1"}));
    EXPECT_EQ(list->CellTextAt(2, 1), "set");
    EXPECT_EQ(list->ActiveTextControl(), nullptr);
    EXPECT_EQ(active->Text(), "") << "a closed cell's field reads as empty";

    // Escape closes the cell as it is.
    log.clear();
    list->EditCellAt(0, 0);
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_EQ(field(), nullptr);
    EXPECT_EQ(list->EditedRow(), -1);
    // Neither a change nor a key is logged for Escape, only the focus coming and going.
    EXPECT_EQ(log, (QStringList{"received 0,0", "lost 0,0 a"}));
}

TEST_F(ListBoxCellTest, APressClosesTheOpenCellAndReportsThatBeforeThePress)
{
    list->EditCellAt(0, 1);
    field()->setCursorPosition(2);
    QTest::keyClicks(field(), "!");
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre(3, 0));
    // By the time the press is reported the edit is stored and the cell has lost its focus, so a
    // press handler sees the finished text.
    EXPECT_EQ(log, (QStringList{"received 0,1", "changed 0,1 a1!", "lost 0,1 a1!", "pressed 3,0"}));
    EXPECT_EQ(field(), nullptr);
    EXPECT_EQ(list->SelectedRowIndex(), 3);
}

TEST_F(ListBoxCellTest, APressThatCellPressedTakesIsNoDoubleClick)
{
    int doubles = 0;
    list->DoublePressed.AddHandler([&](DesktopListBox&, int) { ++doubles; });
    // The count is not reset between the rounds, so the taken presses must come first: it stays 0
    // in that round and reaches 1 in the next.
    for (bool taken : {true, false}) {
        consume = taken;
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre(4, 0));
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre(4, 0));
        EXPECT_EQ(doubles, taken ? 0 : 1) << taken;
    }
}

TEST_F(ListBoxCellTest, MouseWheelDecidesWhetherTheListScrolls)
{
    bool take = true;
    QStringList wheels;
    list->MouseWheel.AddHandler([&](DesktopListBox&, int x, int y, int dx, int dy) {
        wheels << QString("%1,%2 %3,%4").arg(x).arg(y).arg(dx).arg(dy);
        return take;
    });
    // Sends one notch of the wheel, 120 units towards the end of the list, and returns where the
    // list stands once the events are handled.
    auto turn = [&] {
        QPoint const at(40, 30);
        QWheelEvent event(at, view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view()->viewport(), &event);
        qvtest::flushEvents();
        return list->ScrollPosition();
    };
    // The handler returns true and so takes the event; the list must stay at the top.
    EXPECT_EQ(turn(), 0);
    ASSERT_EQ(wheels.size(), 1);
    // The handler gets its point in the list's coordinates, so the viewport's offset within the
    // view has to be added to 40,30.
    QPoint const inList = view()->viewport()->mapTo(view(), QPoint(40, 30));
    // The distance is in lines, with down as positive: at a setting of 3 lines, one notch of -120
    // is reported as 0,3.
    EXPECT_EQ(wheels[0], QString("%1,%2 0,%3").arg(inList.x()).arg(inList.y()).arg(QApplication::wheelScrollLines()));
    take = false;
    EXPECT_GT(turn(), 0);
}

TEST_F(ListBoxCellTest, ARowMarkedExpandableOpensAndLosesItsChildrenWithTheMark)
{
    // The child is added while its parent is being opened, which puts it below that row instead of
    // at the end of the list.
    list->RowExpanded.AddHandler([](DesktopListBox& box, int) { box.AddRow({"child"}); });
    EXPECT_FALSE(list->RowExpandableAt(5));
    list->RowExpandableAt(5, true);
    list->RowExpandedAt(5, true);
    // The child takes index 6 and pushes g down to 7. Once the mark is gone the child is gone too,
    // and g is back at 6.
    ASSERT_EQ(list->CellTextAt(6, 0), "child");
    EXPECT_EQ(list->RowDepthAt(6), 1);
    list->RowExpandableAt(5, false);
    EXPECT_FALSE(list->RowExpandedAt(5));
    EXPECT_EQ(list->CellTextAt(6, 0), "g");
}

TEST_F(ListBoxCellTest, TheTextContextIsWhatTheCellLeavesForTheText)
{
    auto picture = std::make_shared<Picture>(16, 16);
    list->RowImageAt(0, picture);
    list->RowImageAt(1, picture);
    list->RowExpandableAt(0, true);
    list->RowExpanded.AddHandler([&](DesktopListBox& box, int) {
        box.AddRow({"deeper"});
        box.RowImageAt(box.LastAddedRowIndex(), picture);
    });
    // Must come after the handler is attached, since that adds the child. The child becomes row 1
    // with a picture of its own, and b moves down to row 2.
    list->RowExpandedAt(0, true);
    std::map<std::pair<int, int>, double> widths;
    std::map<std::pair<int, int>, double> measured;
    // Width and text are measured inside the handler with the Graphics it is handed. No font is
    // set here, so the measure shows which font the list has chosen.
    list->PaintCellText.AddHandler([&](DesktopListBox&, Graphics& g, int row, int column, int, int) {
        widths[{row, column}] = g.Width();
        measured[{row, column}] = g.TextWidth("Measure me");
        return false;
    });
    // Repaint draws at once instead of queueing, so the maps are filled before they are read.
    view()->viewport()->repaint();
    // A cell that was not painted reads as 0 here, because looking it up adds an empty entry.
    auto const width = [&](int row, int column) { return widths[std::make_pair(row, column)]; };
    auto const columnWidth = [&](int column) { return double(view()->columnWidth(column)); };
    EXPECT_EQ(width(0, 1), columnWidth(1));
    // With a column 100 wide the text must get less than 68, after 16 each for the triangle and
    // the picture.
    EXPECT_LT(width(0, 0), columnWidth(0) - 16 - 16) << "the triangle and the picture are left out";
    // Both rows have a picture of the same size, so the difference that remains is one level of
    // indentation.
    EXPECT_EQ(width(0, 0) - width(1, 0), 16) << "a deeper row is indented further";
    QFontMetricsF const metrics(view()->font());
    EXPECT_NEAR(measured[std::make_pair(0, 0)], metrics.horizontalAdvance("Measure me"), 1.0) << "measured in the list's font";
}

} // namespace
