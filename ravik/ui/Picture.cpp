/*
 * Keeps the pixels in one QImage that drawing, per-pixel access and encoding share. The drawing
 * context and the pixel surface are made on first use over that image and then kept. Reading
 * through image() first ends any painting in progress, and the pixel surface takes the same step
 * before each access. Loading answers nullptr on failure, whereas the sized constructors throw.
 */
#include "ravik/ui/Picture.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/ui/Graphics.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace ravik {

TypeInfo const& Picture::StaticType()
{
    static TypeInfo const info(
        QStringLiteral("Picture"), &Object::StaticType(), nullptr,
        {property<Picture, std::int32_t>(QStringLiteral("Width"), [](Picture const& p) { return p.Width(); }, {}),
         property<Picture, std::int32_t>(QStringLiteral("Height"), [](Picture const& p) { return p.Height(); }, {})});
    return info;
}

namespace {

QImage blank(int width, int height, QImage::Format format, QColor fill)
{
    if (width < 0 || height < 0)
        throw OutOfBoundsException(QStringLiteral("a picture of %1 x %2 pixels").arg(width).arg(height));
    QImage image(width, height, format);
    // QImage reports a failed allocation as a null image. A side of 0 gives a null image as well
    // but is allowed, so only two positive sides count as a failure.
    if (width > 0 && height > 0 && image.isNull())
        throw OutOfMemoryException(QStringLiteral("no memory for a picture of %1 x %2 pixels").arg(width).arg(height));
    image.fill(fill);
    return image;
}

} // namespace

void RGBSurface::check(int x, int y) const
{
    // Picture passes a call of image() here, so unfinished painting reaches the pixels before one
    // is read or written.
    if (beforeAccess_)
        beforeAccess_();
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        throw OutOfBoundsException(QStringLiteral("pixel %1, %2 outside the picture").arg(x).arg(y));
}

Color RGBSurface::Pixel(int x, int y) const
{
    check(x, y);
    return Color::fromQColor(QColor::fromRgba(image_.pixel(x, y)));
}

void RGBSurface::Pixel(int x, int y, Color color)
{
    check(x, y);
    image_.setPixelColor(x, y, color.toQColor());
}

Picture::Picture(int width, int height)
    : image_(blank(width, height, QImage::Format_ARGB32_Premultiplied, Qt::transparent))
{
}

Picture::Picture(int width, int height, int depth)
    : image_(blank(width, height, QImage::Format_RGB32, Qt::white))
{
    // The initializer has run by now, so a negative size is reported before a wrong depth.
    if (depth != 32)
        throw UnsupportedFormatException(QStringLiteral("pictures of depth %1 are not offered").arg(depth));
}

Picture::Picture(QImage image)
    : image_(std::move(image))
{
    // Leaves two stored formats for pictures with pixels: an 8-bit greyscale image becomes RGB32,
    // and plain ARGB32 becomes its premultiplied form.
    if (!image_.isNull() && image_.format() != QImage::Format_ARGB32_Premultiplied
        && image_.format() != QImage::Format_RGB32)
        image_ = image_.convertToFormat(image_.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
}

Picture::~Picture() = default;

std::shared_ptr<Picture> Picture::_OpenFromApp(QString const& name)
{
    QImage image;
    if (name.isEmpty() || !image.load(QStringLiteral(":/app/%1.png").arg(name)))
        return nullptr;
    return std::make_shared<Picture>(std::move(image));
}

namespace {

// Both limits must hold: 8192 x 2048 is exactly 16,777,216 pixels and passes, 8192 x 4096 has
// permitted sides but twice the pixels and fails. The product is taken in 64 bits.
bool decodable(QSize size)
{
    return size.width() <= Picture::MaxDecodedSide && size.height() <= Picture::MaxDecodedSide
        && qint64(size.width()) * size.height() <= Picture::MaxDecodedPixels;
}

} // namespace

std::shared_ptr<Picture> Picture::FromData(QByteArray const& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size is checked before any pixel is decoded.
    QSize const announced = reader.size();
    if (announced.isValid() && !decodable(announced))
        return nullptr;
    // At 4 bytes a pixel this is 16,777,216 * 4 / 1,048,576 = 64 megabytes. Qt keeps this limit
    // for the whole process, not per reader.
    reader.setAllocationLimit(int(MaxDecodedPixels * 4 / (1024 * 1024)));
    QImage image = reader.read();
    // Checked again because a format may announce no size in its header.
    if (image.isNull() || !decodable(image.size()))
        return nullptr;
    return std::make_shared<Picture>(std::move(image));
}

QImage const& Picture::image() const
{
    // Whatever reads the pixels sees everything drawn so far.
    if (graphics_)
        graphics_->endPainting();
    return image_;
}

QByteArray Picture::GetData(QString const& format) const
{
    // Called for its effect: it ends painting before the writer reads image_.
    image();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    if (!writer.write(image_))
        throw UnsupportedFormatException(
            QStringLiteral("the picture cannot be written as %1: %2").arg(format, writer.errorString()));
    return data;
}

Graphics& Picture::Graphics()
{
    if (!graphics_)
        graphics_ = std::make_unique<ravik::Graphics>(image_);
    return *graphics_;
}

RGBSurface* Picture::RGBSurface()
{
    if (image_.isNull())
        return nullptr;
    if (!surface_)
        surface_ = std::make_unique<ravik::RGBSurface>(image_, [this] { image(); });
    return surface_.get();
}

} // namespace ravik
