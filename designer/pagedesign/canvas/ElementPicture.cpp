#include "designer/pagedesign/canvas/ElementPicture.h"

#include "designer/pagedesign/model/CPageElement.h"

#include <climits>

namespace ElementPicture {

using namespace PageGeometry;

namespace {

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

} // namespace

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

void useFont(ravik::Graphics& g, CPageElement const& element)
{
    g.FontName(element.textFont);
    g.FontSize(fontSize(element.textSize));
    g.Bold(element.textBold);
    g.Underline(element.textUnderLine);
    g.Italic(element.textItalic);
}

std::pair<std::int64_t, std::int64_t> measuredText(ravik::Graphics& g, CPageElement const& element)
{
    useFont(g, element);
    return {cut(g.TextWidth(element.textValue)), cut(g.TextHeight())};
}

void drawOwnText(ravik::Graphics& g, QString const& text, std::int64_t x, std::int64_t y, std::int64_t tw,
                 std::int64_t th, double ox, double oy)
{
    double const left = double(x) + ox;
    double const baseline = double(y) + oy;
    if (left > g.Width() || left + double(tw) < 0 || baseline - double(th) > g.Height() || baseline + double(th) < 0)
        return;
    g.DrawText(text, left, baseline);
}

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

} // namespace ElementPicture
