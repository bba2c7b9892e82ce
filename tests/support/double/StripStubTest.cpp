// The double's LED strip stub as device scripts use it: setLeds lights the
// LEDs named after the flag, counts the calls with flag 1 in var.shown and
// journals the call as given; an LED past the strip is an error that sets
// none.
#include "tests/support/DeviceDouble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvtest {
namespace {

constexpr int StripLeds = 8;

// The strip as the calls so far should have left it.
struct StripModel {
    std::vector<long long> red = std::vector<long long>(StripLeds, 0);
    std::vector<long long> green = red;
    std::vector<long long> blue = red;
    long long shown = 0;
};

std::string vectorText(std::vector<long long> const& levels)
{
    std::string text = "vector(";
    for (std::size_t i = 0; i < levels.size(); ++i)
        text += (i ? "," : "") + std::to_string(levels[i]);
    return text + ")";
}

TEST(StripStub, SetLedsLightsTheNamedLedsCountsFlagOneAndRefusesAnLedPastTheStrip)
{
    DoubleOptions options;
    options.drivers = {{"strip", 8199}};
    DeviceDouble device(options);
    ASSERT_TRUE(device.start());
    ASSERT_EQ(device.run("{return(drv.strip.resize(" + std::to_string(StripLeds) + "));}"), "OK");

    struct Case {
        char const* what;
        long long red, green, blue, flag;
        std::vector<long long> leds;
        bool lit;
    };
    Case const cases[] = {
        {"two LEDs, shown", 255, 128, 0, 1, {2, 5}, true},
        {"flag 0 sets without counting", 9, 8, 7, 0, {0}, true},
        {"the first and the last LED", 1, 2, 3, 1, {0, StripLeds - 1}, true},
        {"one LED past the strip sets none", 40, 50, 60, 1, {2, StripLeds}, false},
        {"a negative LED sets none", 40, 50, 60, 1, {-1, 3}, false},
        {"every LED, one named twice", 6, 5, 4, 1, {0, 1, 2, 3, 4, 5, 6, 7, 3}, true},
        {"colour 0 darkens", 0, 0, 0, 1, {5}, true},
    };
    StripModel strip;
    for (Case const& c : cases) {
        ASSERT_TRUE(device.forget());
        std::string args = std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) +
                           "," + std::to_string(c.flag);
        for (long long led : c.leds)
            args += "," + std::to_string(led);
        EXPECT_EQ(device.run("{return(lib.val.isError(drv.strip.setLeds(" + args + ")));}"),
                  c.lit ? "false" : "true")
            << c.what;
        if (c.lit) {
            for (long long led : c.leds) {
                strip.red[static_cast<std::size_t>(led)] = c.red;
                strip.green[static_cast<std::size_t>(led)] = c.green;
                strip.blue[static_cast<std::size_t>(led)] = c.blue;
            }
            strip.shown += c.flag == 1 ? 1 : 0;
        }
        EXPECT_EQ(device.callTexts(), std::vector<std::string>{"strip.setLeds(" + args + ")"}) << c.what;
        EXPECT_EQ(device.get("drv.strip.var.red"), vectorText(strip.red)) << c.what;
        EXPECT_EQ(device.get("drv.strip.var.green"), vectorText(strip.green)) << c.what;
        EXPECT_EQ(device.get("drv.strip.var.blue"), vectorText(strip.blue)) << c.what;
        EXPECT_EQ(device.get("drv.strip.var.shown"), std::to_string(strip.shown)) << c.what;
    }
}

// A fractional colour or LED number counts by its whole part.
TEST(StripStub, SetLedsTakesTheWholePartOfFractions)
{
    DoubleOptions options;
    options.drivers = {{"strip", 8199}};
    DeviceDouble device(options);
    ASSERT_TRUE(device.start());
    ASSERT_EQ(device.run("{return(drv.strip.resize(4));}"), "OK");
    ASSERT_EQ(device.run("{return(lib.val.isError(drv.strip.setLeds(12.7,0,3,1,2.9)));}"), "false");
    EXPECT_EQ(device.get("drv.strip.var.red"), "vector(0,0,12,0)");
    EXPECT_EQ(device.get("drv.strip.var.blue"), "vector(0,0,3,0)");
    EXPECT_EQ(device.get("drv.strip.var.shown"), "1");
}

// The answer a script gets: OK when the LEDs are lit, the refusal with its
// reason when one is past the strip, whether the call's numbers are plain
// (read in place) or not (an LED named by a text takes the general way).
TEST(StripStub, SetLedsAnswersOkOrSaysWhichLedIsRefused)
{
    DoubleOptions options;
    options.drivers = {{"strip", 8199}};
    DeviceDouble device(options);
    ASSERT_TRUE(device.start());
    ASSERT_EQ(device.run("{return(drv.strip.resize(4));}"), "OK");
    struct Case {
        char const* args;
        char const* answer;
        char const* red;
    };
    Case const cases[] = {
        {"7,0,0,1,2", "OK", "vector(0,0,7,0)"},
        {"8,0,0,1,1,3", "OK", "vector(0,8,7,8)"},
        {"9,0,0,1,4", "ErrorCode:2(No such LED)", "vector(0,8,7,8)"},
        {"9,0,0,1,0,4", "ErrorCode:2(No such LED)", "vector(0,8,7,8)"},
        {"9,0,0,1,\"0\"", "ErrorCode:2(No such LED)", "vector(0,8,7,8)"},
        {"9,0,0,0,0.5", "OK", "vector(9,8,7,8)"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(device.run(std::string("{return(drv.strip.setLeds(") + c.args + "));}"), c.answer) << c.args;
        EXPECT_EQ(device.get("drv.strip.var.red"), c.red) << c.args;
    }
    EXPECT_EQ(device.get("drv.strip.var.shown"), "2");
}

} // namespace
} // namespace qvtest
