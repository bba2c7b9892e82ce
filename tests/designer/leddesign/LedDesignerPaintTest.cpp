// Painting in the LED designer: a press on the canvas opens the colour
// panel, the chosen colour paints the selected layer, a drag paints on, and
// the toolbar's brightness slider dims what the last focused list selects.

#include "tests/designer/leddesign/LedDesignerTestSupport.h"

#include "designer/ui/Ctrl_ToolPane.h"
#include "designer/ui/conSlider.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopSlider.h"
#include "tests/support/qt/RealInput.h"

#include <QTest>

namespace {

// Drives painting and dimming through real mouse events, queued dialog answers and direct handler
// calls, then reads the results back from the model's grids. A dialog answer has to be queued
// before the click that asks for it. In a new design frame 0 is the layout, 1 is "Background" and
// 2 is "Frame 0", so layer(2, 0) is the first layer of "Frame 0". Tests that change the model
// directly have to rebuild the list before they select its new rows.
class LedDesignerPaintTest : public LedDesignerAppTest {
protected:
    // The middle of an LED's square on the canvas.
    static QPoint centre(int row, int column) { return QPoint(20 + 22 * column, 20 + 22 * row); }
    // Searches the toolbar's controls for the first conSlider and returns the slider it wraps. The
    // reference belongs to that control, so it is fetched anew for each use. A toolbar without a
    // slider ends the test with an exception.
    ravik::DesktopSlider& slider() const
    {
        for (auto const& control : led->CtrlToolPane()->Controls())
            if (auto* item = dynamic_cast<conSlider*>(control.get()))
                return *item->SliderTool();
        throw std::runtime_error("the toolbar has no slider");
    }
    // Moves the slider as the user does, after the list took the focus.
    void slide(ravik::DesktopListBox& list, int value)
    {
        // The focus event is raised by hand and has to come before the new value, because it
        // decides which list's selection the slider acts on.
        list.FocusReceived.Raise(list);
        slider().Value(value);
    }
};

TEST_F(LedDesignerPaintTest, APressOpensTheColourPanelAndTheColourPaintsTheSelectedLayer)
{
    ASSERT_TRUE(started);
    open();
    led->Show();
    ASSERT_TRUE(qvtest::activate(led->widget()));
    selectLayer(QStringLiteral("Frame 0"), 0);
    // Three green cells are put straight into the grid, so the pressed cell makes the count four.
    layer(2, 0).gridPixel->Cell(paintedCell(0, 0, 0x00FF00, 0));
    layer(2, 0).gridPixel->Cell(paintedCell(0, 1, 0x00FF00, 1));
    layer(2, 0).gridPixel->Cell(paintedCell(0, 2, 0x00FF00, 2));

    // Queued first because the click itself opens the panel, which takes this answer at once.
    ravik::Dialogs::QueueColorAnswer(ravik::Color(0xFF0000));
    // Row 3, column 5 has its middle at x = 20 + 22 * 5 = 130 and y = 20 + 22 * 3 = 86.
    qvtest::click(pane().widget(), centre(3, 5));
    ASSERT_TRUE(ravik::Dialogs::AllAnswered());
    ravik::DialogRequest const& panel = ravik::Dialogs::Requests().back();
    EXPECT_EQ(panel.kind, ravik::DialogRequest::Kind::Color);
    EXPECT_EQ(panel.text, "Change column(5), row(3)");
    // An unpainted cell offers colour 0 as the panel's starting colour.
    EXPECT_EQ(panel.color, ravik::Color(0));
    std::shared_ptr<CCell> const painted = layer(2, 0).gridPixel->Cell(3, 5);
    ASSERT_TRUE(painted);
    EXPECT_EQ(painted->ledColor, ravik::Color(0xFF0000));
    // LED numbers run row by row with 32 to a row, so this one is 101.
    EXPECT_EQ(painted->ledID, 3 * 32 + 5);
    EXPECT_EQ(led->fldInfo()->Text(), "LedCount 4");

    // The same colour again changes nothing; a cancelled panel neither.
    ravik::Dialogs::QueueColorAnswer(ravik::Color(0x00FF00));
    qvtest::click(pane().widget(), centre(0, 0));
    // On a painted cell the panel starts with the colour the cell already has.
    EXPECT_EQ(ravik::Dialogs::Requests().back().color, ravik::Color(0x00FF00));
    ravik::Dialogs::QueueColorAnswer(std::nullopt);
    qvtest::click(pane().widget(), centre(0, 1));
    EXPECT_EQ(layer(2, 0).gridPixel->PixelCount(), 4);
    EXPECT_EQ(layer(2, 0).gridPixel->Cell(0, 1)->ledColor, ravik::Color(0x00FF00));

    // Dragging on from a painted cell paints the cells passed in its colour.
    ravik::Dialogs::QueueColorAnswer(ravik::Color(0x0000FF));
    // The press lands on an unpainted cell, so the panel opens and takes the blue answer before
    // the first move is sent.
    QTest::mousePress(pane().widget(), Qt::LeftButton, {}, centre(5, 0));
    for (int column = 1; column <= 3; ++column) {
        // A move event reports no changed button. The held left button goes in the argument after
        // it, which is what marks the move as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(centre(5, column)), QPointF(pane().widget()->mapToGlobal(centre(5, column))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane().widget(), &move);
    }
    QTest::mouseRelease(pane().widget(), Qt::LeftButton, {}, centre(5, 3));
    // Starts at column 0, so the pressed cell is checked along with the three the drag passed.
    for (int column = 0; column <= 3; ++column) {
        SCOPED_TRACE(column);
        std::shared_ptr<CCell> const cell = layer(2, 0).gridPixel->Cell(5, column);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->ledColor, ravik::Color(0x0000FF));
    }
}

TEST_F(LedDesignerPaintTest, WithoutASelectedLayerAChosenColourPaintsNothing)
{
    ASSERT_TRUE(started);
    open();
    frames().SelectedRowIndex(2);
    // Selecting a frame row may leave a layer index from before, so the missing layer is set
    // outright.
    pane().selectedLayerIndex = -1;
    // With a cell in place, the missing layer is the one thing left to stop the paint. LED 33 is
    // row 1, column 1.
    led->pCell = paintedCell(1, 1, 0, 33);
    led->colPicker_ColorSelected(*led->colPicker(), ravik::Color(0xFF0000));
    EXPECT_EQ(layer(2, 0).gridPixel->PixelCount(), 0);
    // Now the other way round: a layer is selected but there is no pressed cell.
    led->pCell = nullptr;
    pane().selectedLayerIndex = 0;
    led->colPicker_ColorSelected(*led->colPicker(), ravik::Color(0xFF0000));
    EXPECT_EQ(layer(2, 0).gridPixel->PixelCount(), 0);
}

TEST_F(LedDesignerPaintTest, TheSliderDimsWhatTheLastFocusedListSelects)
{
    ASSERT_TRUE(started);
    open();
    frame(2).Layer_Add();
    design().Sequence_AddFrame(QStringLiteral("intro"), QStringLiteral("a"));
    design().Sequence_AddFrame(QStringLiteral("intro"), QStringLiteral("b"));
    design().Sequence_Add(QStringLiteral("empty"));
    // The sequences were added to the model directly, so the list has to be rebuilt before it has
    // rows for them.
    led->BoxSequencer_Show(-1);
    // Lists five values in fixed order: the two layers of "Frame 0", the layer of "Background",
    // then steps "a" and "b" of "intro".
    auto brightness = [&] {
        QStringList out;
        for (std::size_t l = 0; l < 2; ++l)
            out << QString::number(layer(2, l).gridPixel->brightness);
        out << QString::number(layer(1, 0).gridPixel->brightness);
        for (auto const& step : design().arraySequences[0]->arrayFrames)
            out << QString::number(step->gridPixel->brightness);
        return out.join(' ');
    };

    // Before either list had the focus the sequencer's selection counts: none.
    slider().Value(10);
    EXPECT_EQ(brightness(), "100 100 100 100 100");

    frames().SelectedRowIndex(rowOf(frames(), QStringLiteral("Frame 0")));
    slide(frames(), 20);
    // A frame row dims both layers of its frame.
    EXPECT_EQ(brightness(), "20 20 100 100 100");
    EXPECT_EQ(pane().selectedFrameIndex, 2);

    selectLayer(QStringLiteral("Background"), 0);
    // Points the canvas at the wrong frame on purpose. The slider has to find the frame from the
    // selected row, and it sets this index back to 1.
    pane().selectedFrameIndex = 2;
    slide(frames(), 30);
    EXPECT_EQ(brightness(), "20 20 30 100 100");
    EXPECT_EQ(pane().selectedFrameIndex, 1);

    // The layout row has nothing to dim, so the values stay as they were.
    frames().SelectedRowIndex(0);
    slide(frames(), 40);
    EXPECT_EQ(brightness(), "20 20 30 100 100");

    sequencer().SelectedRowIndex(0);
    slide(sequencer(), 50);
    // A sequence row dims both of its steps.
    EXPECT_EQ(brightness(), "20 20 30 50 50");
    sequencer().RowExpandedAt(0, true);
    // Expanded, the rows are "intro", "a" and "b", so row 2 is step "b" and "a" keeps its 50.
    sequencer().SelectedRowIndex(2);
    slide(sequencer(), 60);
    EXPECT_EQ(brightness(), "20 20 30 50 60");
    EXPECT_EQ(led->fldInfo()->Text(), "LedCount 0");

    // A sequence without frames: nothing changes.
    sequencer().SelectedRowIndex(rowOf(sequencer(), QStringLiteral("empty")));
    slide(sequencer(), 70);
    EXPECT_EQ(brightness(), "20 20 30 50 60");
}

} // namespace
