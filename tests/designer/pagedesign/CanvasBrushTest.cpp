// The gradient brushes of the shapes: kind, geometry and stops.
#include "designer/pagedesign/canvas/CPane.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "ravik/ui/Graphics.h"

#include "tests/support/qt/QtTest.h"

#include <QLinearGradient>
#include <QRadialGradient>

// Each gradient text is turned into a brush by CPane::Calculate_Brush, and the resulting Qt
// gradient is compared with a table of expected kinds, points and colour stops. A second loop
// feeds texts that must give no brush at all. One element serves both loops, so only its gradient
// text and the box change between calls.
class CanvasBrushTest : public qvtest::QtTest {};

TEST_F(CanvasBrushTest, EachGradientKindMakesItsBrushOverTheBoxAndOtherTextsNone)
{
    struct Case {
        char const* gradient;
        std::int64_t x, y, w, h;
        QGradient::Type type;
        QPointF from;
        QPointF to; // the end point, or (radius, 0) of a radial brush
    };
    // A linear gradient runs from the top left to the bottom right corner: 10, 20, 100, 40 ends at
    // (110, 60). A radial one takes the shorter side as its radius, and its letter picks the box
    // centre or the middle of an edge. The 5 by 3 box expects y 1.5, so halving must not round.
    // Letter case does not matter, and an empty box still gives a brush.
    std::vector<Case> const cases = {
        {"Linear", 10, 20, 100, 40, QGradient::LinearGradient, {10, 20}, {110, 60}},
        {"LINEAR", 0, 0, 0, 0, QGradient::LinearGradient, {0, 0}, {0, 0}},
        {"Radial C", 10, 20, 100, 40, QGradient::RadialGradient, {60, 40}, {40, 0}},
        {"Radial L", 10, 20, 100, 40, QGradient::RadialGradient, {10, 40}, {40, 0}},
        {"Radial T", 10, 20, 30, 40, QGradient::RadialGradient, {25, 20}, {30, 0}},
        {"Radial B", 0, 0, 50, 50, QGradient::RadialGradient, {25, 50}, {50, 0}},
        {"radial r", 0, 0, 5, 3, QGradient::RadialGradient, {5, 1.5}, {3, 0}},
        {"Radial C", 7, 7, 0, 0, QGradient::RadialGradient, {7, 7}, {0, 0}},
    };
    CPageElement element;
    element.colorLow = ravik::Color::RGB(1, 2, 3);
    // The fourth argument counts transparency, not opacity: 50 here becomes alpha 255 - 50 = 205
    // in the middle stop.
    element.colorMid = ravik::Color::RGB(4, 5, 6, 50);
    element.colorHigh = ravik::Color::RGB(7, 8, 9);
    for (Case const& c : cases) {
        element.gradient = QString::fromLatin1(c.gradient);
        auto const brush = CPane::Calculate_Brush(element, c.x, c.y, c.w, c.h);
        ASSERT_NE(brush, nullptr) << c.gradient;
        QBrush const q = brush->toQBrush();
        ASSERT_NE(q.gradient(), nullptr);
        // This has to be an ASSERT, because the static_casts below are valid only for the matching
        // gradient type.
        ASSERT_EQ(q.gradient()->type(), c.type) << c.gradient;
        if (c.type == QGradient::LinearGradient) {
            auto const* linear = static_cast<QLinearGradient const*>(q.gradient());
            EXPECT_EQ(linear->start(), c.from) << c.gradient;
            EXPECT_EQ(linear->finalStop(), c.to) << c.gradient;
        } else {
            auto const* radial = static_cast<QRadialGradient const*>(q.gradient());
            EXPECT_EQ(radial->center(), c.from) << c.gradient;
            EXPECT_EQ(radial->radius(), c.to.x()) << c.gradient;
        }
        QGradientStops const stops = q.gradient()->stops();
        ASSERT_EQ(stops.size(), 3) << c.gradient;
        EXPECT_EQ(stops[0], (QGradientStop{0.0, QColor(1, 2, 3)}));
        EXPECT_EQ(stops[1], (QGradientStop{0.5, QColor(4, 5, 6, 205)}));
        EXPECT_EQ(stops[2], (QGradientStop{1.0, QColor(7, 8, 9)}));
    }
    // The colours are still set here, so the null result comes from the text alone. "Linear " with
    // its trailing space shows that the text is not trimmed, and "Radial" that the letter is
    // required.
    for (char const* none : {"", "None", "Radial", "Linear ", "Radial X"}) {
        element.gradient = QString::fromLatin1(none);
        EXPECT_EQ(CPane::Calculate_Brush(element, 0, 0, 10, 10), nullptr) << none;
    }
}
