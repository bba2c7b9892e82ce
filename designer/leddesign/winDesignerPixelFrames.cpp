// The frames and layers tree: its filling, what selecting or changing a row
// does, and its context menu.

#include "designer/leddesign/winDesignerPixel.h"

#include "designer/core/UIHelpers.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DragItem.h"

#include <functional>
#include <utility>

using ravik::DesktopListBox;
using ravik::DesktopMenuItem;

namespace {

void addItems(DesktopMenuItem& base, QStringList const& captions)
{
    for (QString const& caption : captions)
        base.AddMenu(std::make_shared<DesktopMenuItem>(caption));
}

QString ledCount(std::int64_t count)
{
    return QStringLiteral(", LedCount ") + QString::number(count);
}

} // namespace

void winDesignerPixel::BoxFrames_Init()
{
    DesktopListBox& list = *boxFrames_;
    list.ColumnCount(2);
    list.ColumnTypeAt(1, DesktopListBox::CellTypes::CheckBox);
    list.ColumnWidths(QStringLiteral("200"));
    list.HasHeader(true);
    list.HeaderAt(0, QStringLiteral("Frames & Layers"));
    list.HeaderAt(1, QStringLiteral("En"));
    list.DefaultRowHeight(-1);
}

void winDesignerPixel::BoxFrames_Show(std::int64_t frameIndex)
{
    std::vector<std::shared_ptr<CFrame>> const& frames = project().arrayFrames;
    if (frames.empty())
        return;
    DesktopListBox& list = *boxFrames_;
    if (frameIndex == -1) {
        list.RemoveAllRows();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            CFrame const& frame = *frames[i];
            if (i == 0)
                list.AddRow({frame.name});
            else
                list.AddExpandableRow(frame.name);
            int const row = list.LastAddedRowIndex();
            list.RowTagAt(row, std::int64_t(i));
            list.CellCheckBoxValueAt(row, 1, frame.visible);
        }
        return;
    }
    if (frameIndex < 0 || std::size_t(frameIndex) >= frames.size())
        throw ravik::OutOfBoundsException(QStringLiteral("the design has no frame %1").arg(frameIndex));
    std::vector<std::shared_ptr<CLayer>> const& layers = frames[std::size_t(frameIndex)]->arrayLayers;
    for (std::size_t j = 0; j < layers.size(); ++j) {
        list.AddRow({layers[j]->name});
        int const row = list.LastAddedRowIndex();
        list.RowTagAt(row, std::int64_t(j));
        list.CellCheckBoxValueAt(row, 1, layers[j]->visible);
    }
}

void winDesignerPixel::selectLayoutRow()
{
    pane_->designMode = QStringLiteral("Layout");
    pane_->selectedLayerIndex = -1;
    pane_->selectedFrameIndex = 0;
    pane_->selectedSequenceIndex = -1;
    pane_->selectedSequenceFrameIndex = -1;
    std::shared_ptr<CFrame> const layout = project().Frame_Get(0);
    BoxInspector_Change(QStringLiteral("Project"));
    pane_->Refresh();
    if (layout)
        showPicture(layout->name, layout->pictureFrame);
}

void winDesignerPixel::showFrame(CFrame const& frame)
{
    pane_->Refresh();
    showPicture(frame.name, frame.pictureFrame);
    fldInfo_->Text(QStringLiteral("Frame ") + frame.name + ledCount(frame.pixelCount));
}

bool winDesignerPixel::frameOrLayerRow(int row)
{
    if (row == -1)
        return false;
    if (row == 0) {
        selectLayoutRow();
        return false;
    }
    pane_->designMode = QStringLiteral("ViewFrame");
    return true;
}

void winDesignerPixel::BoxFrames_Change()
{
    DesktopListBox& list = *boxFrames_;
    int const row = list.SelectedRowIndex();
    if (!frameOrLayerRow(row))
        return;
    if (list.RowExpandableAt(row)) {
        CFrame& frame = frameOfTag(row);
        pane_->selectedFrameIndex = tagOf(list, row);
        BoxInspector_Change(QStringLiteral("Frame"));
        showFrame(frame);
        return;
    }
    int const parent = ListBox_ParentRow(list, row);
    if (parent == -1)
        return;
    CLayer& layer = layerSelectingFrame(row, parent);
    pane_->selectedLayerIndex = tagOf(list, row);
    BoxInspector_Change(QStringLiteral("Layer"));
    pane_->Refresh();
    showPicture(layer.name, layer.pictureLayer);
    if (!layer.gridPixel)
        return;
    fldInfo_->Text(QStringLiteral("Layer ") + layer.name + ledCount(layer.gridPixel->PixelCount()));
}

void winDesignerPixel::BoxFrames_Action(int row, int column)
{
    DesktopListBox& list = *boxFrames_;
    if (!frameOrLayerRow(row))
        return;
    if (list.RowExpandableAt(row)) {
        CFrame& frame = frameOfTag(row);
        if (column == 0) {
            frame.name = list.CellTextAt(row, 0);
        } else if (column == 1) {
            frame.visible = list.CellCheckBoxValueAt(row, 1);
            showFrame(frame);
        }
        return;
    }
    CLayer& layer = layerOfRow(row, ListBox_ParentRow(list, row));
    if (column == 0) {
        layer.name = list.CellTextAt(row, 0);
    } else if (column == 1) {
        layer.visible = list.CellCheckBoxValueAt(row, 1);
        pane_->Refresh();
        showPicture(layer.name, layer.pictureLayer);
        fldInfo_->Text(QStringLiteral("Layer ") + layer.name
                       + ledCount(layer.gridPixel ? layer.gridPixel->PixelCount() : 0));
    }
}

void winDesignerPixel::BoxFrames_SelectionChanged(DesktopListBox&)
{
    BoxFrames_Change();
}

void winDesignerPixel::BoxFrames_CellAction(DesktopListBox&, int row, int column)
{
    BoxFrames_Action(row, column);
}

void winDesignerPixel::BoxFrames_RowExpanded(DesktopListBox& list, int row)
{
    BoxFrames_Show(tagOf(list, row));
}

bool winDesignerPixel::BoxFrames_KeyDown(DesktopListBox&, QString const& key)
{
    Cmd_LayerMove(key);
    return true;
}

bool winDesignerPixel::BoxFrames_DragReorderRows(DesktopListBox& list, int newPosition, int parentRow)
{
    // A layer moves only among the rows of its own frame: a frame row, the
    // layout row or a drop under another frame or at the top level would
    // move a layer of the frame the canvas has selected by the number of
    // the dragged row.
    int const dragged = list.SelectedRowIndex();
    if (dragged <= 0 || list.RowExpandableAt(dragged) || parentRow == -1
        || ListBox_ParentRow(list, dragged) != parentRow)
        return true;
    std::int64_t const to = newPosition - parentRow - 1;
    if (to < -1)
        return true;
    pane_->Layer_Arrange(tagOf(list, dragged), to);
    // The frame's rows are built afresh from the model, so the list must
    // not move the dragged row as well.
    reExpand(list, parentRow);
    return true;
}

void winDesignerPixel::BoxFrames_FocusReceived(DesktopListBox&)
{
    isBoxFrames = true;
}

bool winDesignerPixel::BoxFrames_DragRow(DesktopListBox& list, ravik::DragItem& item, int row)
{
    item.Text(list.CellTextAt(row, 0));
    return false;
}

bool winDesignerPixel::BoxFrames_ConstructContextualMenu(DesktopListBox& list, DesktopMenuItem& base, int, int)
{
    int const row = list.SelectedRowIndex();
    ravik::Clipboard const clipboard;
    if (row == -1) {
        addItems(base, {QStringLiteral("Add Frame")});
    } else if (row == 0) {
        addItems(base, {QStringLiteral("View LedIDs")});
    } else if (list.RowExpandableAt(row)) {
        addItems(base, {QStringLiteral("Add Frame"), QStringLiteral("Add Layer"), QStringLiteral("-"),
                        QStringLiteral("Copy Frame")});
        if (clipboard.RawDataAvailable(FrameCopyType))
            addItems(base, {QStringLiteral("Paste Frame")});
        addItems(base, {QStringLiteral("-"), QStringLiteral("Clear Frame"), QStringLiteral("Delete Frame"),
                        QStringLiteral("Rename Frame"), QStringLiteral("-")});
        auto sequencer = std::make_shared<DesktopMenuItem>(QStringLiteral("Add to Sequencer"));
        for (int r = 0; r < boxSequencer_->RowCount(); ++r)
            if (boxSequencer_->RowExpandableAt(r))
                sequencer->AddMenu(std::make_shared<DesktopMenuItem>(boxSequencer_->CellTextAt(r, 0)));
        base.AddMenu(sequencer);
    } else {
        addItems(base, {QStringLiteral("Add Layer"), QStringLiteral("-"), QStringLiteral("Copy Layer")});
        if (clipboard.RawDataAvailable(LayerCopyType))
            addItems(base, {QStringLiteral("Paste Layer")});
        addItems(base, {QStringLiteral("Paste LedIDs"), QStringLiteral("-"), QStringLiteral("Clear Layer"),
                        QStringLiteral("Delete Layer"), QStringLiteral("Rename Layer"), QStringLiteral("-"),
                        QStringLiteral("Save Layer"), QStringLiteral("Reset Layer")});
    }
    return false;
}

bool winDesignerPixel::BoxFrames_ContextualMenuItemSelected(DesktopListBox&, DesktopMenuItem& item)
{
    using Command = std::pair<char const*, void (winDesignerPixel::*)()>;
    static Command const commands[] = {
        {"View LedIDs", &winDesignerPixel::Cmd_LayoutIDView}, {"Add Frame", &winDesignerPixel::Cmd_FrameAdd},
        {"Clear Frame", &winDesignerPixel::Cmd_FrameClear},   {"Copy Frame", &winDesignerPixel::Cmd_FrameCopy},
        {"Delete Frame", &winDesignerPixel::Cmd_FrameDelete}, {"Paste Frame", &winDesignerPixel::Cmd_FramePaste},
        {"Rename Frame", &winDesignerPixel::Cmd_FrameRename}, {"Add to Sequencer", nullptr},
        {"Add Layer", &winDesignerPixel::Cmd_LayerAdd},       {"Clear Layer", &winDesignerPixel::Cmd_LayerClear},
        {"Copy Layer", &winDesignerPixel::Cmd_LayerCopy},     {"Delete Layer", &winDesignerPixel::Cmd_LayerDelete},
        {"Paste LedIDs", &winDesignerPixel::Cmd_PasteLedIDs}, {"Paste Layer", &winDesignerPixel::Cmd_LayerPaste},
        {"Rename Layer", &winDesignerPixel::Cmd_LayerRename}, {"Save Layer", &winDesignerPixel::Cmd_LayerSave},
        {"Reset Layer", &winDesignerPixel::Cmd_LayerReset},
    };
    QString const caption = item.Text();
    for (auto const& [name, command] : commands) {
        if (!ravik::same(caption, QLatin1String(name)))
            continue;
        if (command)
            (this->*command)();
        else
            Cmd_SequenceFrameAdd(QString());
        return false;
    }
    Cmd_SequenceFrameAdd(caption);
    return false;
}
