/*
 * Draws into pictures in memory and reads the pixels back through their surface, through PixelRows
 * or as a QImage. Graphics keeps colour, font and clip from call to call, so the order of setters
 * and drawing calls matters. Colours carry transparency instead of opacity: alpha 0 covers fully
 * and 255 is see-through, the reverse of Qt's scale. Text is judged by ratios and bounds, or
 * against a QPainter that uses the same font.
 */
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"
#include "ravik/ui/PixelRows.h"

#include "tests/support/qt/QtTest.h"

#include <QBuffer>
#include <QPainter>

using namespace ravik;

class PictureTest : public qvtest::QtTest {};

TEST_F(PictureTest, SurfaceReadsAndWritesPixelsWithinTheBounds)
{
    Picture withAlpha(3, 2);
    EXPECT_TRUE(withAlpha.HasAlphaChannel());
    EXPECT_EQ(withAlpha.RGBSurface()->Pixel(0, 0).Alpha(), 255); // transparent
    // The third argument decides about alpha: 32 gives a picture without the channel, leaving it
    // out gives one with it, and 8 is refused.
    Picture opaque(3, 2, 32);
    EXPECT_FALSE(opaque.HasAlphaChannel());
    EXPECT_THROW(Picture(3, 2, 8), UnsupportedFormatException);

    RGBSurface* surface = opaque.RGBSurface();
    surface->Pixel(2, 1, Color::RGB(10, 20, 30));
    EXPECT_EQ(surface->Pixel(2, 1), Color::RGB(10, 20, 30));
    // Valid places are x 0 to 2 and y 0 to 1, so these are the nearest ones beyond each of the
    // four edges.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{3, 0}, std::pair{0, 2}, std::pair{0, -1}})
        EXPECT_THROW(surface->Pixel(x, y), OutOfBoundsException) << x << "," << y;

    // A side of zero is accepted but leaves no surface, so a caller has to expect null; a negative
    // side throws instead.
    EXPECT_EQ(Picture(0, 5).RGBSurface(), nullptr);
    EXPECT_THROW(Picture(-1, 5), OutOfBoundsException);
}

TEST_F(PictureTest, RowsReadEveryPixelAsTheSurfaceDoes)
{
    // With and without an alpha channel; half-covered and see-through
    // pixels are where a reader could differ from the surface.
    for (bool const alpha : {true, false}) {
        auto picture = alpha ? std::make_shared<Picture>(7, 4) : std::make_shared<Picture>(7, 4, 32);
        Graphics& g = picture->Graphics();
        g.DrawingColor(Color::RGB(200, 90, 30, 128));
        g.FillRectangle(1, 1, 4, 2);
        g.DrawingColor(Color::RGB(10, 250, 70));
        g.DrawLine(0, 3, 6, 0);
        // Made right after drawing: the rows hold what was drawn.
        PixelRows rows(*picture);
        ASSERT_EQ(rows.Width(), 7);
        ASSERT_EQ(rows.Height(), 4);
        for (int y = 0; y < 4; ++y) {
            QRgb const* row = rows.Row(y);
            for (int x = 0; x < 7; ++x) {
                Color const expected = picture->RGBSurface()->Pixel(x, y);
                // A QRgb holds opacity, hence the subtraction: the fill's alpha of 128 over an
                // empty pixel stands in the row as 127, and 255 - 127 gives 128 again.
                EXPECT_EQ(Color::RGB(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 255 - qAlpha(row[x])), expected)
                    << (alpha ? "alpha " : "opaque ") << x << "," << y;
            }
        }
    }
}

TEST_F(PictureTest, DrawsTextOnItsBaselineAtAPixelSize)
{
    Picture picture(200, 100);
    Graphics& g = picture.Graphics();
    g.FontName(QStringLiteral("DejaVu Sans"));
    g.FontSize(40);
    EXPECT_GT(g.TextHeight(), 40.0);
    EXPECT_LT(g.TextHeight(), 60.0);
    EXPECT_GT(g.TextWidth(QStringLiteral("MM")), g.TextWidth(QStringLiteral("M")));

    g.DrawingColor(Color::RGB(0, 0, 0));
    // On opaque black, the soft edges of red letters only turn into darker reds. Green and alpha
    // therefore stay 0 everywhere, and a red above 0 marks a pixel the letter touches.
    g.FillRectangle(0, 0, 200, 100);
    g.DrawingColor(Color::RGB(255, 0, 0));
    g.DrawText(QStringLiteral("H"), 10, 60);
    RGBSurface* surface = picture.RGBSurface();
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            Color const c = surface->Pixel(x, y);
            EXPECT_EQ(c.Alpha(), 0);
            EXPECT_EQ(c.Green(), 0);
            if (c.Red() != 0) {
                // Rows are visited downwards, so the first hit fixes top, while bottom moves on to
                // the last row with a hit.
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
    }
    // A capital stands on the baseline and is about 0.73 of the size tall.
    EXPECT_GE(bottom, 58);
    EXPECT_LE(bottom, 60);
    // 0.73 of 40 is about 29 pixels; the tolerance leaves room for soft edges and font hinting.
    EXPECT_NEAR(bottom - top, 29, 3);
}

TEST_F(PictureTest, DrawsPicturesScaled)
{
    Picture source(2, 2, 32);
    source.RGBSurface()->Pixel(0, 0, Color::RGB(255, 0, 0));
    source.RGBSurface()->Pixel(1, 0, Color::RGB(255, 0, 0));
    source.RGBSurface()->Pixel(0, 1, Color::RGB(0, 0, 255));
    source.RGBSurface()->Pixel(1, 1, Color::RGB(0, 0, 255));
    Picture target(8, 8, 32);
    // The target box comes first, then the source box, so each source pixel grows to 4 by 4. The
    // rows read below, 0 and 7, lie farthest from the seam between rows 3 and 4, where smooth
    // scaling could mix the two colours.
    target.Graphics().DrawPicture(source, 0, 0, 8, 8, 0, 0, 2, 2);
    EXPECT_EQ(target.RGBSurface()->Pixel(4, 0), Color::RGB(255, 0, 0));
    EXPECT_EQ(target.RGBSurface()->Pixel(4, 7), Color::RGB(0, 0, 255));
}

TEST_F(PictureTest, EncodedDataReadsBackWithTheSamePixels)
{
    Picture picture(4, 3);
    RGBSurface* surface = picture.RGBSurface();
    surface->Pixel(0, 0, Color::RGB(255, 0, 0));
    surface->Pixel(3, 2, Color::RGB(1, 2, 3));
    // Fully see-through, yet with a colour of its own. The loop below compares with what the
    // surface reads back, not with the colour written here, so the test doesn't depend on what the
    // surface keeps of it.
    surface->Pixel(1, 1, Color::RGB(10, 200, 30, 255));

    std::shared_ptr<Picture> const back = Picture::FromData(picture.GetData(QStringLiteral("PNG")));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Width(), 4);
    ASSERT_EQ(back->Height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(back->RGBSurface()->Pixel(x, y), surface->Pixel(x, y)) << x << "," << y;
    }
    EXPECT_THROW(picture.GetData(QStringLiteral("NOSUCH")), UnsupportedFormatException);
}

TEST_F(PictureTest, DataThatIsNoImageOrTooLargeGivesNoPicture)
{
    EXPECT_EQ(Picture::FromData(QByteArray("not an image")), nullptr);
    EXPECT_EQ(Picture::FromData(QByteArray()), nullptr);
    // Small files that decode to pictures beyond the limits.
    for (QSize size : {QSize(Picture::MaxDecodedSide + 1, 1), QSize(4097, 4097)}) {
        // One bit per pixel keeps even the larger image near 2 MB before compression. The first
        // size exceeds the side limit by one; the second has 4097 * 4097 = 16785409 pixels, 8193
        // more than 4096 squared.
        QImage big(size, QImage::Format_Mono);
        big.fill(0);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // A failed save has to stop the test here: empty data gives null as well, and the check
        // below would pass without having tried a large picture.
        ASSERT_TRUE(big.save(&buffer, "PNG"));
        EXPECT_LT(data.size(), 4 * 1024 * 1024);
        EXPECT_EQ(Picture::FromData(data), nullptr) << size.width() << "x" << size.height();
    }
}

TEST_F(PictureTest, LinesArePixelExactSoThatTheBackgroundColourErasesThem)
{
    Picture picture(20, 20, 32);
    Graphics& g = picture.Graphics();
    EXPECT_EQ(g.Width(), 20);
    EXPECT_EQ(g.Height(), 20);
    g.DrawingColor(Color::RGB(0, 0, 0));
    // Runs upwards between fractional ends: 15.6 and 3.2 fall into rows 15 and 3, and both of
    // these rows are painted.
    g.DrawLine(5, 15.6, 5, 3.2);
    RGBSurface* surface = picture.RGBSurface();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            bool const onLine = x == 5 && y >= 3 && y <= 15;
            // Nothing was filled beforehand, so this also pins down that a picture without alpha
            // starts out white.
            EXPECT_EQ(surface->Pixel(x, y), onLine ? Color::RGB(0, 0, 0) : Color::RGB(255, 255, 255)) << x << "," << y;
        }
    }
    g.DrawingColor(Color::RGB(255, 255, 255));
    // Had the black line left soft edges, repainting the same path in white would leave traces of
    // grey.
    g.DrawLine(5, 15.6, 5, 3.2);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(surface->Pixel(5, y), Color::RGB(255, 255, 255)) << y;
}

TEST_F(PictureTest, RectanglesRoundedCornersAndClearing)
{
    Picture picture(40, 40);
    Graphics& g = picture.Graphics();
    RGBSurface* surface = picture.RGBSurface();
    g.DrawingColor(Color::RGB(0, 0, 255));
    g.FillRoundRectangle(0, 0, 40, 40, 20, 20);
    // The corner lies outside the rounding, the edges' middles inside.
    EXPECT_EQ(surface->Pixel(0, 0).Alpha(), 255);
    EXPECT_EQ(surface->Pixel(20, 0), Color::RGB(0, 0, 255));
    EXPECT_EQ(surface->Pixel(0, 20), Color::RGB(0, 0, 255));

    // Clearing makes the pixels see-through again instead of painting them; it covers 10 to 29 on
    // both axes.
    g.ClearRectangle(10, 10, 20, 20);
    EXPECT_EQ(surface->Pixel(15, 15).Alpha(), 255);
    EXPECT_EQ(surface->Pixel(5, 20), Color::RGB(0, 0, 255));

    g.DrawingColor(Color::RGB(255, 0, 0));
    g.DrawRectangle(10, 10, 20, 20);
    EXPECT_EQ(surface->Pixel(10, 15), Color::RGB(255, 0, 0));
    // The outline stays inside its box: the right edge is column 10 + 20 - 1 = 29, not 30.
    EXPECT_EQ(surface->Pixel(29, 15), Color::RGB(255, 0, 0));
    EXPECT_EQ(surface->Pixel(20, 10), Color::RGB(255, 0, 0));
    EXPECT_EQ(surface->Pixel(20, 20).Alpha(), 255);
    g.DrawRoundRectangle(0, 0, 40, 40, 20, 20);
    EXPECT_EQ(surface->Pixel(20, 0), Color::RGB(255, 0, 0));
    // The outline is one pixel thick, so the row below it still shows the blue of the earlier
    // fill.
    EXPECT_EQ(surface->Pixel(20, 1), Color::RGB(0, 0, 255));
}

TEST_F(PictureTest, BoldTextIsMeasuredInTheBoldFont)
{
    Picture picture(10, 10);
    Graphics& g = picture.Graphics();
    g.FontName(QStringLiteral("DejaVu Sans"));
    g.FontSize(20);
    double const plain = g.TextWidth(QStringLiteral("Wide text"));
    g.Bold(true);
    EXPECT_TRUE(g.Bold());
    EXPECT_GT(g.TextWidth(QStringLiteral("Wide text")), plain);
    g.Bold(false);
    // Equality is exact on purpose: switching back has to give the plain font's width again, with
    // nothing left over from the bold measurement.
    EXPECT_EQ(g.TextWidth(QStringLiteral("Wide text")), plain);
}

TEST_F(PictureTest, TextDrawnAgainLandsOnTheSamePixelsAsOnePainterDrawsIt)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    QStringList const texts = {QStringLiteral("level = drv.adc1.var * 0.25;"), QStringLiteral("x"),
                               QStringLiteral("tab\tand\nline")};
    for (QString const& text : texts) {
        // The format matters because the images are compared as a whole further down, and QImage's
        // comparison takes images of different formats as unequal.
        QImage expected(300, 40, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            // The inner block ends the painter before the image is compared.
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setFont(font);
            painter.setPen(QColor(0, 0, 255));
            painter.drawText(QPointF(5.5, 25), text);
        }
        Picture picture(300, 40);
        Graphics& g = picture.Graphics();
        g.FontName(QStringLiteral("DejaVu Sans Mono"));
        g.FontSize(14);
        // Twice: the second drawing uses the glyphs kept from the first.
        for (int round = 0; round < 2; ++round) {
            g.DrawingColor(Color::RGB(255, 255, 255));
            // Each round starts from the same white. Without this fill the second text would blend
            // over the first, and its soft edges would come out darker than in the reference.
            g.FillRectangle(0, 0, 300, 40);
            g.DrawingColor(Color::RGB(0, 0, 255));
            g.DrawText(text, 5.5, 25);
            EXPECT_EQ(picture.image(), expected) << text.toStdString() << " round " << round;
        }
    }
}

TEST_F(PictureTest, TextOffsetsAreTheWidthsOfTheTextsBeginnings)
{
    Picture picture(10, 10);
    Graphics& g = picture.Graphics();
    g.FontName(QStringLiteral("DejaVu Sans Mono"));
    g.FontSize(14);
    QString const text = QStringLiteral("if (drv.sys == \"a\") x");
    // Besides both ends, this asks for a place past the end: the text has 21 characters, so the
    // last position is 26. QString::left then returns the whole text, so the offset has to be the
    // full width.
    std::vector<qsizetype> const positions = {0, 2, 4, 11, text.size(), text.size() + 5};
    std::vector<double> const offsets = g.TextOffsets(text, positions);
    ASSERT_EQ(offsets.size(), positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        EXPECT_NEAR(offsets[i], g.TextWidth(text.left(positions[i])), 0.01) << positions[i];
}

TEST_F(PictureTest, AClipKeepsDrawingInsideItsBoxUntilTheStateIsRestored)
{
    Picture picture(40, 20);
    Graphics& g = picture.Graphics();
    g.DrawingColor(Color::RGB(255, 0, 0));
    g.SaveState();
    g.ClipToRectangle(10, 0, 10, 20);
    // Clips narrow each other: columns 10 to 19 and 0 to 14 leave 10 to 14. If the second replaced
    // the first, the pixel at 5 would turn green; if it were ignored, the one at 17 would.
    g.ClipToRectangle(0, 0, 15, 20);
    g.DrawingColor(Color::RGB(0, 255, 0));
    g.FillRectangle(0, 0, 40, 20);
    EXPECT_EQ(picture.RGBSurface()->Pixel(5, 5).Alpha(), 255);
    EXPECT_EQ(picture.RGBSurface()->Pixel(12, 5), Color::RGB(0, 255, 0));
    EXPECT_EQ(picture.RGBSurface()->Pixel(17, 5).Alpha(), 255);
    // Brings back the colour along with the clip: the next fill is red without setting it again
    // and reaches both sides of the former box.
    g.RestoreState();
    EXPECT_EQ(g.DrawingColor(), Color::RGB(255, 0, 0));
    g.FillRectangle(0, 0, 40, 20);
    EXPECT_EQ(picture.RGBSurface()->Pixel(5, 5), Color::RGB(255, 0, 0));
    EXPECT_EQ(picture.RGBSurface()->Pixel(30, 5), Color::RGB(255, 0, 0));
}

TEST_F(PictureTest, TheHeightOfAWrappedTextCountsItsLineEndsAndTheLinesItWrapsInto)
{
    Picture picture(10, 10);
    Graphics& g = picture.Graphics();
    g.FontName(QStringLiteral("DejaVu Sans"));
    g.FontSize(12);
    double const line = g.TextHeight();
    double const wordWidth = g.TextWidth(QStringLiteral("word "));
    // A lines value of 0 stands for a count that depends on the font; the height then only has to
    // exceed three lines.
    struct Case {
        QString text;
        double wrapWidth;
        int lines;
    };
    QString const tenWords = QStringLiteral("word ").repeated(10).trimmed();
    // An empty text still takes one line. In the fourth case \r\n is a single line end and the
    // final \n opens an empty third line. A wrap width of 0 turns wrapping off, and a room of 2.5
    // words holds two, so ten words take five lines.
    for (Case const& c : {Case{QString(), 100, 1}, Case{QStringLiteral("one"), 100, 1},
                          Case{QStringLiteral("a\nb\nc"), 100, 3}, Case{QStringLiteral("a\r\nb\n"), 100, 3},
                          Case{tenWords, 0, 1}, Case{tenWords, wordWidth * 2.5, 5},
                          // A word wider than the width is broken inside.
                          Case{QStringLiteral("W").repeated(40), wordWidth, 0}}) {
        double const height = g.TextHeight(c.text, c.wrapWidth);
        if (c.lines > 0)
            EXPECT_DOUBLE_EQ(height, c.lines * line) << c.text.toStdString() << " at " << c.wrapWidth;
        else
            EXPECT_GT(height, 3 * line) << c.text.toStdString();
    }
}
