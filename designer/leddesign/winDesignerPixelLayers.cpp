// The commands of the frames and layers tree's context menu and keys: add,
// delete, rename, clear, save and reset frames and layers, move a layer's
// cells, copy and paste a layer, and paint a pasted list of LED numbers.

#include "designer/leddesign/winDesignerPixel.h"

#include "designer/core/Globals_lib.h"
#include "designer/core/UIHelpers.h"
#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopListBox.h"

#include <cmath>
#include <optional>

using ravik::DesktopListBox;

namespace {

// The LED number a field of a pasted list names: a number as the framework
// reads it, truncated toward zero (-1, which no LED has, for one beyond any
// LED number); nothing for a field that is no number.
std::optional<std::int64_t> ledNumber(QString const& field)
{
    bool ok = false;
    double const value = field.trimmed().toDouble(&ok);
    if (!ok || std::isnan(value))
        return std::nullopt;
    if (std::fabs(value) >= 9.0e18)
        return -1;
    return std::int64_t(std::trunc(value));
}

} // namespace

void winDesignerPixel::Cmd_FrameAdd()
{
    project().Frame_Add();
    BoxFrames_Show(-1);
}

void winDesignerPixel::Cmd_FrameDelete()
{
    project().Frame_Remove(tagOf(*boxFrames_, boxFrames_->SelectedRowIndex()));
    BoxFrames_Show(-1);
    dropStaleSelection();
}

void winDesignerPixel::dropStaleSelection()
{
    std::shared_ptr<CFrame> const frame = project().Frame_Get(pane_->selectedFrameIndex);
    if (!frame) {
        pane_->selectedFrameIndex = -1;
        pane_->selectedLayerIndex = -1;
    } else if (!frame->Layer_Get(pane_->selectedLayerIndex)) {
        pane_->selectedLayerIndex = -1;
    }
}

void winDesignerPixel::Cmd_FrameRename()
{
    int const row = boxFrames_->SelectedRowIndex();
    if (row != -1)
        boxFrames_->EditCellAt(row, 0);
}

void winDesignerPixel::Cmd_LayerRename()
{
    Cmd_FrameRename();
}

void winDesignerPixel::Cmd_LayerAdd()
{
    DesktopListBox& list = *boxFrames_;
    int const row = list.SelectedRowIndex();
    int const target = list.RowExpandableAt(row) ? row : ListBox_ParentRow(list, row);
    frameOfTag(target).Layer_Add();
    reExpand(list, target);
}

void winDesignerPixel::Cmd_LayerClear()
{
    DesktopListBox& list = *boxFrames_;
    int const row = list.SelectedRowIndex();
    int const parent = ListBox_ParentRow(list, row);
    frameOfTag(parent).Layer_Clear(tagOf(list, row));
    reExpand(list, parent);
    pane_->Refresh();
}

void winDesignerPixel::Cmd_LayerDelete()
{
    DesktopListBox& list = *boxFrames_;
    int const row = list.SelectedRowIndex();
    int const parent = ListBox_ParentRow(list, row);
    frameOfTag(parent).Layer_Delete(tagOf(list, row));
    reExpand(list, parent);
    dropStaleSelection();
    pane_->Refresh();
}

void winDesignerPixel::Cmd_LayerSave()
{
    int const row = boxFrames_->SelectedRowIndex();
    int const parent = ListBox_ParentRow(*boxFrames_, row);
    if (parent == -1)
        return;
    CLayer& layer = layerOfRow(row, parent);
    layer.gridPixelSaved = layer.gridPixel ? layer.gridPixel->CloneGrid() : nullptr;
}

void winDesignerPixel::Cmd_LayerReset()
{
    int const row = boxFrames_->SelectedRowIndex();
    int const parent = ListBox_ParentRow(*boxFrames_, row);
    if (parent == -1)
        return;
    CLayer& layer = layerOfRow(row, parent);
    // Without a saved grid the layer keeps the cells it has.
    if (!layer.gridPixelSaved)
        return;
    layer.gridPixel = layer.gridPixelSaved->CloneGrid();
    pane_->Refresh();
}

void winDesignerPixel::Cmd_LayerMove(QString const& key)
{
    int const row = boxFrames_->SelectedRowIndex();
    if (row == -1)
        return;
    int const parent = ListBox_ParentRow(*boxFrames_, row);
    if (parent == -1)
        return;
    std::int64_t dRow = 0;
    std::int64_t dColumn = 0;
    if (ravik::same(key, Globals_lib::arrowLeft))
        dColumn = -1;
    else if (ravik::same(key, Globals_lib::arrowRight))
        dColumn = 1;
    else if (ravik::same(key, Globals_lib::arrowUp))
        dRow = -1;
    else if (ravik::same(key, Globals_lib::arrowDown))
        dRow = 1;
    else
        return;
    CLayer& layer = layerOfRow(row, parent);
    auto moved = std::make_shared<CGrid>();
    if (layer.gridPixel) {
        layer.gridPixel->ForEachCellBackward([&](CCell const& cell) {
            std::shared_ptr<CCell> const target = pane_->Get_GridCell(cell.row + dRow, cell.column + dColumn);
            if (!target)
                return;
            std::shared_ptr<CCell> const copy = target->Clone();
            copy->ledColor = cell.ledColor;
            moved->Cell(copy);
        });
    }
    layer.gridPixel = moved;
    pane_->Refresh();
}

void winDesignerPixel::Cmd_LayerCopy()
{
    int const row = boxFrames_->SelectedRowIndex();
    int const parent = ListBox_ParentRow(*boxFrames_, row);
    if (parent == -1)
        return;
    std::shared_ptr<CLayer> const copy = layerOfRow(row, parent).Clone();
    ravik::Clipboard().AddRawData(QByteArrayLiteral("LayerCopy"), LayerCopyType);
    hObject = copy;
}

void winDesignerPixel::Cmd_LayerPaste()
{
    if (!ravik::Clipboard().RawDataAvailable(LayerCopyType) || !hObject)
        return;
    // Every paste inserts a layer of its own, so that two pastes never share
    // one layer object.
    std::shared_ptr<CLayer> const layer = hObject->Clone();
    layer->name = hObject->name;
    DesktopListBox& list = *boxFrames_;
    int const row = list.SelectedRowIndex();
    if (list.RowExpandableAt(row)) {
        CFrame& frame = frameOfTag(row);
        frame.arrayLayers.push_back(layer);
        reExpand(list, row);
    } else {
        int const parent = ListBox_ParentRow(list, row);
        if (parent == -1)
            return;
        CFrame& frame = frameOfTag(parent);
        std::int64_t const at = tagOf(list, row);
        if (at < 0 || std::size_t(at) > frame.arrayLayers.size())
            throw ravik::OutOfBoundsException(QStringLiteral("the frame has no layer %1").arg(at));
        frame.arrayLayers.insert(frame.arrayLayers.begin() + at, layer);
        reExpand(list, parent);
    }
    pane_->Refresh();
}

void winDesignerPixel::Cmd_PasteLedIDs()
{
    ravik::Clipboard const clipboard;
    if (clipboard.TextAvailable())
        LedIDsToGrid(clipboard.Text());
}

void winDesignerPixel::LedIDsToGrid(QString const& text)
{
    QString cleaned = text;
    for (QString const& gone : {QStringLiteral(" "), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("\r"),
                                QStringLiteral("\n")})
        cleaned.remove(gone);
    cleaned = cleaned.trimmed();
    int const row = boxFrames_->SelectedRowIndex();
    CLayer& layer = layerOfRow(row, ListBox_ParentRow(*boxFrames_, row));
    if (!layer.gridPixel)
        layer.gridPixel = std::make_shared<CGrid>();
    CGrid& grid = *layer.gridPixel;
    // Cleaning removes no comma, so the fields are those of the text as it
    // came whenever anything is left of it.
    int const fields = int(text.count(QLatin1Char(','))) + 1;
    QStringList const parts = cleaned.split(QLatin1Char(','));
    for (int i = 0; i < fields; ++i) {
        std::optional<std::int64_t> const id = ledNumber(i < parts.size() ? parts[i] : QString());
        if (!id)
            return;
        std::shared_ptr<CCell> const cell = pane_->Cmd_PixelFromID(*id);
        if (!cell)
            continue;
        std::shared_ptr<CCell> const copy = cell->Clone();
        copy->ledColor = ravik::Color(0xFFFFFF);
        grid.Cell(copy);
    }
    pane_->Refresh();
}
