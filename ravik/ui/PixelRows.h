#pragma once

#include "ravik/ui/Picture.h"

#include <QImage>
#include <QRgb>

#include <vector>

namespace ravik {

// Reads a picture row by row for whole-picture conversions: each value is
// the pixel as RGBSurface::Pixel reads it (QImage::pixel: a picture with an
// alpha channel gives its premultiplied components, qAlpha the opacity),
// without a bounds check and a colour conversion per pixel. Everything drawn
// on the picture before it was made is in the rows; the picture must not
// change while it is read.
class PixelRows {
public:
    explicit PixelRows(Picture const& picture);

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    // Width() values of row y (0 to Height() - 1), valid until the next call.
    QRgb const* Row(int y);

private:
    QImage const& image_;
    std::vector<QRgb> row_;
};

} // namespace ravik
