#include "ravik/ui/PixelRows.h"

namespace ravik {

PixelRows::PixelRows(Picture const& picture) : image_(picture.image()) {}

QRgb const* PixelRows::Row(int y)
{
    auto const* stored = reinterpret_cast<QRgb const*>(image_.constScanLine(y));
    // A picture with an alpha channel is read as it is stored.
    if (image_.format() == QImage::Format_ARGB32_Premultiplied)
        return stored;
    int const width = image_.width();
    row_.resize(std::size_t(width));
    if (image_.format() == QImage::Format_RGB32) {
        for (int x = 0; x < width; ++x)
            row_[std::size_t(x)] = 0xFF000000u | stored[x];
        return row_.data();
    }
    for (int x = 0; x < width; ++x)
        row_[std::size_t(x)] = image_.pixel(x, y);
    return row_.data();
}

} // namespace ravik
