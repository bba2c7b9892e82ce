// The LED designer's sequencer: frames added from the tree, its rows and
// their selection, the sequence commands of its context menu, and the
// preview of a step of a sequence.

#include "tests/designer/leddesign/LedDesignerTestSupport.h"

#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QImage>

namespace {

using ravik::Dialogs;
using ravik::DesktopWindow;

class LedDesignerSequencerTest : public LedDesignerAppTest {
protected:
    // Answers the confirmation with OK or Cancel, keeping its title and text.
    Dialogs::WindowAnswer confirm(bool ok)
    {
        return [this, ok](DesktopWindow& window) {
            auto& box = dynamic_cast<winMsg&>(window);
            confirmations << box.Title() + QStringLiteral(": ") + box.fldMessage()->Text();
            (ok ? box.btnOk() : box.btnCancel())->Press();
        };
    }
    static Dialogs::WindowAnswer answer(QString const& text)
    {
        return [text](DesktopWindow& window) {
            auto& ask = dynamic_cast<winAsk&>(window);
            ask.fldAnswer()->Text(text);
            ask.btnOK()->Press();
        };
    }
    // Chooses "Add to Sequencer" on a frame row: the plain item while there
    // is no sequence, else the entry of the sequence of that name.
    void addToSequencer(QString const& frameName, QString const& sequence = QStringLiteral("untitled"))
    {
        frames().SelectedRowIndex(rowOf(frames(), frameName));
        ASSERT_TRUE(chooseFrom(frames(), sequencer().RowCount() == 0 ? QStringLiteral("Add to Sequencer") : sequence));
    }
    QStringList steps(std::size_t sequence) const
    {
        QStringList names;
        for (auto const& step : design().arraySequences.at(sequence)->arrayFrames)
            names << step->name;
        return names;
    }

    QStringList confirmations;
};

TEST_F(LedDesignerSequencerTest, AddToSequencerFillsUntitledOrTheNamedSequence)
{
    ASSERT_TRUE(started);
    open();
    EXPECT_EQ(menuOf(sequencer()), "Add Sequence");
    layer(2, 0).gridPixel->Cell(paintedCell(0, 3, 0xFF0000, 3));
    frame(2).visible = true;
    addToSequencer(QStringLiteral("Frame 0"));
    addToSequencer(QStringLiteral("Background"));
    EXPECT_EQ(rows(sequencer()), QStringList{"untitled"});
    EXPECT_EQ(steps(0), (QStringList{"Frame 0", "Background"}));
    EXPECT_EQ(design().arraySequences[0]->arrayFrames[0]->gridPixel->PixelCount(), 1);

    sequencer().SelectedRowIndex(-1);
    ASSERT_TRUE(chooseFrom(sequencer(), QStringLiteral("Add Sequence"), {answer(QStringLiteral("  show  "))}));
    EXPECT_EQ(rows(sequencer()), (QStringList{"untitled", "show"}));
    addToSequencer(QStringLiteral("Frame 0"), QStringLiteral("show"));
    EXPECT_EQ(steps(1), QStringList{"Frame 0"});

    // Without a sequence name, a selected sequence frame row's sequence
    // takes the frame.
    sequencer().RowExpandedAt(0, true);
    sequencer().SelectedRowIndex(2);
    frames().SelectedRowIndex(rowOf(frames(), QStringLiteral("Background")));
    led->Cmd_SequenceFrameAdd(QString());
    EXPECT_EQ(steps(0), (QStringList{"Frame 0", "Background", "Background"}));
    EXPECT_EQ(rows(sequencer()), (QStringList{"untitled", "show"}));
}

TEST_F(LedDesignerSequencerTest, SelectingRowsShowsTheSequenceOnTheCanvas)
{
    ASSERT_TRUE(started);
    open();
    layer(2, 0).gridPixel->Cell(paintedCell(0, 3, 0xFF0000, 3));
    frame(2).visible = true;
    addToSequencer(QStringLiteral("Frame 0"));
    addToSequencer(QStringLiteral("Frame 0"));
    sequencer().SelectedRowIndex(0);
    EXPECT_EQ(pane().designMode, "ViewSequence");
    EXPECT_EQ(pane().selectedSequenceIndex, 0);
    EXPECT_EQ(pane().selectedSequenceFrameIndex, 0);
    EXPECT_EQ(menuOf(sequencer()), "Add Sequence|-|Delete Sequence|Rename Sequence|Rename Frames|-|Sequence Brightness");
    sequencer().RowExpandedAt(0, true);
    sequencer().SelectedRowIndex(2);
    EXPECT_EQ(pane().selectedSequenceFrameIndex, 1);
    EXPECT_EQ(led->fldInfo()->Text(), "LedCount 1");
    EXPECT_EQ(menuOf(sequencer()), "Delete Frame|Rename Frame|-|Frame Brightness");

    sequencer().CellCheckBoxValueAt(2, 1, true);
    sequencer().CellAction.Raise(sequencer(), 2, 1);
    EXPECT_TRUE(design().arraySequences[0]->arrayFrames[1]->visible);
    // A dragged row never moves: the tags keep naming their frames.
    EXPECT_TRUE(sequencer().DragReorderRows.Raise(sequencer(), 1, 0));
}

TEST_F(LedDesignerSequencerTest, DeletionsAskFirstAndRemoveTheChosenRowsOwnSequenceOrFrame)
{
    ASSERT_TRUE(started);
    open();
    addToSequencer(QStringLiteral("Frame 0"));
    addToSequencer(QStringLiteral("Background"));
    addToSequencer(QStringLiteral("Frame 0"));
    design().arraySequences[0]->arrayFrames[2]->visible = true; // tells the second "Frame 0" apart
    sequencer().RowExpandedAt(0, true);

    // The second of two frames of one name goes, not the first.
    sequencer().SelectedRowIndex(3);
    ASSERT_TRUE(chooseFrom(sequencer(), QStringLiteral("Delete Frame"), {confirm(false)}));
    EXPECT_EQ(steps(0).size(), 3);
    sequencer().SelectedRowIndex(3);
    ASSERT_TRUE(chooseFrom(sequencer(), QStringLiteral("Delete Frame"), {confirm(true)}));
    EXPECT_EQ(steps(0), (QStringList{"Frame 0", "Background"}));
    EXPECT_FALSE(design().arraySequences[0]->arrayFrames[0]->visible);
    EXPECT_EQ(rows(sequencer()), (QStringList{"untitled", "  Frame 0", "  Background"}));

    // Two sequences of one name: the chosen row's goes.
    design().Sequence_Add(QStringLiteral("untitled"));
    led->BoxSequencer_Show(-1);
    sequencer().SelectedRowIndex(1);
    ASSERT_TRUE(chooseFrom(sequencer(), QStringLiteral("Delete Sequence"), {confirm(true)}));
    ASSERT_EQ(design().arraySequences.size(), 1u);
    EXPECT_EQ(steps(0).size(), 2);
    EXPECT_EQ(confirmations, (QStringList{"Delete: Deleting frame Frame 0 in untitled",
                                          "Delete: Deleting frame Frame 0 in untitled",
                                          "Delete: Deleting Sqeuence untitled"}));
}

TEST_F(LedDesignerSequencerTest, RenameFramesNumbersTheFramesAndExpandsTheRow)
{
    ASSERT_TRUE(started);
    open();
    for (int i = 0; i < 3; ++i)
        addToSequencer(QStringLiteral("Frame 0"));
    sequencer().SelectedRowIndex(0);
    ASSERT_TRUE(chooseFrom(sequencer(), QStringLiteral("Rename Frames")));
    EXPECT_EQ(steps(0), (QStringList{"frame0", "frame1", "frame2"}));
    EXPECT_EQ(rows(sequencer()), (QStringList{"untitled", "  frame0", "  frame1", "  frame2"}));

    sequencer().SelectedRowIndex(2);
    ASSERT_TRUE(chooseFrom(sequencer(), QStringLiteral("Rename Frame")));
    ASSERT_EQ(sequencer().EditedRow(), 2);
    sequencer().ActiveTextControl()->Text(QStringLiteral("middle"));
    sequencer().EditCellAt(0, 0);
    EXPECT_EQ(steps(0).at(1), "middle");
    EXPECT_EQ(design().arraySequences[0]->name, "untitled");
}

TEST_F(LedDesignerSequencerTest, AStepsPreviewShowsItsChangedLedsOutlinedOverTheLayoutAndTheStep)
{
    ASSERT_TRUE(started);
    open();
    CGrid& layout = *pane().gridView;
    auto const layoutCell = [&](std::int64_t row, std::int64_t column) { return layout.Cell(row, column); };
    // A see-through layout square under a see-through change, and one with
    // only the step's LED on it.
    layoutCell(0, 0)->ledColor = ravik::Color::RGB(60, 60, 200, 128);
    layoutCell(1, 1)->ledColor = ravik::Color::RGB(60, 60, 200, 128);
    auto grid = std::make_shared<CGrid>();
    grid->brightness = 50;
    struct Lit {
        std::int64_t row;
        std::int64_t column;
        std::uint32_t colour;
    };
    for (Lit const& at : {Lit{0, 0, 0xFF0000}, Lit{0, 1, 0x00FF00}, Lit{1, 1, 0}}) {
        std::shared_ptr<CCell> lit = layoutCell(at.row, at.column)->Clone();
        lit->ledColor = ravik::Color(at.colour);
        grid->Cell(lit);
    }
    auto const id = [&](std::int64_t row, std::int64_t column) {
        return QString::number(layoutCell(row, column)->ledID);
    };
    // LED (0,2) changes twice, the later colour in front; 9999 is no LED of
    // the layout.
    ravik::Dictionary changes;
    changes.Value(ravik::Variant(ravik::Color(0x000000)), id(0, 2) + QStringLiteral(",9999"));
    changes.Value(ravik::Variant(ravik::Color::RGB(250, 200, 0, 100)), id(0, 0));
    changes.Value(ravik::Variant(ravik::Color(0x00FFFF)), id(0, 2) + QLatin1Char(',') + id(2, 5));

    // A step before, at a place this one leaves alone, and still held.
    ravik::Dictionary before;
    before.Value(ravik::Variant(ravik::Color(0xFF00FF)), id(3, 3));
    std::shared_ptr<ravik::Picture> const held = led->Sequence_FramesView(before, nullptr);
    QImage const heldPixels = held->image().copy();
    led->Sequence_FramesView(before, grid);
    std::shared_ptr<ravik::Picture> const preview = led->Sequence_FramesView(changes, grid);
    EXPECT_NE(preview, held);
    EXPECT_EQ(held->image(), heldPixels);

    // The same drawn layer by layer on a new page: the layout, the step,
    // each change.
    std::shared_ptr<ravik::Picture> const expected = pane().Draw_Page();
    ravik::Graphics& g = expected->Graphics();
    double const side = double(design().pixSize);
    pane().Draw_Grid(g, false);
    pane().Draw_Leds(g, grid);
    for (ravik::Variant const& key : changes.Keys()) {
        for (QString const& number : changes.Value(key).StringValue().split(QLatin1Char(','))) {
            std::shared_ptr<CCell> const cell = layout.Cell(number.toLongLong());
            if (!cell)
                continue;
            g.DrawingColor(key.ColorValue());
            g.FillRectangle(double(cell->left), double(cell->top), side, side);
            g.PenSize(2);
            g.DrawingColor(ravik::Color::RGB(0, 0, 255));
            g.DrawRectangle(double(cell->left), double(cell->top), side, side);
            g.PenSize(1);
        }
    }
    EXPECT_EQ(preview->image().convertToFormat(QImage::Format_ARGB32),
              expected->image().convertToFormat(QImage::Format_ARGB32));
    // The change in front shows.
    std::int64_t const half = design().pixSize / 2;
    QPoint const middle(int(layoutCell(0, 2)->left + half), int(layoutCell(0, 2)->top + half));
    EXPECT_EQ(preview->image().pixel(middle), qRgb(0, 255, 255));
}

} // namespace
