#pragma once

#include "ravik/core/Color.h"

// Colours to and from hue (degrees, 0 to below 360), saturation and
// brightness (0 to 1), the HSV model; results are opaque.
namespace Globals {

void Color_ToHSB(ravik::Color color, double& hue, double& saturation, double& brightness);
// Components outside 0 to 255 (from arguments outside their ranges) are
// clamped.
ravik::Color Color_FromHSB(double hue, double saturation, double brightness);
// The same hue and saturation with the brightness replaced by percent / 100.
ravik::Color Color_AdjustBrightness(ravik::Color color, int percent);

} // namespace Globals
