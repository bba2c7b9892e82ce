// The LED canvas's set-up, hit test, mouse, context menu, single LEDs and
// the order of the selected frame's layers.
#include "designer/leddesign/CPaneNeo.h"

#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/LedPaintList.h"
#include "designer/leddesign/ObjectList.h"
#include "designer/ui/IconSet.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopMenuItem.h"

#include <cmath>

// Connects the canvas's events to its own methods. The handlers for mouse down and for the
// contextual menu pass the method's answer back to the event.
CPaneNeo::CPaneNeo()
    : paintList_(std::make_unique<LedPaintList>())
{
    Paint.AddHandler([this](ravik::DesktopCanvas&, ravik::Graphics& g) { Event_Paint(g); });
    MouseDown.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { return Event_MouseDown(x, y); });
    MouseDrag.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { Event_MouseDrag(x, y); });
    MouseUp.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { Event_MouseUp(x, y); });
    ConstructContextualMenu.AddHandler([this](ravik::DesktopCanvas&, ravik::DesktopMenuItem& base, int x, int y) {
        return Event_ConstructContextualMenu(base, x, y);
    });
    ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopCanvas&, ravik::DesktopMenuItem& item) { return Event_ContextualMenuItemSelected(item); });
}

// Defaulted here, where LedPaintList.h is included, because deleting the paint list needs its
// complete type.
CPaneNeo::~CPaneNeo() = default;

CNeoProject& CPaneNeo::project() const
{
    if (!neoProject)
        throw ravik::NilObjectException(QStringLiteral("the LED canvas has no design"));
    return *neoProject;
}

CGrid& CPaneNeo::layoutCopy() const
{
    if (!gridView)
        throw ravik::NilObjectException(QStringLiteral("the LED canvas has no layout"));
    return *gridView;
}

// An index of -1, meaning no selection, fails the check too, so methods that should do nothing
// without a selection test for -1 before calling this.
CFrame& CPaneNeo::selectedFrame() const
{
    std::vector<std::shared_ptr<CFrame>> const& frames = project().arrayFrames;
    ObjectList::checkIndex(frames, selectedFrameIndex);
    return *frames[size_t(selectedFrameIndex)];
}

// The index counts within the selected frame and is checked on every call, since the frame's
// layers can change between calls.
CLayer& CPaneNeo::selectedLayer() const
{
    std::vector<std::shared_ptr<CLayer>> const& layers = selectedFrame().arrayLayers;
    ObjectList::checkIndex(layers, selectedLayerIndex);
    return *layers[size_t(selectedLayerIndex)];
}

void CPaneNeo::Init(std::int64_t rows, std::int64_t columns, std::shared_ptr<CNeoProject> const& project)
{
    // A given project keeps its own row and column counts, and the two arguments are ignored; its
    // layout grid is rebuilt. Without a project, the arguments size a new one.
    if (project) {
        project->Init();
        neoProject = project;
    } else {
        auto fresh = std::make_shared<CNeoProject>();
        fresh->Init(rows, columns);
        neoProject = std::move(fresh);
    }
    // The canvas works on its own copy of the layout, so the colours and images that Reset writes
    // do not reach the project's grid.
    gridView = neoProject->gridLayout->CloneGrid();
    selectedFrameIndex = -1;
    selectedLayerIndex = -1;
    selectedSequenceIndex = -1;
    selectedSequenceFrameIndex = -1;
}

void CPaneNeo::Reset()
{
    selectedFrameIndex = -1;
    selectedLayerIndex = -1;
    selectedCell = nullptr;
    CNeoProject const& design = project();
    CGrid& layout = layoutCopy();
    for (std::int64_t row = 0; row < design.rowCount; ++row) {
        for (std::int64_t column = 0; column < design.columnCount; ++column) {
            // Every position of the matrix must have a cell. A project whose count direction is
            // outside 0 to 3 has an empty layout, so the first lookup, at row 0, column 0, already
            // throws.
            std::shared_ptr<CCell> const cell = layout.Cell(row, column);
            if (!cell)
                throw ravik::NilObjectException(
                    QStringLiteral("the LED layout has no cell at row %1, column %2").arg(row).arg(column));
            if (cell->enabled)
                cell->ledColor = design.defaultColor;
            else
                cell->image = cross_X32();
        }
    }
}

void CPaneNeo::SelectFrame(std::int64_t index)
{
    // An index outside the list leaves the present selection as it is, without a redraw.
    if (index < 0 || index >= std::int64_t(project().arrayFrames.size()))
        return;
    selectedFrameIndex = index;
    Refresh();
}

std::shared_ptr<CCell> CPaneNeo::Get_GridCell(std::int64_t row, std::int64_t column) const
{
    // By row and column number: the layout's rows do not always hold their
    // cells in column order (a serpentine chain enters every other row from
    // its right end).
    if (row < 0 || column < 0)
        return nullptr;
    return layoutCopy().Cell(row, column);
}

std::shared_ptr<CCell> CPaneNeo::Cmd_PixelFromID(std::int64_t ledID) const
{
    return layoutCopy().Cell(ledID);
}

// Finds the cell under a canvas point: the selected layer's painted cell if there is one,
// otherwise the layout's cell, otherwise nullptr. The spacing counts as part of the step, so a
// point in the gap after an LED still hits that LED.
std::shared_ptr<CCell> CPaneNeo::SelectCell(int x, int y) const
{
    if (selectedFrameIndex == -1 || selectedLayerIndex == -1)
        return nullptr;
    CNeoProject const& design = project();
    std::int64_t const step = design.step();
    if (step <= 0)
        return nullptr;
    // Toward zero, so a point less than a step into the margin still hits
    // the first row or column; in reals, so that no margin overflows.
    auto const index = [step](int at, std::int64_t margin) {
        // With a margin of 10 and a step of 22, x = 5 gives -5 / 22, cut to column 0; x = 32 gives
        // column 1; x = -13 gives -23 / 22, cut to -1, which has no cell.
        double const place = std::trunc((double(at) - double(margin)) / double(step));
        // Converting a double too large for the integer type is undefined, so far-off places
        // become -1 instead.
        return std::fabs(place) < 1e15 ? std::int64_t(place) : std::int64_t(-1);
    };
    std::int64_t const column = index(x, design.wMargain);
    std::int64_t const row = index(y, design.hMargain);
    CLayer const& layer = selectedLayer();
    if (layer.gridPixel) {
        if (std::shared_ptr<CCell> cell = layer.gridPixel->Cell(row, column))
            return cell;
    }
    return Get_GridCell(row, column);
}

// Answers false only for a contextual click on a cell; every other press answers true.
bool CPaneNeo::Event_MouseDown(int x, int y)
{
    xDrag = x;
    yDrag = y;
    if (selectedFrameIndex == -1 || selectedLayerIndex == -1)
        return true;
    isSelectAll = false;
    selectedCell = SelectCell(x, y);
    if (!selectedCell)
        return true;
    // Listeners are told before the contextual click is considered, and the cell stays selected
    // for the menu's "Delete" to act on.
    SelectionChanged.Raise(*this, selectedCell);
    if (ravik::IsContextualClick())
        return false;
    Refresh();
    return true;
}

void CPaneNeo::Event_MouseDrag(int x, int y)
{
    // Each point of the drag paints the cell beneath it in the current colour. Dragging off the
    // matrix clears the selection and paints nothing.
    selectedCell = SelectCell(x, y);
    if (selectedCell)
        Cmd_PixelSet(selectedCell, selectedColor);
}

void CPaneNeo::Event_MouseUp(int, int)
{
}

bool CPaneNeo::Event_ConstructContextualMenu(ravik::DesktopMenuItem& base, int, int)
{
    if (!Enabled())
        return true;
    base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Delete")));
    return false;
}

bool CPaneNeo::Event_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    // The item is recognised by its text, so this must match the text given when the menu is
    // built.
    if (ravik::same(item.Text(), QStringLiteral("Delete")))
        Cmd_PixelDelete();
    return false;
}

void CPaneNeo::Cmd_PixelSet(std::shared_ptr<CCell> const& cell, ravik::Color colour)
{
    if (selectedFrameIndex == -1 || selectedLayerIndex == -1 || !cell)
        return;
    CLayer& layer = selectedLayer();
    if (!layer.gridPixel)
        throw ravik::NilObjectException(QStringLiteral("the layer \"%1\" has no grid to paint on").arg(layer.name));
    // The cell may belong to the layout, so a clone is coloured and filed in the layer; it takes
    // the place of a cell painted there before.
    std::shared_ptr<CCell> copy = cell->Clone();
    copy->ledColor = colour;
    layer.gridPixel->Cell(copy);
    // Remembered so that a following drag goes on in the same colour.
    selectedColor = colour;
    Refresh();
}

void CPaneNeo::Cmd_PixelDelete()
{
    if (selectedFrameIndex == -1 || selectedLayerIndex == -1 || !selectedCell)
        return;
    CLayer& layer = selectedLayer();
    // When the selected cell came from the layout and the layer has nothing at its place, Remove
    // does nothing. After a removal, SelectCell falls back to the layout's cell there.
    if (layer.gridPixel)
        layer.gridPixel->Remove(selectedCell->row, selectedCell->column);
    selectedCell = nullptr;
    Refresh();
}

void CPaneNeo::Layer_Arrange(std::int64_t from, std::int64_t to)
{
    // Layer_Behind on layer 0 asks for -1, as does Layer_Front on a frame without layers, and both
    // end here.
    if (selectedFrameIndex == -1 || to == -1)
        return;
    std::vector<std::shared_ptr<CLayer>>& layers = selectedFrame().arrayLayers;
    // Layer_Forward on the last layer asks for one past the end, which is likewise ignored.
    if (to > std::int64_t(layers.size()) - 1)
        return;
    ObjectList::checkIndex(layers, from);
    ObjectList::checkIndex(layers, to);
    std::shared_ptr<CLayer> const moved = layers[size_t(from)];
    // The target is the layer's index after the move: with A, B, C, D, moving 0 to 2 leaves B, C,
    // D and then gives B, C, A, D. Erasing first also keeps the last index valid as an insertion
    // point.
    layers.erase(layers.begin() + from);
    layers.insert(layers.begin() + to, moved);
    Refresh();
}

void CPaneNeo::Layer_Back(std::int64_t index)
{
    Layer_Arrange(index, 0);
}

void CPaneNeo::Layer_Behind(std::int64_t index)
{
    Layer_Arrange(index, index - 1);
}

void CPaneNeo::Layer_Forward(std::int64_t index)
{
    Layer_Arrange(index, index + 1);
}

void CPaneNeo::Layer_Front(std::int64_t index)
{
    // Tested here as well as in Layer_Arrange, because selectedFrame below would throw without a
    // selection.
    if (selectedFrameIndex == -1)
        return;
    Layer_Arrange(index, std::int64_t(selectedFrame().arrayLayers.size()) - 1);
}
