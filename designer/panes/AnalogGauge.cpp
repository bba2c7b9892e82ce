/*
 * Draws the linear meter and the dial, each from its background up, so later shapes cover earlier
 * ones. On the meter, bands, ticks and pointer all get their column from gaugeX and the Scale that
 * ScaleOf picks, which keeps them in line with each other. The dial uses no Scale and places
 * everything by its own circle of 100 units. Both change the colour and font settings of the
 * Graphics passed in and do not restore them.
 */
#include "designer/panes/AnalogGauge.h"

#include "ravik/core/Color.h"
#include "ravik/ui/Graphics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace AnalogGauge {

namespace {

ravik::Color gaugeColor(std::uint32_t rgb)
{
    // Only the low 24 bits count; anything above them is dropped.
    return ravik::Color(rgb & 0xFFFFFFu);
}

// A box holding the text, its bottom-right corner at (right, bottom).
void gaugeNumberBox(ravik::Graphics& g, QString const& text, double right, double bottom, std::uint32_t textRgb)
{
    // Measured with the font set at the moment, so the caller chooses size and weight first. The 6
    // leaves 3 on either side of the text.
    double const width = g.TextWidth(text) + 6;
    double const height = g.TextHeight() + 2;
    g.DrawingColor(gaugeColor(0xC0C0C0));
    g.FillRectangle(right - width, bottom - height, width, height);
    g.DrawingColor(gaugeColor(textRgb));
    g.DrawText(text, right - width + 3, bottom - 3);
}

// The reading as text with two decimals.
QString gaugeNumber(std::int64_t value)
{
    // The input is whole, so the decimals are zeros: 2500 becomes "2500.00".
    return QString::number(static_cast<double>(value), 'f', 2);
}

} // namespace

Scale const& ScaleOf(bool millivolts)
{
    // Static, so the returned reference stays valid. Each zone starts where the one before ends
    // and the last ends at upper; otherwise the backdrop would show through the bar.
    static Scale const Millivolts{"volt value", 3300, 500, {{{0, 2500, 0x99FF99}, {2500, 3000, 0xFFFF66}, {3000, 3300, 0xFFCCCC}}}};
    static Scale const Raw{"analog value", 4095, 1000, {{{0, 2500, 0x99FF99}, {2500, 3500, 0xFFFF66}, {3500, 4095, 0xFFCCCC}}}};
    return millivolts ? Millivolts : Raw;
}

namespace {

double gaugeX(double value, Scale const& scale)
{
    // Clamping keeps the result between 15 and 195. 1650 on the millivolt scale gives 15 + 180 *
    // 1650 / 3300 = 105.
    double const clamped = std::clamp(value, 0.0, static_cast<double>(scale.upper));
    return BarLeft + BarWidth * clamped / scale.upper;
}

} // namespace

int PointerX(std::int64_t value, bool millivolts)
{
    // Rounds to the nearest column: 2500 gives 151 in millivolts (151.36) but 125 in raw counts
    // (124.89).
    return static_cast<int>(std::lround(gaugeX(static_cast<double>(value), ScaleOf(millivolts))));
}

void DrawLinear(ravik::Graphics& g, int width, int height, std::int64_t value, std::int64_t speed, bool millivolts)
{
    Scale const& scale = ScaleOf(millivolts);
    // The silver backdrop, lighter at the top.
    for (int y = 0; y < height; ++y) {
        // Falls from 242 in the top row to 184 in the last. The max avoids a division by zero when
        // the height is 1.
        int const shade = 0xF2 - (0xF2 - 0xB8) * y / std::max(1, height - 1);
        g.DrawingColor(ravik::Color::RGB(shade, shade, shade));
        g.DrawLine(0, y, width - 1, y);
    }
    for (Zone const& zone : scale.zones) {
        double const from = gaugeX(zone.from, scale);
        double const to = gaugeX(zone.to, scale);
        g.DrawingColor(gaugeColor(zone.rgb));
        g.FillRectangle(from, BarTop, to - from, BarHeight);
    }
    g.DrawingColor(gaugeColor(0x404040));
    g.DrawRectangle(BarLeft, BarTop, BarWidth, BarHeight);

    // The scale above the bar: a tick and its number at every major step.
    g.FontName(QStringLiteral("Arial"));
    g.FontSize(9);
    g.Bold(false);
    // Stops at the last full step, so the upper end has no number of its own: 3000 of 3300, or
    // 4000 of 4095. majorStep must be above 0 or the loop would not end.
    for (int tick = 0; tick <= scale.upper; tick += scale.majorStep) {
        // Rounded as in PointerX, so a reading of 1000 puts the needle exactly on the 1000 tick.
        double const x = std::round(gaugeX(tick, scale));
        g.DrawingColor(gaugeColor(0x000000));
        g.DrawLine(x, BarTop - 4, x, BarTop - 1);
        QString const label = QString::number(tick);
        g.DrawText(label, x - g.TextWidth(label) / 2, BarTop - 6);
    }

    // The pointer: a navy needle across the bar with a wedge below it.
    int const x = PointerX(value, millivolts);
    g.DrawingColor(gaugeColor(0x000080));
    // Three columns wide with x in the middle, reaching 2 beyond the bar above and below. The
    // wedge rows then shrink from x - 5 to x + 5 down to the single column x.
    g.FillRectangle(x - 1, BarTop - 2, 3, BarHeight + 4);
    for (int row = 0; row < 6; ++row)
        g.DrawLine(x - 5 + row, BarTop + BarHeight + 2 + row, x + 5 - row, BarTop + BarHeight + 2 + row);

    g.Bold(true);
    g.FontSize(11);
    g.DrawingColor(gaugeColor(0xC00000));
    g.DrawText(QString::fromLatin1(scale.caption), 10, height - 5);

    g.Bold(false);
    g.FontSize(11);
    gaugeNumberBox(g, gaugeNumber(value), 148, 70, 0x000080);
    gaugeNumberBox(g, gaugeNumber(speed), 193, 70, 0x33FF33);
}

void DrawDial(ravik::Graphics& g, int width, int height, std::int64_t value, std::int64_t speed)
{
    int const cx = static_cast<int>(width / 2.0);
    int const cy = static_cast<int>(height / 2.0);
    constexpr int Radius = 40;
    g.DrawingColor(gaugeColor(0x000000));
    g.FillRectangle(0, 0, width, height);
    g.DrawingColor(gaugeColor(0x9999FF));
    g.FillOval(cx - 90, cy - 90, 180, 180);
    g.DrawingColor(gaugeColor(0x000000));
    // The smaller black disc leaves a rim 2 wide of the lighter one.
    g.FillOval(cx - 88, cy - 88, 176, 176);

    // The scale runs the full circle clockwise from the top.
    auto at = [&](double scaleValue, double radius) {
        // 25 gives a quarter turn, the point right of the centre; cos is subtracted because y
        // grows downwards. 100 lands on 0 again.
        double const angle = scaleValue / 100.0 * 2 * std::numbers::pi;
        return std::pair<double, double>(cx + radius * std::sin(angle), cy - radius * std::cos(angle));
    };
    struct DialZone {
        int from;
        int to;
        std::uint32_t rgb;
    };
    for (DialZone const zone : {DialZone{0, 60, 0x00AA00}, DialZone{60, 80, 0xCCCC00}, DialZone{80, 100, 0xAA0000}}) {
        g.DrawingColor(gaugeColor(zone.rgb));
        // A step of 0.25 is 0.9 degrees, about 0.63 at radius 40, close enough for the strokes to
        // join into a band. 0.25 is exact in binary, so the end value is reached.
        for (double v = zone.from; v <= zone.to; v += 0.25) {
            auto const [x1, y1] = at(v, Radius - 6);
            auto const [x2, y2] = at(v, Radius);
            g.DrawLine(x1, y1, x2, y2);
        }
    }
    g.DrawingColor(gaugeColor(0xFFFFFF));
    // Leaves out 100, which would repeat the tick at 0.
    for (int tick = 0; tick < 100; tick += 10) {
        auto const [x1, y1] = at(tick, Radius - 8);
        auto const [x2, y2] = at(tick, Radius);
        g.DrawLine(x1, y1, x2, y2);
    }
    g.FontSize(14);
    g.Bold(true);
    QString const unit = QStringLiteral("mV");
    g.DrawText(unit, 100 - g.TextWidth(unit) / 2, 70 + g.TextHeight() / 2);

    auto pointer = [&](double scaleValue, ravik::Color color) {
        g.DrawingColor(color);
        auto const [x, y] = at(scaleValue, Radius - 4);
        g.DrawLine(cx, cy, x, y);
    };
    pointer(static_cast<double>(value), ravik::Color::RGB(0x66, 0x66, 0xFF, 0x80));
    // Drawn last, so it lies over the reading where the two cross.
    pointer(static_cast<double>(speed), ravik::Color::RGB(0xFF, 0x66, 0x66, 0x80));
}

} // namespace AnalogGauge
