// Painting: the brightness slider, the colour panel a canvas press opens
// and the colour it paints.

#include "designer/leddesign/winDesignerPixel.h"

#include "designer/core/UIHelpers.h"
#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/CSequence.h"
#include "ravik/ui/DesktopColorPicker.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"

namespace {

// A missing grid is passed over, so one layer or sequence frame without pixels does not stop the
// loop over the others.
void setBrightness(std::shared_ptr<CGrid> const& grid, std::int64_t value)
{
    if (grid)
        grid->brightness = value;
}

} // namespace

// isBoxFrames tells which list the slider works on; BoxSequencer_FocusReceived sets it to false.
// In both lists an expandable row stands for a whole frame or sequence and hands the value to the
// grid of each child, while a child row changes its own grid alone.
void winDesignerPixel::CtrlToolPane_SliderChanged(Ctrl_ToolPane&, QString const&, std::int64_t value)
{
    ravik::DesktopListBox& list = isBoxFrames ? *boxFrames_ : *boxSequencer_;
    int const row = list.SelectedRowIndex();
    if (row == -1)
        return;
    if (isBoxFrames) {
        if (list.RowExpandableAt(row)) {
            CFrame& frame = frameOfTag(row);
            for (std::size_t i = 0; i < frame.arrayLayers.size(); ++i)
                setBrightness(frame.Layer_Get(std::int64_t(i))->gridPixel, value);
        } else {
            int const parent = ListBox_ParentRow(list, row);
            if (parent == -1)
                return;
            CLayer& layer = layerSelectingFrame(row, parent);
            if (!layer.gridPixel)
                return;
            layer.gridPixel->brightness = value;
        }
    } else if (list.RowExpandableAt(row)) {
        CSequence& sequence = sequenceAt(tagOf(list, row));
        if (sequence.arrayFrames.empty())
            return;
        for (std::shared_ptr<CSequenceFrame> const& frame : sequence.arrayFrames)
            setBrightness(frame->gridPixel, value);
    } else {
        int const parent = ListBox_ParentRow(list, row);
        setBrightness(sequenceFrameOf(row, parent).gridPixel, value);
    }
    pane_->Refresh();
}

void winDesignerPixel::Pane_SelectionChanged(CPaneNeo&, std::shared_ptr<CCell> const& cell)
{
    // Stored before the null check, so that losing the selection also clears pCell and a colour
    // chosen afterwards paints nothing.
    pCell = cell;
    if (!cell)
        return;
    colPicker_->Show(cell->ledColor,
                     QStringLiteral("Change column(%1), row(%2)").arg(cell->column).arg(cell->row), 0, 0, 230, 415);
}

void winDesignerPixel::colPicker_ColorSelected(ravik::DesktopColorPicker&, ravik::Color colour)
{
    // Picking the colour the cell already has ends here, before the paint command runs.
    if (!pCell || colour == pCell->ledColor)
        return;
    if (pane_->selectedFrameIndex == -1 || pane_->selectedLayerIndex == -1)
        return;
    pane_->Cmd_PixelSet(pCell, colour);
    // From here on only the LED count is at stake: the cell has already gone to Cmd_PixelSet, and
    // a frame, layer or grid that cannot be found just leaves the label as it was.
    std::shared_ptr<CFrame> const frame = project().Frame_Get(pane_->selectedFrameIndex);
    if (!frame)
        return;
    std::shared_ptr<CLayer> const layer = frame->Layer_Get(pane_->selectedLayerIndex);
    if (!layer || !layer->gridPixel)
        return;
    fldInfo_->Text(QStringLiteral("LedCount ") + QString::number(layer->gridPixel->PixelCount()));
}
