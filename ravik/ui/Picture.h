#pragma once

#include "ravik/core/Color.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Object.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace ravik {

class Graphics;

// Pixel access to a picture.
class RGBSurface {
public:
    // beforeAccess runs before each pixel is read or written.
    explicit RGBSurface(QImage& image, std::function<void()> beforeAccess = {})
        : image_(image)
        , beforeAccess_(std::move(beforeAccess))
    {
    }

    // Throw OutOfBoundsException outside the picture.
    Color Pixel(int x, int y) const;
    void Pixel(int x, int y, Color color);

private:
    void check(int x, int y) const;
    QImage& image_;
    std::function<void()> beforeAccess_;
};

// The framework's picture, held in a QImage.
class Picture : public Object {
    RAVIK_OBJECT
public:
    // A transparent picture with an alpha channel.
    Picture(int width, int height);
    // A picture without an alpha channel; only depth 32 is offered.
    Picture(int width, int height, int depth);
    // A picture of the image's pixels.
    explicit Picture(QImage image);
    ~Picture() override;

    // The picture of that name among the application's resources (the PNG
    // ":/app/<name>.png", the name exact), or nullptr when there is none.
    static std::shared_ptr<Picture> _OpenFromApp(QString const& name);

    // Image data read from outside decodes to at most this many pixels, and
    // no side longer than MaxDecodedSide, so a small file cannot claim an
    // enormous picture.
    static constexpr int MaxDecodedSide = 8192;
    static constexpr qint64 MaxDecodedPixels = qint64(4096) * 4096;

    // A picture read from the data of an image file in any readable format;
    // nullptr when the data is no readable image or exceeds the limits above.
    static std::shared_ptr<Picture> FromData(QByteArray const& data);
    // The picture as the data of an image file of the format ("PNG", "JPEG"
    // ...), at the encoder's default quality. UnsupportedFormatException for
    // a format that cannot be written.
    QByteArray GetData(QString const& format) const;

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool HasAlphaChannel() const { return image_.hasAlphaChannel(); }

    // The drawing context of the picture.
    ravik::Graphics& Graphics();
    // The pixels; nullptr for a picture that has none (a side of 0).
    ravik::RGBSurface* RGBSurface();

    // The pixels as drawn so far.
    QImage const& image() const;

private:
    QImage image_;
    std::unique_ptr<ravik::Graphics> graphics_;
    std::unique_ptr<ravik::RGBSurface> surface_;
};

} // namespace ravik
