// The drawing of each element kind on the page picture. Every kind first
// takes its element's transparency and solid lines, and places itself at
// its box in picture pixels. Texts and buttons are drawn at their own
// unscaled size into a picture of their own, which is then stretched over
// their box, so outline, corners and glyphs scale with the zoom; the other
// kinds draw at their box directly, with pens that keep their width.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/core/PictureBlob.h"
#include "designer/pagedesign/canvas/ElementPicture.h"
#include "designer/pagedesign/canvas/LiveValue.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/ElementKind.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <optional>

using namespace PageGeometry;
using namespace ElementPicture;

PageGeometry::Box CPane::beginElement(ravik::Graphics& g, CPageElement const& element) const
{
    g.Transparency(double(element.transparency));
    g.LineDash({});
    return scaledBox(element.left, element.top, element.width, element.height, magnify);
}

void CPane::Draw_Element(ravik::Graphics& g, std::shared_ptr<CPageElement> const& element)
{
    switch (kindOf(element->type)) {
    case ElementKind::Button: Draw_Button(g, *element); break;
    case ElementKind::Line: Draw_Line(g, *element); break;
    case ElementKind::Oval:
    case ElementKind::Rectangle:
    case ElementKind::RoundRectangle: Draw_Shape(g, *element); break;
    case ElementKind::Image:
    case ElementKind::Video: Draw_Image(g, *element); break;
    case ElementKind::Text: Draw_Text(g, element); break;
    case ElementKind::Log: Draw_Log(g, *element); break;
    case ElementKind::Slider: Draw_Slider(g, *element); break;
    case ElementKind::Other: break;
    }
}

void CPane::Draw_Text(ravik::Graphics& g, std::shared_ptr<CPageElement> const& shown)
{
    CPageElement& element = *shown;
    bool changed = false;
    if (!isEdit) {
        // The value stays in the element: shown later in edit mode, or once
        // the value is gone, the element shows the last value it showed.
        if (std::optional<QString> const live = LiveValue::Read(element.device, element.driver, element.variable)) {
            changed = *live != element.textValue;
            element.textValue = *live;
        }
    }
    Arm_ErrorWatch(shown, changed);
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
    Box box = beginElement(g, element);
    // The error look is plain, at the element's own place.
    if (!element.isError)
        Calculate_Animate(element, box.x, box.y, box.w, box.h);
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
