// Fills and pictures on whole pixels, and texts drawn a first and a second
// time, take quicker ways onto a picture: the pixels must be those of the
// painter's smoothed drawing, and the settings they skip must still reach
// the drawing after them.
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"

#include <QPainter>

#include <optional>

using namespace ravik;

namespace {

// QImage equality also compares the pixel format, so both sides are brought to the same one first.
// Alpha is kept in the conversion, so a difference in transparency alone makes the images unequal.
QImage opaqueImage(QImage const& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class GraphicsFastPathTest : public qvtest::QtTest {};

TEST_F(GraphicsFastPathTest, WholePixelFillsAndPicturesShowWhatSmoothedDrawingShows)
{
    // The source has a see-through oval with smoothed edges on a transparent ground, so drawing it
    // exercises blending and not just copying.
    Picture source(30, 20);
    source.Graphics().DrawingColor(Color::RGB(200, 0, 100, 120));
    source.Graphics().FillOval(2, 2, 26, 16);

    // Four rounds, with and without transparency and clip. A transparency of 40 is a painter
    // opacity of 1 - 40 / 100 = 0.6.
    for (double transparency : {0.0, 40.0}) {
        for (bool clipped : {false, true}) {
            Picture ours(80, 60);
            Graphics& g = ours.Graphics();
            g.Transparency(transparency);
            // The clip's left edge at 3.5 and its bottom edge at 2 + 50.25 = 52.25 both fall
            // between pixels.
            if (clipped)
                g.ClipToRectangle(3.5, 2, 60, 50.25);
            g.DrawingColor(Color::RGB(255, 0, 0, 100));
            // This box lies on whole pixels. The next starts at 20.5 and ends at 50.5, so columns
            // 20 and 50 are half covered and need smoothing.
            g.FillRectangle(1, 2, 30, 40);
            g.DrawingColor(Color::RGB(0, 0, 255));
            g.FillRectangle(20.5, 10, 30, 20);
            // The first copy lands on whole pixels, the second starts at 5.25 and must be
            // resampled. The second also reaches down to 44 + 20 = 64, past the picture's 60 rows,
            // so it is cut off at the bottom.
            g.DrawPicture(source, 40, 30);
            g.DrawPicture(source, 5.25, 44);

            QImage reference(80, 60, QImage::Format_ARGB32_Premultiplied);
            reference.fill(Qt::transparent);
            {
                // The painter lives in its own block so that painting has ended before the image
                // is compared.
                QPainter p(&reference);
                p.setRenderHint(QPainter::Antialiasing);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.setOpacity(1 - transparency / 100);
                if (clipped)
                    p.setClipRect(QRectF(3.5, 2, 60, 50.25));
                p.fillRect(QRectF(1, 2, 30, 40), Color::RGB(255, 0, 0, 100).toQColor());
                p.fillRect(QRectF(20.5, 10, 30, 20), QColor(0, 0, 255));
                p.drawImage(QRectF(40, 30, 30, 20), source.image(), QRectF(0, 0, 30, 20));
                p.drawImage(QRectF(5.25, 44, 30, 20), source.image(), QRectF(0, 0, 30, 20));
            }
            EXPECT_EQ(opaqueImage(ours.image()), opaqueImage(reference)) << transparency << " " << clipped;
        }
    }
}

TEST_F(GraphicsFastPathTest, OpaqueWholePixelFillsShowWhatThePainterShowsOnEveryKindOfPicture)
{
    struct Case {
        char const* what;
        int depth; // 0 for a picture with transparency
        QRect box;
    };
    // The box over the edges covers x from -5 up to 55 and y from 25 up to 45; on a 40 by 30
    // picture that leaves the last five rows at full width. The one outside must change nothing.
    for (Case const& c : {Case{"inside", 0, QRect(3, 4, 20, 10)}, Case{"over the edges", 0, QRect(-5, 25, 60, 20)},
                          Case{"outside", 0, QRect(50, 50, 5, 5)},
                          Case{"on an opaque picture", 32, QRect(30, -2, 9, 40)}}) {
        // Depth 0 selects the constructor without a depth argument; it is not passed on as a
        // depth.
        auto ours = c.depth ? std::make_unique<Picture>(40, 30, c.depth) : std::make_unique<Picture>(40, 30);
        // Taken before anything is drawn, so the reference starts with the picture's own format
        // and pixels, whichever constructor made it. Painting on the copy detaches it from the
        // picture's image.
        QImage reference = ours->image();
        Graphics& g = ours->Graphics();
        // Over a see-through fill, which the opaque one replaces.
        g.DrawingColor(Color::RGB(0, 120, 0, 150));
        g.FillRectangle(0, 0, 25, 30);
        g.DrawingColor(Color::RGB(10, 20, 250));
        g.FillRectangle(c.box.x(), c.box.y(), c.box.width(), c.box.height());
        {
            QPainter p(&reference);
            // No smoothing is asked for here: the boxes lie on whole pixels, where it would make
            // no difference.
            p.fillRect(QRect(0, 0, 25, 30), Color::RGB(0, 120, 0, 150).toQColor());
            p.fillRect(c.box, QColor(10, 20, 250));
        }
        EXPECT_EQ(opaqueImage(ours->image()), opaqueImage(reference)) << c.what;
    }
}

TEST_F(GraphicsFastPathTest, SolidOutlinesOnWholePixelsShowWhatTheirStrokeShows)
{
    struct Case {
        char const* what;
        QRectF box;
        double pen;
        Color colour;
        double transparency;
        std::optional<QRectF> clip;
    };
    Color const blue = Color::RGB(0, 0, 255);
    Color const seeThrough = Color::RGB(200, 40, 0, 110);
    // The cases cover outlines on whole pixels as well as ones that miss them by box, pen or clip.
    // In the narrow case the box is 7 wide with pen 3, which leaves one free column, 33. With no
    // room inside, a width of 4 is used up by two sides of 2. Over the edges, the left and bottom
    // sides fall outside the picture and only parts of the top and right sides show.
    for (Case const& c : {Case{"pen 1", QRectF(4, 3, 20, 12), 1, blue, 0, {}},
                          Case{"pen 2", QRectF(4, 3, 20, 12), 2, blue, 0, {}},
                          Case{"pen 3, narrow", QRectF(30, 2, 7, 25), 3, blue, 0, {}},
                          Case{"pen 4", QRectF(2, 2, 30, 26), 4, seeThrough, 0, {}},
                          Case{"see-through colour", QRectF(4, 3, 20, 12), 2, seeThrough, 0, {}},
                          Case{"transparency", QRectF(4, 3, 20, 12), 2, blue, 40, {}},
                          Case{"clip on whole pixels", QRectF(4, 3, 20, 12), 2, seeThrough, 0, QRectF(8, 0, 10, 8)},
                          Case{"clip between pixels", QRectF(4, 3, 20, 12), 2, blue, 0, QRectF(8.5, 0, 10, 7.5)},
                          Case{"over the edges", QRectF(-3, 20, 30, 15), 2, blue, 0, {}},
                          Case{"box between pixels", QRectF(4.5, 3, 20, 12), 2, blue, 0, {}},
                          Case{"pen between pixels", QRectF(4, 3, 20, 12), 1.5, blue, 0, {}},
                          Case{"no room inside", QRectF(4, 3, 4, 12), 2, blue, 0, {}}}) {
        Picture ours(40, 30);
        Graphics& g = ours.Graphics();
        // A ground under the first 12 columns only, so that an outline from 4 to 24 crosses both
        // painted and empty pixels and blending is checked on each.
        g.DrawingColor(Color::RGB(0, 160, 0));
        g.FillRectangle(0, 0, 12, 30);
        g.Transparency(c.transparency);
        if (c.clip)
            g.ClipToRectangle(c.clip->x(), c.clip->y(), c.clip->width(), c.clip->height());
        g.PenSize(c.pen);
        g.DrawingColor(c.colour);
        g.DrawRectangle(c.box.x(), c.box.y(), c.box.width(), c.box.height());

        QImage reference(40, 30, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter p(&reference);
            p.fillRect(QRect(0, 0, 12, 30), QColor(0, 160, 0));
            // Switched on after the ground is filled, so that it concerns the outline, as do the
            // opacity and clip that follow.
            p.setRenderHint(QPainter::Antialiasing);
            p.setOpacity(1 - c.transparency / 100);
            if (c.clip)
                p.setClipRect(*c.clip);
            QPen pen(c.colour.toQColor());
            pen.setWidthF(c.pen);
            // Qt's default bevel join would cut the corners off; the mitre keeps them square as
            // the rectangle's outline needs.
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            // The framework's pen stays inside the box, while the painter centres its stroke on
            // the path, so the path moves in by half a pen. For the box 4,3 20x12 with pen 2 it
            // becomes 5,4 18x10, and its stroke covers 4 to 24 across and 3 to 15 down, just the
            // box.
            double const half = c.pen / 2;
            p.drawRect(c.box.adjusted(half, half, -half, -half));
        }
        EXPECT_EQ(opaqueImage(ours.image()), opaqueImage(reference)) << c.what;
    }
}

TEST_F(GraphicsFastPathTest, DrawingAfterAFillUsesTheSettingsOfItsOwn)
{
    // An opaque picture filled with white, so that the checks below can compare plain colours
    // without alpha.
    auto picture = std::make_unique<Picture>(60, 40, 32);
    Graphics& g = picture->Graphics();
    g.DrawingColor(Color::RGB(255, 255, 255));
    g.FillRectangle(0, 0, 60, 40);
    g.DrawingColor(Color::RGB(255, 0, 0));
    g.PenSize(3);
    g.DrawRectangle(0, 0, 20, 20);
    // The fill changes neither pen nor smoothing for what follows.
    g.DrawingColor(Color::RGB(0, 0, 255));
    // A fill between two outlines: the second outline sets a new colour but no pen size, so it
    // shows whether the pen of 3 outlived the fill.
    g.FillRectangle(25, 0, 10, 10);
    g.DrawingColor(Color::RGB(0, 160, 0));
    g.DrawRectangle(40, 0, 20, 20);
    g.PenSize(1);
    g.DrawingColor(Color::RGB(0, 0, 0));
    g.FillOval(0, 20, 20, 20);

    RGBSurface& s = *picture->RGBSurface();
    EXPECT_EQ(s.Pixel(1, 10), Color::RGB(255, 0, 0));
    EXPECT_EQ(s.Pixel(30, 5), Color::RGB(0, 0, 255));
    // Pen 3 drawn inward from x = 40 covers columns 40, 41 and 42. Column 43 must still be white,
    // which rules out a wider pen.
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(s.Pixel(40 + d, 10), Color::RGB(0, 160, 0)) << d;
    EXPECT_EQ(s.Pixel(43, 10), Color::RGB(255, 255, 255));
    // The oval's edge is smoothed: grey between black and white.
    bool grey = false;
    // The oval has its centre at 10,30 and a radius of 10, so in row 23 its left edge lies near x
    // = 2.4. The limits of 20 and 235 leave out pixels that are practically black or white; one
    // clear grey in between is enough.
    for (int x = 0; x < 10 && !grey; ++x) {
        int const red = s.Pixel(x, 23).Red();
        grey = red > 20 && red < 235;
    }
    EXPECT_TRUE(grey);
}

TEST_F(GraphicsFastPathTest, ATextLooksTheSameAtItsFirstAndLaterDrawings)
{
    QStringList const texts = {QStringLiteral("17"), QStringLiteral("1023"), QStringLiteral("Layer 2 copy")};
    // On each picture every text shows once, at its first, second and third
    // drawing; the drawings before it fall outside the picture.
    std::vector<std::unique_ptr<Picture>> pictures;
    // The counter is the number of drawings made before the visible one: picture 0 shows a first
    // drawing, picture 1 a second and picture 2 a third.
    for (int earlier = 0; earlier < 3; ++earlier) {
        auto picture = std::make_unique<Picture>(200, 30);
        Graphics& g = picture->Graphics();
        g.DrawingColor(Color::RGB(0, 0, 0));
        g.FillRectangle(0, 0, 200, 30);
        g.DrawingColor(Color::RGB(255, 255, 255));
        double x = 2.5;
        for (QString const& text : texts) {
            // The baseline of 300 is far below a picture 30 pixels high, so these drawings leave
            // no pixels behind but still count as drawings of the text.
            for (int n = 0; n < earlier; ++n)
                g.DrawText(text, x, 300);
            g.DrawText(text, x, 17.5);
            // The extra 10.25 lets the texts start at different fractions of a pixel. The width is
            // asked for after drawing, in the same order on each picture.
            x += g.TextWidth(text) + 10.25;
        }
        pictures.push_back(std::move(picture));
    }
    // The pictures for the second and third drawing are both compared with that for the first.
    EXPECT_EQ(opaqueImage(pictures[1]->image()), opaqueImage(pictures[0]->image()));
    EXPECT_EQ(opaqueImage(pictures[2]->image()), opaqueImage(pictures[0]->image()));
    // Something was drawn.
    EXPECT_NE(pictures[0]->RGBSurface()->Pixel(5, 12), Color::RGB(0, 0, 0));
}

TEST_F(GraphicsFastPathTest, ClearingAWholePictureShowsWhatClearingThroughThePainterShows)
{
    struct Case {
        char const* what;
        QRectF box;
        bool clipped;
    };
    // The larger box still takes in the whole picture, while the part and the clipped clear must
    // leave some of the green. In the clipped case columns 0 to 9 keep it, although the box itself
    // is the picture's.
    for (Case const& c : {Case{"the picture's box", QRectF(0, 0, 40, 30), false},
                          Case{"a larger box", QRectF(-5, -5, 60, 50), false},
                          Case{"a part", QRectF(5, 5, 20, 10), false},
                          Case{"the picture's box, clipped", QRectF(0, 0, 40, 30), true}}) {
        Picture ours(40, 30);
        Graphics& g = ours.Graphics();
        // Set before the clear to show that clearing ignores it: the cleared pixels become fully
        // transparent, not 40 percent green. The red fill afterwards must use it again.
        g.Transparency(40);
        g.DrawingColor(Color::RGB(0, 200, 0));
        g.FillRectangle(0, 0, 40, 30);
        if (c.clipped)
            g.ClipToRectangle(10, 0, 40, 30);
        g.ClearRectangle(c.box.x(), c.box.y(), c.box.width(), c.box.height());
        // What follows is drawn with the settings as they were.
        g.DrawingColor(Color::RGB(255, 0, 0));
        // With the clip from x = 10 this fill, which covers columns 2 to 11, shows in columns 10
        // and 11 only, so a clip lost in clearing would be noticed.
        g.FillRectangle(2, 2, 10, 10);

        QImage reference(40, 30, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter p(&reference);
            p.setOpacity(0.6);
            p.fillRect(QRect(0, 0, 40, 30), QColor(0, 200, 0));
            if (c.clipped)
                p.setClipRect(QRectF(10, 0, 40, 30));
            // The clear needs full opacity and its own composition mode. Saving and restoring
            // brings back the opacity of 0.6 and normal blending for the red fill, and keeps the
            // clip throughout.
            p.save();
            p.setOpacity(1);
            // This mode sets the pixels it covers to zero whatever the brush; at a lower opacity
            // the old colour would partly remain.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(c.box, Qt::transparent);
            p.restore();
            p.fillRect(QRect(2, 2, 10, 10), QColor(255, 0, 0));
        }
        EXPECT_EQ(opaqueImage(ours.image()), opaqueImage(reference)) << c.what;
    }
}

TEST_F(GraphicsFastPathTest, OneCharacterDrawnAndMeasuredAloneIsTheTextOfIt)
{
    // Printable characters, one the font draws from another font (a CJK
    // ideograph), at whole and fractional pens and baselines, in two fonts
    // and sizes.
    QString characters;
    // Codes 32 to 126 are 95 characters, the space among them, and the ideograph makes 96.
    for (char16_t code = 32; code <= 126; ++code)
        characters += QChar(code);
    characters += QChar(char16_t(0x6C34));
    struct Case {
        char const* font;
        int size;
        double x;
        double baseline;
    } const cases[] = {{"DejaVu Sans", 12, 3, 14.0625}, {"DejaVu Serif", 40, 0.5, 41}, {"DejaVu Sans", 7, 1, 8.5}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.font);
        SCOPED_TRACE(c.size);
        for (QChar character : characters) {
            SCOPED_TRACE(int(character.unicode()));
            Picture alone(90, 90);
            Picture text(90, 90);
            // Both pictures get the same font, size, ground and colour, so only the call that
            // draws can make them differ. The ground is black and the text red, so a red value
            // other than 0 marks a pixel the character touched.
            for (Picture* picture : {&alone, &text}) {
                Graphics& g = picture->Graphics();
                g.FontName(QString::fromLatin1(c.font));
                g.FontSize(c.size);
                g.DrawingColor(Color::RGB(0, 0, 0));
                g.FillRectangle(0, 0, 90, 90);
                g.DrawingColor(Color::RGB(255, 0, 0));
            }
            alone.Graphics().DrawCharacter(character, c.x, c.baseline);
            text.Graphics().DrawText(QString(character), c.x, c.baseline);
            // An assertion, so the first character that differs ends the test instead of repeating
            // the failure for those after it. The traces above name its font, size and code.
            ASSERT_EQ(opaqueImage(alone.image()), opaqueImage(text.image()));
            EXPECT_EQ(alone.Graphics().CharacterWidth(character), text.Graphics().TextWidth(QString(character)));
            // The ideograph comes from another font and is not held to the outline box; its pixels
            // and width have been compared by now.
            if (character.unicode() > 126)
                continue;
            // Every pixel drawn lies within two pixels of the outline box.
            QRectF const box = alone.Graphics().CharacterBox(character).translated(c.x, c.baseline).adjusted(-2, -2, 2, 2);
            int outside = 0;
            for (int y = 0; y < 90; ++y) {
                for (int x = 0; x < 90; ++x) {
                    // A pixel is judged by its centre, hence the added halves.
                    if (alone.RGBSurface()->Pixel(x, y).Red() != 0 && !box.contains(x + 0.5, y + 0.5))
                        ++outside;
                }
            }
            EXPECT_EQ(outside, 0);
        }
    }
}
