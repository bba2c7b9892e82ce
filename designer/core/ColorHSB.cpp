#include "designer/core/ColorHSB.h"

#include <algorithm>
#include <cmath>

namespace Globals {

namespace {

// The remainder on reals, never negative: -0.5 mod 6 is 5.5.
double positiveMod(double value, double divisor)
{
    double const r = std::fmod(value, divisor);
    return r < 0 ? r + divisor : r;
}

int component(double value)
{
    if (!(value > 0))
        return 0;
    return std::min(255, int(value));
}

} // namespace

void Color_ToHSB(ravik::Color color, double& hue, double& saturation, double& brightness)
{
    double const r = color.Red() / 255.0;
    double const g = color.Green() / 255.0;
    double const b = color.Blue() / 255.0;
    double const max = std::max({r, g, b});
    double const min = std::min({r, g, b});
    double const delta = max - min;

    brightness = max;
    saturation = max == 0 ? 0 : delta / max;
    if (delta == 0)
        hue = 0;
    else if (r == max)
        hue = 60 * positiveMod((g - b) / delta, 6);
    else if (g == max)
        hue = 60 * ((b - r) / delta + 2);
    else
        hue = 60 * ((r - g) / delta + 4);
    if (hue < 0)
        hue += 360;
}

ravik::Color Color_FromHSB(double hue, double saturation, double brightness)
{
    double const c = brightness * saturation;
    double const x = c * (1 - std::fabs(positiveMod(hue / 60, 2) - 1));
    double const m = brightness - c;
    double r = 0;
    double g = 0;
    double b = 0;
    if (hue < 60) {
        r = c, g = x;
    } else if (hue < 120) {
        r = x, g = c;
    } else if (hue < 180) {
        g = c, b = x;
    } else if (hue < 240) {
        g = x, b = c;
    } else if (hue < 300) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    return ravik::Color::RGB(component((m + r) * 255), component((m + g) * 255), component((m + b) * 255));
}

ravik::Color Color_AdjustBrightness(ravik::Color color, int percent)
{
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
    Color_ToHSB(color, hue, saturation, brightness);
    return Color_FromHSB(hue, saturation, percent / 100.0);
}

} // namespace Globals
