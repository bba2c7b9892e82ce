#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace ravik {
class Graphics;
}

// The analog input pane's gauges, drawn with the framework's graphics: the
// linear meter that the pane shows (a coloured bar with its scale above, a
// navy pointer at the reading, a caption at the bottom left and two number
// boxes for the reading and the update time) and a circular dial with two
// pointers.
namespace AnalogGauge {

// The meter bar, in the picture's coordinates.
inline constexpr int BarLeft = 15;
inline constexpr int BarTop = 25;
inline constexpr int BarWidth = 180;
inline constexpr int BarHeight = 20;

struct Zone {
    int from;
    int to;
    std::uint32_t rgb;
};

// Caption, upper limit, major tick step and coloured bands of a scale:
// millivolts (0 to 3300) or raw converter counts (0 to 4095).
struct Scale {
    char const* caption;
    int upper;
    int majorStep;
    std::array<Zone, 3> zones;
};
Scale const& ScaleOf(bool millivolts);

// The column of the pointer's middle for the reading on the scale (readings
// beyond the scale stop at its ends).
int PointerX(std::int64_t value, bool millivolts);

// The linear meter on a picture of width x height.
void DrawLinear(ravik::Graphics& g, int width, int height, std::int64_t value, std::int64_t speed, bool millivolts);

// The dial: a full circle from 0 to 100 around the middle of the picture,
// the reading as a blue pointer and the update time as a red one.
void DrawDial(ravik::Graphics& g, int width, int height, std::int64_t value, std::int64_t speed);

} // namespace AnalogGauge
