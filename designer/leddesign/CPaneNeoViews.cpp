// The LED canvas's views: the page picture, the layout grid with or without
// LED numbers, painted LEDs at a brightness, layers, frames and sequence
// frames over the layout, the selection markers, and the page each view
// leaves in the model object it shows.
#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/LedPaintList.h"
#include "designer/leddesign/ObjectList.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Beep.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxPageSide = 32767;

bool isMode(QString const& mode, char const* name)
{
    return ravik::same(mode, QLatin1String(name));
}

// The element at an index of a list, or nullptr for any index that names
// none; the views ask this instead of trusting their indices.
template <class T>
T* listEntry(std::vector<std::shared_ptr<T>> const& list, std::int64_t index)
{
    return index >= 0 && index < std::int64_t(list.size()) ? list[size_t(index)].get() : nullptr;
}

} // namespace

bool CPaneNeo::pageSize(int& width, int& height) const
{
    CNeoProject const& design = project();
    double const w = std::trunc(double(design.width) * magnify);
    double const h = std::trunc(double(design.height) * magnify);
    if (!(w >= 1 && w <= MaxPageSide && h >= 1 && h <= MaxPageSide))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

std::shared_ptr<ravik::Picture> CPaneNeo::Draw_Page()
{
    int w = 0;
    int h = 0;
    if (!pageSize(w, h))
        throw ravik::OutOfBoundsException(
            QStringLiteral("an LED page of %1 × %2 pixels at magnification %3 cannot be made")
                .arg(project().width)
                .arg(project().height)
                .arg(magnify));
    auto page = std::make_shared<ravik::Picture>(w, h);
    startPage(*page, false);
    return page;
}

void CPaneNeo::startPage(ravik::Picture& page, bool used)
{
    int const w = page.Width();
    int const h = page.Height();
    ravik::Graphics& g = page.Graphics();
    if (used)
        g.ClearRectangle(0, 0, w, h);
    bool const layout = isMode(designMode, "Layout");
    if (layout || isMode(designMode, "LayoutIDs")) {
        g.DrawingColor(ravik::Color(layout ? 0xFF0000 : 0xFFFF00));
        g.PenSize(3);
        g.LineDash({2, 3});
        g.DrawRectangle(0, 0, w, h);
    }
    g.PenSize(1);
    g.LineDash({});
    g.DrawingColor(ravik::Color(0x000000));
}

LedPaintList& CPaneNeo::paintList()
{
    CNeoProject const& design = project();
    paintList_->begin(design.pixSize,
                      {design.wMargain, design.hMargain, design.step(), design.columnCount, design.rowCount});
    return *paintList_;
}

// The drawing routines below give the page's content to the list from the
// front to the back, the reverse of the order it is drawn in: the last
// cell of the last layer first, the layout's first cell last.

void CPaneNeo::addGrid(LedPaintList& list, ravik::Graphics& g, bool showIDs) const
{
    std::int64_t const size = project().pixSize;
    double const lineHeight = showIDs ? g.TextHeight() : 0;
    layoutCopy().ForEachCellBackward([&](CCell const& cell) {
        // Each label lies in front of its own square.
        if (showIDs) {
            QString label = QString::number(cell.ledID);
            double const x = double(cell.left) + (double(size) - g.TextWidth(label)) / 2;
            double const y = double(cell.top) + double(size) - (double(size) - lineHeight) / 2;
            list.label(std::move(label), x, y);
        }
        list.square(cell.left, cell.top, cell.ledColor);
    });
}

void CPaneNeo::Draw_Grid(ravik::Graphics& g, bool showIDs)
{
    LedPaintList& list = paintList();
    addGrid(list, g, showIDs);
    list.draw(g);
}

void CPaneNeo::Draw_Cell(LedPaintList& list, CCell const& cell, std::int64_t level) const
{
    list.led(cell.left, cell.top, cell.ledColor, level);
}

void CPaneNeo::Draw_CellSelected(LedPaintList& list, CCell const* cell) const
{
    if (cell)
        list.marker(cell->left, cell->top);
}

void CPaneNeo::Draw_Layer(LedPaintList& list, CLayer const& layer, std::int64_t layerIndex) const
{
    if (!layer.gridPixel)
        return;
    CGrid const& grid = *layer.gridPixel;
    bool const marked = layerIndex == selectedLayerIndex && isSelectAll;
    grid.ForEachCellBackward([&](CCell const& cell) {
        // A cell's marker lies in front of its square, behind later cells.
        if (marked)
            Draw_CellSelected(list, &cell);
        Draw_Cell(list, cell, grid.brightness);
    });
}

void CPaneNeo::Draw_Frame(LedPaintList& list, CFrame& frame) const
{
    frame.pixelCount = 0;
    for (std::size_t i = frame.arrayLayers.size(); i-- > 0;) {
        CLayer const& layer = *frame.arrayLayers[i];
        if (layer.visible)
            Draw_Layer(list, layer, std::int64_t(i));
    }
}

void CPaneNeo::addLeds(LedPaintList& list, CGrid const& grid) const
{
    if (grid.TryForEachCellBackward([&](CCell const& cell) { Draw_Cell(list, cell, grid.brightness); }))
        return;
    // Entries that are not cells are met here.
    std::vector<ravik::Variant> const rows = grid.Values();
    for (auto rowEntry = rows.rbegin(); rowEntry != rows.rend(); ++rowEntry) {
        std::vector<ravik::Variant> const entries = CGrid::RowOf(*rowEntry)->Values();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            auto const cell = entry->IsObject() ? std::dynamic_pointer_cast<CCell>(entry->ObjectValue()) : nullptr;
            if (cell)
                Draw_Cell(list, *cell, grid.brightness);
            else
                ravik::Beep();
        }
    }
}

void CPaneNeo::Draw_Leds(ravik::Graphics& g, std::shared_ptr<CGrid> const& grid)
{
    if (!grid)
        return;
    LedPaintList& list = paintList();
    addLeds(list, *grid);
    list.draw(g);
}

std::shared_ptr<ravik::Picture> CPaneNeo::Draw_StepPage()
{
    int w = 0;
    int h = 0;
    if (stepPage_ && stepPage_.use_count() == 1 && pageSize(w, h) && stepPage_->Width() == w
        && stepPage_->Height() == h && stepPage_->HasAlphaChannel()) {
        startPage(*stepPage_, true);
        return stepPage_;
    }
    stepPage_ = Draw_Page();
    return stepPage_;
}

void CPaneNeo::Draw_Step(ravik::Graphics& g, std::shared_ptr<CGrid> const& grid,
                         std::vector<std::pair<CCell const*, ravik::Color>> const& changed)
{
    LedPaintList& list = paintList();
    for (auto entry = changed.rbegin(); entry != changed.rend(); ++entry)
        list.changed(entry->first->left, entry->first->top, entry->second);
    if (grid)
        addLeds(list, *grid);
    addGrid(list, g, false);
    list.draw(g);
}

void CPaneNeo::Draw_LayerLayout(ravik::Graphics&)
{
}

template <class Content>
void CPaneNeo::paintPage(ravik::Graphics& g, bool showIDs, std::shared_ptr<ravik::Picture>& stored,
                         Content const& content)
{
    int w = 0;
    int h = 0;
    if (!gridView || !pageSize(w, h))
        return;
    // The page stored before is drawn afresh when nothing else holds it and
    // its size and kind still fit, instead of making a page at every paint. It is
    // only measured with until the content is known, so that a content that
    // fails leaves it as it was.
    bool const reused = stored && stored.use_count() == 1 && stored->Width() == w && stored->Height() == h
        && stored->HasAlphaChannel();
    std::shared_ptr<ravik::Picture> page = reused ? stored : std::make_shared<ravik::Picture>(w, h);
    ravik::Graphics& pageGraphics = page->Graphics();
    LedPaintList& list = paintList();
    content(list);
    addGrid(list, pageGraphics, showIDs);
    startPage(*page, reused);
    list.draw(pageGraphics);
    g.DrawPicture(*page, 0, 0);
    stored = std::move(page);
}

// Both layout views: the layout with its LED numbers, told apart by the
// border Draw_Page gives them, stored in the selected frame.
void CPaneNeo::Paint_Layout(ravik::Graphics& g)
{
    CFrame* frame = listEntry(project().arrayFrames, selectedFrameIndex);
    if (!frame)
        return;
    paintPage(g, true, frame->pictureFrame, [](LedPaintList&) {});
}

void CPaneNeo::Paint_ViewFrame(ravik::Graphics& g)
{
    CNeoProject& design = project();
    CFrame* selected = listEntry(design.arrayFrames, selectedFrameIndex);
    if (!selected)
        return;
    paintPage(g, false, selected->pictureFrame, [&](LedPaintList& list) {
        // The selected cell's marker over everything, then every visible
        // frame, later frames in front.
        Draw_CellSelected(list, selectedCell.get());
        for (std::size_t i = design.arrayFrames.size(); i-- > 0;) {
            std::shared_ptr<CFrame> const frame = design.Frame_Get(std::int64_t(i));
            if (frame->visible)
                Draw_Frame(list, *frame);
        }
    });
}

void CPaneNeo::Paint_ViewLayer(ravik::Graphics& g)
{
    CFrame* frame = listEntry(project().arrayFrames, selectedFrameIndex);
    CLayer* layer = frame ? listEntry(frame->arrayLayers, selectedLayerIndex) : nullptr;
    if (!layer)
        return;
    paintPage(g, false, layer->pictureLayer, [&](LedPaintList& list) {
        if (layer->visible)
            Draw_Layer(list, *layer, selectedLayerIndex);
    });
}

void CPaneNeo::Paint_ViewSequence(ravik::Graphics& g)
{
    CSequence* sequence = listEntry(project().arraySequences, selectedSequenceIndex);
    CSequenceFrame* frame = sequence ? listEntry(sequence->arrayFrames, selectedSequenceFrameIndex) : nullptr;
    if (!frame)
        return;
    paintPage(g, false, frame->pictureSequenceFrame, [&](LedPaintList& list) {
        if (frame->gridPixel)
            addLeds(list, *frame->gridPixel);
    });
}

void CPaneNeo::Event_Paint(ravik::Graphics& g)
{
    if (!neoProject)
        return;
    if (isMode(designMode, "Layout") || isMode(designMode, "LayoutIDs"))
        Paint_Layout(g);
    else if (isMode(designMode, "ViewFrame"))
        Paint_ViewFrame(g);
    else if (isMode(designMode, "ViewLayer"))
        Paint_ViewLayer(g);
    else if (isMode(designMode, "ViewSequence"))
        Paint_ViewSequence(g);
}
