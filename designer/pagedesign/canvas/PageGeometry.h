#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Page geometry is kept in 64-bit page pixels and shown at a real zoom
// factor. Every conversion of a real into a coordinate, a size or an
// offset cuts its fraction toward zero and saturates at the ends of the
// 64-bit range, so a document's huge numbers or an odd zoom never make an
// undefined conversion; sums and differences saturate as well.
namespace PageGeometry {

inline std::int64_t cut(double value)
{
    // 2^63 is the first double beyond the range; every double below it
    // converts exactly.
    constexpr double limit = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

inline std::int64_t scaled(std::int64_t value, double magnify)
{
    return cut(double(value) * magnify);
}

inline std::int64_t add(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

inline std::int64_t subtract(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return difference;
}

// A box in picture pixels: the element's place and size times the zoom.
struct Box {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t w = 0;
    std::int64_t h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
};

inline Box scaledBox(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, double magnify)
{
    return {scaled(left, magnify), scaled(top, magnify), scaled(width, magnify), scaled(height, magnify)};
}

// Coordinates handed to the painter stay within this distance of the
// picture's origin. The page picture is far smaller, so what is cut off
// lies outside it; the painter's own arithmetic stays in range.
constexpr double DrawLimit = double(1 << 26);

inline double drawable(double coordinate)
{
    return std::clamp(coordinate, -DrawLimit, DrawLimit);
}

// A box as the painter takes it: its edges brought within the draw limit.
struct DrawBox {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};

inline DrawBox drawBox(Box const& box)
{
    double const x1 = drawable(double(box.x));
    double const y1 = drawable(double(box.y));
    double const x2 = drawable(double(box.x) + double(box.w));
    double const y2 = drawable(double(box.y) + double(box.h));
    return {x1, y1, x2 - x1, y2 - y1};
}

// Pens and fonts as the painter takes them: a document's width or size
// beyond these draws at the bound.
constexpr double MaxPenSize = 4096;
constexpr double MaxFontSize = 4096;

inline double penSize(std::int64_t width)
{
    return std::clamp(double(width), 1.0, MaxPenSize);
}

inline double fontSize(std::int64_t size)
{
    return std::clamp(double(size), 1.0, MaxFontSize);
}

} // namespace PageGeometry
