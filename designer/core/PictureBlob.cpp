#include "designer/core/PictureBlob.h"

#include "designer/core/Function_Lib.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/PixelRows.h"

#include <cstdint>
#include <cstring>

namespace Globals {

namespace {

constexpr qsizetype HeaderSize = 5;

std::uint16_t readLittleEndian(QByteArray const& bytes, qsizetype at)
{
    return std::uint16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8));
}

std::uint16_t readBigEndian(QByteArray const& bytes, qsizetype at)
{
    return std::uint16_t((std::uint8_t(bytes[at]) << 8) | std::uint8_t(bytes[at + 1]));
}

std::uint16_t pixelWord(QRgb c)
{
    return std::uint16_t(((qBlue(c) >> 3) << 11) | ((qGreen(c) >> 2) << 5) | (qRed(c) >> 3));
}

// Four pixels at a time: their words as pixelWord makes them, each stored
// big-endian.
using FourPixels = std::uint32_t __attribute__((vector_size(16)));
using FourWords = std::uint16_t __attribute__((vector_size(8)));

void putFourWords(QRgb const* pixels, unsigned char* out)
{
    FourPixels c;
    std::memcpy(&c, pixels, sizeof c);
    FourPixels const word = ((c & 0xF8u) << 8) | ((c >> 5) & 0x7E0u) | ((c >> 19) & 0x1Fu);
    FourPixels const swapped = ((word << 8) | (word >> 8)) & 0xFFFFu;
    FourWords const stored = __builtin_convertvector(swapped, FourWords);
    std::memcpy(out, &stored, sizeof stored);
}

ravik::Color pixelColor(std::uint16_t word)
{
    int const r = word & 31;
    int const g = (word >> 5) & 63;
    int const b = word >> 11;
    return ravik::Color::RGB(r * 255 / 31, g * 255 / 63, b * 255 / 31);
}

} // namespace

QByteArray Image_ToRGB565(std::shared_ptr<ravik::Picture> const& picture, float maxWidth, float maxHeight,
                          bool keepInMemory)
{
    if (!picture) {
        ravik::MessageBox(QStringLiteral("Failed to open the image."));
        return {};
    }
    if (!(maxWidth > 0) || !(maxHeight > 0))
        return {};

    int const sourceWidth = picture->Width();
    int const sourceHeight = picture->Height();
    float factor = 1.0f;
    if (float(sourceWidth) > maxWidth)
        factor = maxWidth / float(sourceWidth);
    if (float(sourceHeight) > maxHeight && factor > maxHeight / float(sourceHeight))
        factor = maxHeight / float(sourceHeight);

    std::shared_ptr<ravik::Picture> source = picture;
    if (factor != 1.0f) {
        // Sizes in single precision, truncated; the drawing uses them untruncated.
        float const scaledWidth = float(sourceWidth) * factor;
        float const scaledHeight = float(sourceHeight) * factor;
        source = std::make_shared<ravik::Picture>(int(scaledWidth), int(scaledHeight));
        source->Graphics().DrawPicture(*picture, 0, 0, scaledWidth, scaledHeight, 0, 0, sourceWidth, sourceHeight);
    }

    ravik::RGBSurface const* surface = source->RGBSurface();
    if (!surface) {
        ravik::MessageBox(QStringLiteral("RGBSurface is not available."));
        return {};
    }
    int const width = source->Width();
    int const height = source->Height();
    if (width > 0xFFFF || height > 0xFFFF)
        return {};

    QByteArray blob(HeaderSize + 2 * qsizetype(width) * height, '\0');
    blob[0] = char(width & 0xFF);
    blob[1] = char(width >> 8);
    blob[2] = char(height & 0xFF);
    blob[3] = char(height >> 8);
    blob[4] = char(keepInMemory ? 1 : 0);
    ravik::PixelRows pixels(*source);
    // The word takes the colour components alone, which both stored forms
    // hold as PixelRows gives them: their rows are read where they lie.
    QImage const& image = source->image();
    bool const stored = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    auto* out = reinterpret_cast<unsigned char*>(blob.data() + HeaderSize);
    for (int y = 0; y < height; ++y) {
        QRgb const* row = stored ? reinterpret_cast<QRgb const*>(image.constScanLine(y)) : pixels.Row(y);
        int x = 0;
        for (; x + 4 <= width; x += 4, out += 8)
            putFourWords(row + x, out);
        for (; x < width; ++x, out += 2) {
            std::uint16_t const word = pixelWord(row[x]);
            // Big-endian: one store of the swapped word.
            std::uint16_t const swapped = std::uint16_t((word << 8) | (word >> 8));
            std::memcpy(out, &swapped, sizeof swapped);
        }
    }
    return blob;
}

std::shared_ptr<ravik::Picture> Image_FromRGB565(QByteArray const& blob)
{
    if (blob.isEmpty())
        return nullptr;
    if (blob.size() < HeaderSize)
        throw ravik::UnsupportedFormatException(QStringLiteral("RGB565 picture data of %1 bytes has no header").arg(blob.size()));
    int const width = readLittleEndian(blob, 0);
    int const height = readLittleEndian(blob, 2);
    qsizetype const needed = HeaderSize + 2 * qsizetype(width) * height;
    if (width == 0 || height == 0 || blob.size() < needed)
        throw ravik::UnsupportedFormatException(
            QStringLiteral("RGB565 picture data of %1 bytes does not hold %2 x %3 pixels").arg(blob.size()).arg(width).arg(height));

    auto picture = std::make_shared<ravik::Picture>(width, height, 32);
    ravik::RGBSurface* surface = picture->RGBSurface();
    qsizetype at = HeaderSize;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, at += 2)
            surface->Pixel(x, y, pixelColor(readBigEndian(blob, at)));
    }
    return picture;
}

std::shared_ptr<ravik::Picture> Trim(std::shared_ptr<ravik::Picture> const& picture, int maxWidth, int maxHeight)
{
    if (!picture || maxWidth == 0 || maxHeight == 0)
        return nullptr;
    try {
        if (maxHeight == -1)
            maxHeight = 20;
        int const width = picture->Width();
        int const height = picture->Height();
        if (width <= 0 || height <= 0)
            return nullptr;
        int const widthExcess = maxWidth < width ? width - maxWidth : 0;
        int const heightExcess = maxHeight < height ? height - maxHeight : 0;
        double newWidth = 0;
        double newHeight = 0;
        if (widthExcess > heightExcess) {
            newWidth = width - widthExcess;
            newHeight = height - (double(height) / width) * widthExcess;
        } else {
            newHeight = height - heightExcess;
            newWidth = width - (double(width) / height) * heightExcess;
        }
        int const trimmedWidth = int(newWidth);
        int const trimmedHeight = int(newHeight);
        if (trimmedWidth <= 0 || trimmedHeight <= 0)
            return nullptr;
        auto trimmed = std::make_shared<ravik::Picture>(trimmedWidth, trimmedHeight);
        trimmed->Graphics().DrawPicture(*picture, 0, 0, trimmedWidth, trimmedHeight, 0, 0, width, height);
        return trimmed;
    } catch (ravik::RuntimeException const& e) {
        ravik::MessageBox(Function_Lib::CheckError(e, QStringLiteral("Picture.Trim")));
        return nullptr;
    }
}

} // namespace Globals
