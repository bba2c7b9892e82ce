#include "designer/core/ColorHSB.h"

#include <gtest/gtest.h>

using ravik::Color;

TEST(ColorHSB, ConvertsToHueSaturationBrightness)
{
    struct Case {
        Color color;
        double hue;
        double saturation;
        double brightness;
    } const cases[] = {
        {Color::RGB(255, 0, 0), 0, 1, 1},
        {Color::RGB(255, 128, 0), 30.1176, 1, 1},
        {Color::RGB(100, 200, 50), 100, 0.75, 0.7843},
        {Color::RGB(255, 0, 128), 329.8824, 1, 1},
        {Color::RGB(0, 0, 255), 240, 1, 1},
        {Color::RGB(0, 0, 0), 0, 0, 0},
        {Color::RGB(255, 255, 255), 0, 0, 1},
        {Color::RGB(90, 90, 90), 0, 0, 0.3529},
    };
    for (Case const& c : cases) {
        double h = -1;
        double s = -1;
        double b = -1;
        Globals::Color_ToHSB(c.color, h, s, b);
        EXPECT_NEAR(h, c.hue, 1e-4) << c.color.ToString().toStdString();
        EXPECT_NEAR(s, c.saturation, 1e-4) << c.color.ToString().toStdString();
        EXPECT_NEAR(b, c.brightness, 1e-4) << c.color.ToString().toStdString();
    }
}

TEST(ColorHSB, ConvertsBackTruncatingComponents)
{
    struct Case {
        double hue;
        Color color;
    } const cases[] = {
        {0, Color::RGB(255, 0, 0)},    {30, Color::RGB(255, 127, 0)},  {90, Color::RGB(127, 255, 0)},
        {150, Color::RGB(0, 255, 127)}, {210, Color::RGB(0, 127, 255)}, {270, Color::RGB(127, 0, 255)},
        {330, Color::RGB(255, 0, 127)},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Globals::Color_FromHSB(c.hue, 1, 1), c.color) << c.hue;

    // Arguments outside their ranges are brought back to valid components.
    EXPECT_EQ(Globals::Color_FromHSB(0, 1, 2), Color::RGB(255, 0, 0));
    EXPECT_EQ(Globals::Color_FromHSB(0, 1, -1), Color::RGB(0, 0, 0));
}

TEST(ColorHSB, AdjustBrightnessReplacesTheBrightness)
{
    struct Case {
        Color color;
        int percent;
        Color result;
    } const cases[] = {
        {Color::RGB(255, 0, 0), 50, Color::RGB(127, 0, 0)},     {Color::RGB(255, 0, 0), 100, Color::RGB(255, 0, 0)},
        {Color::RGB(255, 128, 0), 50, Color::RGB(127, 64, 0)},  {Color::RGB(100, 200, 50), 50, Color::RGB(63, 127, 31)},
        {Color::RGB(0, 0, 0), 50, Color::RGB(127, 127, 127)},   {Color::RGB(255, 0, 128), 50, Color::RGB(127, 0, 64)},
        {Color::RGB(127, 0, 0), 100, Color::RGB(255, 0, 0)},    {Color::RGB(10, 20, 30, 200), 100, Color::RGB(85, 170, 255)},
        {Color::RGB(255, 0, 0), 150, Color::RGB(255, 0, 0)},    {Color::RGB(255, 0, 0), -10, Color::RGB(0, 0, 0)},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Globals::Color_AdjustBrightness(c.color, c.percent), c.result)
            << c.color.ToString().toStdString() << " at " << c.percent;
}
