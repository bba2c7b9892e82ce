// The LED canvas's editing: set-up and reset, the hit test, presses, drags
// that paint, the context menu's Delete, single LEDs and the order of the
// selected frame's layers.
#include "tests/designer/leddesign/LedCanvasFixture.h"

#include "ravik/core/Exceptions.h"
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/RealInput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>

#include <limits>

#include <gtest/gtest.h>

using namespace ledtest;

class LedCanvasEditingTest : public LedCanvasFixture {
protected:
    // Names are listed from index 0 upwards, the back of the stack first. Frame 2 is read without
    // a bounds check, so the open project needs at least three frames, the number Init gives a new
    // one.
    QStringList layerNames() const
    {
        QStringList names;
        for (auto const& each : design().arrayFrames[2]->arrayLayers)
            names << each->name;
        return names;
    }
};

TEST_F(LedCanvasEditingTest, SetUpTakesAProjectOrMakesOne)
{
    // These values differ from what a reset would leave, so the checks below can tell which ones
    // Init puts back and which it keeps.
    pane->isSelectAll = true;
    pane->designMode = QStringLiteral("ViewFrame");
    pane->selectedSequenceIndex = 4;
    pane->Init(3, 4, nullptr);
    ASSERT_TRUE(pane->neoProject);
    EXPECT_EQ(design().rowCount, 3);
    EXPECT_EQ(design().arrayFrames.size(), 3u);
    // The canvas works on its own copy of the layout: equal in content, but a separate object that
    // can be recoloured without touching the project.
    EXPECT_EQ(pane->gridView->ToString(), design().gridLayout->ToString());
    EXPECT_NE(pane->gridView, design().gridLayout);
    EXPECT_EQ(std::tuple(pane->selectedFrameIndex, pane->selectedLayerIndex, pane->selectedSequenceIndex,
                         pane->selectedSequenceFrameIndex),
              std::tuple(-1, -1, -1, -1));
    EXPECT_TRUE(pane->isSelectAll);
    EXPECT_EQ(pane->designMode, "ViewFrame");

    // A project given keeps its size and frames; its layout is rebuilt from
    // its settings, not taken as it came.
    auto given = project(2, 5);
    // An empty grid and a changed count direction make the layout disagree with the project's
    // settings, so a correct grid afterwards must have been rebuilt.
    given->gridLayout = std::make_shared<CGrid>();
    given->countDirection = 2;
    // The 9 by 9 passed here is ignored, because the project brings its own 2 by 5.
    pane->Init(9, 9, given);
    EXPECT_EQ(pane->neoProject, given);
    EXPECT_EQ(given->gridLayout->PixelCount(), 10);
    // Direction 2 counts down the columns: with two rows, column 0 holds LEDs 0 and 1, so column 1
    // starts at 2. Counting along the rows would give 1.
    EXPECT_EQ(pane->Get_GridCell(0, 1)->ledID, 2);
    // The last cell is 4 * 2 + 1 = 9, so 10 is the first number without a cell.
    EXPECT_EQ(pane->Cmd_PixelFromID(9), pane->Get_GridCell(1, 4));
    EXPECT_EQ(pane->Cmd_PixelFromID(10), nullptr);
    // These positions lie just past the four edges of a grid with rows 0 to 1 and columns 0 to 4;
    // they give null, not an exception.
    for (auto [row, column] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 5}})
        EXPECT_EQ(pane->Get_GridCell(row, column), nullptr) << row << "," << column;

    pane->SelectFrame(1);
    // An index outside the frames is ignored, and the earlier selection stays.
    for (std::int64_t index : {-1, 3})
        pane->SelectFrame(index);
    EXPECT_EQ(pane->selectedFrameIndex, 1);
}

TEST_F(LedCanvasEditingTest, ResetColoursTheLayoutCopyOnly)
{
    open(2, 3);
    // The colour is changed after the project is open, so cells can have it only if Reset puts it
    // there.
    design().defaultColor = rgb(0x336699);
    pane->Get_GridCell(1, 2)->enabled = false;
    pane->selectedSequenceIndex = 0;
    pane->Event_MouseDown(centre(0, 0).x(), centre(0, 0).y());
    ASSERT_TRUE(pane->SelectedCell());
    pane->Reset();
    // Reset drops the selected frame and layer but leaves the sequence index at 0.
    EXPECT_EQ(std::tuple(pane->selectedFrameIndex, pane->selectedLayerIndex, pane->selectedSequenceIndex),
              std::tuple(-1, -1, 0));
    EXPECT_EQ(pane->SelectedCell(), nullptr);
    EXPECT_EQ(pane->Get_GridCell(0, 0)->ledColor, rgb(0x336699));
    // A disabled cell becomes black instead of taking the default colour, and it is the one that
    // carries an image.
    EXPECT_EQ(pane->Get_GridCell(1, 2)->ledColor, rgb(0));
    EXPECT_TRUE(pane->Get_GridCell(1, 2)->image);
    EXPECT_EQ(pane->Get_GridCell(1, 1)->image, nullptr);
    EXPECT_EQ(design().gridLayout->Cell(0, 0)->ledColor, rgb(0));

    // A position without a cell ends the reset there.
    pane->gridView->Remove(1, 0);
    design().defaultColor = rgb(0x111111);
    // The cells are visited row by row, so the missing cell (1, 0) is reached after row 0 is done.
    // That row keeps its new colour, as the next line shows: a failed reset is not undone.
    EXPECT_THROW(pane->Reset(), ravik::NilObjectException);
    EXPECT_EQ(pane->Get_GridCell(0, 2)->ledColor, rgb(0x111111));
}

TEST_F(LedCanvasEditingTest, TheHitTestTurnsAPointIntoTheCellUnderIt)
{
    // The top margin differs from the left one, which stays at 10, so mixing up the two directions
    // would give wrong cells. The project's own size counts, which is why open gets zeros.
    auto p = project(3, 4);
    p->hMargain = 40;
    open(0, 0, p);
    // Columns start at x 10 and rows at y 40, each 22 wide: x 31 is column 0 and x 32 is column 1.
    // A point less than one step before a margin still counts as the first column or row, so x -5,
    // 15 short of the margin, hits column 0, while x -20, 30 short, hits nothing. On the far side,
    // column 3 ends at 97.
    struct Case {
        int x;
        int y;
        int row;
        int column;
    };
    // Step 22; -1 for no cell.
    std::vector<Case> const cases = {
        {5, 45, 0, 0},     {31, 45, 0, 0},  {32, 45, 0, 1},    {5, 62, 1, 0},   {5, 61, 0, 0},
        {-5, 45, 0, 0},    {5, 10, -1, -1}, {97, 105, 2, 3},   {98, 45, -1, -1}, {5, 106, -1, -1},
        {-20, 45, -1, -1},
    };
    for (Case const& c : cases) {
        pane->Event_MouseDown(c.x, c.y);
        std::shared_ptr<CCell> const hit = pane->SelectedCell();
        if (c.row < 0) {
            EXPECT_EQ(hit, nullptr) << c.x << "," << c.y;
            // A miss has no cell whose row and column could be read.
            continue;
        }
        ASSERT_TRUE(hit) << c.x << "," << c.y;
        EXPECT_EQ(hit->row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(hit->column, c.column) << c.x << "," << c.y;
    }

    // The layer's own cell is found before the layout's.
    auto painted = cell(1, 1, 5, 0xFF0000);
    // cell() assumes a top margin of 10 and would put row 1 at 32; here it starts at 40 + 22 = 62.
    // The press at (40, 70) then falls inside both this cell and the layout's cell at the same
    // position.
    painted->top = 62;
    layer().gridPixel->Cell(painted);
    pane->Event_MouseDown(40, 70);
    EXPECT_EQ(pane->SelectedCell(), painted);

    // A margin far off the canvas finds no cell, and overflows nothing.
    design().wMargain = std::numeric_limits<std::int64_t>::min();
    // Subtracting the smallest 64-bit number from 5 does not fit in 64 bits, so the hit test has
    // to cope with that before it computes a column.
    pane->Event_MouseDown(5, 45);
    EXPECT_EQ(pane->SelectedCell(), nullptr);
    // The margin is put back so that the step alone decides the next cases.
    design().wMargain = 10;

    // A step of nothing or less finds no cell.
    for (auto [size, spacing] : {std::pair{0, 0}, {1, -1}, {-20, 2}}) {
        // Size and spacing add up to 0, 0 and -18. A step of 0 could not be divided by, and a
        // negative one would count backwards.
        design().pixSize = size;
        design().pixSpacing = spacing;
        pane->Event_MouseDown(5, 45);
        EXPECT_EQ(pane->SelectedCell(), nullptr) << size << "," << spacing;
    }
}

// With direction 1 the second row runs from right to left: in four columns, column 0 has LED 4 + 3
// = 7 and column 3 has LED 4. The hit test must return the column under the point, whatever number
// the LED there has.
TEST_F(LedCanvasEditingTest, ASerpentineRowIsHitWhereItsLedsLie)
{
    open(3, 4, project(3, 4, 1));
    for (auto [column, led] : {std::pair{0, 7}, {1, 6}, {3, 4}}) {
        QPoint const at = centre(1, column);
        pane->Event_MouseDown(at.x(), at.y());
        ASSERT_TRUE(pane->SelectedCell());
        EXPECT_EQ(pane->SelectedCell()->column, column);
        EXPECT_EQ(pane->SelectedCell()->ledID, led);
    }
}

TEST_F(LedCanvasEditingTest, APressSelectsAndTellsWithoutSettingTheLed)
{
    open(8, 32);
    ASSERT_TRUE(qvtest::activate(window->widget()));
    std::vector<std::shared_ptr<CCell>> told;
    // The handler records the cells it is told about, so the size of the list also shows how often
    // the event was raised.
    pane->SelectionChanged.AddHandler([&](CPaneNeo&, std::shared_ptr<CCell> const& c) { told.push_back(c); });
    pane->isSelectAll = true;
    qvtest::click(pane->widget(), centre(1, 3));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], pane->SelectedCell());
    // The layer is still empty, so the selected cell is the one from the layout copy.
    EXPECT_EQ(told[0], pane->Get_GridCell(1, 3));
    EXPECT_FALSE(pane->isSelectAll);
    EXPECT_EQ(layer().gridPixel->PixelCount(), 0);

    // Outside the grid the selection goes, with nothing to tell.
    qvtest::click(pane->widget(), QPoint(740, 300));
    // 32 columns of 22 pixels from x 10 end at 714, so the press at 740 is beyond the last one.
    EXPECT_EQ(pane->SelectedCell(), nullptr);
    EXPECT_EQ(told.size(), 1u);

    // Without a layer a press only records its point.
    qvtest::click(pane->widget(), centre(0, 0));
    // With no layer, the press must leave the selection on (0, 0) and isSelectAll set. The count
    // of two comes from the presses on (1, 3) and (0, 0).
    pane->selectedLayerIndex = -1;
    pane->isSelectAll = true;
    QPoint const at = centre(2, 2);
    qvtest::click(pane->widget(), at);
    EXPECT_EQ(pane->XDrag(), at.x());
    EXPECT_EQ(pane->YDrag(), at.y());
    EXPECT_EQ(pane->SelectedCell(), pane->Get_GridCell(0, 0));
    EXPECT_TRUE(pane->isSelectAll);
    EXPECT_EQ(told.size(), 2u);
    // A drag without a layer paints nothing either, although the press has recorded its point.
    QTest::mousePress(pane->widget(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(pane->widget(), centre(2, 3));
    QTest::mouseRelease(pane->widget(), Qt::LeftButton, Qt::NoModifier, centre(2, 3));
    EXPECT_EQ(layer().gridPixel->PixelCount(), 0);

    // A contextual press selects and tells, and is not taken.
    pane->selectedLayerIndex = 0;
    {
        // The scope makes the press contextual until the block ends, so the later press at (4, 5)
        // is an ordinary one and returns true.
        ravik::ContextualClickScope const contextual(true);
        EXPECT_FALSE(pane->Event_MouseDown(centre(4, 4).x(), centre(4, 4).y()));
    }
    EXPECT_EQ(told.back(), pane->Get_GridCell(4, 4));
    EXPECT_TRUE(pane->Event_MouseDown(centre(4, 5).x(), centre(4, 5).y()));
}

TEST_F(LedCanvasEditingTest, ADragPaintsTheLayerInTheSelectedColour)
{
    open(8, 32);
    ASSERT_TRUE(qvtest::activate(window->widget()));
    QWidget* canvas = pane->widget();
    // The press alone does not paint its LED; painting starts with the first move.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, centre(0, 0));
    EXPECT_EQ(layer().gridPixel->PixelCount(), 0);
    QTest::mouseMove(canvas, centre(0, 1));
    QTest::mouseMove(canvas, centre(1, 1));
    // A move off the grid paints nothing and drops the selection.
    QTest::mouseMove(canvas, QPoint(740, 430));
    EXPECT_EQ(pane->SelectedCell(), nullptr);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(740, 430));
    // With 32 columns, (0, 1) is LED 1 and (1, 1) is LED 33. LED 0 under the press is missing, and
    // the move off the grid added nothing.
    EXPECT_EQ(layer().gridPixel->ToString(), "1,33,");
    // Black until a colour is set.
    EXPECT_EQ(layer().gridPixel->Cell(0, 1)->ledColor, rgb(0));
    // The layer gets its own copy of the cell, so colouring it leaves the layout copy as it was.
    EXPECT_NE(layer().gridPixel->Cell(0, 1), pane->Get_GridCell(0, 1));
    EXPECT_EQ(pane->Get_GridCell(0, 1)->ledColor, rgb(0));

    // Setting a cell the layer holds replaces it, from a copy; the given
    // cell and the selection stay as they are.
    std::shared_ptr<CCell> const given = layer().gridPixel->Cell(1, 1);
    // Another cell is selected first, to show that setting (1, 1) does not move the selection
    // there.
    pane->Event_MouseDown(centre(5, 5).x(), centre(5, 5).y());
    std::shared_ptr<CCell> const selected = pane->SelectedCell();
    pane->Cmd_PixelSet(given, rgb(0xFF8000));
    EXPECT_EQ(layer().gridPixel->PixelCount(), 2);
    // The old cell object keeps its black while the layer holds a new one, so code that kept a
    // pointer to the old cell does not see the new colour.
    EXPECT_EQ(given->ledColor, rgb(0));
    EXPECT_EQ(layer().gridPixel->Cell(1, 1)->ledColor, rgb(0xFF8000));
    EXPECT_EQ(pane->SelectedCell(), selected);
    // Setting a cell also makes its colour the selected one, which the next drag uses.
    EXPECT_EQ(pane->selectedColor, rgb(0xFF8000));

    // Later drags paint in that colour, again at every event on one LED.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, centre(7, 31));
    QTest::mouseMove(canvas, centre(7, 31));
    // This cell is kept for comparison: the next move goes 3 pixels further within the same LED
    // and must put a new copy in its place, not add another cell.
    std::shared_ptr<CCell> const once = layer().gridPixel->Cell(7, 31);
    QTest::mouseMove(canvas, centre(7, 31) + QPoint(3, 3));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, centre(7, 31));
    ASSERT_TRUE(once);
    EXPECT_NE(layer().gridPixel->Cell(7, 31), once);
    EXPECT_EQ(layer().gridPixel->Cell(7, 31)->ledColor, rgb(0xFF8000));
    EXPECT_EQ(layer().gridPixel->PixelCount(), 3);

    // Without a layer nothing is set.
    pane->selectedLayerIndex = -1;
    // Neither a missing layer nor a null cell changes anything, and the white passed in these two
    // calls does not become the selected colour.
    pane->Cmd_PixelSet(pane->Get_GridCell(3, 3), rgb(0xFFFFFF));
    pane->selectedLayerIndex = 0;
    pane->Cmd_PixelSet(nullptr, rgb(0xFFFFFF));
    EXPECT_EQ(layer().gridPixel->PixelCount(), 3);
    EXPECT_EQ(pane->selectedColor, rgb(0xFF8000));
}

TEST_F(LedCanvasEditingTest, TheContextMenuDeletesTheLedUnderTheClick)
{
    open(8, 32);
    // Two LEDs are set so that the test can see the deletion take one and spare its neighbour.
    pane->Cmd_PixelSet(pane->Get_GridCell(2, 2), rgb(0x00FF00));
    pane->Cmd_PixelSet(pane->Get_GridCell(2, 3), rgb(0x00FF00));
    ASSERT_EQ(layer().gridPixel->PixelCount(), 2);
    ASSERT_TRUE(qvtest::activate(window->widget()));

    QPoint const at = centre(2, 3);
    // The answer has to be waiting before the click opens the menu.
    ravik::Dialogs::QueueChoice(QStringLiteral("Delete"));
    QTest::mousePress(pane->widget(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(pane->widget(), Qt::RightButton, Qt::NoModifier, at);
    // If the simulated right click has not opened the menu by itself, the answer is still unused
    // and the context menu event is sent by hand. Sending it regardless could open a second menu
    // with no answer left.
    if (!ravik::Dialogs::AllAnswered()) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane->widget()->mapToGlobal(at));
        QApplication::sendEvent(pane->widget(), &event);
    }
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    // Just the LED at (2, 2) is left, number 2 * 32 + 2 = 66.
    EXPECT_EQ(layer().gridPixel->ToString(), QString::number(pane->Get_GridCell(2, 2)->ledID) + ",");
    EXPECT_EQ(pane->SelectedCell(), nullptr);

    // A cell the layer does not hold: the layer stays, the selection goes.
    pane->Event_MouseDown(centre(6, 6).x(), centre(6, 6).y());
    ASSERT_TRUE(pane->SelectedCell());
    // The item's text is matched without regard to letter case, as the cleared selection shows.
    // The handler returns false even though it acted on the choice.
    ravik::DesktopMenuItem choice(QStringLiteral("delete"));
    EXPECT_FALSE(pane->Event_ContextualMenuItemSelected(choice));
    EXPECT_EQ(layer().gridPixel->PixelCount(), 1);
    EXPECT_EQ(pane->SelectedCell(), nullptr);

    // The menu has its one item on an enabled canvas, none on a disabled one.
    ravik::DesktopMenuItem enabled;
    // False comes with a filled menu, and true with an empty one on the disabled canvas.
    EXPECT_FALSE(pane->Event_ConstructContextualMenu(enabled, 1, 1));
    ASSERT_EQ(enabled.Count(), 1);
    EXPECT_EQ(enabled.MenuAt(0)->Text(), "Delete");
    pane->Enabled(false);
    ravik::DesktopMenuItem disabled;
    EXPECT_TRUE(pane->Event_ConstructContextualMenu(disabled, 1, 1));
    EXPECT_EQ(disabled.Count(), 0);
}

TEST_F(LedCanvasEditingTest, LayersOfTheSelectedFrameAreReordered)
{
    struct Case {
        char const* move;
        std::int64_t index;
        QStringList expected;
    };
    // Index 0 is the back and the last index is the front. Back and Front move a layer to an end,
    // Behind and Forward by one place: moving index 2 of A, B, C to the back gives C, A, B. A
    // layer already at the end it is moved towards stays put.
    std::vector<Case> const cases = {
        {"Back", 2, {"C", "A", "B"}},     {"Back", 0, {"A", "B", "C"}},   {"Forward", 0, {"B", "A", "C"}},
        {"Behind", 1, {"B", "A", "C"}},   {"Behind", 0, {"A", "B", "C"}}, {"Forward", 2, {"A", "B", "C"}},
        {"Front", 0, {"B", "C", "A"}},    {"Front", 2, {"A", "B", "C"}},
    };
    for (Case const& c : cases) {
        // The cases must not build on each other's order, so each one opens a new project and
        // fills its frame again.
        open(2, 2);
        CFrame& frame = *design().arrayFrames[2];
        frame.arrayLayers.clear();
        for (char const* name : {"A", "B", "C"}) {
            frame.Layer_Add();
            frame.arrayLayers.back()->name = QString::fromLatin1(name);
        }
        pane->selectedLayerIndex = 1;
        QString const move = QString::fromLatin1(c.move);
        if (move == "Back")
            pane->Layer_Back(c.index);
        else if (move == "Behind")
            pane->Layer_Behind(c.index);
        else if (move == "Forward")
            pane->Layer_Forward(c.index);
        else
            pane->Layer_Front(c.index);
        EXPECT_EQ(layerNames(), c.expected) << c.move << " " << c.index;
        // The selection is a position and does not follow a layer. After Forward on index 0 the
        // order is B, A, C, so index 1 now means A where it meant B before.
        EXPECT_EQ(pane->selectedLayerIndex, 1);
    }

    // For a layer that is not there, or without a selected frame, nothing
    // moves.
    EXPECT_THROW(pane->Layer_Arrange(3, 0), ravik::OutOfBoundsException);
    // The last case left A, B, C, and the failed move must leave that order alone.
    EXPECT_EQ(layerNames(), QStringList({"A", "B", "C"}));
    // An index of -1 means that no frame is selected, and the calls then do nothing, without an
    // exception.
    pane->selectedFrameIndex = -1;
    pane->Layer_Front(0);
    pane->Layer_Arrange(0, 1);
    pane->selectedFrameIndex = 2;
    EXPECT_EQ(layerNames(), QStringList({"A", "B", "C"}));
}

// An index past the end of its list throws, unlike -1, which counts as no selection and is
// ignored.
TEST_F(LedCanvasEditingTest, AnIndexPastItsListIsAnErrorForTheCaller)
{
    open(2, 2);
    // The frame is valid here and the layer index is too large; further down it is the other way
    // round, so both lookups are checked.
    pane->selectedLayerIndex = 5;
    EXPECT_THROW(pane->Event_MouseDown(20, 20), ravik::OutOfBoundsException);
    EXPECT_THROW(pane->Cmd_PixelSet(pane->Get_GridCell(0, 0), rgb(0xFF0000)), ravik::OutOfBoundsException);
    pane->selectedFrameIndex = 9;
    pane->selectedLayerIndex = 0;
    EXPECT_THROW(pane->Event_MouseDrag(20, 20), ravik::OutOfBoundsException);
    EXPECT_THROW(pane->Layer_Arrange(0, 0), ravik::OutOfBoundsException);
    // None of the failed calls has left a painted cell behind.
    EXPECT_EQ(layer().gridPixel->PixelCount(), 0);
}
