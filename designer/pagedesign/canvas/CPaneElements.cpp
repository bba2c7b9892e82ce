// The drawing of each element kind on the page picture. Every kind first
// takes its element's transparency and solid lines, and places itself at
// its box in picture pixels. Texts and buttons are drawn at their own
// unscaled size into a picture of their own, which is then stretched over
// their box, so outline, corners and glyphs scale with the zoom; the other
// kinds draw at their box directly, with pens that keep their width.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/core/PictureBlob.h"
#include "designer/pagedesign/canvas/LiveValue.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/ElementKind.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <climits>
#include <optional>

namespace {

using namespace PageGeometry;

// The part of a picture of sourceWidth x sourceHeight, stretched over the
// box, that falls on a page picture of pageWidth x pageHeight: which source
// pixels, and where they go. Only that part is ever made or drawn, so an
// element far larger than the page costs no more than the page.
struct VisiblePart {
    std::int64_t sx = 0;
    std::int64_t sy = 0;
    std::int64_t sw = 0;
    std::int64_t sh = 0;
    double dx = 0;
    double dy = 0;
    double dw = 0;
    double dh = 0;
};

// A part's sides stop here, like the page picture's.
constexpr std::int64_t MaxPartSide = 8192;

std::optional<std::pair<std::int64_t, std::int64_t>> visibleSpan(std::int64_t at, std::int64_t length,
                                                                 std::int64_t source, std::int64_t page)
{
    double const start = double(at);
    double const scale = double(length) / double(source);
    double const from = std::max(start, 0.0);
    double const to = std::min(start + double(length), double(page));
    if (from >= to)
        return std::nullopt;
    std::int64_t first = std::clamp<std::int64_t>(cut(std::floor((from - start) / scale)), 0, source);
    std::int64_t last = std::clamp<std::int64_t>(cut(std::ceil((to - start) / scale)), 0, source);
    last = std::min(last, first + MaxPartSide);
    if (first >= last)
        return std::nullopt;
    return std::make_pair(first, last - first);
}

std::optional<VisiblePart> visiblePart(Box const& box, std::int64_t sourceWidth, std::int64_t sourceHeight,
                                       std::int64_t pageWidth, std::int64_t pageHeight)
{
    if (box.empty() || sourceWidth <= 0 || sourceHeight <= 0)
        return std::nullopt;
    auto const across = visibleSpan(box.x, box.w, sourceWidth, pageWidth);
    auto const down = visibleSpan(box.y, box.h, sourceHeight, pageHeight);
    if (!across || !down)
        return std::nullopt;
    double const scaleX = double(box.w) / double(sourceWidth);
    double const scaleY = double(box.h) / double(sourceHeight);
    VisiblePart part;
    part.sx = across->first;
    part.sw = across->second;
    part.sy = down->first;
    part.sh = down->second;
    part.dx = double(box.x) + double(part.sx) * scaleX;
    part.dy = double(box.y) + double(part.sy) * scaleY;
    part.dw = double(part.sw) * scaleX;
    part.dh = double(part.sh) * scaleY;
    return part;
}

// Takes the element's font and measures its text in it: the width and the
// line height, cut to whole pixels.
std::pair<std::int64_t, std::int64_t> measuredText(ravik::Graphics& g, CPageElement const& element)
{
    g.FontName(element.textFont);
    g.FontSize(fontSize(element.textSize));
    g.Bold(element.textBold);
    g.Underline(element.textUnderLine);
    g.Italic(element.textItalic);
    return {cut(g.TextWidth(element.textValue)), cut(g.TextHeight())};
}

// Draws the element at its own size into a picture of its own, of which
// only the part that falls on the page is made, and stretches that over the
// element's box. The drawing gets the picture's graphics and where the
// element's origin lies in it.
template <class Draw>
void drawOwnPicture(ravik::Graphics& g, CPageElement const& element, Box const& box, std::int64_t pageWidth,
                    std::int64_t pageHeight, Draw const& draw)
{
    std::optional<VisiblePart> const part = visiblePart(box, element.width, element.height, pageWidth, pageHeight);
    if (!part)
        return;
    ravik::Picture own(int(part->sw), int(part->sh));
    draw(own.Graphics(), -double(part->sx), -double(part->sy));
    g.DrawPicture(own, part->dx, part->dy, part->dw, part->dh, 0, 0, double(part->sw), double(part->sh));
}

// Draws the text with its left end at x and its baseline at y of the
// element's own picture, whose part starts at (-ox, -oy); text that falls
// wholly outside the part is left out.
void drawOwnText(ravik::Graphics& g, QString const& text, std::int64_t x, std::int64_t y, std::int64_t tw,
                 std::int64_t th, double ox, double oy)
{
    double const left = double(x) + ox;
    double const baseline = double(y) + oy;
    if (left > g.Width() || left + double(tw) < 0 || baseline - double(th) > g.Height() || baseline + double(th) < 0)
        return;
    g.DrawText(text, left, baseline);
}

// The outline of a box of the element's own picture, in its pen; a border
// width of 0 or less draws none.
void ownOutline(ravik::Graphics& g, CPageElement const& element, double ox, double oy, bool rounded)
{
    if (element.borderWidth <= 0)
        return;
    DrawBox const box = drawBox({cut(ox), cut(oy), element.width, element.height});
    g.DrawingColor(element.borderColor);
    g.PenSize(penSize(element.borderWidth));
    if (rounded)
        g.DrawRoundRectangle(box.x, box.y, box.w, box.h, drawable(double(element.radius)),
                             drawable(double(element.radius)));
    else
        g.DrawRectangle(box.x, box.y, box.w, box.h);
}

int fitsInt(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

PageGeometry::Box CPane::beginElement(ravik::Graphics& g, CPageElement const& element) const
{
    g.Transparency(double(element.transparency));
    g.LineDash({});
    return scaledBox(element.left, element.top, element.width, element.height, magnify);
}

void CPane::Draw_Element(ravik::Graphics& g, CPageElement& element)
{
    switch (kindOf(element.type)) {
    case ElementKind::Button: Draw_Button(g, element); break;
    case ElementKind::Line: Draw_Line(g, element); break;
    case ElementKind::Oval:
    case ElementKind::Rectangle:
    case ElementKind::RoundRectangle: Draw_Shape(g, element); break;
    case ElementKind::Image:
    case ElementKind::Video: Draw_Image(g, element); break;
    case ElementKind::Text: Draw_Text(g, element); break;
    case ElementKind::Log:
    case ElementKind::Slider:
    case ElementKind::Other: break;
    }
}

void CPane::Draw_Text(ravik::Graphics& g, CPageElement& element)
{
    if (!isEdit) {
        // The value stays in the element: shown later in edit mode, or once
        // the value is gone, the element shows the last value it showed.
        if (std::optional<QString> const live = LiveValue::Read(element.device, element.driver, element.variable))
            element.textValue = *live;
    }
    Box const box = beginElement(g, element);
    drawOwnPicture(g, element, box, pageWidth(), pageHeight(), [&](ravik::Graphics& o, double ox, double oy) {
        ownOutline(o, element, ox, oy, false);
        o.DrawingColor(element.isError ? element.colorError : element.foreColor);
        auto const [tw, th] = measuredText(o, element);
        std::int64_t const margin = add(element.borderWidth, 5);
        std::optional<std::int64_t> x;
        switch (element.textAlignment) {
        case 0: x = margin; break;
        case 1: x = subtract(subtract(element.width, tw), margin); break;
        case 2: x = cut(double(element.width) / 2.0 - double(tw) / 2.0); break;
        default: break;
        }
        if (x)
            drawOwnText(o, element.textValue, *x, add(margin, th), tw, th, ox, oy);
    });
}

void CPane::Draw_Button(ravik::Graphics& g, CPageElement const& element)
{
    Box const box = beginElement(g, element);
    drawOwnPicture(g, element, box, pageWidth(), pageHeight(), [&](ravik::Graphics& o, double ox, double oy) {
        DrawBox const whole = drawBox({cut(ox), cut(oy), element.width, element.height});
        double const radius = drawable(double(element.radius));
        o.DrawingColor(element.backColor);
        o.FillRoundRectangle(whole.x, whole.y, whole.w, whole.h, radius, radius);
        ownOutline(o, element, ox, oy, true);
        o.DrawingColor(element.foreColor);
        auto const [tw, th] = measuredText(o, element);
        drawOwnText(o, element.textValue, cut(double(element.width) / 2.0 - double(tw) / 2.0),
                    cut(double(element.height) / 2.0 + double(th) / 2.0), tw, th, ox, oy);
    });
}

void CPane::Draw_Shape(ravik::Graphics& g, CPageElement const& element)
{
    Box const box = beginElement(g, element);
    if (box.empty())
        return;
    ElementKind const kind = kindOf(element.type);
    DrawBox const d = drawBox(box);
    double const radius = drawable(double(element.radius));
    auto const fill = [&] {
        switch (kind) {
        case ElementKind::RoundRectangle: g.FillRoundRectangle(d.x, d.y, d.w, d.h, radius, radius); break;
        case ElementKind::Oval: g.FillOval(d.x, d.y, d.w, d.h); break;
        default: g.FillRectangle(d.x, d.y, d.w, d.h); break;
        }
    };
    if (element.isError) {
        // The error look: plain, at the element's own place.
        g.DrawingColor(element.colorError);
        fill();
    } else if (std::shared_ptr<ravik::GraphicsBrush> brush = Calculate_Brush(element, box.x, box.y, box.w, box.h)) {
        // A gradient serves this one fill, never an outline or a later
        // element.
        g.Brush(std::move(brush));
        fill();
        g.Brush(nullptr);
    } else {
        g.DrawingColor(element.backColor);
        fill();
    }
    if (element.borderWidth <= 0)
        return;
    g.DrawingColor(element.borderColor);
    g.PenSize(penSize(element.borderWidth));
    switch (kind) {
    case ElementKind::RoundRectangle: g.DrawRoundRectangle(d.x, d.y, d.w, d.h, radius, radius); break;
    case ElementKind::Oval: g.DrawOval(d.x, d.y, d.w, d.h); break;
    default: g.DrawRectangle(d.x, d.y, d.w, d.h); break;
    }
}

void CPane::Draw_Line(ravik::Graphics& g, CPageElement const& element)
{
    Box const box = beginElement(g, element);
    if (element.borderWidth <= 0)
        return;
    g.DrawingColor(element.borderColor);
    g.PenSize(penSize(element.borderWidth));
    double const x1 = drawable(double(box.x));
    double const y1 = drawable(double(box.y));
    double const x2 = drawable(double(box.x) + double(box.w));
    double const y2 = drawable(double(box.y) + double(box.h));
    // By the element's own size, width first.
    if (element.width == 1)
        g.DrawLine(x1, y1, x1, y2);
    else if (element.height == 1)
        g.DrawLine(x1, y1, x2, y1);
    else
        g.DrawLine(x1, y1, x2, y2);
}

void CPane::Draw_Image(ravik::Graphics& g, CPageElement const& element)
{
    Box const box = beginElement(g, element);
    if (box.empty())
        return;
    DrawBox const d = drawBox(box);
    if (element.backImage) {
        // The reduced copy keeps the picture's proportions, but covers the
        // whole box, so the picture shows distorted where the box differs.
        std::shared_ptr<ravik::Picture> const reduced =
            Globals::Trim(element.backImage, fitsInt(box.w), fitsInt(box.h));
        if (reduced) {
            if (std::optional<VisiblePart> const part =
                    visiblePart(box, reduced->Width(), reduced->Height(), pageWidth(), pageHeight()))
                g.DrawPicture(*reduced, part->dx, part->dy, part->dw, part->dh, double(part->sx), double(part->sy),
                              double(part->sw), double(part->sh));
        }
    } else {
        g.DrawingColor(element.backColor);
        g.FillRectangle(d.x, d.y, d.w, d.h);
    }
    if (element.borderWidth <= 0)
        return;
    g.DrawingColor(element.borderColor);
    g.PenSize(penSize(element.borderWidth));
    g.DrawRectangle(d.x, d.y, d.w, d.h);
}
