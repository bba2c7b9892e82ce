#pragma once

#include "designer/pagedesign/canvas/PageGeometry.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

// Drawing an element at its own, unscaled size into a picture of its own,
// which is then stretched over its box on the page picture. Only the part
// that falls on the page is ever made or drawn, so an element far larger
// than the page costs no more than the page.
namespace ElementPicture {

// The part of a picture of sourceWidth x sourceHeight, stretched over the
// box, that falls on a page picture of pageWidth x pageHeight: which source
// pixels, and where they go.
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

std::optional<VisiblePart> visiblePart(PageGeometry::Box const& box, std::int64_t sourceWidth,
                                       std::int64_t sourceHeight, std::int64_t pageWidth, std::int64_t pageHeight);

// Takes the element's font.
void useFont(ravik::Graphics& g, CPageElement const& element);
// Takes the element's font and measures its text in it: the width and the
// line height, cut to whole pixels.
std::pair<std::int64_t, std::int64_t> measuredText(ravik::Graphics& g, CPageElement const& element);

// Draws the element at its own size into a picture of its own and
// stretches that over the element's box. The drawing gets the picture's
// graphics and where the element's origin lies in it.
template <class Draw>
void drawOwnPicture(ravik::Graphics& g, CPageElement const& element, PageGeometry::Box const& box,
                    std::int64_t pageWidth, std::int64_t pageHeight, Draw const& draw);

// Draws the text with its left end at x and its baseline at y of the
// element's own picture, whose part starts at (-ox, -oy); text that falls
// wholly outside the part is left out.
void drawOwnText(ravik::Graphics& g, QString const& text, std::int64_t x, std::int64_t y, std::int64_t tw,
                 std::int64_t th, double ox, double oy);

// The outline of a box of the element's own picture, in its pen; a border
// width of 0 or less draws none.
void ownOutline(ravik::Graphics& g, CPageElement const& element, double ox, double oy, bool rounded);

int fitsInt(std::int64_t value);

} // namespace ElementPicture

template <class Draw>
void ElementPicture::drawOwnPicture(ravik::Graphics& g, CPageElement const& element, PageGeometry::Box const& box,
                                    std::int64_t pageWidth, std::int64_t pageHeight, Draw const& draw)
{
    std::optional<VisiblePart> const part = visiblePart(box, element.width, element.height, pageWidth, pageHeight);
    if (!part)
        return;
    ravik::Picture own(int(part->sw), int(part->sh));
    draw(own.Graphics(), -double(part->sx), -double(part->sy));
    g.DrawPicture(own, part->dx, part->dy, part->dw, part->dh, 0, 0, double(part->sw), double(part->sh));
}
