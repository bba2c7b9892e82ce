/*
 * Computes window positions from rectangles alone. Place tries the spot right of the main window,
 * then compares a few fixed candidates by the area they cover, and last falls back to a spot
 * behind; DockedLeft settles only the horizontal part. Right and bottom edges are written as left
 * plus width and top plus height, because QRect's own right() and bottom() are one less.
 */
#include "designer/ui/WindowPlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace WindowPlacement {

namespace {

std::int64_t overlap(QRect const& a, QRect const& b)
{
    // Widened to 64 bits before the multiplication, so that large areas cannot overflow an int.
    QRect const common = a.intersected(b);
    return common.isEmpty() ? 0 : std::int64_t(common.width()) * common.height();
}

// The top that keeps a window of that height on the area where it can,
// else the area's top.
int clampedTop(QRect const& area, int top, int height)
{
    return std::max(area.top(), std::min(top, area.top() + area.height() - height));
}

} // namespace

Placed Place(QRect const& area, QRect const& main, int deviceListWidth, QSize size, int below,
             std::vector<QRect> const& others)
{
    int const besideLeft = main.left() + main.width() + Gap;
    int const besideTop = main.top() + below;
    int const room = area.left() + area.width() - besideLeft;
    if (room >= size.width())
        return {QRect(QPoint(besideLeft, besideTop), size), true, false};
    // A window 500 wide is narrowed when there are 300 to 499 pixels of room; with less, it goes
    // on to the candidates below.
    if (room >= size.width() * 3 / 5)
        return {QRect(besideLeft, clampedTop(area, besideTop, size.height()), room, size.height()), false, false};

    QRect const deviceList(main.left(), main.top(), deviceListWidth, main.height());
    int const w = size.width();
    int const h = size.height();
    std::vector<int> lefts = {area.left() + area.width() - w, main.left() + deviceListWidth + Gap};
    if (main.left() - Gap - w >= area.left())
        lefts.push_back(main.left() - Gap - w);
    std::vector<int> tops = {clampedTop(area, besideTop, h), clampedTop(area, main.top() + main.height() + Gap, h)};
    if (main.top() - Gap - h >= area.top())
        tops.push_back(main.top() - Gap - h);

    std::optional<QRect> best;
    std::int64_t bestCover = std::numeric_limits<std::int64_t>::max();
    for (int top : tops) {
        for (int left : lefts) {
            QRect const frame(left, top, w, h);
            if (left < area.left() || left + w > area.left() + area.width() || frame.intersects(deviceList))
                continue;
            std::int64_t cover = overlap(frame, main);
            for (QRect const& other : others)
                cover += overlap(frame, other);
            // Strictly less, so on a tie the earlier candidate stays: the place level with `below`
            // at the area's right edge is tried first.
            if (cover < bestCover) {
                bestCover = cover;
                best = frame;
            }
        }
    }
    if (best)
        return {*best, false, false};
    QPoint const behind(main.left() + deviceListWidth + Gap, clampedTop(area, besideTop, h));
    return {QRect(behind, size), false, true};
}

int DockedLeft(int availableWidth, int mainLeft, int mainWidth, int followerLeft, int followerWidth)
{
    int const beside = mainLeft + mainWidth + Gap;
    return availableWidth >= beside + followerWidth ? beside : followerLeft;
}

} // namespace WindowPlacement
