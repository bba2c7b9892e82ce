// Logs keep the newest lines that fit their box, by the measured line
// height, the same at every zoom; sliders are the picture of the control
// for their shape; videos show their picture stretched or a placeholder.
// Edit and run mode draw them alike.
#include "tests/designer/pagedesign/PageCanvasFixture.h"

#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/Graphics.h"

#include <QImage>

namespace {

// The line height and the wrapped height of a text, cut to whole pixels, in
// the font of a log element of that size.
struct Measure {
    // Height of one line, the unit in which the log test counts what is too tall.
    std::int64_t line;
    // Height of the whole text after wrapping at the given width.
    std::int64_t text;
};

// Font and size have to be set before measuring, or the heights would belong to another font. The
// picture of one pixel is there just to get a Graphics; nothing is drawn on it. The casts cut
// fractions off, so 18.6 becomes 18.
Measure logMeasure(QString const& text, std::int64_t width)
{
    ravik::Picture picture(1, 1);
    ravik::Graphics& g = picture.Graphics();
    g.FontName(PageDesigns::Font);
    g.FontSize(12);
    return {std::int64_t(g.TextHeight()), std::int64_t(g.TextHeight(text, double(width)))};
}

// Both ends are included: 3 to 5 gives three lines. There is no line break at the end, which would
// count as one more line.
QString numberedLines(int from, int to)
{
    QStringList all;
    for (int i = from; i <= to; ++i)
        all << QStringLiteral("line %1").arg(i);
    return all.join(u'\n');
}

} // namespace

// Adds a count of drawn pixels to the page canvas fixture, for controls whose exact look a test
// cannot know.
class CanvasLogSliderVideoTest : public PageCanvasTest {
protected:
    static inline QColor const White{255, 255, 255};
    static inline QColor const Black{0, 0, 0};

    // The pixels of the box that are not the page's white.
    int inked(int x, int y, int w, int h) const
    {
        // Right and bottom edges are left out, so a box of 100 by 15 is exactly 1500 pixels.
        // Near-white within the tolerance of 30 counts as empty.
        int count = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                count += shows(i, j, White, 30) ? 0 : 1;
        return count;
    }
};

TEST_F(CanvasLogSliderVideoTest, ALogLosesTheLinesItIsTooTallForByTheMeasuredLineHeight)
{
    std::int64_t const width = 200;
    // Measured at run time because the height of a font differs between systems; the boxes below
    // are built from it.
    std::int64_t const line = logMeasure(QStringLiteral("x"), width).line;
    // Eighty words without a line break: one line of text that wraps into many on the screen.
    QString const longLine = QStringLiteral("word ").repeated(80).trimmed();
    QString const shortThenLong = QStringLiteral("first\n") + longLine;
    std::int64_t const shortThenLongHeight = logMeasure(shortThenLong, width).text;
    struct Case {
        char const* what;
        QString text;
        std::int64_t height;
        QString kept;
    };
    // The excess height divided by the line height, cut to a whole number, is how many lines go
    // from the start. Five lines in a box of three lose two; one and a half too many lose one, and
    // half a line stays too tall. Lines end at line breaks and not where text wraps, so the one
    // long line stays whole however tall it is. Two lines that are exactly two line heights too
    // tall are both lost.
    Case const cases[] = {
        {"fits", numberedLines(1, 3), 3 * line, numberedLines(1, 3)},
        {"two lines too tall", numberedLines(1, 5), 3 * line, numberedLines(3, 5)},
        {"one and a half too tall", numberedLines(1, 5), 5 * line - line - line / 2, numberedLines(2, 5)},
        {"less than a line too tall", numberedLines(1, 5), 5 * line - line / 2, numberedLines(1, 5)},
        {"one long line", longLine, 2 * line, longLine},
        {"as many lines too tall as it has", shortThenLong, shortThenLongHeight - 2 * line, QString()},
    };
    // The boxes are in page units, so the zoom must not change which lines are kept.
    for (double magnify : {1.0, 2.0}) {
        for (bool edit : {true, false}) {
            for (Case const& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (edit ? " edit" : " run") + " at " + std::to_string(magnify));
                auto page = designer(QStringLiteral("Dashboard"), 320, 240, magnify);
                canvas->isEdit = edit;
                auto log = add(*page, QStringLiteral("Log"), 10, 10, width, c.height);
                log->textValue = c.text;
                paint();
                // Painting shortens the text stored in the element itself, not just what is drawn.
                EXPECT_EQ(log->textValue, c.kept);
                // Drawn again, the kept text fits.
                paint();
                EXPECT_EQ(log->textValue, c.kept);
            }
        }
    }
}

TEST_F(CanvasLogSliderVideoTest, ALogIsAFrameWithItsTextAndNothingBehindIt)
{
    for (double magnify : {1.0, 2.0}) {
        SCOPED_TRACE(magnify);
        auto page = designer(QStringLiteral("Dashboard"), 320, 240, magnify);
        page->backColor = ravik::Color::RGB(0, 255, 0);
        auto log = add(*page, QStringLiteral("Log"), 10, 10, 100, 60);
        log->backColor = ravik::Color::RGB(255, 0, 0);
        log->textValue = QStringLiteral("\u2588\u2588\u2588\u2588\u2588\u2588");
        log->foreColor = ravik::Color::RGB(0, 0, 255);
        // Wide enough that the frame covers the box's edge pixel whole.
        log->borderWidth = 2;
        paint();
        // Turns page units into canvas pixels: (20, 20) is read at (40, 40) at zoom 2.
        auto at = [&](double x, double y) { return QPoint(int(x * magnify), int(y * magnify)); };
        EXPECT_TRUE(shows(at(10, 10).x(), at(10, 10).y(), Black)) << "the frame";
        EXPECT_TRUE(shows(at(20, 20).x(), at(20, 20).y(), QColor(0, 0, 255), 40)) << "the text";
        // The point lies in the box but below the single line of text. The log's own red back
        // colour is set and must not appear.
        EXPECT_TRUE(shows(at(60, 55).x(), at(60, 55).y(), QColor(0, 255, 0))) << "the page shows through";

        // An alignment outside 0 to 2 draws the frame only.
        log->textAlignment = 3;
        paint();
        // The same point was blue before, so the old text must be gone as well.
        EXPECT_TRUE(shows(at(20, 20).x(), at(20, 20).y(), QColor(0, 255, 0)));
        EXPECT_TRUE(shows(at(10, 10).x(), at(10, 10).y(), Black));
    }
}

TEST_F(CanvasLogSliderVideoTest, ASliderTakesTheControlOfItsShapeWithTheElementsValue)
{
    struct Case {
        std::int64_t width;
        std::int64_t height;
        size_t control;
    };
    // Once with the two controls handed to the canvas and once without them, when the canvas has
    // to manage by itself.
    for (bool templates : {true, false}) {
        auto page = designer(QStringLiteral("Dashboard"), 320, 240);
        if (templates) {
            canvas->ctrlSlider[0] = std::make_shared<ravik::DesktopSlider>();
            canvas->ctrlSlider[0]->Width(48);
            canvas->ctrlSlider[0]->Height(200);
            canvas->ctrlSlider[1] = std::make_shared<ravik::DesktopSlider>();
            canvas->ctrlSlider[1]->Width(200);
            canvas->ctrlSlider[1]->Height(23);
        }
        // A box wider than it is tall takes control 1. A tall one takes control 0, and so does a
        // square one.
        for (Case const c : {Case{100, 15, 1}, Case{15, 100, 0}, Case{40, 40, 0}}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (templates ? " given" : " own"));
            // The slider of the case before must go, since the whole page is counted below.
            page->arrayElements.clear();
            auto slider = add(*page, QStringLiteral("Slider"), 50, 50, c.width, c.height);
            slider->valueMin = 10;
            slider->valueMax = 200;
            slider->value = 150;
            paint();
            // Needed beside the next check, which a slider that draws nothing would pass with 0
            // equal to 0.
            EXPECT_GT(inked(50, 50, int(c.width), int(c.height)), 0);
            EXPECT_EQ(inked(0, 0, 320, 240), inked(50, 50, int(c.width), int(c.height))) << "only in its box";
            if (templates) {
                ravik::DesktopSlider const& used = *canvas->ctrlSlider[c.control];
                // The given control is itself changed by painting: it takes on the element's size,
                // value and range, so it keeps those of the last slider drawn.
                EXPECT_EQ(used.Width(), c.width);
                EXPECT_EQ(used.Height(), c.height);
                EXPECT_EQ(used.Value(), 150);
                EXPECT_EQ(used.MinimumValue(), 10);
                EXPECT_EQ(used.MaximumValue(), 200);
            }
        }
    }
}

TEST_F(CanvasLogSliderVideoTest, AVideoShowsItsWholePictureStretchedOrAPlaceholderInAFrame)
{
    QImage quarters(640, 480, QImage::Format_RGB32);
    QColor const colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0)};
    // Each quarter gets one colour: pixel (400, 300) has 1 * 2 + 1 = 3, the yellow at the bottom
    // right.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            quarters.setPixelColor(x, y, colours[(y / 240) * 2 + x / 320]);
    for (double magnify : {1.0, 2.0}) {
        SCOPED_TRACE(magnify);
        auto page = designer(QStringLiteral("Dashboard"), 320, 240, magnify);
        // Black, so that the white of the placeholder and the end of the picture both stand out
        // from the page.
        page->backColor = ravik::Color::RGB(0, 0, 0);
        auto video = add(*page, QStringLiteral("Video"), 10, 10, 100, 100);
        video->borderWidth = 0;
        video->backImage = std::make_shared<ravik::Picture>(quarters);
        auto placeholder = add(*page, QStringLiteral("Video"), 150, 10, 50, 50);
        placeholder->borderColor = ravik::Color::RGB(255, 0, 0);
        // Zoom 1 is drawn in run mode and zoom 2 in edit mode.
        canvas->isEdit = magnify > 1;
        paint();
        auto at = [&](double x, double y) { return QPoint(int(x * magnify), int(y * magnify)); };
        // The box runs from 10 to 110, so its quarters meet at 60 and these are their middles.
        // That keeps clear of the seams, where scaling mixes colours.
        QPoint const quarterAt[] = {at(35, 35), at(85, 35), at(35, 85), at(85, 85)};
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(shows(quarterAt[q].x(), quarterAt[q].y(), colours[q], 12)) << q;
        // The picture is 4 to 3 and the box square. Fitted with its shape kept it would be 75 high
        // and leave this corner black.
        EXPECT_TRUE(shows(at(109, 109).x(), at(109, 109).y(), colours[3], 12)) << "to the box's corner";
        EXPECT_TRUE(shows(at(111, 111).x(), at(111, 111).y(), QColor(0, 0, 0)));
        // The placeholder is white in a frame of one pixel at every zoom.
        QPoint const corner = at(150, 10);
        EXPECT_TRUE(shows(corner.x(), corner.y() + 20, QColor(255, 0, 0)));
        // The pixel right beside the frame is white already at zoom 2 as well, so the frame does
        // not grow with the zoom.
        EXPECT_TRUE(shows(corner.x() + 1, corner.y() + 20, White));
        EXPECT_TRUE(shows(at(175, 35).x(), at(175, 35).y(), White));
    }
}
