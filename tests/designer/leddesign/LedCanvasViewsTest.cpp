// The LED canvas's views, probed in the page pictures they leave in the
// model: the brightness rule, stacking of layers and frames, selection
// markers, the dashed border and LED numbers of the layout views, the page
// size, views that name nothing, and screenshots of the five views.
#include "tests/designer/leddesign/LedCanvasFixture.h"

#include "designer/core/ColorHSB.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/LedPaintList.h"

#include "tests/support/qt/Screenshot.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ledtest;

// Paints the canvas into a picture and then probes the page that each view leaves in the model:
// the selected frame's pictureFrame, the layer's pictureLayer or the sequence step's
// pictureSequenceFrame. A test opens a design, writes cells straight into the layers' grids, sets
// designMode and the selected indexes on the pane, and calls paint(). Only after that does the
// stored page exist, so tests assert on the pointer before reading pixels. Squares lie on a pitch
// of 22 pixels from a margin of 10, so column 3 starts at 76 and has its middle at 86.
class LedCanvasViewsTest : public LedCanvasFixture {
protected:
    // An 8 × 32 design; "Frame 0" visible.
    void openDesign()
    {
        open(8, 32);
        design().arrayFrames[2]->visible = true;
    }

    // Writes into the grid directly, without a command of the pane, so nothing shows until the
    // next paint. The index row * 32 + column fits the 32 columns of openDesign() and no other
    // width; row 4, column 4 gives 132.
    void paintCell(CLayer& target, std::int64_t row, std::int64_t column, std::uint32_t colour)
    {
        target.gridPixel->Cell(cell(row, column, row * 32 + column, colour));
    }

    // The opaque colour at the middle of a square of the page, 0xRRGGBB;
    // -1 where the page is not opaque.
    static std::int64_t square(ravik::Picture const& page, std::int64_t row, std::int64_t column)
    {
        // The middle of a square is clear of the selection marker, which covers the square's edge,
        // so the colour read here is the LED's own even when the square is marked.
        QPoint const at = centre(row, column);
        std::uint32_t const pixel = argb(page, at.x(), at.y());
        // Opaque black gives 0 and a see-through pixel gives -1, so a black LED and an empty page
        // cannot be confused. The signed 64-bit result leaves room for -1 beside every 24-bit
        // colour.
        return qAlpha(pixel) == 255 ? std::int64_t(pixel & 0xFFFFFF) : -1;
    }

    // Returns a reference to the frame's own pointer, so an expression that calls this again after
    // a paint sees the new page. To keep an older page, copy the pointer. The frame index must
    // exist.
    std::shared_ptr<ravik::Picture> const& framePage(std::int64_t frame = 2) const
    {
        return design().arrayFrames[size_t(frame)]->pictureFrame;
    }
};

// A grid's brightness replaces the brightness of the painted colour and keeps its hue. At full
// brightness 0x400000 shows as 0xFF0000; at 50, 0xFF0000 and 0x808080 both reach 127, giving
// 0x7F0000 and 0x7F7F7F.
TEST_F(LedCanvasViewsTest, PaintedLedsShowTheirColourAtTheBrightnessOfTheirGrid)
{
    openDesign();
    // The layout takes its colour from the default colour at Reset, so the colour is set first.
    // The frame and layer are then selected again, as open() does it.
    design().defaultColor = rgb(0x404040);
    pane->Reset();
    pane->SelectFrame(2);
    pane->selectedLayerIndex = 0;
    CFrame& frame = *design().arrayFrames[2];
    frame.Layer_Add();
    // A count that matches nothing, planted so that the check after the paint can tell a count set
    // to 0 from one left alone.
    frame.pixelCount = 9;
    paintCell(layer(2, 0), 0, 0, 0x400000);
    layer(2, 1).gridPixel->brightness = 50;
    paintCell(layer(2, 1), 0, 1, 0xFF0000);
    // Black has no hue to scale, so it has to stay black at 50 and not turn into the grey
    // 0x7F7F7F.
    paintCell(layer(2, 1), 0, 2, 0x000000);
    paintCell(layer(2, 1), 0, 3, 0x808080);
    pane->designMode = QStringLiteral("ViewFrame");
    QImage const canvas = paint();

    ASSERT_TRUE(framePage());
    ravik::Picture const& page = *framePage();
    EXPECT_EQ(square(page, 0, 0), 0xFF0000);
    EXPECT_EQ(square(page, 0, 1), 0x7F0000);
    EXPECT_EQ(square(page, 0, 2), 0x000000);
    EXPECT_EQ(square(page, 0, 3), 0x7F7F7F);
    // The layout shows its own colours whatever any brightness.
    EXPECT_EQ(square(page, 0, 4), 0x404040);
    EXPECT_EQ(square(page, 7, 31), 0x404040);
    // Between the squares the page stays transparent.
    EXPECT_EQ(argb(page, 31, 20), 0u);
    EXPECT_EQ(frame.pixelCount, 0);
    // The page stored is the one drawn on the canvas.
    for (QPoint const at : {centre(0, 1), centre(5, 5), QPoint(31, 20), QPoint(2, 2)})
        EXPECT_EQ(canvas.pixel(at), page.image().pixel(at));
    // The width is 10 + 32 * 22 + 10 = 724 and the height 10 + 8 * 22 + 10 = 196; the spacing
    // after the last LED counts as part of the page.
    EXPECT_EQ(QSize(page.Width(), page.Height()), QSize(724, 196));
}

TEST_F(LedCanvasViewsTest, EachPaintShowsTheDesignAsItIsNowAndLeavesPagesHeldElsewhereAlone)
{
    openDesign();
    // Row 1 lies in the margin, above the first squares at row 10, so any pixel there that is not
    // transparent comes from a border. The page is looked up on each call and must exist by then.
    auto const bordered = [&] {
        ravik::Picture const& page = *framePage();
        for (int x = 0; x < page.Width(); ++x) {
            if (qAlpha(argb(page, x, 1)) != 0)
                return true;
        }
        return false;
    };
    pane->designMode = QStringLiteral("Layout");
    paint();
    ASSERT_TRUE(framePage());
    ASSERT_TRUE(bordered());

    // The frame view keeps nothing of the layout view's border.
    paintCell(layer(2, 0), 3, 3, 0x400000);
    pane->designMode = QStringLiteral("ViewFrame");
    paint();
    EXPECT_FALSE(bordered());
    EXPECT_EQ(square(*framePage(), 3, 3), 0xFF0000);

    // A painted LED and a change of brightness show at the next paint, the
    // same colour at the new level.
    pane->Cmd_PixelSet(pane->Get_GridCell(3, 4), rgb(0x400000));
    paint();
    EXPECT_EQ(square(*framePage(), 3, 4), 0xFF0000);
    layer(2, 0).gridPixel->brightness = 50;
    paint();
    EXPECT_EQ(square(*framePage(), 3, 3), 0x7F0000);
    EXPECT_EQ(square(*framePage(), 3, 4), 0x7F0000);

    // A page somebody else holds keeps what it showed.
    std::shared_ptr<ravik::Picture> const held = framePage();
    // The held pointer is a copy and keeps the old picture alive, so the next paint has to put a
    // different picture into the frame instead of drawing over this one. With the cell removed,
    // the black layout shows through on the new page.
    layer(2, 0).gridPixel->Remove(3, 3);
    paint();
    EXPECT_EQ(square(*held, 3, 3), 0x7F0000);
    EXPECT_EQ(square(*framePage(), 3, 3), 0x000000);

    // A stored picture without transparency, as a document may bring one,
    // gives way to a transparent page.
    design().arrayFrames[2]->pictureFrame = std::make_shared<ravik::Picture>(724, 196, 32);
    // The planted picture already has the page's size of 724 × 196, so comparing sizes would not
    // be enough to replace it. The pixel probed next, x = 31, lies in the gap of pixels 30 and 31
    // between columns 0 and 1.
    paint();
    EXPECT_EQ(argb(*framePage(), 31, 20), 0u);
    EXPECT_EQ(square(*framePage(), 3, 4), 0x7F0000);
}

TEST_F(LedCanvasViewsTest, LaterLayersAndFramesCoverEarlierOnes)
{
    struct Case {
        char const* what;
        // Frame, layer and colour of each cell, painted in this order and all at row 3, column 3,
        // so that they compete for one square.
        std::vector<std::tuple<std::int64_t, std::int64_t, std::uint32_t>> paints;
        std::function<void(CNeoProject&)> change;
        std::int64_t shown;
    };
    auto const none = [](CNeoProject&) {};
    // The second case paints frame 3, then 2, then 4: the position in the design decides what is
    // on top, not the order of painting.
    std::vector<Case> const cases = {
        {"the higher layer decides", {{2, 0, 0xFF0000}, {2, 1, 0x0000FF}}, none, 0x0000FF},
        {"the later frame decides", {{3, 1, 0x0000FF}, {2, 0, 0x00FF00}, {4, 0, 0xFF0000}}, none, 0xFF0000},
        {"a hidden frame is not drawn, selected or not", {{2, 0, 0x00FF00}, {3, 0, 0xFF0000}},
         [](CNeoProject& p) { p.arrayFrames[3]->visible = false; }, 0x00FF00},
        {"a hidden layer is not drawn", {{2, 0, 0x00FF00}, {2, 1, 0xFF0000}},
         [](CNeoProject& p) { p.arrayFrames[2]->arrayLayers[1]->visible = false; }, 0x00FF00},
        {"a frame of hidden layers adds nothing", {{2, 0, 0x00FF00}, {2, 1, 0xFF0000}},
         [](CNeoProject& p) {
             for (auto const& each : p.arrayFrames[2]->arrayLayers)
                 each->visible = false;
         },
         0x000000},
        {"a layer without a grid adds nothing", {{2, 1, 0xFF0000}},
         [](CNeoProject& p) { p.arrayFrames[2]->arrayLayers[1]->gridPixel = nullptr; }, 0x000000},
    };
    for (Case const& c : cases) {
        openDesign();
        // The design opens with frames 0 to 2, so the two added here become frames 3 and 4. Each
        // is made visible and brought up to two layers, because the cases address layers 0 and 1.
        design().Frame_Add();
        design().Frame_Add();
        for (std::int64_t f : {2, 3, 4}) {
            design().arrayFrames[size_t(f)]->visible = true;
            while (design().arrayFrames[size_t(f)]->arrayLayers.size() < 2)
                design().arrayFrames[size_t(f)]->Layer_Add();
        }
        for (auto [f, l, colour] : c.paints)
            paintCell(layer(f, l), 3, 3, colour);
        // The change comes after the painting because one case takes a layer's grid away, and
        // paintCell needs that grid.
        c.change(design());
        // The page is stored in the selected frame, though it is composed of the visible frames
        // together. In the case that hides frame 3, its page still exists and shows the green of
        // frame 2.
        pane->SelectFrame(3);
        pane->designMode = QStringLiteral("ViewFrame");
        paint();
        ASSERT_TRUE(framePage(3)) << c.what;
        EXPECT_EQ(square(*framePage(3), 3, 3), c.shown) << c.what;
    }
}

// Compares the canvas's page with a plain reference drawing, pixel by pixel: first the layout,
// then the cells of each visible frame and layer in order. A faster way of drawing in the canvas
// has to keep to this result.
TEST_F(LedCanvasViewsTest, AFrameViewShowsWhatDrawingEverySquareInTurnShows)
{
    openDesign();
    // The layout half see-through, frames that overlap, a layer's marks,
    // and cells off the layout's places.
    design().defaultColor = ravik::Color::RGB(60, 60, 200, 128);
    // The see-through default colour makes a layout square that is skipped or filled twice differ
    // from the reference, which opaque squares would hide.
    pane->Reset();
    pane->SelectFrame(2);
    design().Frame_Add();
    CFrame& later = *design().arrayFrames[3];
    later.visible = true;
    later.Layer_Add();
    design().arrayFrames[2]->Layer_Add();
    for (std::int64_t c = 0; c < 32; c += 2) {
        paintCell(layer(2, 0), c % 8, c, 0x00FF00);
        paintCell(layer(2, 1), (c + 1) % 8, c, 0xFF0000);
        paintCell(layer(3, 0), c % 8, c + 1, 0x0000FF);
    }
    layer(2, 1).gridPixel->brightness = 30;
    auto shifted = cell(4, 4, 132, 0xFFFF00);
    // Moved by 7 and 5, the cell covers x 105 to 124 and y 103 to 122. It thereby reaches into
    // columns 4 and 5 and rows 4 and 5, four squares at once, so a drawing that assumes one cell
    // per square would differ.
    shifted->left += 7;
    shifted->top += 5;
    layer(3, 0).gridPixel->Cell(shifted);
    pane->selectedLayerIndex = 1;
    pane->isSelectAll = true;
    pane->designMode = QStringLiteral("ViewFrame");
    paint();
    ASSERT_TRUE(framePage());

    ravik::Picture expected(724, 196);
    ravik::Graphics& g = expected.Graphics();
    auto const fill = [&](CCell const& c, ravik::Color colour) {
        g.DrawingColor(colour);
        g.FillRectangle(double(c.left), double(c.top), 20, 20);
    };
    auto const mark = [&](CCell const& c) {
        g.PenSize(2);
        g.DrawingColor(ravik::Color(LedPaintList::MarkerColor));
        g.DrawRectangle(double(c.left - 1), double(c.top - 1), 22, 22);
        g.PenSize(1);
    };
    // The layout's cells are filled with their own colour; the brightness rule below applies to
    // the cells of layers.
    pane->gridView->ForEachCell([&](CCell const& c) { fill(c, c.ledColor); });
    for (std::size_t f = 0; f < design().arrayFrames.size(); ++f) {
        CFrame const& frame = *design().arrayFrames[f];
        if (!frame.visible)
            continue;
        for (std::size_t l = 0; l < frame.arrayLayers.size(); ++l) {
            CGrid const& grid = *frame.arrayLayers[l]->gridPixel;
            grid.ForEachCell([&](CCell const& c) {
                // A colour value of 0 bypasses the adjustment and is filled with rgb(0), the same
                // exception for black as in the brightness test.
                fill(c, c.ledColor.Value() == 0 ? rgb(0) : Globals::Color_AdjustBrightness(c.ledColor, int(grid.brightness)));
                // The mark goes by the layer's index in every visible frame, not just in the
                // selected one. Here frame 3 has an empty layer 1, so the marks come from the red
                // cells of frame 2. Each follows its own fill at once, so a later cell can cover
                // part of it.
                if (l == 1)
                    mark(c);
            });
        }
    }
    // Both images are brought to one format first, since images of different formats would not
    // compare equal.
    EXPECT_EQ(framePage()->image().convertToFormat(QImage::Format_ARGB32),
              expected.image().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(LedCanvasViewsTest, MarkersShowTheSelectionInLightBlue)
{
    openDesign();
    design().arrayFrames[2]->Layer_Add();
    paintCell(layer(2, 0), 1, 1, 0xFF0000);
    paintCell(layer(2, 1), 4, 4, 0x00FF00);
    paintCell(layer(2, 1), 4, 5, 0x00FF00);
    std::uint32_t const blue = 0xFF000000u | LedPaintList::MarkerColor;
    // The marker's band: the pixel left of a square and the square's own
    // first column.
    auto const marked = [&](ravik::Picture const& page, std::int64_t row, std::int64_t column) {
        // Probing at half the height of the square keeps clear of its corners and of the marker's
        // top and bottom edges. For column 6 the two pixels are x = 141 and 142.
        int const left = int(10 + 22 * column);
        int const middle = int(20 + 22 * row);
        return argb(page, left - 1, middle) == blue && argb(page, left, middle) == blue;
    };

    pane->designMode = QStringLiteral("ViewFrame");
    // The click selects the cell at row 6, column 6, which holds no painted LED: the marker
    // follows the selected place, whether or not a cell is there.
    pane->Event_MouseDown(centre(6, 6).x(), centre(6, 6).y());
    paint();
    EXPECT_TRUE(marked(*framePage(), 6, 6));
    EXPECT_FALSE(marked(*framePage(), 4, 4));
    EXPECT_FALSE(marked(*framePage(), 1, 1));

    // Select all marks every cell of the selected layer, in both views; the
    // layer view shows no marker of the selected cell.
    pane->isSelectAll = true;
    pane->selectedLayerIndex = 1;
    paint();
    EXPECT_TRUE(marked(*framePage(), 4, 4));
    EXPECT_TRUE(marked(*framePage(), 4, 5));
    EXPECT_FALSE(marked(*framePage(), 1, 1));
    pane->designMode = QStringLiteral("ViewLayer");
    pane->Event_MouseDown(centre(6, 6).x(), centre(6, 6).y());
    // Set after the click, so that this paint has both a clicked cell and select all in force and
    // can show which of them the layer view marks.
    pane->isSelectAll = true;
    paint();
    std::shared_ptr<ravik::Picture> const layerPage = layer(2, 1).pictureLayer;
    ASSERT_TRUE(layerPage);
    EXPECT_TRUE(marked(*layerPage, 4, 5));
    EXPECT_FALSE(marked(*layerPage, 6, 6));
    // Only the selected layer is drawn over the layout.
    EXPECT_EQ(square(*layerPage, 1, 1), 0x000000);
    EXPECT_EQ(square(*layerPage, 4, 4), 0x00FF00);
    pane->isSelectAll = false;
    paint();
    // The pointer is read from the layer again, because layerPage still holds the earlier picture
    // with its marks.
    EXPECT_FALSE(marked(*layer(2, 1).pictureLayer, 4, 5));
}

TEST_F(LedCanvasViewsTest, TheLayoutViewsShowNumbersInsideADashedBorder)
{
    struct Case {
        char const* mode;
        std::uint32_t border;
        double magnify;
    };
    // The last case doubles the magnification: the page and its border grow, while the squares are
    // expected at the same places as at 1.
    for (Case const& c : {Case{"Layout", 0xFF0000, 1}, Case{"LayoutIDs", 0xFFFF00, 1}, Case{"Layout", 0xFF0000, 2}}) {
        openDesign();
        pane->designMode = QString::fromLatin1(c.mode);
        pane->magnify = c.magnify;
        paint();
        ASSERT_TRUE(framePage()) << c.mode;
        ravik::Picture const& page = *framePage();
        int const w = page.Width();
        int const h = page.Height();
        // Along each side, dashes of the border colour with gaps between.
        for (auto [fixed, alongX, length] : {std::tuple{1, true, w}, {h - 2, true, w}, {1, false, h}, {w - 2, false, h}}) {
            int drawn = 0;
            int gaps = 0;
            // Ten pixels at each end are left out, so that the crossing sides at the corners do
            // not count as dashes.
            for (int i = 10; i < length - 10; ++i) {
                std::uint32_t const pixel = alongX ? argb(page, i, fixed) : argb(page, fixed, i);
                if (qAlpha(pixel) == 0)
                    ++gaps;
                else if ((pixel & 0xFFFFFF) == c.border)
                    ++drawn;
            }
            // Dashes and gaps must each take more than a sixth of the probed length, for example
            // more than 117 of 704 pixels along the top. A solid line fails on the gaps, a missing
            // one on the dashes.
            EXPECT_GT(drawn, (length - 20) / 6) << c.mode << " " << c.magnify;
            EXPECT_GT(gaps, (length - 20) / 6) << c.mode << " " << c.magnify;
        }
        EXPECT_EQ(qAlpha(argb(page, 5, 5)), 0) << c.mode;

        // Every square at its place at scale 1, black, with white in it.
        int unlabelled = 0;
        for (std::int64_t r = 0; r < 8; ++r) {
            for (std::int64_t col = 0; col < 32; ++col) {
                int const left = int(10 + 22 * col);
                int const top = int(10 + 22 * r);
                // The first and last pixel of the square are tested for exact black, which fixes
                // its size at 20 and keeps the number away from these corners.
                EXPECT_EQ(argb(page, left, top), 0xFF000000u);
                EXPECT_EQ(argb(page, left + 19, top + 19), 0xFF000000u);
                bool white = false;
                for (int y = top; y < top + 20 && !white; ++y) {
                    for (int x = left; x < left + 20 && !white; ++x)
                        white = qRed(argb(page, x, y)) > 200 && qGreen(argb(page, x, y)) > 200;
                }
                // Squares without a number are counted and reported once, instead of giving up to
                // 256 separate failures.
                unlabelled += white ? 0 : 1;
            }
        }
        EXPECT_EQ(unlabelled, 0) << c.mode;
        if (c.magnify == 2) {
            // The squares end before x = 714 and y = 186 at any magnification, so a point far
            // inside the page of 1448 × 392 is empty, and so is the place where a column 32 would
            // begin.
            EXPECT_EQ(qAlpha(argb(page, 1000, 300)), 0);
            EXPECT_EQ(qAlpha(argb(page, 10 + 22 * 32, 20)), 0);
        }
    }
}

TEST_F(LedCanvasViewsTest, ThePageFollowsTheMagnificationOnly)
{
    openDesign();
    pane->designMode = QStringLiteral("ViewFrame");
    // Sizes are cut down to whole pixels, not rounded: at 0.3, 217.2 becomes 217 and 58.8 becomes
    // 58.
    for (auto [magnify, size] : {std::pair{1.0, QSize(724, 196)}, {0.5, QSize(362, 98)}, {2.0, QSize(1448, 392)},
                                 {0.3, QSize(217, 58)}}) {
        pane->magnify = magnify;
        paint();
        ASSERT_TRUE(framePage());
        EXPECT_EQ(QSize(framePage()->Width(), framePage()->Height()), size) << magnify;
    }
    // At 0.3 the squares keep their place and size, cut off by the page.
    EXPECT_EQ(square(*framePage(), 1, 8), 0x000000);
    // This is the point (208, 53), in the gap between rows 1 and 2 and still inside the page of
    // 217 × 58. Squares that shrank with the page would not leave this pattern.
    EXPECT_EQ(argb(*framePage(), 10 + 22 * 9, 10 + 22 * 2 - 1), 0u);
}

// Whatever the view fails to name, a paint must not throw, must leave the canvas transparent and
// must store no picture in the model.
TEST_F(LedCanvasViewsTest, AViewThatNamesNothingDrawsNothing)
{
    struct Case {
        char const* what;
        char const* mode;
        std::function<void(CPaneNeo&)> set;
    };
    auto const indexes = [](std::int64_t frame, std::int64_t layer, std::int64_t sequence, std::int64_t step) {
        // The values are captured by copy because the returned function runs long after the
        // parameters of the outer one are gone.
        return [=](CPaneNeo& p) {
            p.selectedFrameIndex = frame;
            p.selectedLayerIndex = layer;
            p.selectedSequenceIndex = sequence;
            p.selectedSequenceFrameIndex = step;
        };
    };
    auto const magnified = [](double magnify) { return [=](CPaneNeo& p) { p.magnify = magnify; }; };
    // The design has frames 0 to 2, one layer in frame 2, and one sequence with one step. Hence 3
    // is the first frame index past the end, and 1 the first for layers, sequences and steps. A
    // magnification of 0.001 makes a width of 0.724, which cuts down to 0.
    std::vector<Case> const cases = {
        {"layout without a frame", "Layout", indexes(-1, 0, 0, 0)},
        {"layout numbers without a frame", "LayoutIDs", indexes(-1, 0, 0, 0)},
        {"layout numbers past the frames", "layoutids", indexes(3, 0, 0, 0)},
        {"a frame without a frame", "ViewFrame", indexes(-1, 0, 0, 0)},
        {"a frame past the frames", "ViewFrame", indexes(7, 0, 0, 0)},
        {"a layer without a layer", "ViewLayer", indexes(2, -1, 0, 0)},
        {"a layer past the layers", "ViewLayer", indexes(2, 1, 0, 0)},
        {"a layer past the frames", "ViewLayer", indexes(3, 0, 0, 0)},
        {"a sequence without a sequence", "ViewSequence", indexes(2, 0, -1, 0)},
        {"a sequence without a step", "ViewSequence", indexes(2, 0, 0, -1)},
        {"a sequence past the sequences", "ViewSequence", indexes(2, 0, 1, 0)},
        {"a step past the steps", "ViewSequence", indexes(2, 0, 0, 1)},
        {"a page too wide", "ViewFrame", magnified(50)},
        {"a page of nothing", "Layout", magnified(0)},
        {"a page of less than a pixel", "ViewLayer", magnified(0.001)},
        {"a magnification that is no number", "ViewFrame", magnified(std::numeric_limits<double>::quiet_NaN())},
        {"an endless magnification", "ViewFrame", magnified(std::numeric_limits<double>::infinity())},
        {"the live test's mode", "ViewSequenceTest", indexes(2, 0, 0, 0)},
        {"no mode", "", indexes(2, 0, 0, 0)},
        {"an unknown mode", "Sequence", indexes(2, 0, 0, 0)},
        {"no layout copy", "ViewFrame", [](CPaneNeo& p) { p.gridView = nullptr; }},
        {"no design", "ViewFrame", [](CPaneNeo& p) { p.neoProject = nullptr; }},
    };
    for (Case const& c : cases) {
        openDesign();
        design().Sequence_AddFrame(QStringLiteral("Show"), QStringLiteral("one"));
        // Keeps the design within reach for the checks below, since one case takes it away from
        // the pane and design() would then follow a null pointer.
        std::shared_ptr<CNeoProject> const held = pane->neoProject;
        pane->designMode = QString::fromLatin1(c.mode);
        c.set(*pane);
        QImage image;
        EXPECT_NO_THROW(image = paint()) << c.what;
        int drawn = 0;
        // Every third pixel is enough to find a square: 20 pixels in a row contain at least six of
        // the probed ones.
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3)
                drawn += qAlpha(image.pixel(x, y)) != 0;
        }
        EXPECT_EQ(drawn, 0) << c.what;
        // Looks through all frames and layers, not just the selected ones, so a page stored in the
        // wrong place is noticed too.
        for (auto const& frame : held->arrayFrames) {
            EXPECT_EQ(frame->pictureFrame, nullptr) << c.what;
            for (auto const& each : frame->arrayLayers)
                EXPECT_EQ(each->pictureLayer, nullptr) << c.what;
        }
        EXPECT_EQ(held->arraySequences[0]->arrayFrames[0]->pictureSequenceFrame, nullptr) << c.what;
    }
}

TEST_F(LedCanvasViewsTest, ASequenceFrameIsShownAloneOverTheLayout)
{
    openDesign();
    paintCell(layer(), 2, 2, 0x0000FF);
    design().Sequence_AddFrame(QStringLiteral("Show"), QStringLiteral("one"));
    CSequenceFrame& step = *design().arraySequences[0]->arrayFrames[0];
    step.gridPixel->brightness = 50;
    // Painted after the step was added, so it belongs to the layer and not to the step, whose page
    // must show the bare layout at this square.
    paintCell(layer(), 2, 3, 0xFF0000);
    pane->designMode = QStringLiteral("ViewSequence");
    pane->selectedSequenceIndex = 0;
    pane->selectedSequenceFrameIndex = 0;
    paint();
    ASSERT_TRUE(step.pictureSequenceFrame);
    EXPECT_EQ(square(*step.pictureSequenceFrame, 2, 2), 0x00007F);
    EXPECT_EQ(square(*step.pictureSequenceFrame, 2, 3), 0x000000);
    EXPECT_EQ(framePage(), nullptr);

    // A step without a grid shows the bare layout.
    step.gridPixel = nullptr;
    paint();
    EXPECT_EQ(square(*step.pictureSequenceFrame, 2, 2), 0x000000);

    // Entries that are not cells sound an alert each and are left out; the
    // cells are drawn.
    CGrid mixed;
    mixed.Cell(cell(0, 0, 0, 0x00FF00));
    // Row 0 now holds a cell, a text, an empty value and another cell. The last cell follows both
    // foreign entries, so a drawing that stopped at the first of them would miss it.
    CGrid::RowOf(mixed.Value(std::int64_t(0)))->Value(std::int64_t(1), QStringLiteral("no cell"));
    CGrid::RowOf(mixed.Value(std::int64_t(0)))->Value(std::int64_t(2), ravik::Variant());
    mixed.Cell(cell(0, 3, 3, 0xFF0000));
    auto grid = std::make_shared<CGrid>(mixed);
    ravik::Picture picture(100, 40);
    // Created just before the drawing, so that the two alerts counted are those of Draw_Leds.
    BeepCount beeps;
    pane->Draw_Leds(picture.Graphics(), grid);
    EXPECT_EQ(beeps.count(), 2);
    EXPECT_EQ(square(picture, 0, 0), 0x00FF00);
    EXPECT_EQ(square(picture, 0, 3), 0xFF0000);
}

TEST_F(LedCanvasViewsTest, TheFiveViewsOfADesign)
{
    openDesign();
    CFrame& frame = *design().arrayFrames[2];
    frame.Layer_Add();
    for (std::int64_t c = 0; c < 32; ++c) {
        double const hue = 360.0 * double(c) / 32;
        paintCell(layer(2, 0), c % 8, c, Globals::Color_FromHSB(hue, 1, 1).Value());
        // Row 7 - c % 8 differs from c % 8 in every column, as the two add up to the odd number 7,
        // so neither layer covers a cell of the other. The hue moves by 11.25 degrees per column.
        paintCell(layer(2, 1), 7 - c % 8, c, Globals::Color_FromHSB(hue, 0.5, 1).Value());
    }
    layer(2, 1).gridPixel->brightness = 60;
    // The step is added once the cells and the brightness are in place, so the sequence view has
    // something to show.
    design().Sequence_AddFrame(QStringLiteral("Show"), QStringLiteral("one"));
    pane->selectedSequenceIndex = 0;
    pane->selectedSequenceFrameIndex = 0;
    pane->Event_MouseDown(centre(3, 3).x(), centre(3, 3).y());
    // Layer 1 is selected after the click, and the layer view's entry below looks for its page in
    // that same layer.
    pane->selectedLayerIndex = 1;
    window->Show();

    struct View {
        char const* mode;
        // A function rather than a pointer, because the picture to check exists only after the
        // view has been painted.
        std::function<std::shared_ptr<ravik::Picture>()> stored;
    };
    std::vector<View> const views = {
        {"Layout", [&] { return framePage(); }},
        {"LayoutIDs", [&] { return framePage(); }},
        {"ViewFrame", [&] { return framePage(); }},
        {"ViewLayer", [&] { return layer(2, 1).pictureLayer; }},
        {"ViewSequence", [&] { return design().arraySequences[0]->arrayFrames[0]->pictureSequenceFrame; }},
    };
    for (View const& view : views) {
        // The first three views store into this same place. Without clearing it, the picture of
        // the view before would satisfy the check even if the current one stored nothing.
        frame.pictureFrame = nullptr;
        pane->designMode = QString::fromLatin1(view.mode);
        // Painted through the canvas's own paint, as on screen.
        qvtest::screenshot(pane->widget(), QStringLiteral("led-canvas-%1").arg(QString::fromLatin1(view.mode).toLower()));
        EXPECT_TRUE(view.stored()) << view.mode;
    }
}
