// What a paint composes, probed pixel by pixel: the page picture's size at
// each zoom, the grid, the selection marks, the touch strip, a transparent
// page, and each element kind's look.
#include "tests/designer/pagedesign/PageCanvasFixture.h"

#include "ravik/ui/Graphics.h"

#include <cmath>
#include <limits>

namespace {

QColor const White(255, 255, 255);
QColor const Black(0, 0, 0);
QColor const Grey(128, 128, 128);
QColor const Marks(0, 168, 255);
QColor const Blue(0, 0, 255);

// The width of a text in the face and size the canvas draws it in.
std::int64_t measured(QString const& text, std::int64_t size, bool bold = false)
{
    ravik::Picture probe(4, 4);
    ravik::Graphics& g = probe.Graphics();
    g.FontName(PageCanvasTest::Font);
    g.FontSize(double(size));
    g.Bold(bold);
    return std::int64_t(g.TextWidth(text));
}

struct Ink {
    int left = std::numeric_limits<int>::max();
    int right = -1;
    int count = 0;
};

} // namespace

class CanvasRenderingTest : public PageCanvasTest {
protected:
    // The dark pixels of the picture's box: text and black lines, not the
    // colours of shapes and marks.
    Ink ink(int x, int y, int width, int height) const
    {
        Ink found;
        for (int py = y; py < y + height; ++py) {
            for (int px = x; px < x + width; ++px) {
                if (qGray(pixel(px, py).rgb()) < 100) {
                    found.left = std::min(found.left, px);
                    found.right = std::max(found.right, px);
                    ++found.count;
                }
            }
        }
        return found;
    }

    int countShowing(QColor const& colour, int x, int y, int width, int height) const
    {
        int count = 0;
        for (int py = y; py < y + height; ++py)
            for (int px = x; px < x + width; ++px)
                count += shows(px, py, colour) ? 1 : 0;
        return count;
    }
};

TEST_F(CanvasRenderingTest, ThePagePictureIsTheDesignAtTheZoomCutTowardZero)
{
    struct Case {
        std::int64_t width, height;
        double magnify;
        int pictureWidth, pictureHeight;
    };
    for (Case const c : {Case{320, 240, 0.5, 160, 120}, Case{321, 241, 0.25, 80, 60}, Case{320, 240, 2, 640, 480},
                         Case{333, 101, 1.5, 499, 151}}) {
        designer(QStringLiteral("Display"), c.width, c.height, c.magnify);
        ravik::Picture const& picture = paint();
        EXPECT_EQ(picture.Width(), c.pictureWidth) << c.magnify;
        EXPECT_EQ(picture.Height(), c.pictureHeight) << c.magnify;
        EXPECT_TRUE(shows(0, 0, White));
    }
    // Without a page nothing is painted and the last picture stays.
    std::shared_ptr<ravik::Picture> const last = canvas->pagePicture;
    canvas->Reset();
    canvas->Refresh(true);
    EXPECT_EQ(canvas->pagePicture, last);
}

TEST_F(CanvasRenderingTest, GridLinesLieOnePixelPastEachMultipleOfTheSpacingAtEveryZoom)
{
    for (double magnify : {0.25, 0.5, 1.0, 2.0}) {
        designer(QStringLiteral("Display"), 320, 240, magnify, 5);
        paint();
        int const h = canvas->pagePicture->Height();
        auto greyInColumn = [&](int x) {
            int count = 0;
            for (int y = 0; y < h; ++y)
                count += (y % 5 != 1 && shows(x, y, Grey)) ? 1 : 0;
            return count;
        };
        for (int x : {1, 6, 11})
            EXPECT_GT(greyInColumn(x), h / 3) << "x " << x << " at " << magnify;
        for (int x : {0, 2, 3, 5, 7})
            EXPECT_EQ(greyInColumn(x), 0) << "x " << x << " at " << magnify;
        // The lines are dashed: every other pixel.
        EXPECT_NE(shows(1, 2, Grey), shows(1, 3, Grey));
    }
    designer(QStringLiteral("Display"), 320, 240, 1, 4);
    paint();
    EXPECT_EQ(countShowing(Grey, 0, 0, 40, 40), 0);
}

TEST_F(CanvasRenderingTest, TheSelectedElementHasAnOutlineAndEightHandlesOnlyInEditMode)
{
    for (double magnify : {0.25, 0.5, 1.0, 2.0}) {
        auto page = designer(QStringLiteral("Display"), 320, 240, magnify);
        add(*page, QStringLiteral("Rectangle"), 40, 40, 60, 60);
        canvas->selectedElementIndex = 0;
        paint();
        double const l = std::trunc(40 * magnify);
        double const wd = std::trunc(60 * magnify);
        std::vector<std::pair<double, double>> const corners = {
            {l - 8, l - 8},      {l - 8, l + wd / 2 - 4}, {l - 8, l + wd},     {l + wd, l - 8},
            {l + wd, l + wd / 2 - 4}, {l + wd, l + wd},   {l + wd / 2 - 4, l - 8}, {l + wd / 2 - 4, l + wd}};
        for (auto const& [x, y] : corners)
            EXPECT_TRUE(shows(int(x + 4), int(y + 4), Marks)) << x << "," << y << " at " << magnify;
        // The outline 4 pixels outside the element, the pen 2 wide.
        EXPECT_TRUE(shows(int(l - 4), int(l + wd / 2 + 6), Marks)) << magnify;
        EXPECT_TRUE(shows(int(l + wd / 2 + 6), int(l + wd + 3), Marks)) << magnify;
    }
    // At magnify 1 the Part's example: outline (6, 16, 38, 48).
    auto page = designer(QStringLiteral("Display"), 320, 240);
    add(*page, QStringLiteral("Rectangle"), 10, 20, 30, 40);
    canvas->selectedElementIndex = 0;
    paint();
    for (auto const& [x, y] : std::vector<std::pair<int, int>>{{2, 12}, {2, 36}, {2, 60}, {40, 12}, {40, 36},
                                                               {40, 60}, {21, 12}, {21, 60}})
        EXPECT_TRUE(shows(x + 4, y + 4, Marks)) << x << "," << y;
    EXPECT_TRUE(shows(6, 30, Marks));
    EXPECT_TRUE(shows(43, 30, Marks));

    canvas->isEdit = false;
    paint();
    EXPECT_EQ(countShowing(Marks, 0, 0, 60, 80), 0);
}

TEST_F(CanvasRenderingTest, TheTouchStripIsOutlinedInBlueWhereTouchPanelAndScreenDiffer)
{
    for (double magnify : {1.0, 2.0}) {
        designer(QStringLiteral("Display"), 320, 280, magnify);
        CPageProject& project = *canvas->pageProject;
        project.heightScreen = 240;
        project.widthTouch = 320;
        project.heightTouch = 280;
        project.macroTouch = QStringLiteral("touch");
        paint();
        int const m = int(magnify);
        // (0, 240, 320, 40) at magnify 1.
        EXPECT_TRUE(shows(100 * m, 240 * m, Blue)) << magnify;
        EXPECT_TRUE(shows(0, 260 * m, Blue)) << magnify;
        EXPECT_TRUE(shows(100 * m, 280 * m - 1, Blue)) << magnify;
        EXPECT_TRUE(shows(100 * m, 239 * m, White)) << magnify;
        EXPECT_TRUE(shows(100 * m, 260 * m, White)) << magnify;

        project.macroTouch.clear();
        paint();
        EXPECT_TRUE(shows(100 * m, 240 * m, White)) << magnify;
    }
}

TEST_F(CanvasRenderingTest, APageHalfTransparentDrawsBackgroundFrameAndGridHalfTransparent)
{
    auto page = designer(QStringLiteral("Display"), 320, 240, 1, 5);
    page->transparency = 50;
    page->backColor = ravik::Color::RGB(255, 0, 0);
    page->borderWidth = 3;
    page->borderColor = ravik::Color::RGB(0, 0, 0);
    paint();
    EXPECT_TRUE(shows(100, 100, QColor(255, 0, 0, 128), 2));
    // The frame and the grid lie over the half transparent background.
    QColor const frame = pixel(0, 100);
    EXPECT_LT(frame.red(), 200);
    EXPECT_LT(frame.alpha(), 255);
    EXPECT_GT(frame.alpha(), 128);
    QColor const grid = pixel(11, 100);
    EXPECT_LT(grid.red(), 250);
    EXPECT_LT(grid.alpha(), 255);
}

TEST_F(CanvasRenderingTest, ALineRunsByItsOwnSizeWidthFirstAndNeverUpward)
{
    struct Case {
        std::int64_t width, height;
        QPoint drawn, blank; // page pixels from the line's start
    };
    for (double magnify : {1.0, 2.0}) {
        for (Case const c : {Case{1, 40, {0, 30}, {5, 30}}, Case{40, 1, {30, 0}, {30, 5}}, Case{1, 1, {0, 0}, {3, 3}},
                             Case{40, 40, {20, 20}, {35, 5}}}) {
            auto page = designer(QStringLiteral("Display"), 320, 240, magnify);
            add(*page, QStringLiteral("Line"), 50, 50, c.width, c.height);
            paint();
            auto at = [&](QPoint p) { return QPoint(int((50 + p.x()) * magnify), int((50 + p.y()) * magnify)); };
            EXPECT_TRUE(shows(at(c.drawn).x(), at(c.drawn).y(), Black)) << c.width << "x" << c.height << " " << magnify;
            EXPECT_TRUE(shows(at(c.blank).x(), at(c.blank).y(), White)) << c.width << "x" << c.height << " " << magnify;
        }
    }
}

TEST_F(CanvasRenderingTest, AGradientRunsFromTheLowToTheHighColourAndServesOnlyItsOwnFill)
{
    auto page = designer(QStringLiteral("Display"), 320, 240);
    auto linear = add(*page, QStringLiteral("Rectangle"), 0, 0, 100, 100);
    linear->gradient = QStringLiteral("linear");
    linear->borderWidth = 3;
    auto radial = add(*page, QStringLiteral("Oval"), 150, 0, 100, 100);
    radial->gradient = QStringLiteral("Radial C");
    radial->borderWidth = 0;
    auto placeholder = add(*page, QStringLiteral("Image"), 0, 120, 50, 50);
    placeholder->borderWidth = 0;
    paint();
    EXPECT_TRUE(shows(4, 4, Blue, 30));
    EXPECT_TRUE(shows(50, 50, QColor(255, 255, 0), 30));
    EXPECT_TRUE(shows(95, 95, QColor(255, 0, 0), 30));
    // The outline is the border colour, never the gradient.
    EXPECT_TRUE(shows(1, 50, Black));
    EXPECT_TRUE(shows(200, 50, Blue, 30));
    EXPECT_TRUE(shows(25, 145, White));
}

TEST_F(CanvasRenderingTest, AnImagePictureIsSqueezedIntoTheWholeBox)
{
    QImage quarters(400, 400, QImage::Format_RGB32);
    QColor const colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0)};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            quarters.setPixelColor(x, y, colours[(y / 200) * 2 + x / 200]);
    for (double magnify : {0.5, 1.0, 2.0}) {
        auto page = designer(QStringLiteral("Display"), 320, 240, magnify);
        auto image = add(*page, QStringLiteral("Image"), 10, 10, 100, 50);
        image->borderWidth = 0;
        image->backImage = std::make_shared<ravik::Picture>(quarters);
        paint();
        auto at = [&](double x, double y) { return QPoint(int((10 + x) * magnify), int((10 + y) * magnify)); };
        EXPECT_TRUE(shows(at(25, 12).x(), at(25, 12).y(), colours[0], 12)) << magnify;
        EXPECT_TRUE(shows(at(75, 12).x(), at(75, 12).y(), colours[1], 12)) << magnify;
        EXPECT_TRUE(shows(at(25, 37).x(), at(25, 37).y(), colours[2], 12)) << magnify;
        EXPECT_TRUE(shows(at(75, 37).x(), at(75, 37).y(), colours[3], 12)) << magnify;
        EXPECT_TRUE(shows(at(50, 55).x(), at(50, 55).y(), White)) << magnify;
    }
}

TEST_F(CanvasRenderingTest, TextsStandWhereTheirAlignmentPutsThemAndAreCutAtTheirBox)
{
    struct Case {
        char const* kind;
        std::int64_t alignment;
        QString text;
    };
    std::int64_t const width = 160;
    std::int64_t const height = 30;
    std::int64_t const border = 2;
    for (Case const& c : {Case{"Text", 0, "Hello"}, Case{"Text", 1, "Hello"}, Case{"Text", 2, "Hello"},
                          Case{"Button", 0, "Hello"}}) {
        auto page = designer(QStringLiteral("Display"), 320, 240);
        auto element = add(*page, QString::fromLatin1(c.kind), 20, 20, width, height);
        element->textValue = c.text;
        element->textAlignment = c.alignment;
        element->borderWidth = border;
        element->borderColor = ravik::Color::RGB(128, 200, 255);
        element->backColor = ravik::Color::RGB(255, 255, 255);
        paint();
        std::int64_t const tw = measured(c.text, element->textSize);
        std::int64_t const x = QByteArray(c.kind) == "Button" ? (width / 2 - tw / 2)
                               : c.alignment == 0             ? border + 5
                               : c.alignment == 1             ? width - tw - border - 5
                                                              : std::int64_t(width / 2.0 - tw / 2.0);
        Ink const found = ink(20 + int(border), 20 + int(border), int(width - 2 * border), int(height - 2 * border));
        ASSERT_GT(found.count, 0) << c.kind << " " << c.alignment;
        EXPECT_GE(found.left, 20 + x - 1) << c.kind << " " << c.alignment;
        EXPECT_LE(found.right, 20 + x + tw + 1) << c.kind << " " << c.alignment;
    }

    // A text wider than its box is cut there, on the side it overflows.
    QString const wide = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    for (std::int64_t alignment : {0, 1, 2}) {
        auto page = designer(QStringLiteral("Display"), 320, 240);
        auto element = add(*page, QStringLiteral("Text"), 60, 20, 80, 40);
        element->textValue = wide;
        element->textAlignment = alignment;
        element->borderWidth = 0;
        paint();
        EXPECT_GT(ink(60, 20, 80, 40).count, 0) << alignment;
        EXPECT_EQ(ink(0, 20, 60, 40).count, 0) << alignment;
        EXPECT_EQ(ink(140, 20, 100, 40).count, 0) << alignment;
    }

    // Any other alignment shows the outline alone.
    auto page = designer(QStringLiteral("Display"), 320, 240);
    auto silent = add(*page, QStringLiteral("Text"), 20, 20, 80, 30);
    silent->textAlignment = 3;
    paint();
    EXPECT_TRUE(shows(20, 30, Black));
    EXPECT_EQ(ink(22, 22, 76, 26).count, 0);
}

TEST_F(CanvasRenderingTest, TextAndButtonScaleLikeABitmapWhileShapesKeepTheirPen)
{
    auto page = designer(QStringLiteral("Display"), 320, 240, 2);
    auto text = add(*page, QStringLiteral("Text"), 10, 10, 60, 20);
    text->borderWidth = 2;
    auto box = add(*page, QStringLiteral("Rectangle"), 100, 10, 40, 40);
    box->borderWidth = 2;
    paint();
    // The text's outline doubles to 4 picture pixels; the rectangle's stays 2.
    EXPECT_TRUE(shows(21, 40, Black, 60));
    EXPECT_TRUE(shows(22, 40, Black, 60));
    EXPECT_TRUE(shows(25, 40, White, 60));
    EXPECT_TRUE(shows(201, 60, Black));
    EXPECT_TRUE(shows(203, 60, White));
}

TEST_F(CanvasRenderingTest, EmptyAndUnknownElementsDrawNothingButAnUnknownOneShowsItsMarks)
{
    auto page = designer(QStringLiteral("Display"), 320, 240);
    for (QString kind : {"Text", "Button", "Image", "Rectangle", "Oval", "RoundRectangle"}) {
        add(*page, kind, 10, 10, 0, 50)->backColor = ravik::Color::RGB(255, 0, 0);
        add(*page, kind, 10, 10, 50, -5)->backColor = ravik::Color::RGB(255, 0, 0);
    }
    auto unknown = add(*page, QStringLiteral("Circle"), 100, 100, 30, 30);
    paint();
    EXPECT_EQ(countShowing(QColor(255, 0, 0), 0, 0, 80, 80), 0);
    EXPECT_EQ(ink(0, 0, 320, 240).count, 0);
    canvas->selectedElementIndex = std::int64_t(page->arrayElements.size()) - 1;
    paint();
    EXPECT_TRUE(shows(96, 96, Marks));
    EXPECT_TRUE(shows(115, 115, White));
}

TEST_F(CanvasRenderingTest, HugeNumbersDrawClippedToThePage)
{
    std::int64_t const big = std::numeric_limits<std::int64_t>::max();
    std::int64_t const small = std::numeric_limits<std::int64_t>::min();
    auto page = designer(QStringLiteral("Display"), 320, 240);
    auto cover = add(*page, QStringLiteral("Rectangle"), small / 2, small / 2, big, big);
    cover->backColor = ravik::Color::RGB(0, 255, 0);
    cover->gradient = QStringLiteral("Radial C");
    auto oval = add(*page, QStringLiteral("Oval"), small, 0, big, big);
    oval->borderWidth = big;
    auto text = add(*page, QStringLiteral("Text"), -1'000'000'000'000, 100, 2'000'000'000'000, 50);
    text->textSize = big;
    text->textAlignment = 1;
    auto button = add(*page, QStringLiteral("Button"), 200, 200, big, big);
    button->radius = big;
    auto image = add(*page, QStringLiteral("Image"), 10, 10, big, 30);
    image->backImage = std::make_shared<ravik::Picture>(40, 40);
    add(*page, QStringLiteral("Line"), small, small, big, big);
    canvas->selectedElementIndex = 0;
    canvas->showCoordinates = true;
    EXPECT_NO_THROW(paint());

    for (double magnify : {1e-300, 1e300, std::nan("")}) {
        canvas->magnify = magnify;
        EXPECT_NO_THROW(paint()) << magnify;
        EXPECT_LE(canvas->pagePicture->Width(), 8192);
    }
    canvas->pageProject->width = big;
    canvas->magnify = 3;
    EXPECT_NO_THROW(paint());
    EXPECT_EQ(canvas->pagePicture->Width(), 8192);
}

TEST_F(CanvasRenderingTest, TheCoordinateDisplayFollowsThePointerAndTellsTheSelectedElement)
{
    std::vector<QStringList> told;
    canvas->UpdateCoordinates.AddHandler([&](CPane&, QString const& l, QString const& t, QString const& w,
                                             QString const& h) { told.push_back({l, t, w, h}); });
    auto page = designer(QStringLiteral("Display"), 320, 240);
    canvas->showCoordinates = true;
    paint();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(ink(0, 0, 120, 120).count, 0);

    add(*page, QStringLiteral("Oval"), 200, 150, 20, 20);
    add(*page, QStringLiteral("Oval"), 250, 150, 20, 20);
    auto selected = add(*page, QStringLiteral("Rectangle"), 10, 20, 30, 40);
    selected->backColor = ravik::Color::RGB(255, 255, 0);
    selected->borderWidth = 0;
    click(QPoint(15, 40));
    EXPECT_EQ(canvas->selectedElementIndex, 2);
    told.clear();
    paint();
    // Told once after each element, with the element's numbers.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told.back(), QStringList({"10", "20", "30", "40"}));
    // Seven lines of black text from the top left.
    Ink const text = ink(10, 0, 60, 120);
    EXPECT_GT(text.count, 0);
    EXPECT_GE(text.left, 10);

    canvas->showCoordinates = false;
    paint();
    EXPECT_EQ(ink(10, 0, 60, 120).count, 0);
    canvas->isEdit = false;
    told.clear();
    paint();
    EXPECT_TRUE(told.empty());
}
