/*
 * Drives a list box through its own calls and through Qt events sent straight to the tree view
 * beneath it, then checks rows, selection, pixels and what the event handlers saw. The base
 * fixture puts one list into a window, and its helpers turn row numbers into view coordinates for
 * clicks and drops. A derived fixture sets a very long update interval, so that rows the list
 * already has can be told apart from rows its view's model has been given. Many tests walk a case
 * table over the same list, so state left by one case is the start of the next unless the loop
 * resets it.
 */
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"
#include "ravik/core/Exceptions.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include "tests/support/qt/PaintCounter.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

using namespace ravik;

namespace {

class ListBoxTest : public qvtest::QtTest {
protected:
    // The window stays hidden here. Tests that depend on real geometry, painting or focus call
    // show() themselves, and the ones that edit cells or read rows work without it.
    ListBoxTest()
    {
        window = DesktopWindow::Implicit<DesktopWindow>();
        list = window->NewControl<DesktopListBox>("List", 0, 0, 200, 200);
    }

    // Adds top-level rows of the given depths by expanding their parents.
    void addTree()
    {
        // The children do not exist yet: they are made inside the RowExpanded handler, which
        // therefore has to be in place before the first RowExpandedAt below.
        list->AddExpandableRow("root");
        // The handler stays on the list after this helper returns, so a folder that a test shuts
        // and opens again is filled anew. Some tests call the helper repeatedly on one list and
        // still expect each child once, which relies on a new handler taking the place of the
        // earlier one.
        list->RowExpanded.AddHandler([](DesktopListBox& box, int row) {
            if (box.CellTextAt(row, 0) == "root") {
                box.AddExpandableRow("child");
                box.AddRow({"leaf", "second"});
            } else if (box.CellTextAt(row, 0) == "child") {
                box.AddRow({"grandchild"});
            }
        });
        // The order matters: row 1 is "child" because opening row 0 has just put it there. The
        // outcome is root, child, grandchild, leaf at depths 0, 1, 2, 1.
        list->RowExpandedAt(0, true);
        list->RowExpandedAt(1, true);
    }

    // The cast is unchecked and holds as long as the list's widget is a QTreeView. Going through
    // it lets a test see the model and geometry that Qt sees, beside what the list reports.
    QTreeView* view() const { return static_cast<QTreeView*>(list->widget()); }
    // The rectangle is in viewport coordinates, the space in which press() and drop() send their
    // events. For an invalid index visualRect gives an empty rectangle, so a row must be in the
    // view's model before its place can be asked for.
    QRect cell(int row, int column) const { return view()->visualRect(view()->model()->index(row, column)); }
    void show()
    {
        // Flushing runs the pending layout and paint events, so that positions read afterwards are
        // the ones on screen.
        window->Show();
        qvtest::flushEvents();
    }
    // Sends one event of the given type at a viewport position. With the default type it makes a
    // whole click; a double click or a bare release goes out alone.
    void press(QPoint at, QEvent::Type type = QEvent::MouseButtonPress, Qt::MouseButton button = Qt::LeftButton)
    {
        QPointF const global = view()->viewport()->mapToGlobal(QPointF(at));
        QMouseEvent event(type, QPointF(at), global, button, button, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &event);
        // A press is completed by a release at the same point, so that no half-finished click or
        // drag is left behind for the next step of a test.
        if (type == QEvent::MouseButtonPress) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view()->viewport(), &release);
        }
    }
    // The event goes directly to the view, so the list needs no keyboard focus for it. The text is
    // empty unless given; a test that types a character has to pass it as well as the key code.
    void key(int code, QString const& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(view(), &event);
    }
    // Drops the data on the upper part of a row (RowCount: below the rows);
    // whether the view took it.
    bool drop(QMimeData const& data, int row)
    {
        // Two pixels below the row's top edge counts as its upper part. For row == RowCount the
        // point lies two pixels above the viewport's bottom, which is below the rows as long as
        // they do not fill the view.
        QPoint const at = row < list->RowCount() ? cell(row, 0).topLeft() + QPoint(5, 2)
                                                 : QPoint(5, view()->viewport()->height() - 2);
        // A drop follows an accepted enter, as in a real drag. A refused enter ends the attempt
        // here, so no drop event is sent and the result is false.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &event);
        return event.isAccepted();
    }
    // Gives one string per row with a dot for each level of depth, so order and nesting are
    // compared together: a grandchild at depth 2 reads "..grandchild", a top-level row has no dot.
    QStringList texts() const
    {
        QStringList shown;
        for (int row = 0; row < list->RowCount(); ++row)
            shown << QString(list->RowDepthAt(row), QLatin1Char('.')) + list->CellTextAt(row, 0);
        return shown;
    }

    // Declared before the list and so released after it. Tests also use it as the parent for
    // further controls.
    std::shared_ptr<DesktopWindow> window;
    std::shared_ptr<DesktopListBox> list;
};

TEST_F(ListBoxTest, ExpandingInsertsChildrenAfterTheRowOneLevelDeeper)
{
    list->ColumnCount(2);
    addTree();
    // Added once both expansions are over, so it goes to the end at depth 0 and not under the
    // folder that was opened last.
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
    // Row 3 is "leaf", added with two texts, and the second one fills column 1.
    EXPECT_EQ(list->CellTextAt(3, 1), "second");
    // Reading a column past the last one gives an empty text, whereas a row past the end throws,
    // as the bounds test below shows.
    EXPECT_EQ(list->CellTextAt(3, 7), "");

    // Shutting the root takes its whole subtree along, the grandchild two levels down included:
    // five rows less three leaves "root" and "after".
    list->RowExpandedAt(0, false);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->CellTextAt(1, 0), "after");
}

TEST_F(ListBoxTest, TagsSelectionAndBounds)
{
    list->AddRow({"a"});
    list->AddRow({"b"});
    // The call with a value stores it and the call without one reads it back. The list's other
    // properties are paired in the same way.
    list->RowTagAt(1, Variant(42));
    EXPECT_EQ(list->RowTagAt(1).Int32Value(), 42);
    int changes = 0;
    list->SelectionChanged.AddHandler([&](DesktopListBox&) { ++changes; });
    list->SelectedRowIndex(1);
    EXPECT_EQ(list->SelectedRowIndex(), 1);
    EXPECT_EQ(changes, 1);
    // The row below moves up, so "b" is now row 0 and the list has one row, which puts index 5 out
    // of bounds.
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
    // The cell is read inside the handler, which is what proves the order: had the key been
    // reported before the text was stored, the record would hold the old text.
    list->CellKeyDown.AddHandler([&](DesktopListBox& box, int row, int column, QString key) {
        reported << QString("%1,%2 %3 %4").arg(row).arg(column).arg(key == "\r" ? "return" : "tab").arg(box.CellTextAt(row, column));
        return false;
    });
    auto openEditor = [&]() -> QLineEdit* {
        for (QLineEdit* e : list->widget()->findChildren<QLineEdit*>()) {
            // Tests isHidden and not isVisible because this test leaves the window hidden: a child
            // of a hidden window is not visible even while its editor is open.
            if (!e->isHidden())
                return e;
        }
        return nullptr;
    };
    list->EditCellAt(1, 1);
    ASSERT_TRUE(openEditor());
    openEditor()->setText("typed");
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Tab is sent to the editor itself, not to the view. It ends the editing, after which
    // EditedRow is -1.
    QApplication::sendEvent(openEditor(), &tab);
    EXPECT_EQ(list->CellTextAt(1, 1), "typed");
    EXPECT_EQ(list->EditedRow(), -1);

    // Opening another cell stores the one still open.
    list->EditCellAt(0, 1);
    openEditor()->setText("first");
    // No key is pressed in this move from (0,1) to (0,0), so "first" is stored without an entry in
    // the reported list.
    list->EditCellAt(0, 0);
    EXPECT_EQ(list->CellTextAt(0, 1), "first");
    EXPECT_EQ(list->EditedColumn(), 0);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(openEditor(), &ret);
    // Two entries for three opened cells: the one left by opening another cell is absent. The
    // second reads "a" because that editor was closed with its text unchanged.
    EXPECT_EQ(reported, QStringList({"1,1 tab typed", "0,0 return a"}));
    // With two columns the highest index is 1, so column 2 is refused even though reading its text
    // would give an empty string.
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
    // The widths are read back as the text that was set, star included, and not as computed
    // pixels.
    EXPECT_EQ(list->ColumnWidths(), "40,*");
    EXPECT_EQ(list->HeaderAt(0), "");
    EXPECT_EQ(list->HeaderAt(1), "Value");
    EXPECT_TRUE(list->RowSelectedAt(1));
    EXPECT_FALSE(list->RowSelectedAt(0));
    list->RowSelectedAt(1, false);
    // Unselecting the one selected row leaves no selection, which reads as -1.
    EXPECT_EQ(list->SelectedRowIndex(), -1);
}

TEST_F(ListBoxTest, FoldersOpenAndCloseFromTheirTriangleAndTheArrowKeys)
{
    addTree();
    // Starts from a shut root. Its children are gone with it, so opening it later brings back
    // "child" shut, without the grandchild. The collapse handler is added after this line and does
    // not see this first one.
    list->RowExpandedAt(0, false);
    QStringList events;
    list->RowCollapsed.AddHandler([&](DesktopListBox&, int row) { events << QString("collapsed %1").arg(row); });
    show();
    // The triangle moves 16 pixels to the right per level: at depth 0 the point is 10 pixels from
    // the cell's left edge, at depth 1 it is 26.
    auto triangle = [&](int row) { return cell(row, 0).topLeft() + QPoint(2 + 16 * list->RowDepthAt(row) + 8, 8); };
    struct Step {
        char const* what;
        std::function<void()> act;
        QStringList rows;
    };
    // The steps build on one another and cannot be reordered. Opening "child" at row 1 puts the
    // grandchild at row 2 and moves "leaf" to row 3, which is why the following step selects row
    // 3.
    Step const steps[] = {
        {"a click on the text leaves the folder shut", [&] { press(cell(0, 0).topLeft() + QPoint(120, 8)); }, {"root"}},
        {"a click on the triangle opens it", [&] { press(triangle(0)); }, {"root", ".child", ".leaf"}},
        {"Right opens the selected folder", [&] { list->SelectedRowIndex(1); key(Qt::Key_Right); },
         {"root", ".child", "..grandchild", ".leaf"}},
        {"Right on a leaf changes nothing", [&] { list->SelectedRowIndex(3); key(Qt::Key_Right); },
         {"root", ".child", "..grandchild", ".leaf"}},
        {"Left shuts the selected folder and its children go", [&] { list->SelectedRowIndex(0); key(Qt::Key_Left); },
         {"root"}},
        {"a double click on the triangle opens it once", [&] { press(triangle(0), QEvent::MouseButtonDblClick); },
         {"root", ".child", ".leaf"}},
    };
    for (Step const& step : steps) {
        step.act();
        EXPECT_EQ(texts(), step.rows) << step.what;
    }
    // Of all the steps just the Left key shuts a folder, so one collapse is recorded. Opening by
    // triangle, key or double click adds nothing here.
    EXPECT_EQ(events, QStringList{"collapsed 0"});
    EXPECT_TRUE(list->RowExpandedAt(0));
}

TEST_F(ListBoxTest, AClickOnACheckBoxTurnsItOverAndRaisesCellAction)
{
    list->ColumnCount(2);
    // Gives a width for the first column alone, so the second starts about 100 pixels into the 200
    // pixel list.
    list->ColumnWidths("100");
    list->AddRow({"on", "x"});
    list->AddRow({"off", "y"});
    list->CellCheckBoxValueAt(0, 1, true);
    list->CellCheckBoxValueAt(1, 1, false);
    QStringList actions;
    list->CellAction.AddHandler([&](DesktopListBox& box, int row, int column) {
        // Records the value as it stands when the handler runs, as 1 or 0. Row 0 starts checked,
        // so a click on its box reports 0: the box has turned over before CellAction is raised.
        actions << QString("%1,%2 %3").arg(row).arg(column).arg(box.CellCheckBoxValueAt(row, column));
    });
    bool consume = false;
    // For a click 6 pixels into column 1 this holds only if x is counted from the cell's edge;
    // counted from the viewport it would be over 100.
    list->CellPressed.AddHandler([&](DesktopListBox&, int, int, int x, int) { return consume && x < 20; });
    show();
    struct Case {
        int row;
        int column;
        int x; // from the cell's left edge
        bool consumed; // by CellPressed
        QString action; // empty: none
        bool after;
        int selected; // the click selects its row unless CellPressed took it
    };
    // The cases share one list. Row 1's box goes on in the second case and has to stay on through
    // the rest. In the last case the press is taken, so the box keeps its value and the selection
    // stays on row 0, where the case before put it.
    Case const cases[] = {
        {0, 1, 6, false, "0,1 0", false, 0}, // on the box
        {1, 1, 6, false, "1,1 1", true, 1},  // on the box
        {1, 1, 80, false, "", true, 1},      // on the cell's text, past the box
        {0, 0, 6, false, "", false, 0},      // a cell without a box
        {1, 1, 6, true, "", true, 0},        // CellPressed took the click
    };
    for (Case const& c : cases) {
        actions.clear();
        consume = c.consumed;
        press(cell(c.row, c.column).topLeft() + QPoint(c.x, cell(c.row, c.column).height() / 2));
        EXPECT_EQ(actions, c.action.isEmpty() ? QStringList() : QStringList{c.action}) << c.row << "," << c.column << " x " << c.x;
        // Reads column 1 whichever column was clicked, so the click on the cell without a box is
        // also checked to leave its neighbour's box alone.
        EXPECT_EQ(list->CellCheckBoxValueAt(c.row, 1), c.after) << c.row;
        EXPECT_EQ(list->SelectedRowIndex(), c.selected) << c.row << "," << c.column << " x " << c.x;
    }
}

TEST_F(ListBoxTest, PaintEventsDrawEachCellInItsOwnCoordinatesAndDecideWhatTheListDraws)
{
    list->DefaultRowHeight(20);
    for (char const* text : {"blue", "filled", "hidden", "plain"})
        list->AddRow({QString(text) + " WWWW"});
    // Cells are kept as row * 10 + column. With one column and four rows that gives 0, 10, 20 and
    // 30, and any other value would mean a call for a cell that does not exist.
    QSet<int> backgrounds;
    std::map<int, QPoint> textAt;
    list->PaintCellBackground.AddHandler([&](DesktopListBox&, Graphics& g, int row, int column) {
        backgrounds.insert(row * 10 + column);
        if (row != 1)
            return false;
        // The rectangle is far larger than the cell and starts at 0,0, so it tests both that the
        // origin is the cell's own corner and that the drawing is cut off at the cell's edges.
        g.DrawingColor(Color::RGB(255, 0, 0));
        g.FillRectangle(0, 0, 1000, 1000); // clipped to the cell
        return true;
    });
    list->PaintCellText.AddHandler([&](DesktopListBox&, Graphics& g, int row, int, int x, int y) {
        textAt[row] = QPoint(x, y);
        // Returning false after setting the colour leaves the text to the list, which then draws
        // it in that colour.
        if (row == 0)
            g.DrawingColor(Color::RGB(0, 0, 255));
        return row == 1 || row == 2; // no text over the filled cell, none at all in row 2
    });
    show();
    // The grab paints the viewport, so the handlers above have run for the rows before their
    // records are read below.
    QImage const image = view()->viewport()->grab().toImage();
    EXPECT_EQ(backgrounds, (QSet<int>{0, 10, 20, 30}));
    for (auto const& [row, at] : textAt) {
        EXPECT_GT(at.x(), 0) << row;
        EXPECT_TRUE(at.y() > 0 && at.y() < 20) << row << " baseline " << at.y();
    }
    // Counts the pixels of a row's cell that pass the test. Cell rectangles index the image
    // directly, which needs one image pixel per viewport pixel.
    auto count = [&](int row, auto const& test) {
        int found = 0;
        QRect const area = cell(row, 0);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += test(image.pixelColor(x, y)) ? 1 : 0;
        return found;
    };
    // Ranges and not exact colours, because smoothed glyph edges blend the text colour with the
    // background.
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 50 && c.blue() < 50; };
    auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 80 && c.green() < 80; };
    auto ink = [](QColor c) { return c.lightness() < 110; };
    // Each pixel of the filled cell has to be red, so the fill reaches the edges and no text lies
    // over it. The next check shows that none of it spilled into the rows above and below.
    EXPECT_EQ(count(1, red), cell(1, 0).width() * cell(1, 0).height());
    EXPECT_EQ(count(0, red) + count(2, red), 0);
    EXPECT_GT(count(0, blue), 0);
    EXPECT_EQ(count(2, ink), 0);
    EXPECT_GT(count(3, ink), 0);
    // The blue set while painting row 0 must not carry over to a later row, which draws in its
    // ordinary colour.
    EXPECT_EQ(count(3, blue), 0);
}

// A window opening over the list and closing again: Qt draws every row and
// the header anew for the selection's inactive colours. Where the palette
// gives the inactive state the colours of the active one nothing is drawn
// again; where it gives others, the rows and the header are drawn in them.
TEST_F(ListBoxTest, AnotherWindowOverTheListRedrawsItOnlyWhenTheInactiveColoursDiffer)
{
    list->HasHeader(true);
    list->HeaderAt(0, "Name");
    list->AddRow({"one"});
    list->AddRow({"two"});
    list->SelectedRowIndex(1);
    // The keyboard focus is elsewhere: a view that loses or gains it is
    // drawn again for its focus.
    auto* field = new QLineEdit(window->widget());
    field->setGeometry(0, 205, 100, 20);
    show();
    field->setFocus();
    // The window has to be active first, since the test measures what happens as it loses and
    // regains that state.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view()->window()));
    for (bool const differ : {false, true}) {
        QPalette palette = view()->palette();
        QColor const active = palette.color(QPalette::Active, QPalette::Highlight);
        // The first pass makes the two colours equal and the second makes the inactive one darker,
        // so both outcomes are set here and do not depend on the platform's palette.
        palette.setColor(QPalette::Inactive, QPalette::Highlight, differ ? active.darker(150) : active);
        view()->setPalette(palette);
        // Setting the palette may itself cause a repaint. It is flushed before the counters exist,
        // so that they see just what the other window causes.
        qvtest::flushEvents();
        qvtest::PaintCounter const rows(view()->viewport());
        qvtest::PaintCounter const heading(view()->header()->viewport());
        auto other = std::make_shared<DesktopWindow>();
        other->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(other->widget()));
        qvtest::flushEvents();
        EXPECT_EQ(rows.paints > 0, differ) << "inactive " << rows.paints;
        EXPECT_EQ(heading.paints > 0, differ) << "inactive " << heading.paints;
        // The counter keeps running, so the number so far is kept to tell the paints of becoming
        // active again from the earlier ones.
        int const drawn = rows.paints;
        other->Close();
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view()->window()));
        qvtest::flushEvents();
        EXPECT_EQ(rows.paints > drawn, differ) << "active again " << rows.paints;
    }
    // With the same colours, a list that holds the keyboard focus is drawn
    // again as the focus leaves with its window.
    QPalette palette = view()->palette();
    // The loop ended with differing colours. They are made equal again so that any paint counted
    // below comes from the focus and not from the colours.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    view()->setPalette(palette);
    view()->setFocus();
    qvtest::flushEvents();
    // The counter is made after the focus has arrived and its own repaint is flushed.
    qvtest::PaintCounter const focused(view()->viewport());
    auto other = std::make_shared<DesktopWindow>();
    other->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other->widget()));
    qvtest::flushEvents();
    EXPECT_GT(focused.paints, 0);
    other->Close();
}

TEST_F(ListBoxTest, AClaimedPressIsReleasedWhereTheButtonComesUp)
{
    list->ColumnCount(2);
    for (char const* text : {"a", "b", "c"})
        list->AddRow({text, "x"});
    show();
    bool claim = true;
    list->CellPressed.AddHandler([&](DesktopListBox&, int, int, int, int) { return claim; });
    QStringList released;
    list->CellReleased.AddHandler(
        [&](DesktopListBox&, int row, int column) { released << QString("%1,%2").arg(row).arg(column); });
    // Thirty pixels below the last row but still within the first column's width: a release there
    // reports row -1 and column 0.
    QPoint const below = cell(2, 0).bottomLeft() + QPoint(4, 30);
    struct Case {
        bool claimed;
        QPoint down;
        QPoint up;
        QStringList seen;
    };
    // The release is reported for the place where the button comes up, not where it went down:
    // pressed on 0,1 and let go on 2,1 gives "2,1". A press that CellPressed did not claim gives
    // no release at all.
    Case const cases[] = {
        {true, cell(0, 1).center(), cell(2, 1).center(), {"2,1"}},
        {true, cell(1, 0).center(), below, {"-1,0"}},
        {false, cell(0, 1).center(), cell(1, 1).center(), {}},
    };
    for (Case const& c : cases) {
        released.clear();
        claim = c.claimed;
        QWidget* const area = view()->viewport();
        // The press is built by hand because press() would add a release at the same point, and
        // this test needs it somewhere else.
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(c.down), area->mapToGlobal(QPointF(c.down)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &down);
        EXPECT_TRUE(released.isEmpty());
        // With the release type press() sends that one event and nothing more.
        press(c.up, QEvent::MouseButtonRelease);
        EXPECT_EQ(released, c.seen) << c.claimed;
    }
}

TEST_F(ListBoxTest, ACellWhoseBackgroundItsHandlerPaintedStillShowsItsText)
{
    list->DefaultRowHeight(20);
    list->AddRow({"WWWW WWWW"});
    // The empty row is the control: it has the same swatch and no text, so ink found in row 0 but
    // not here must be the text.
    list->AddRow({""});
    // Only a background handler: a light swatch under each cell.
    list->PaintCellBackground.AddHandler([](DesktopListBox&, Graphics& g, int, int) {
        // Yellow has a lightness of about 127, above the limit of 110 used below, so the swatch
        // itself is not counted as ink.
        g.DrawingColor(Color::RGB(255, 255, 0));
        g.FillRectangle(0, 0, g.Width(), g.Height());
        return true;
    });
    show();
    QImage const image = view()->viewport()->grab().toImage();
    auto ink = [&](int row) {
        int found = 0;
        QRect const area = cell(row, 0);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += image.pixelColor(x, y).lightness() < 110 ? 1 : 0;
        return found;
    };
    EXPECT_GT(ink(0), 0);
    EXPECT_EQ(ink(1), 0);
}

TEST_F(ListBoxTest, AContextMenuGoesToTheListAndWithoutAHandlerToItsWindow)
{
    list->HasHeader(true);
    list->HeaderAt(0, "Devices");
    list->AddRow({"a"});
    show();
    // Empty is a handler that answers true but adds no items. It differs from None in that the
    // list has answered, so the window is not asked and no menu opens.
    enum class Handler { None, Empty, Items };
    struct Case {
        Handler handler;
        char const* queued; // the scripted choice; nullptr when no menu may pop up
        QString listChose;
        bool windowAsked;
    };
    Case const cases[] = {
        {Handler::Items, "Remove", "Remove", false},
        {Handler::Empty, nullptr, "", false},
        {Handler::None, nullptr, "", true},
    };
    for (Case const& c : cases) {
        QString chose;
        QPoint asked(-1, -1);
        bool windowAsked = false;
        // Takes away the handler of the case before; without this the None case would still have
        // one.
        list->ConstructContextualMenu.RemoveHandler();
        if (c.handler != Handler::None) {
            bool const items = c.handler == Handler::Items;
            // The flag is captured by value and the position by reference, since the position is
            // read after the event has been handled.
            list->ConstructContextualMenu.AddHandler([&asked, items](DesktopListBox&, DesktopMenuItem& base, int x, int y) {
                asked = QPoint(x, y);
                if (items) {
                    base.AddMenu(std::make_shared<DesktopMenuItem>("About"));
                    base.AddMenu(std::make_shared<DesktopMenuItem>("Remove"));
                }
                return true;
            });
        }
        list->ContextualMenuItemSelected.AddHandler([&](DesktopListBox&, DesktopMenuItem& item) {
            chose = item.Text();
            return true;
        });
        window->ConstructContextualMenu.AddHandler([&](DesktopMenuItem&, int, int) {
            windowAsked = true;
            return false;
        });
        // The choice has to be queued before the event is sent, as the menu is opened and answered
        // while the event is being handled.
        if (c.queued)
            Dialogs::QueueChoice(c.queued);
        QPoint const at(7, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &event);
        EXPECT_EQ(chose, c.listChose);
        EXPECT_EQ(windowAsked, c.windowAsked);
        if (c.handler != Handler::None) {
            // The event carries viewport coordinates, while the handler gets them relative to the
            // whole view, so the y value is larger by the height of the header.
            EXPECT_EQ(asked, view()->viewport()->mapTo(view(), at)); // in the list's coordinates, below the header
        }
    }
    // The one queued choice has to be used up. A choice left over would mean that the menu with
    // items was not opened.
    EXPECT_TRUE(Dialogs::AllAnswered());
}

TEST_F(ListBoxTest, ArrowHomeAndEndKeysMoveTheSelectionUnlessKeyDownTakesThem)
{
    for (int row = 0; row < 5; ++row)
        list->AddRow({QString::number(row)});
    QStringList keys;
    bool takeKeys = false;
    list->KeyDown.AddHandler([&](DesktopListBox&, QString key) {
        // Records the code of the first character, or -1 for an empty key, because the arrow and
        // Home keys arrive as control characters that would not show in a failure message.
        keys << QString::number(key.isEmpty() ? -1 : key.at(0).unicode());
        return takeKeys;
    });
    show();
    struct Case {
        int from;
        int key;
        bool taken;
        int expected;
        int code; // what KeyDown saw
    };
    // Down on the last row stays there and raises no SelectionChanged. In the last case the
    // handler takes the key, so the selection stays on row 2 although KeyDown saw code 31.
    Case const cases[] = {
        {0, Qt::Key_Down, false, 1, 31}, {3, Qt::Key_Up, false, 2, 30}, {4, Qt::Key_Down, false, 4, 31},
        {3, Qt::Key_Home, false, 0, 1},  {1, Qt::Key_End, false, 4, 4},  {2, Qt::Key_Down, true, 2, 31},
    };
    int changes = 0;
    list->SelectionChanged.AddHandler([&](DesktopListBox&) { ++changes; });
    for (Case const& c : cases) {
        list->SelectedRowIndex(c.from);
        // Cleared after the start row is set, because setting it may raise SelectionChanged on its
        // own account.
        keys.clear();
        changes = 0;
        takeKeys = c.taken;
        key(c.key);
        EXPECT_EQ(list->SelectedRowIndex(), c.expected) << "from " << c.from << " key " << c.key;
        EXPECT_EQ(changes, c.expected == c.from ? 0 : 1) << "from " << c.from << " key " << c.key;
        EXPECT_EQ(keys, QStringList{QString::number(c.code)});
    }
    // A letter goes to KeyDown and leaves the selection ("4" would match row 4).
    list->SelectedRowIndex(0);
    keys.clear();
    takeKeys = false;
    key(Qt::Key_4, "4");
    // What is recorded is the character's code, 52, and not the digit 4.
    EXPECT_EQ(keys, QStringList{QString::number('4')});
    EXPECT_EQ(list->SelectedRowIndex(), 0);
}

TEST_F(ListBoxTest, TabReachesKeyDownAndStaysInTheListOnlyWhenUsed)
{
    // A second list gives Tab somewhere to go. Without another control that takes focus, the
    // unused Tab could not be told from the used one.
    auto other = window->NewControl<DesktopListBox>("Other", 0, 210, 200, 50);
    list->AddRow({"row"});
    QStringList keys;
    bool takeKeys = true;
    list->KeyDown.AddHandler([&](DesktopListBox&, QString key) {
        keys << QString::number(key.at(0).unicode());
        return takeKeys;
    });
    show();
    // The keyboard focus is checked through QApplication, and a widget gets it just while its
    // window is active.
    ASSERT_TRUE(qvtest::activate(window->widget()));
    // The unused case comes last, so that after the loop the focus can be checked to have reached
    // the other list.
    for (bool taken : {true, false}) {
        SCOPED_TRACE(taken);
        takeKeys = taken;
        keys.clear();
        list->SetFocus();
        ASSERT_EQ(QApplication::focusWidget(), view());
        QTest::keyClick(view(), Qt::Key_Tab);
        EXPECT_EQ(keys, QStringList({"9"}));
        // A Tab the handler leaves unused moves the focus on as usual.
        EXPECT_EQ(QApplication::focusWidget() == view(), taken);
    }
    EXPECT_EQ(QApplication::focusWidget(), other->widget());
}

TEST_F(ListBoxTest, ASingleSelectionKeepsOneRowAndAMultipleOneAddsRows)
{
    struct Case {
        DesktopListBox::SelectionTypes type;
        std::vector<int> selected; // selected by RowSelectedAt in this order
        int first;
        int count;
    };
    // Selecting 3 and then 1 leaves row 1 alone in a single selection. In a multiple one both
    // stay, and SelectedRowIndex gives 1, the lowest selected row and not the one selected first.
    // With nothing selected it is -1.
    Case const cases[] = {
        {DesktopListBox::SelectionTypes::Single, {3, 1}, 1, 1},
        {DesktopListBox::SelectionTypes::Multiple, {3, 1}, 1, 2},
        {DesktopListBox::SelectionTypes::Multiple, {}, -1, 0},
    };
    for (Case const& c : cases) {
        // Removing the rows also drops the selection of the case before, so each case starts with
        // none.
        list->RemoveAllRows();
        for (int row = 0; row < 5; ++row)
            list->AddRow({QString::number(row)});
        list->SelectionType(c.type);
        for (int row : c.selected)
            list->RowSelectedAt(row, true);
        EXPECT_EQ(list->SelectedRowIndex(), c.first);
        EXPECT_EQ(list->SelectedRowCount(), c.count);
    }
    // In a multiple selection a selected row can be dropped alone.
    list->RowSelectedAt(2, true);
    list->RowSelectedAt(4, true);
    list->RowSelectedAt(2, false);
    EXPECT_EQ(list->SelectedRowIndex(), 4);
    EXPECT_EQ(list->SelectedRowCount(), 1);
}

TEST_F(ListBoxTest, DropsAreTakenOnlyOfAcceptedKinds)
{
    list->AddRow({"a"});
    // The kind is accepted as "CAPS", arrives in a format ending in "caps" and is read below as
    // "Caps": kinds match whatever their letter case.
    list->AcceptRawDataDrop("CAPS");
    show();
    struct Case {
        char const* what;
        char const* format;
        QByteArray bytes;
        bool taken;
    };
    Case const cases[] = {
        {"raw data of the accepted kind", "application/x-ravik-raw-caps", "tile", true},
        {"text", "text/plain", "hello", false},
        {"raw data of another kind", "application/x-ravik-raw-pict", "x", false},
        {"files", "text/uri-list", "file:///etc/passwd\r\n", false},
    };
    for (Case const& c : cases) {
        int drops = 0;
        QByteArray received;
        list->DropObject.AddHandler([&](DesktopListBox&, DragItem& item, DragItem::Types) {
            ++drops;
            received = item.RawData("Caps");
        });
        QMimeData data;
        data.setData(c.format, c.bytes);
        // A kind that is not accepted is refused at the enter event, so DropObject is not raised
        // and the received bytes stay empty.
        EXPECT_EQ(drop(data, 0), c.taken) << c.what;
        EXPECT_EQ(drops, c.taken ? 1 : 0) << c.what;
        EXPECT_EQ(received, c.taken ? c.bytes : QByteArray()) << c.what;
    }
    // The list's own rows are not taken as dropped objects.
    list->AllowRowDragging(true);
    // The handler puts raw data of the accepted kind on the row's item and answers true, which is
    // what makes rowMimeData return data for the drop below.
    list->DragRow.AddHandler([](DesktopListBox&, DragItem& item, int) {
        item.RawData("CAPS", "row");
        return true;
    });
    int drops = 0;
    // Adds one when the item holds the expected kind, so the final count checks both that the
    // handler ran and what it was given.
    list->DropObject.AddHandler([&](DesktopListBox&, DragItem& item, DragItem::Types) { drops += item.RawDataAvailable("caps"); });
    EXPECT_TRUE(drop(*list->rowMimeData(0), 0));
    EXPECT_EQ(drops, 1); // without reordering a row of the list drops like any other object
}

TEST_F(ListBoxTest, DraggingARowOutCarriesWhatDragRowPutsOnTheItem)
{
    list->AddRow({"a"});
    list->AddRow({"b"});
    struct Case {
        bool dragging;
        bool answer;
        bool carries;
    };
    // With dragging off the handler is not asked. When it is asked and answers false there is no
    // data, even though it has already put text on the item. Both must be true for the row to
    // carry anything.
    Case const cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (Case const& c : cases) {
        std::vector<int> asked;
        list->AllowRowDragging(c.dragging);
        list->DragRow.AddHandler([&](DesktopListBox& box, DragItem& item, int row) {
            asked.push_back(row);
            item.Text(box.CellTextAt(row, 0));
            return c.answer;
        });
        std::unique_ptr<QMimeData> const data = list->rowMimeData(1);
        EXPECT_EQ(asked, c.dragging ? std::vector<int>{1} : std::vector<int>{});
        // Stops the test on a mismatch; otherwise the result may be null, as it is in the first
        // two cases.
        ASSERT_EQ(bool(data), c.carries);
        if (data) {
            EXPECT_EQ(data->text(), "b");
        }
    }
    // The list has rows 0 and 1, so index 2 throws. That is a different outcome from the null
    // result of a row that may not be dragged.
    EXPECT_THROW(list->rowMimeData(2), OutOfBoundsException);
}

TEST_F(ListBoxTest, RowsDroppedBackIntoTheListMoveWithTheirChildren)
{
    struct Case {
        int dragged;
        int dropOn; // the row whose upper part takes the drop; RowCount: below every row
        bool refuse;
        QStringList rows;
        QPoint asked; // new position, parent row
    };
    // The rows start as root 0, child 1, grandchild 2, leaf 3, after 4. Positions count the rows
    // as they stood before the move, so dropping below them all asks for 5 with parent -1.
    // Dropping "after" on row 3 puts it before "leaf" under row 0, and its depth becomes 1.
    // Dropping "child" into its own children still asks the handler and is accepted as a drop, but
    // moves nothing.
    Case const cases[] = {
        {0, 5, false, {"after", "root", ".child", "..grandchild", ".leaf"}, {5, -1}},
        {3, 1, false, {"root", ".leaf", ".child", "..grandchild", "after"}, {1, 0}},
        {4, 3, false, {"root", ".child", "..grandchild", ".after", ".leaf"}, {3, 0}},
        {4, 0, true, {"root", ".child", "..grandchild", ".leaf", "after"}, {0, -1}},
        {1, 2, false, {"root", ".child", "..grandchild", ".leaf", "after"}, {2, 1}}, // into its own children
    };
    for (Case const& c : cases) {
        // The list is built afresh for each case, because the one before may have moved its rows.
        list->RemoveAllRows();
        addTree();
        list->AddRow({"after"});
        list->AllowRowReordering(true);
        QPoint asked;
        // Answering true refuses the move. The drop itself still counts as taken, as the check
        // below shows for every case.
        list->DragReorderRows.AddHandler([&](DesktopListBox&, int position, int parent) {
            asked = QPoint(position, parent);
            return c.refuse;
        });
        show();
        EXPECT_TRUE(drop(*list->rowMimeData(c.dragged), c.dropOn));
        EXPECT_EQ(texts(), c.rows) << c.dragged << " to " << c.dropOn;
        EXPECT_EQ(asked, c.asked) << c.dragged << " to " << c.dropOn;
    }
    // Another list's row is no row of this one.
    auto other = window->NewControl<DesktopListBox>("Other", 0, 0, 100, 100);
    other->AddRow({"stranger"});
    other->AllowRowReordering(true);
    // Reordering is allowed in both lists, but the data names a row of another list, so the drop
    // is refused and the row count stays at five.
    EXPECT_FALSE(drop(*other->rowMimeData(0), 0));
    EXPECT_EQ(list->RowCount(), 5);
}

TEST_F(ListBoxTest, RowsAddedWhileExpandingStayInsideTheList)
{
    list->AddRow({"first"});
    list->AddExpandableRow("folder");
    list->AddRow({"last"});
    // Children go in below the row being expanded, at row 2 here, while the handler changes the
    // rows around that place. Removing "last" and "first" leaves the folder at row 0, so the place
    // has to move with it. Once all rows are gone there is no folder left, and "again" goes in as
    // a top-level row.
    list->RowExpanded.AddHandler([](DesktopListBox& box, int) {
        box.RemoveRowAt(2); // a row below the insertion point
        box.RemoveRowAt(0); // a row above it
        box.AddRow({"child"});
        box.RemoveAllRows();
        box.AddRow({"again"});
    });
    list->RowExpandedAt(1, true);
    EXPECT_EQ(texts(), QStringList{"again"}); // its folder is gone
    // The expansion is over, so this row is appended at the end and not placed by what the handler
    // left behind.
    list->AddRow({"later"});
    EXPECT_EQ(texts(), (QStringList{"again", "later"}));
}

TEST_F(ListBoxTest, InsertedRowsCellTagsAndTheHeaderKeepTheirPlace)
{
    list->ColumnCount(2);
    EXPECT_EQ(list->LastRowIndex(), -1);
    list->AddRow({"a"});
    list->AddRow({"c"});
    // The last argument is the depth, so "b" goes in one level below "a" and shows as ".b".
    list->AddRowAt(1, {"b"}, 1);
    list->AddExpandableRowAt(0, "top");
    EXPECT_EQ(texts(), (QStringList{"top", "a", ".b", "c"}));
    // The last added row is the one inserted at the top, index 0, whereas the last row of the list
    // is index 3.
    EXPECT_EQ(list->LastAddedRowIndex(), 0);
    EXPECT_EQ(list->LastRowIndex(), 3);
    EXPECT_TRUE(list->RowExpandableAt(0));
    // The list has four rows, so 5 lies beyond even the position just after the last one.
    EXPECT_THROW(list->AddRowAt(5, {"x"}), OutOfBoundsException);

    list->CellTagAt(2, 1, Variant(50));
    EXPECT_EQ(list->CellTagAt(2, 1).Int32Value(), 50);
    // A tag belongs to one cell: the neighbouring column of the same row still reads as null.
    EXPECT_TRUE(list->CellTagAt(2, 0).IsNull());
    list->AddRowAt(0, {"new"});
    EXPECT_EQ(list->CellTagAt(3, 1).Int32Value(), 50); // the tag moved with its row
    EXPECT_THROW(list->CellTagAt(0, 2, Variant(1)), OutOfBoundsException);

    EXPECT_FALSE(list->HasHeader());
    list->HasHeader(true);
    list->HeaderAt(1, "En");
    EXPECT_TRUE(list->HasHeader());
    // Read from the view's model, which shows that the heading reaches the view and is not just
    // kept by the list.
    EXPECT_EQ(view()->model()->headerData(1, Qt::Horizontal), "En");
}

TEST_F(ListBoxTest, ScrollPositionNamesTheTopRow)
{
    list->DefaultRowHeight(20);
    // Forty rows of 20 pixels make 800 pixels in a list 200 high, so there is room to bring row 12
    // to the top.
    for (int row = 0; row < 40; ++row)
        list->AddRow({QString::number(row)});
    show();
    EXPECT_EQ(list->ScrollPosition(), 0);
    list->ScrollPosition(12);
    EXPECT_EQ(list->ScrollPosition(), 12);
    // A negative position is held to the first row and does not throw.
    list->ScrollPosition(-3);
    EXPECT_EQ(list->ScrollPosition(), 0);
}

TEST_F(ListBoxTest, AListBoxThatGoesBeforeItsWidgetLeavesTheWidgetInert)
{
    // Made with new and without a window, so that the test decides when the list box goes while
    // its widget is still there.
    auto* box = new DesktopListBox;
    box->AddRow({"a"});
    box->CellCheckBoxValueAt(0, 0, true);
    // Becomes null when the widget is destroyed, which tells a widget that is still there from one
    // that has gone.
    QPointer<QWidget> const widget = box->widget();
    box->widget()->resize(100, 100);
    delete box;
    ASSERT_TRUE(widget);
    auto* tree = static_cast<QTreeView*>(widget.data());
    // The widget outlives the list box for a while, but its model must be empty by then, since the
    // rows belonged to the list box.
    EXPECT_EQ(tree->model()->rowCount(), 0);
    // Lands where the check box was. Together with the key and the grab that follow it sends input
    // and painting to a view whose list box no longer exists.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(6, 6), QPointF(6, 6), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(tree, &down);
    tree->grab();
    // The widget goes with the flush of the event queue, not at the delete itself.
    qvtest::flushEvents();
    EXPECT_FALSE(widget);
}

TEST_F(ListBoxTest, AHandlerMayDeleteTheListBoxWhoseEventItHandles)
{
    enum class Via { KeyDown, CellPressed, DropObject };
    for (Via via : {Via::KeyDown, Via::CellPressed, Via::DropObject}) {
        // Each route needs a list box of its own, because the handler deletes it.
        auto* box = new DesktopListBox;
        box->AddExpandableRow("folder");
        // The folder is selected and the press below lands on its triangle, so Right and the click
        // would both go on to open it once the handler has returned false. That later work must
        // notice that the list box is gone.
        box->SelectedRowIndex(0);
        box->AcceptTextDrop();
        box->widget()->resize(100, 100);
        QPointer<QWidget> const widget = box->widget();
        auto* tree = static_cast<QTreeView*>(box->widget());
        QPoint const triangle = tree->visualRect(tree->model()->index(0, 0)).topLeft() + QPoint(10, 5);
        // The captured pointer is not read again after the delete, because the handler itself is
        // held by the list box that is going away.
        box->KeyDown.AddHandler([box](DesktopListBox&, QString) { delete box; return false; });
        box->CellPressed.AddHandler([box](DesktopListBox&, int, int, int, int) { delete box; return false; });
        box->DropObject.AddHandler([box](DesktopListBox&, DragItem&, DragItem::Types) { delete box; });
        if (via == Via::KeyDown) {
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QApplication::sendEvent(tree, &right);
        } else if (via == Via::CellPressed) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(triangle), tree->viewport()->mapToGlobal(QPointF(triangle)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &press);
        } else {
            QMimeData data;
            data.setText("x");
            // The drop is preceded by its enter event, as the view decides there whether it
            // accepts the text.
            QDragEnterEvent enter(triangle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &enter);
            QDropEvent drop(QPointF(triangle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &drop);
        }
        qvtest::flushEvents();
        EXPECT_FALSE(widget) << int(via);
    }
}

// A list box that goes after its window was hidden, its header up and its
// vertical bar in use: its view hides its header on the way out, which
// changes the bar's range. No handler of the list box may run on it by then
// (the sanitizers see such an access).
TEST_F(ListBoxTest, AListBoxGoingInAHiddenWindowHandlesNoSignalOfItsView)
{
    // Declared first and so destroyed last: the view is its child and must still be inside it when
    // the list box is deleted.
    QWidget shown;
    auto* box = new DesktopListBox;
    box->HasHeader(true);
    box->DefaultRowHeight(18);
    for (int row = 0; row < 30; ++row)
        box->AddRow({QStringLiteral("row %1").arg(row)});
    box->widget()->setParent(&shown);
    box->widget()->resize(150, 200);
    // Setting a new parent hides a widget, so it has to be shown again explicitly before its
    // parent is shown.
    box->widget()->show();
    shown.show();
    qvtest::flushEvents();
    QScrollBar* const bar = static_cast<QTreeView*>(box->widget())->verticalScrollBar();
    // Thirty rows of 18 pixels make 540 pixels against a height of 200. Without a range in use
    // there would be no change to it when the header goes.
    ASSERT_GT(bar->maximum(), 0);
    shown.hide();
    int rangeChanges = 0;
    QObject watcher;
    // Connected before the delete, so that the test can prove the signal was sent; otherwise it
    // would pass without testing anything. The watcher as context ends the connection when it
    // goes.
    QObject::connect(bar, &QScrollBar::rangeChanged, &watcher, [&rangeChanges] { ++rangeChanges; });
    delete box;
    // The signal the list box used to handle did come.
    EXPECT_GT(rangeChanges, 0);
    // Runs what the deletion left in the event queue while the parent widget still exists.
    qvtest::flushEvents();
}

// The widths are meant for scroll bars that float over the rows; a bar that
// takes room of its own takes it from the widest sized column, so a narrow
// check column beside it keeps its width.
TEST_F(ListBoxTest, AVerticalScrollBarLeavesTheLastColumnItsWidth)
{
    list->SetBounds(0, 0, 170, 120);
    list->ColumnCount(2);
    // Gives the first column's width; the second takes what is left of the 170 pixels.
    list->ColumnWidths("144");
    list->DefaultRowHeight(18);
    list->AddRow({"one"});
    show();
    QTreeView* const tree = view();
    // Measured with a single row, when no bar is needed, as the width to compare with later.
    int const lastWithoutBar = tree->columnWidth(1);
    ASSERT_EQ(tree->columnWidth(0), 144);
    // Now 31 rows of 18 pixels, 558 in all, against a height of 120, so the bar appears.
    for (int row = 0; row < 30; ++row)
        list->AddRow({QStringLiteral("row %1").arg(row)});
    qvtest::flushEvents();
    ASSERT_TRUE(tree->verticalScrollBar()->isVisible());
    EXPECT_GE(tree->columnWidth(1), lastWithoutBar - 2);
    EXPECT_LT(tree->columnWidth(0), 144);
    // The column on screen has become narrower, but the setting still reads as it was given, so
    // the full width can be restored when the bar goes.
    EXPECT_EQ(list->ColumnWidths(), "144");

    // Without the bar the sized column has its width again.
    list->RemoveAllRows();
    qvtest::flushEvents();
    EXPECT_EQ(tree->columnWidth(0), 144);
}

TEST_F(ListBoxTest, ScreenshotOfFoldersCheckCellsAndPaintedCells)
{
    list->SetBounds(0, 0, 240, 200);
    list->ColumnCount(2);
    list->ColumnWidths("180");
    list->HasHeader(true);
    list->HeaderAt(0, "Driver installed");
    list->HeaderAt(1, "En");
    list->DefaultRowHeight(18);
    addTree();
    auto picture = std::make_shared<Picture>(16, 16);
    picture->Graphics().DrawingColor(Color::RGB(0, 128, 0));
    picture->Graphics().FillRectangle(2, 2, 12, 12);
    // The tree fills rows 0 to 3, so this is row 4, which also gets the picture and the progress
    // tag.
    list->AddRow({"with picture"});
    list->RowImageAt(4, picture);
    for (int row = 0; row < list->RowCount(); ++row)
        list->CellCheckBoxValueAt(row, 1, row % 2 == 0);
    // The tag serves as a percentage for the paint handler below: 60 gives a bar of 60 * (180 -
    // 25) / 100 = 93 pixels. Cells without a tag read as null and get no bar.
    list->CellTagAt(4, 0, Variant(60));
    list->PaintCellBackground.AddHandler([](DesktopListBox& box, Graphics& g, int row, int column) {
        Variant const progress = box.CellTagAt(row, column);
        if (progress.IsNull())
            return false;
        g.DrawingColor(Color::RGB(255, 0, 0));
        // The bar starts at y 15 and is 3 high, so it ends exactly at the bottom of an 18 pixel
        // row.
        g.FillRectangle(25, 15, progress.Int32Value() * (180 - 25) / 100.0, 3);
        return false;
    });
    list->PaintCellText.AddHandler([](DesktopListBox&, Graphics& g, int row, int, int, int) {
        if (row == 3)
            g.DrawingColor(Color::RGB(255, 0, 0));
        return false;
    });
    list->SelectedRowIndex(1);
    show();
    QString const path = qvtest::screenshot(window->widget(), "DesktopListBox_FoldersChecksPainted");
    // Checks that an image was written and can be loaded. How it looks is not compared here.
    EXPECT_FALSE(QImage(path).isNull());
}

TEST_F(ListBoxTest, FocusLostIsReportedAndTheBorderAndFocusRingAreSettings)
{
    auto other = window->NewControl<DesktopListBox>("Other", 0, 210, 200, 50);
    int lost = 0;
    list->FocusLost.AddHandler([&lost](DesktopListBox&) { ++lost; });
    show();
    list->SetFocus();
    // The focus has to go to another control for the first list to lose it. The count is read
    // without flushing, so the event must be raised within this call.
    other->SetFocus();
    EXPECT_EQ(lost, 1);

    EXPECT_TRUE(list->HasBorder());
    list->HasBorder(false);
    EXPECT_FALSE(list->HasBorder());
    // The setting is checked on the view as well, where having no border means a frame width of 0.
    EXPECT_EQ(view()->frameWidth(), 0);
    EXPECT_TRUE(list->AllowFocusRing());
    list->AllowFocusRing(false);
    EXPECT_FALSE(list->AllowFocusRing());
    EXPECT_FALSE(view()->testAttribute(Qt::WA_MacShowFocusRect));
}

TEST_F(ListBoxTest, BoldAndCentredCellsDrawSoAndKeepThoseMarksWithTheirRows)
{
    list->SetBounds(0, 0, 240, 100);
    list->ColumnCount(2);
    // The first column has the same text in every row, so differences in its ink come from the
    // style and the alignment alone.
    for (char const* text : {"plain", "bold", "centre"})
        list->AddRow({"----", QLatin1String(text)});
    list->CellBoldAt(1, 0, true);
    list->CellAlignmentAt(2, 0, DesktopListBox::Alignments::Center);
    EXPECT_FALSE(list->CellBoldAt(0, 0));
    EXPECT_EQ(list->CellAlignmentAt(0, 0), DesktopListBox::Alignments::Default);
    EXPECT_THROW(list->CellBoldAt(9, 0, true), OutOfBoundsException);

    // A row put in before them: the marks move with their rows.
    list->AddRowAt(0, {"----", "first"});
    EXPECT_TRUE(list->CellBoldAt(2, 0));
    EXPECT_EQ(list->CellAlignmentAt(3, 0), DesktopListBox::Alignments::Center);
    EXPECT_FALSE(list->CellBoldAt(1, 0));
    show();

    // Where the text's ink begins and how much of it there is, per row.
    QImage const shot = view()->viewport()->grab().toImage();
    // Walks the cell column by column, so the first dark pixel found is the leftmost one. A cell
    // without ink gives -1 and 0.
    auto ink = [&](int row) {
        QRect const area = cell(row, 0);
        int first = -1;
        int dark = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                if (qGray(shot.pixel(x, y)) < 128) {
                    first = first < 0 ? x : first;
                    ++dark;
                }
            }
        }
        return std::pair(first, dark);
    };
    // Row 0 is the one inserted last, so the plain, bold and centred rows are 1, 2 and 3.
    auto const plain = ink(1);
    auto const bold = ink(2);
    auto const centred = ink(3);
    // Without ink the start would be -1 and the comparisons below would say nothing.
    ASSERT_GE(plain.first, 0);
    EXPECT_GT(bold.second, plain.second);
    EXPECT_GT(centred.first, plain.first + 20);
}

// Cells keep their shaped texts between repaints: a repaint after a cell's
// text changed, or its column's width, draws what the cell holds now.
TEST_F(ListBoxTest, ARepaintDrawsACellsNewTextInItsNewRoom)
{
    list->SetBounds(0, 0, 240, 60);
    list->ColumnCount(2);
    list->ColumnWidths(QStringLiteral("60,180"));
    list->AddRow({"i", "x"});
    show();
    // The width of the dark pixels in row 0's first cell.
    auto inkWidth = [&] {
        QImage const shot = view()->viewport()->grab().toImage();
        QRect const area = cell(0, 0);
        int first = -1;
        int last = -1;
        for (int x = area.left(); x <= area.right(); ++x) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                if (qGray(shot.pixel(x, y)) < 128) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        return first < 0 ? 0 : last - first + 1;
    };
    int const oneLetter = inkWidth();
    // Far too long for the 60 pixel column, so the text is cut: it must grow well beyond the
    // single letter yet stay within the column.
    list->CellTextAt(0, 0, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    int const elided = inkWidth();
    EXPECT_GT(elided, oneLetter + 20);
    EXPECT_LE(elided, 60);
    list->ColumnWidths(QStringLiteral("200,40"));
    qvtest::flushEvents();
    // At 200 pixels the same text has room for much more. A cut text kept from the narrow column
    // would still measure 60 pixels at most and fail here.
    EXPECT_GT(inkWidth(), elided + 80);
}

// A list that takes a row per message: rows added at the top and the last
// dropped, as a capped log does.
class PacedListBoxTest : public ListBoxTest {
protected:
    PacedListBoxTest()
    {
        // Long enough that only reading the view shows the held rows.
        list->UpdateInterval(60 * 60 * 1000);
        list->DefaultRowHeight(20);
        // The signal covers a whole range of rows, so a burst told as one insertion counts once
        // however many rows it holds.
        QObject::connect(view()->model(), &QAbstractItemModel::rowsInserted, view(), [this] { ++announced; });
        QObject::connect(view()->model(), &QAbstractItemModel::rowsRemoved, view(), [this] { ++announced; });
    }

    // Puts each message at row 0 and drops rows from the end until the cap holds, so the newest
    // message is on top. The numbers run on across calls: after 5 and then 3 messages the top row
    // is "m8".
    void log(int messages, int cap)
    {
        for (int i = 0; i < messages; ++i) {
            list->AddRowAt(0, {QStringLiteral("m%1").arg(++added)});
            list->CellTextAt(0, 1, QStringLiteral("cell"));
            while (list->RowCount() > cap)
                list->RemoveRowAt(list->LastRowIndex());
        }
    }
    // Whether the view's model holds every row of the list, cell by cell.
    bool viewMatches() const
    {
        // Asks the model directly. Calls such as SelectedRowIndex or ScrollPosition bring the view
        // up to date first, and the comparison would then succeed whatever had been held back. The
        // texts compared are those of column 0.
        QAbstractItemModel const& model = *view()->model();
        if (model.rowCount() != list->RowCount())
            return false;
        for (int row = 0; row < list->RowCount(); ++row) {
            if (model.data(model.index(row, 0)).toString() != list->CellTextAt(row, 0))
                return false;
        }
        return true;
    }

    // Counts the insertions and removals the view's model has announced, not the rows in them.
    // Tests set it back to 0 when they start measuring.
    int announced = 0;
    // Number of the last message made, from which the row texts are built.
    int added = 0;
};

TEST_F(PacedListBoxTest, RowsReadAtOnceWhileTheViewTakesABurstAsOneChange)
{
    // The same messages go into a list that updates its view at every
    // change: both must end alike.
    auto plain = window->NewControl<DesktopListBox>("Plain", 0, 200, 200, 200);
    auto logBoth = [&](int messages, int cap) {
        // Taken before log() moves the counter on, so that the second list gets exactly the same
        // message numbers.
        int const first = added;
        log(messages, cap);
        for (int i = first; i < added; ++i) {
            plain->AddRowAt(0, {QStringLiteral("m%1").arg(i + 1)});
            while (plain->RowCount() > cap)
                plain->RemoveRowAt(plain->LastRowIndex());
        }
    };
    list->ColumnCount(2);
    show();
    logBoth(5, 100);
    // Setting the selection also brings the view up to date, which is why its model is known to
    // hold five rows further down.
    list->SelectedRowIndex(2); // "m3"
    plain->SelectedRowIndex(2);
    announced = 0;
    logBoth(300, 100);
    // The list has every row at once; the view has not been told yet.
    EXPECT_EQ(list->CellTextAt(0, 0), "m305");
    // The list holds the newest 100 of 305 messages, so its last row is 305 - 99 = 206.
    EXPECT_EQ(list->CellTextAt(99, 0), "m206");
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(view()->model()->rowCount(), 5);

    // Reading the selection shows the held rows first, as one insertion and
    // one removal; the selection went where the other list's went when its
    // row left the capped list, and handlers see the view up to date.
    bool upToDate = false;
    list->SelectionChanged.AddHandler([&](DesktopListBox&) { upToDate = viewMatches(); });
    EXPECT_EQ(list->SelectedRowIndex(), plain->SelectedRowIndex());
    // Three hundred messages reach the view as one insertion and one removal.
    EXPECT_EQ(announced, 2);
    EXPECT_TRUE(upToDate);
    EXPECT_TRUE(viewMatches());

    // A selected row that stays follows its row through held insertions.
    list->SelectedRowIndex(10);
    plain->SelectedRowIndex(10);
    logBoth(7, 100);
    // Seven rows came in above the selected one, so it moves from 10 to 17. Its text stays the
    // same: 305 - 10 and 312 - 17 are both 295.
    EXPECT_EQ(list->SelectedRowIndex(), 17);
    EXPECT_EQ(plain->SelectedRowIndex(), 17);
    EXPECT_EQ(list->CellTextAt(17, 0), "m295");
    EXPECT_TRUE(viewMatches());

    // Emptying the list drops what is held.
    log(3, 100);
    list->RemoveAllRows();
    EXPECT_TRUE(viewMatches());
    log(2, 100);
    // Reading the scroll position brings the view up to date as well, so the two rows logged just
    // before are in the model at the next check.
    EXPECT_EQ(list->ScrollPosition(), 0);
    EXPECT_TRUE(viewMatches());
}

TEST_F(PacedListBoxTest, InputAndPaintingSeeTheHeldRowsAndTheViewCatchesUpByItself)
{
    show();
    log(1, 100);
    log(4, 100); // held: the view shows one row
    ASSERT_EQ(view()->model()->rowCount(), 1);
    // A click where the third row stands selects the third row.
    QPoint const third = cell(0, 0).topLeft() + QPoint(5, 2 * 20 + 5);
    press(third);
    // The press must take in the held rows before it looks for the row under it. With m5, m4, m3
    // on top, 45 pixels down is row 2.
    EXPECT_EQ(list->SelectedRowIndex(), 2);
    EXPECT_EQ(list->CellTextAt(2, 0), "m3");

    log(3, 100);
    // The grab paints the list, and painting shows the held rows too.
    QImage const painted = list->widget()->grab().toImage();
    EXPECT_FALSE(painted.isNull());
    EXPECT_TRUE(viewMatches());

    // Left alone, the view is told after the interval.
    list->UpdateInterval(20);
    log(1, 100);
    log(3, 100);
    // Checked straight after logging, before the event loop has run, so the interval's timer has
    // had no chance to fire.
    EXPECT_FALSE(viewMatches());
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewMatches(); }, 5000));
}

// A window that repaints while messages keep coming: the rows held before
// the repaint are shown by it, and showing them (the view laid out, its
// header's sections resized) asks for no further paint, so the rows that
// come after it stay held. Both with few rows and with more rows than the
// view shows (its scroll bar up).
TEST_F(PacedListBoxTest, AWindowRepaintShowsTheHeldRowsWithOnePaintWhileRowsKeepComing)
{
    show();
    // Ten rows of 20 pixels fill the 200 pixel list, so 1 row leaves the scroll bar down and 30
    // bring it up.
    for (int const shown : {1, 30}) {
        list->RemoveAllRows();
        log(shown, 100);
        list->SelectedRowIndex(); // reading the view shows the rows
        // Clears the paints still waiting, so that the counter made below starts from a quiet
        // view.
        qvtest::flushEvents();
        ASSERT_EQ(view()->verticalScrollBar()->isVisible(), shown > 10);
        log(3, 100); // held
        ASSERT_EQ(view()->model()->rowCount(), shown);
        qvtest::PaintCounter const painted(view()->viewport());
        window->Refresh();
        // Each turn lets waiting events run and then adds a row. If showing rows asked for another
        // paint, a later turn would deliver it and the count would exceed one.
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
            log(1, 100);
        }
        EXPECT_EQ(painted.paints, 1) << shown << " rows shown";
        // The view has the three rows held before the repaint. The twenty that came during the
        // turns are still held, which is why the list itself has 23 more than at the start.
        EXPECT_EQ(view()->model()->rowCount(), shown + 3);
        EXPECT_EQ(list->RowCount(), shown + 23);
    }
}

// At each pace a shown view is told of the held rows within its window's
// next paint, together with the rows that came meanwhile, and never from
// the pace's timer before that paint: telling it lays out every row, and
// the paint would do so once more.
TEST_F(PacedListBoxTest, AtThePaceAShownViewIsToldOfTheHeldRowsOnlyWithinItsWindowsPaint)
{
    show();
    list->UpdateInterval(20);
    // What reaches the window and its view, in order: U an update request
    // of the window, I rows told to the view, P a paint of the view.
    struct Order : QObject {
        std::string seen;
        QObject* window = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == window && event->type() == QEvent::UpdateRequest)
                seen += 'U';
            else if (watched != window && event->type() == QEvent::Paint)
                seen += 'P';
            // Returning false lets each event go on to its target, so watching changes nothing.
            return false;
        }
    } order;
    // Set before the filters are installed, because the filter tells the window from the viewport
    // by this pointer.
    order.window = view()->window();
    order.window->installEventFilter(&order);
    view()->viewport()->installEventFilter(&order);
    QObject::connect(view()->model(), &QAbstractItemModel::rowsInserted, &order, [&order] { order.seen += 'I'; });

    // Rows in quick succession over several paces, each known to be one of
    // a run (as a transfer's pieces are), so that none is shown alone.
    QElapsedTimer running;
    running.start();
    // Ten paces of 20 milliseconds. The short wait in each turn runs the event loop, so that the
    // timer and the window's update requests can come between the messages.
    while (running.elapsed() < 200) {
        list->HoldComingChanges();
        log(1, 1000);
        QTest::qWait(2);
    }
    order.window->removeEventFilter(&order);
    view()->viewport()->removeEventFilter(&order);
    // Makes sure some rows were told to the view during the run; otherwise the loop below would
    // have nothing to check and would pass.
    EXPECT_NE(order.seen.find('I'), std::string::npos) << order.seen;
    // Each insertion must directly follow an update request: "UIPUIP" passes, while an insertion
    // after a paint, as in "UPI", or two in a row fail.
    for (std::size_t at = order.seen.find('I'); at != std::string::npos; at = order.seen.find('I', at + 1))
        EXPECT_TRUE(at > 0 && order.seen[at - 1] == 'U') << order.seen;
    list->SelectedRowIndex(); // reading the view shows the rows
    EXPECT_TRUE(viewMatches());
}

TEST_F(PacedListBoxTest, AnEditedCellKeepsItsRowWhileRowsComeBeforeIt)
{
    list->ColumnTypeAt(0, DesktopListBox::CellTypes::TextField);
    show();
    log(3, 100);
    // The rows are m3, m2, m1, so row 1 is "m2".
    list->EditCellAt(1, 0); // "m2"
    std::shared_ptr<ListBoxTextField> const field = list->ActiveTextControl();
    ASSERT_NE(field, nullptr);
    // Four rows come in above the cell being edited, so its row moves from 1 to 5 while the field
    // stays open.
    log(4, 100);
    field->Text("edited"); // as typed into the open field
    // The text has to reach the cell where its row is now. Row 1 holds "m6" by then and must keep
    // it.
    EXPECT_EQ(list->CellTextAt(5, 0), "edited");
    EXPECT_EQ(list->CellTextAt(1, 0), "m6");
}


TEST_F(ListBoxTest, SortingOrdersTopLevelRowsByTheColumnWithTheirChildrenAndTags)
{
    list->ColumnCount(2);
    for (char const* name : {"zeta", "Alpha", "beta", "alpha"}) {
        list->AddRow({QString::fromLatin1(name), QStringLiteral("x")});
        // The tag repeats the name, so a tag that failed to move with its row shows up as an
        // unequal pair such as "beta/zeta".
        list->RowTagAt(list->LastAddedRowIndex(), Variant(QString::fromLatin1(name)));
    }
    list->SelectedRowIndex(0);
    auto rows = [this] {
        QStringList seen;
        for (int row = 0; row < list->RowCount(); ++row)
            seen << list->CellTextAt(row, 0) + QLatin1Char('/') + list->RowTagAt(row).StringValue();
        return seen;
    };
    // Nothing sorts until a column is chosen.
    list->Sort();
    EXPECT_EQ(rows(), (QStringList{"zeta/zeta", "Alpha/Alpha", "beta/beta", "alpha/alpha"}));

    struct Case {
        DesktopListBox::SortDirections direction;
        QStringList order;
    };
    // Names that differ in letter case alone end up side by side. Descending is the exact mirror
    // of ascending, so "Alpha" and "alpha" change places as well.
    Case const cases[] = {
        {DesktopListBox::SortDirections::Ascending, {"Alpha/Alpha", "alpha/alpha", "beta/beta", "zeta/zeta"}},
        {DesktopListBox::SortDirections::Descending, {"zeta/zeta", "beta/beta", "alpha/alpha", "Alpha/Alpha"}},
    };
    for (Case const& c : cases) {
        list->ColumnSortDirectionAt(0, c.direction);
        list->SortingColumn(0);
        list->Sort();
        EXPECT_EQ(rows(), c.order);
        // Row 0 was selected before the first sort; sorting leaves no selection, so the old index
        // does not point at a different row.
        EXPECT_EQ(list->SelectedRowIndex(), -1);
        EXPECT_EQ(view()->model()->rowCount(), 4);
        // Also reads the view's model, to show that the view took the new order and still has four
        // rows.
        EXPECT_EQ(view()->model()->index(0, 0).data().toString(), c.order[0].section('/', 0, 0));
    }
    EXPECT_THROW(list->SortingColumn(2), OutOfBoundsException);

    // A parent takes its open children along.
    list->RemoveAllRows();
    list->AddRow({"b"});
    // Here "b" is row 0, so the helper's first expansion falls on it and adds no rows. The second
    // opens "root" at row 1, and "child" stays shut, which is why no grandchild appears below.
    addTree();
    list->SortingColumn(0);
    list->ColumnSortDirectionAt(0, DesktopListBox::SortDirections::Descending);
    list->Sort();
    QStringList tree;
    for (int row = 0; row < list->RowCount(); ++row)
        tree << list->CellTextAt(row, 0) + QString::number(list->RowDepthAt(row));
    // Each text is followed by its depth. "root" sorts before "b" in descending order and brings
    // its children in their old order, not sorted among the top-level rows.
    EXPECT_EQ(tree, (QStringList{"root0", "child1", "leaf1", "b0"}));
}

} // namespace
