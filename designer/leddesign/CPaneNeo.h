#pragma once

#include "ravik/core/Color.h"
#include "ravik/core/Event.h"
#include "ravik/ui/DesktopCanvas.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CCell;
class CFrame;
class CGrid;
class CLayer;
class CNeoProject;
class LedPaintList;
namespace ravik {
class DesktopMenuItem;
class Graphics;
class Picture;
}

// The canvas of the LED designer: shows one LED project in the view that
// designMode names and lets the user paint the LEDs of the selected layer
// of the selected frame with the mouse. The designer window writes the
// public fields directly, calls the operations and handles
// SelectionChanged; the canvas never calls into the window.
//
// Geometry is the project's at scale 1 (magnify only sizes the page
// picture); a cell of row r and column c lies at wMargain + c × step,
// hMargain + r × step, step being pixSize + pixSpacing.
//
// The selection indices are -1 or name an existing frame, layer, sequence
// and sequence frame; an operation that meets an index past its list ends
// with OutOfBoundsException. A view never raises for them: one whose
// indices name nothing, or whose page would fall outside 1 to 32767
// pixels, draws nothing and stores no picture.
class CPaneNeo : public ravik::DesktopCanvas {
public:
    CPaneNeo();
    ~CPaneNeo() override;

    // The canvas's own copy of the project's layout grid, made by Init.
    std::shared_ptr<CGrid> gridView;
    std::shared_ptr<CNeoProject> neoProject;
    // Sizes the page picture only.
    double magnify = 1.0;
    // The colour of the last Cmd_PixelSet; a drag paints with it.
    ravik::Color selectedColor;
    std::int64_t selectedFrameIndex = -1;
    std::int64_t selectedLayerIndex = -1;
    // All cells of the selected layer count as selected; a press clears it.
    bool isSelectAll = false;
    // "Layout", "LayoutIDs", "ViewFrame", "ViewLayer", "ViewSequence"
    // (letter case ignored); anything else draws nothing.
    QString designMode;
    std::int64_t selectedSequenceIndex = -1;
    std::int64_t selectedSequenceFrameIndex = -1;

    // A press hit a cell: the new selected cell, before the repaint.
    ravik::Event<void(CPaneNeo&, std::shared_ptr<CCell> const&)> SelectionChanged;

    // The cell under the last press or drag point; nullptr when none was hit.
    std::shared_ptr<CCell> const& SelectedCell() const { return selectedCell; }
    // Where the last press was.
    std::int64_t XDrag() const { return xDrag; }
    std::int64_t YDrag() const { return yDrag; }

    // Sets the canvas up for the project: with none, a new project of that
    // size; with one, its layout grid rebuilt from its settings (the sizes
    // given are then not used). The layout copy is cloned afresh and every
    // selection index is -1.
    void Init(std::int64_t rows, std::int64_t columns, std::shared_ptr<CNeoProject> const& project);
    // Clears the frame and layer selection and the selected cell, and gives
    // the layout copy's cells the project's default colour (those without
    // an LED a cross picture). NilObjectException at a position the layout
    // copy has no cell for.
    void Reset();
    // Selects a frame and repaints; an index that names no frame changes
    // nothing.
    void SelectFrame(std::int64_t index);
    // Stores a copy of the cell in the colour in the selected layer (nothing
    // without a selected frame and layer, or without a cell); the colour
    // becomes selectedColor.
    void Cmd_PixelSet(std::shared_ptr<CCell> const& cell, ravik::Color colour);
    // Removes the selected cell's place from the selected layer and clears
    // the selected cell.
    void Cmd_PixelDelete();
    // The layout copy's cell of that LED number, or nullptr.
    std::shared_ptr<CCell> Cmd_PixelFromID(std::int64_t ledID) const;
    // The layout copy's cell at that row and column, or nullptr.
    std::shared_ptr<CCell> Get_GridCell(std::int64_t row, std::int64_t column) const;

    // Moves a layer of the selected frame to the index `to`; the others keep
    // their order and selectedLayerIndex stays. Nothing without a selected
    // frame, for `to` -1 or past the last layer.
    void Layer_Arrange(std::int64_t from, std::int64_t to);
    // To index 0, the back.
    void Layer_Back(std::int64_t index);
    // One step back.
    void Layer_Behind(std::int64_t index);
    // One step forward.
    void Layer_Forward(std::int64_t index);
    // To the last index, the front.
    void Layer_Front(std::int64_t index);

    // The page picture of the current view: width × magnify by height ×
    // magnify, transparent, with the dashed border of the layout views.
    // OutOfBoundsException for a page outside 1 to 32767 pixels a side.
    std::shared_ptr<ravik::Picture> Draw_Page();
    // The layout copy in its own colours, with the LED numbers when showIDs.
    void Draw_Grid(ravik::Graphics& g, bool showIDs);
    // The cells of a painted grid at the grid's brightness; an entry that is
    // not a cell sounds the system alert and is skipped.
    void Draw_Leds(ravik::Graphics& g, std::shared_ptr<CGrid> const& grid);
    // A page as Draw_Page makes it for a step's preview: the page of the
    // step before, cleared, when nothing else holds it and its size still
    // fits.
    std::shared_ptr<ravik::Picture> Draw_StepPage();
    // One step of a sequence as the live run previews it: what Draw_Grid
    // and Draw_Leds draw, then each changed cell in the colour it takes,
    // outlined 2 wide in blue, in the order given (later ones in front).
    // Squares hidden by those in front are not drawn.
    void Draw_Step(ravik::Graphics& g, std::shared_ptr<CGrid> const& grid,
                   std::vector<std::pair<CCell const*, ravik::Color>> const& changed);
    // Draws nothing.
    void Draw_LayerLayout(ravik::Graphics& g);

    // The canvas's event handlers.
    void Event_Paint(ravik::Graphics& g);
    bool Event_MouseDown(int x, int y);
    void Event_MouseDrag(int x, int y);
    void Event_MouseUp(int x, int y);
    bool Event_ConstructContextualMenu(ravik::DesktopMenuItem& base, int x, int y);
    bool Event_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);

private:
    CNeoProject& project() const;
    CGrid& layoutCopy() const;
    // The selected frame and layer; OutOfBoundsException for an index past
    // its list.
    CFrame& selectedFrame() const;
    CLayer& selectedLayer() const;
    // The hit test: the selected layer's cell at the point, else the layout
    // copy's; nullptr outside the grid or without a selected frame and layer.
    std::shared_ptr<CCell> SelectCell(int x, int y) const;

    // The page size for the current project and magnification; false when
    // it falls outside 1 to 32767 pixels.
    bool pageSize(int& width, int& height) const;
    // The list for a new page of the project's layout.
    LedPaintList& paintList();
    void addGrid(LedPaintList& list, ravik::Graphics& g, bool showIDs) const;
    void addLeds(LedPaintList& list, CGrid const& grid) const;
    void Draw_Cell(LedPaintList& list, CCell const& cell, std::int64_t level) const;
    void Draw_CellSelected(LedPaintList& list, CCell const* cell) const;
    void Draw_Layer(LedPaintList& list, CLayer const& layer, std::int64_t layerIndex) const;
    void Draw_Frame(LedPaintList& list, CFrame& frame) const;
    // Makes the page ready for the current view: transparent (clearing it
    // first when used before), with the layout views' border.
    void startPage(ravik::Picture& page, bool used);
    // The page with what content gives (from the front) over the layout,
    // drawn on the canvas's graphics and stored; nothing when no page can
    // be made.
    template <class Content>
    void paintPage(ravik::Graphics& g, bool showIDs, std::shared_ptr<ravik::Picture>& stored, Content const& content);
    void Paint_Layout(ravik::Graphics& g);
    void Paint_ViewFrame(ravik::Graphics& g);
    void Paint_ViewLayer(ravik::Graphics& g);
    void Paint_ViewSequence(ravik::Graphics& g);

    std::int64_t xDrag = 0;
    std::int64_t yDrag = 0;
    std::shared_ptr<CCell> selectedCell;
    // The last step preview's page, used again while no one holds it.
    std::shared_ptr<ravik::Picture> stepPage_;
    // Kept from page to page, so that painting allocates no list.
    std::unique_ptr<LedPaintList> paintList_;
};
