#include "designer/core/FontBlob.h"

#include "tests/support/qt/QtTest.h"

#include <vector>

using ravik::Color;
using ravik::Picture;

namespace {

// One record of the blob, read back.
struct Glyph {
    int code;
    int ascent;
    int width;
    int height;
    int advance;
    int xOffset;
    QByteArray pixels;
};

struct Blob {
    int maxWidth;
    int maxHeight;
    int maxAscent;
    int maxDescent;
    int spaceAdvance;
    std::vector<Glyph> glyphs;
};

// Reads a blob, checking that its records fill it exactly.
Blob readBlob(QByteArray const& data)
{
    Blob blob{};
    EXPECT_GE(data.size(), 5);
    if (data.size() < 5)
        return blob;
    auto byte = [&data](qsizetype at) { return int(quint8(data[at])); };
    blob = Blob{byte(0), byte(1), byte(2), byte(3), byte(4), {}};
    qsizetype at = 5;
    for (int code = 33; code <= 126; ++code) {
        EXPECT_LE(at + 5, data.size()) << "record " << code << " cut short";
        if (at + 5 > data.size())
            return blob;
        Glyph g{code, byte(at), byte(at + 1), byte(at + 2), byte(at + 3), int(qint8(data[at + 4])), {}};
        qsizetype const pixelBytes = (g.width * g.height + 3) / 4;
        g.pixels = data.mid(at + 5, pixelBytes);
        at += 5 + pixelBytes;
        blob.glyphs.push_back(g);
    }
    EXPECT_EQ(at, data.size());
    return blob;
}

// A picture whose red channel holds the given intensities, row by row.
std::shared_ptr<Picture> intensities(int width, std::vector<int> const& values)
{
    int const height = int(values.size()) / width;
    auto picture = std::make_shared<Picture>(width, height);
    for (int i = 0; i < int(values.size()); ++i)
        picture->RGBSurface()->Pixel(i % width, i / width, Color::RGB(values[size_t(i)], 0, 0));
    return picture;
}

QByteArray packed(int width, std::vector<int> const& values)
{
    std::shared_ptr<Picture> const picture = intensities(width, values);
    QByteArray out;
    FontBlob::appendPixels(out, *picture, {0, 0, width - 1, int(values.size()) / width - 1});
    return out;
}

} // namespace

class FontBlobTest : public qvtest::QtTest {};

TEST_F(FontBlobTest, PacksFourLevelsABytePerGlyph)
{
    EXPECT_EQ(FontBlob::level(0), 0);
    EXPECT_EQ(FontBlob::level(63), 0);
    EXPECT_EQ(FontBlob::level(64), 1);
    EXPECT_EQ(FontBlob::level(191), 2);
    EXPECT_EQ(FontBlob::level(255), 3);

    // 3 x 3: pixels 1-8 in two bytes, pixel 9 alone in the high bits.
    EXPECT_EQ(packed(3, {255, 0, 64, 128, 255, 255, 0, 64, 192}), QByteArray::fromHex("c6 f1 c0"));
    // 3 x 2: the first byte holds the top row and the first pixel of the second.
    EXPECT_EQ(packed(3, {255, 128, 64, 255, 0, 0}), QByteArray::fromHex("e7 00"));
    // 4 x 2: exactly two bytes, no partial one.
    EXPECT_EQ(packed(4, {255, 255, 255, 255, 0, 64, 128, 192}), QByteArray::fromHex("ff 1b"));
}

TEST_F(FontBlobTest, FindsTheBoxOfLitPixels)
{
    std::shared_ptr<Picture> const picture = intensities(5, {0, 0, 0, 0, 0, //
                                                             0, 0, 1, 0, 0, //
                                                             0, 9, 0, 0, 0, //
                                                             0, 0, 0, 0, 7});
    std::optional<FontBlob::GlyphBox> const box = FontBlob::litBox(*picture, 99);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->left, 1);
    EXPECT_EQ(box->top, 1);
    EXPECT_EQ(box->right, 4);
    EXPECT_EQ(box->bottom, 3);
    std::optional<FontBlob::GlyphBox> const limited = FontBlob::litBox(*picture, 2);
    ASSERT_TRUE(limited.has_value());
    EXPECT_EQ(limited->right, 2);
    EXPECT_EQ(limited->bottom, 2);
    EXPECT_FALSE(FontBlob::litBox(*intensities(2, {0, 0, 0, 0}), 99).has_value());

    // Rows longer than the blocks the rows are read in (eight and sixteen
    // pixels): lit pixels at a block's end, in the next block and in the
    // columns after the last whole block; without the last, the row's end
    // is found in the block before.
    for (int block : {8, 16}) {
        SCOPED_TRACE(block);
        int const width = 2 * block + 3;
        std::vector<int> wide(std::size_t(width) * 3, 0);
        wide[std::size_t(block - 1)] = 5;
        wide[std::size_t(width + block)] = 5;
        wide[std::size_t(2 * width + width - 2)] = 5;
        std::optional<FontBlob::GlyphBox> const across = FontBlob::litBox(*intensities(width, wide), 99);
        ASSERT_TRUE(across.has_value());
        EXPECT_EQ(across->left, block - 1);
        EXPECT_EQ(across->top, 0);
        EXPECT_EQ(across->right, width - 2);
        EXPECT_EQ(across->bottom, 2);
        wide[std::size_t(2 * width + width - 2)] = 0;
        EXPECT_EQ(FontBlob::litBox(*intensities(width, wide), 99)->right, block);
    }
}

TEST_F(FontBlobTest, BoxLookedForNearTheOutlineIsTheWholePicturesBox)
{
    // 8 x 6, lit at (2,1), (4,2) and (3,3); in `longer` the glyph goes on
    // along row 2 to column 6, and in `corner` it also lights (7,5).
    std::vector<int> glyph(48, 0);
    glyph[1 * 8 + 2] = 9;
    glyph[2 * 8 + 4] = 200;
    glyph[3 * 8 + 3] = 1;
    std::vector<int> longer = glyph;
    longer[2 * 8 + 5] = 5;
    longer[2 * 8 + 6] = 5;
    std::vector<int> corner = glyph;
    corner[5 * 8 + 7] = 3;
    struct Case {
        char const* what;
        std::vector<int> const& pixels;
        FontBlob::GlyphBox near;
        int lastRow;
    };
    Case const cases[] = {
        {"window around the glyph", glyph, {1, 0, 5, 4}, 99},
        {"window exactly the glyph's box", glyph, {2, 1, 4, 3}, 99},
        {"window cutting the glyph's left", glyph, {3, 0, 6, 4}, 99},
        {"window cutting the glyph's right", glyph, {0, 0, 3, 4}, 99},
        {"window cutting the glyph's top", glyph, {0, 2, 7, 5}, 99},
        {"window cutting the glyph's bottom", glyph, {0, 0, 7, 2}, 99},
        {"window beyond the picture", glyph, {-5, -5, 20, 20}, 99},
        {"window missing the glyph", glyph, {6, 4, 7, 5}, 99},
        {"rows limited inside the window", glyph, {0, 0, 7, 5}, 2},
        {"lit pixel on the window's edge with more beyond", longer, {1, 0, 5, 4}, 99},
        {"window reaching the picture's edges", corner, {0, 0, 7, 5}, 99},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Picture> const picture = intensities(8, c.pixels);
        std::optional<FontBlob::GlyphBox> const whole = FontBlob::litBox(*picture, c.lastRow);
        std::optional<FontBlob::GlyphBox> const near = FontBlob::litBox(*picture, c.lastRow, c.near);
        ASSERT_EQ(near.has_value(), whole.has_value());
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(near->left, whole->left);
        EXPECT_EQ(near->top, whole->top);
        EXPECT_EQ(near->right, whole->right);
        EXPECT_EQ(near->bottom, whole->bottom);
    }
    EXPECT_FALSE(FontBlob::litBox(*intensities(8, std::vector<int>(48, 0)), 99, {1, 1, 4, 4}).has_value());
}

TEST_F(FontBlobTest, RendersEveryPrintableCharacterInCodeOrder)
{
    QByteArray const data = Globals::Font_ToPixel(QStringLiteral("DejaVu Sans"), 16, 2);
    Blob const blob = readBlob(data);
    ASSERT_EQ(blob.glyphs.size(), 94u);

    int maxWidth = 0;
    int maxHeight = 0;
    int maxAscent = 0;
    int descentRows = 0;
    for (Glyph const& g : blob.glyphs) {
        EXPECT_GT(g.width, 0) << g.code;
        EXPECT_GT(g.height, 0) << g.code;
        EXPECT_GE(g.advance, 1) << g.code;
        maxWidth = std::max(maxWidth, g.width);
        maxHeight = std::max(maxHeight, g.height);
        maxAscent = std::max(maxAscent, g.ascent);
        descentRows = std::max(descentRows, g.height - g.ascent);
        // Unused low bit pairs of a glyph's last byte are zero.
        int const spare = (4 - (g.width * g.height) % 4) % 4;
        if (spare > 0) {
            EXPECT_EQ(quint8(g.pixels.back()) & ((1 << (2 * spare)) - 1), 0) << g.code;
        }
    }
    EXPECT_EQ(blob.maxWidth, maxWidth);
    EXPECT_EQ(blob.maxHeight, maxHeight);
    EXPECT_EQ(blob.maxAscent, maxAscent);
    EXPECT_NEAR(blob.maxDescent, descentRows, 1);
    EXPECT_GT(blob.maxDescent, 0); // "g", "j", "p" ... descend

    Glyph const& exclamation = blob.glyphs.front();
    Glyph const& underscore = blob.glyphs['_' - 33];
    Glyph const& tilde = blob.glyphs.back();
    EXPECT_EQ(tilde.code, 126);
    EXPECT_LT(exclamation.width, exclamation.height); // a tall thin mark
    EXPECT_GT(underscore.width, underscore.height);   // a flat wide one
    EXPECT_LE(underscore.ascent, 0 + 1);              // at or below the baseline
    EXPECT_GT(blob.spaceAdvance, 0);

    Glyph const& capitalI = blob.glyphs['I' - 33];
    EXPECT_NEAR(capitalI.height, capitalI.ascent, 1); // stands on the (fractional) baseline
    EXPECT_GT(capitalI.xOffset, 0);              // a left side bearing

    EXPECT_EQ(Globals::Font_ToPixel(QStringLiteral("DejaVu Sans"), 16, 0), data); // the third argument does nothing
    EXPECT_NE(Globals::Font_ToPixel(QStringLiteral("DejaVu Sans"), 24, 2), data);
}

TEST_F(FontBlobTest, GlyphsCrossingTheLeftEdgeKeepTheirBearing)
{
    // The hook of a serif "j" reaches left of its pen position.
    Blob const blob = readBlob(Globals::Font_ToPixel(QStringLiteral("DejaVu Serif"), 40, 2));
    ASSERT_EQ(blob.glyphs.size(), 94u);
    Glyph const& j = blob.glyphs['j' - 33];
    EXPECT_LT(j.xOffset, 0);
    EXPECT_EQ(int(j.pixels.size()), (j.width * j.height + 3) / 4);
    // The box holds lit pixels in its first column.
    bool litInFirstColumn = false;
    for (int row = 0; row < j.height; ++row) {
        int const index = row * j.width;
        int const levelBits = (quint8(j.pixels[index / 4]) >> (6 - 2 * (index % 4))) & 3;
        litInFirstColumn = litInFirstColumn || levelBits > 0;
    }
    EXPECT_TRUE(litInFirstColumn);
}

TEST_F(FontBlobTest, TinySizesFinishWithEmptyRecordsAndHugeOnesAreRefused)
{
    // At one pixel most glyphs light nothing; each still gets a record.
    Blob const tiny = readBlob(Globals::Font_ToPixel(QStringLiteral("DejaVu Sans"), 1, 2));
    ASSERT_EQ(tiny.glyphs.size(), 94u);
    int empty = 0;
    for (Glyph const& g : tiny.glyphs) {
        if (g.width == 0 || g.height == 0) {
            ++empty;
            EXPECT_EQ(g.width, 0);
            EXPECT_EQ(g.height, 0);
            EXPECT_EQ(g.ascent, 0);
            EXPECT_EQ(g.xOffset, 0);
            EXPECT_TRUE(g.pixels.isEmpty());
        }
    }
    EXPECT_GT(empty, 0) << "no glyph at this size lights nothing; the case is not covered";
    for (int size : {0, -5, 300, 1000})
        EXPECT_THROW(Globals::Font_ToPixel(QStringLiteral("DejaVu Sans"), size, 2), ravik::UnsupportedFormatException)
            << size;
}

TEST_F(FontBlobTest, FileNamesTakeAShareOfEachWord)
{
    struct Case {
        char const* font;
        char const* size;
        char const* name;
    } const cases[] = {
        {"Arial", "12", "Arial12"},
        {"Times New Roman", "24", "TimNewRom24"},
        {"Courier New", "8", "CouriNew8"},
        {"Helvetica Neue Condensed Bold", "16", "HeNeCoBo16"},
        {"Avenir Next", "100", "AveniNex100"},
        {"A B C D E F G H I J K L", "9", "9"},
        {"Menlo  Bold", "10", "MenBol10"},
        {"Verdana", "123456789012", "12345678901"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Globals::Font_ToFileName(QString::fromUtf8(c.font), QString::fromUtf8(c.size)), QString::fromUtf8(c.name))
            << c.font;
}

TEST_F(FontBlobTest, SampleIsDrawnAtSizeTwelve)
{
    auto countLit = [](Picture& p) {
        int lit = 0;
        for (int y = 0; y < p.Height(); ++y) {
            for (int x = 0; x < p.Width(); ++x)
                lit += p.RGBSurface()->Pixel(x, y).Alpha() < 255 ? 1 : 0;
        }
        return lit;
    };
    std::shared_ptr<Picture> const small = Globals::Picture_FromFont(QStringLiteral("DejaVu Sans"), 200, 30);
    std::shared_ptr<Picture> const tall = Globals::Picture_FromFont(QStringLiteral("DejaVu Sans"), 200, 300);
    EXPECT_EQ(small->Width(), 200);
    EXPECT_EQ(tall->Height(), 300);
    EXPECT_GT(countLit(*small), 50);
    EXPECT_NEAR(countLit(*small), countLit(*tall), 10); // the same size of text, whatever the picture
    for (int x = 0; x < 200; ++x)
        EXPECT_EQ(small->RGBSurface()->Pixel(x, 29).Alpha(), 255); // nothing below the baseline margin but descenders
}
