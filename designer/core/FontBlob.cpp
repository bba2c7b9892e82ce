#include "designer/core/FontBlob.h"

#include "ravik/core/Exceptions.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/PixelRows.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace FontBlob {

namespace {

// Four pixels, ORed a block at a time.
using Four = std::uint32_t __attribute__((vector_size(16)));
constexpr int Block = 16;

// The pixels x to x + 15 of a row ORed into four.
Four blockOf(QRgb const* row, int x)
{
    Four a;
    Four b;
    Four c;
    Four d;
    std::memcpy(&a, row + x, sizeof a);
    std::memcpy(&b, row + x + 4, sizeof b);
    std::memcpy(&c, row + x + 8, sizeof c);
    std::memcpy(&d, row + x + 12, sizeof d);
    return (a | b) | (c | d);
}

bool anyRed(Four four)
{
    four &= 0x00FF0000u;
    return (four[0] | four[1] | four[2] | four[3]) != 0;
}

// Grows the box, rows taken from the top down, by row y lit from first to
// last.
void takeRow(std::optional<GlyphBox>& box, int y, int first, int last)
{
    if (!box) {
        box = GlyphBox{first, y, last, y};
        return;
    }
    box->left = std::min(box->left, first);
    box->right = std::max(box->right, last);
    box->bottom = y;
}

} // namespace

std::optional<GlyphBox> litBox(ravik::Picture& picture, int lastRow)
{
    ravik::PixelRows pixels(picture);
    std::optional<GlyphBox> box;
    int const rows = std::min(lastRow, pixels.Height() - 1);
    int const width = pixels.Width();
    int const blocks = width / Block * Block;
    for (int y = 0; y <= rows; ++y) {
        QRgb const* row = pixels.Row(y);
        // Most rows of the canvas are dark and a glyph lights a few columns
        // at its left: a row is first read whole in blocks of sixteen pixels
        // without a branch per block; only a lit row is then searched from
        // both ends for its first and last lit pixel.
        Four lit = {0, 0, 0, 0};
        for (int x = 0; x < blocks; x += Block)
            lit |= blockOf(row, x);
        for (int x = blocks; x < width; ++x)
            lit[0] |= row[x];
        if (!anyRed(lit))
            continue;
        int last = width - 1;
        while (last >= blocks && qRed(row[last]) == 0)
            --last;
        if (last < blocks) {
            int block = blocks - Block;
            while (!anyRed(blockOf(row, block)))
                block -= Block;
            last = block + Block - 1;
            while (qRed(row[last]) == 0)
                --last;
        }
        int first = 0;
        while (qRed(row[first]) == 0)
            ++first;
        takeRow(box, y, first, last);
    }
    return box;
}

std::optional<GlyphBox> litBox(ravik::Picture& picture, int lastRow, GlyphBox const& near)
{
    ravik::PixelRows pixels(picture);
    int const rows = std::min(lastRow, pixels.Height() - 1);
    int const width = pixels.Width();
    int const left = std::max(0, near.left);
    int const right = std::min(width - 1, near.right);
    int const top = std::max(0, near.top);
    int const bottom = std::min(rows, near.bottom);
    std::optional<GlyphBox> box;
    for (int y = top; y <= bottom; ++y) {
        QRgb const* row = pixels.Row(y);
        int first = left;
        while (first <= right && qRed(row[first]) == 0)
            ++first;
        if (first > right)
            continue;
        int last = right;
        while (qRed(row[last]) == 0)
            --last;
        takeRow(box, y, first, last);
    }
    bool const cut = box
                     && ((box->left == left && left > 0) || (box->right == right && right < width - 1)
                         || (box->top == top && top > 0) || (box->bottom == bottom && bottom < rows));
    if (!box || cut)
        return litBox(picture, lastRow);
    return box;
}

int level(int intensity)
{
    return intensity / 64;
}

void appendPixels(QByteArray& blob, ravik::Picture& picture, GlyphBox const& box)
{
    ravik::PixelRows pixels(picture);
    int packed = 0;
    int count = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        QRgb const* row = pixels.Row(y);
        for (int x = box.left; x <= box.right; ++x) {
            packed |= level(qRed(row[x])) << (6 - 2 * count);
            if (++count == 4) {
                blob.append(char(packed));
                packed = 0;
                count = 0;
            }
        }
    }
    if (count > 0)
        blob.append(char(packed));
}

} // namespace FontBlob

namespace Globals {

namespace {

constexpr int CanvasSize = 500;
// Pixels around a glyph's outline box that its drawing may light.
constexpr int Margin = 2;

[[noreturn]] void refuse(QString const& fontName, int size)
{
    throw ravik::UnsupportedFormatException(
        QStringLiteral("The font %1 at size %2 does not fit the device font format").arg(fontName).arg(size));
}

} // namespace

QByteArray Font_ToPixel(QString const& fontName, int size, int mode)
{
    Q_UNUSED(mode);
    if (size <= 0)
        refuse(fontName, size);

    ravik::Picture canvas(CanvasSize, CanvasSize);
    ravik::Graphics& g = canvas.Graphics();
    g.FontName(fontName);
    g.FontSize(size);
    double const baseline = g.TextHeight();
    int const lastRow = std::min(CanvasSize - 1, int(std::floor(2 * baseline)));

    QByteArray records;
    int maxWidth = 0;
    int maxHeight = 0;
    int maxAscent = 0;
    int maxDescent = 0;
    bool cleared = false;
    std::optional<FontBlob::GlyphBox> lit;
    for (int code = 32; code <= 126; ++code) {
        QChar const letter{char16_t(code)};
        int const advance = int(std::floor(g.CharacterWidth(letter) + 0.5));
        if (advance < 0 || advance > 255)
            refuse(fontName, size);
        if (code == 32) {
            records.append(char(advance));
            continue;
        }

        // A glyph that reaches the left edge is drawn again one column
        // further right until it clears it; its box is then the lit columns.
        // Only the rows down to lastRow are ever read, so only they are
        // cleared, once; red drawn on black leaves every pixel it does not
        // light black, so after that only the last drawing's lit box is
        // cleared before each drawing.
        // Where the outline lies at pen 0, with room for the edge pixels
        // that antialiasing lights: the lit pixels are looked for there.
        QRectF const outline = g.CharacterBox(letter);
        FontBlob::GlyphBox const near{int(std::floor(outline.left())) - Margin,
                                      int(std::floor(baseline + outline.top())) - Margin,
                                      int(std::ceil(outline.right())) + Margin,
                                      int(std::ceil(baseline + outline.bottom())) + Margin};
        int pen = 0;
        std::optional<FontBlob::GlyphBox> box;
        for (;; ++pen) {
            g.DrawingColor(ravik::Color::RGB(0, 0, 0));
            if (!cleared)
                g.FillRectangle(0, 0, CanvasSize, lastRow + 1);
            else if (lit)
                g.FillRectangle(lit->left, lit->top, lit->right - lit->left + 1, lit->bottom - lit->top + 1);
            cleared = true;
            g.DrawingColor(ravik::Color::RGB(255, 0, 0));
            g.DrawCharacter(letter, pen, baseline);
            box = FontBlob::litBox(canvas, lastRow, {near.left + pen, near.top, near.right + pen, near.bottom});
            lit = box;
            if (!box || box->left != 0)
                break;
            if (pen >= CanvasSize - 1)
                refuse(fontName, size);
        }
        if (!box) {
            records.append(QByteArray("\0\0\0", 3));
            records.append(char(advance));
            records.append('\0');
            continue;
        }
        // A glyph cut off by the drawing area cannot be stored whole.
        if (box->right >= CanvasSize - 1 || box->bottom >= CanvasSize - 1)
            refuse(fontName, size);

        int const ascent = baseline > box->top ? int(std::floor(baseline - box->top)) : 0;
        int const width = box->right - box->left + 1;
        int const height = box->bottom - box->top + 1;
        int const xOffset = box->left - pen;
        int const descent = box->bottom > baseline ? int(std::floor(box->bottom - baseline)) : 0;
        if (ascent > 255 || width > 255 || height > 255 || descent > 255 || xOffset < -128 || xOffset > 127)
            refuse(fontName, size);

        records.append(char(ascent));
        records.append(char(width));
        records.append(char(height));
        records.append(char(advance));
        records.append(char(xOffset));
        maxWidth = std::max(maxWidth, width);
        maxHeight = std::max(maxHeight, height);
        maxAscent = std::max(maxAscent, ascent);
        maxDescent = std::max(maxDescent, descent);
        FontBlob::appendPixels(records, canvas, *box);
    }

    QByteArray blob;
    blob.reserve(4 + records.size());
    blob.append(char(maxWidth));
    blob.append(char(maxHeight));
    blob.append(char(maxAscent));
    blob.append(char(maxDescent));
    blob.append(records);
    return blob;
}

QString Font_ToFileName(QString const& fontName, QString const& sizeText)
{
    // Every single space separates a word, so two spaces make an empty word,
    // which still takes its share.
    QStringList const words = fontName.split(QLatin1Char(' '));
    qsizetype const share = 11 / words.size();
    QString letters;
    for (QString const& word : words)
        letters += word.left(share);
    QString const name = letters.left(std::max<qsizetype>(0, 11 - sizeText.size())) + sizeText;
    return name.left(11);
}

std::shared_ptr<ravik::Picture> Picture_FromFont(QString const& fontName, int width, int height)
{
    // One text on a new picture: drawn through a painter of its own, which
    // costs less than the picture's kept painter and shaped-text cache set
    // up for a single use (the display pane draws hundreds of samples).
    QImage image = ravik::Picture(width, height).image();
    if (image.isNull())
        return std::make_shared<ravik::Picture>(width, height);
    {
        QPainter painter(&image);
        ravik::Graphics g(painter);
        g.FontName(fontName);
        g.FontSize(12);
        g.DrawText(fontName, 10, height - 5);
    }
    return std::make_shared<ravik::Picture>(std::move(image));
}

} // namespace Globals
