// The double's LED strip stub as device scripts use it: setLeds lights the
// LEDs named after the flag, counts the calls with flag 1 in var.shown and
// journals the call as given; an LED past the strip is an error that sets
// none.
#include "tests/support/DeviceDouble.h"
#include "tests/support/DisplayStubs.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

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

// A colour of var that a script made a number is taken the general way:
// blue, whose length is the strip's, then has no LEDs and the call is
// refused; red or green is made an array again by the LED written.
TEST(StripStub, SetLedsOnAColourThatIsNoLongerAnArray)
{
    DoubleOptions options;
    options.drivers = {{"strip", 8199}};
    DeviceDouble device(options);
    ASSERT_TRUE(device.start());
    struct Case {
        char const* change;
        char const* answer;
        char const* red;
    };
    Case const cases[] = {
        {"drv.strip.var.blue = 5;", "ErrorCode:2(No such LED)", "vector(0,0,0,0)"},
        {"drv.strip.var.green = 5;", "OK", "vector(7,0,0,0)"},
        {"drv.strip.var.red = 5;", "OK", "vector(7)"},
    };
    for (Case const& c : cases) {
        ASSERT_EQ(device.run("{return(drv.strip.resize(4));}"), "OK");
        EXPECT_EQ(device.run(std::string("{") + c.change + "return(drv.strip.setLeds(7,8,9,1,0));}"), c.answer)
            << c.change;
        EXPECT_EQ(device.get("drv.strip.var.red"), c.red) << c.change;
    }
}

// Arguments that are the strip's own cells are read as they stood at the
// call, before any LED is written: the flag, a second LED's number and a
// colour taken from a cell the call writes.
TEST(StripStub, SetLedsReadsItsArgumentsBeforeItWritesTheCells)
{
    DoubleOptions options;
    options.drivers = {{"strip", 8199}};
    DeviceDouble device(options);
    ASSERT_TRUE(device.start());
    struct Case {
        char const* args;
        char const* red;
        char const* green;
        char const* shown;
    };
    Case const cases[] = {
        {"0, 0, 0, drv.strip.var.red[0], 0", "vector(0,3,0,0)", "vector(0,0,0,0)", "1"},
        {"2, 0, 0, 0, 0, drv.strip.var.red[0]", "vector(2,2,0,0)", "vector(0,0,0,0)", "0"},
        {"7, drv.strip.var.red[0], 0, 0, 0", "vector(7,3,0,0)", "vector(1,0,0,0)", "0"},
        {"5, drv.strip.var.red[1], 0, 0, 1, 0", "vector(5,5,0,0)", "vector(3,3,0,0)", "0"},
    };
    for (Case const& c : cases) {
        // red is (1,3,0,0) before each call.
        ASSERT_EQ(device.run("{drv.strip.resize(4); drv.strip.var.shown = 0; drv.strip.setLeds(1,0,0,0,0); "
                             "return(drv.strip.setLeds(3,0,0,0,1));}"),
                  "OK");
        EXPECT_EQ(device.run(std::string("{return(drv.strip.setLeds(") + c.args + "));}"), "OK") << c.args;
        EXPECT_EQ(device.get("drv.strip.var.red"), c.red) << c.args;
        EXPECT_EQ(device.get("drv.strip.var.green"), c.green) << c.args;
        EXPECT_EQ(device.get("drv.strip.var.shown"), c.shown) << c.args;
    }
}

// Each call reads var as it stands, whatever scripts did to it since the
// call before: a count removed and made again after another entry, the
// colours made anew, var replaced by a copy of itself.
TEST(StripStub, SetLedsSeesVarAsScriptsLeftIt)
{
    DoubleOptions options;
    options.drivers = {{"strip", 8199}};
    DeviceDouble device(options);
    ASSERT_TRUE(device.start());
    ASSERT_EQ(device.run("{return(drv.strip.resize(4));}"), "OK");
    struct Case {
        char const* change;
        char const* args;
        char const* red;
        char const* shown;
    };
    Case const cases[] = {
        {"", "1,0,0,1,0", "vector(1,0,0,0)", "1"},
        {"lib.val.erase(drv.strip.var, \"shown\"); drv.strip.var.other = 1; drv.strip.var.shown = 5;", "2,0,0,1,1",
         "vector(1,2,0,0)", "6"},
        {"drv.strip.resize(4);", "3,0,0,1,2", "vector(0,0,3,0)", "7"},
        {"v = drv.strip.var; drv.strip.var = v;", "4,0,0,1,3", "vector(0,0,3,4)", "8"},
        {"lib.val.erase(drv.strip.var, \"shown\");", "5,0,0,1,0", "vector(5,0,3,4)", "1"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(device.run(std::string("{") + c.change + "return(drv.strip.setLeds(" + c.args + "));}"), "OK")
            << c.change;
        EXPECT_EQ(device.get("drv.strip.var.red"), c.red) << c.change;
        EXPECT_EQ(device.get("drv.strip.var.shown"), c.shown) << c.change;
    }
}

// The same in the engine's own process, where engine code changes var
// between two calls with nothing else in between: the count removed and
// made again after another entry.
TEST(StripStub, SetLedsSeesVarEntriesMadeAgain)
{
    TestEngine engine;
    auto strip = std::make_shared<StripStub>("strip", 8199);
    strip->init(nullptr);
    qv2core::PNewValue object(std::static_pointer_cast<qv2core::PNewValue>(strip));
    using qv2core::PNewValue;
    ASSERT_EQ(printed(callMethod(object, "resize", {PNewValue(4LL)})), "OK");
    auto const setLeds = [&](long long red, long long led) {
        return printed(callMethod(object, "setLeds",
                                  {PNewValue(red), PNewValue(0LL), PNewValue(0LL), PNewValue(1LL), PNewValue(led)}));
    };
    ASSERT_EQ(setLeds(1, 0), "OK");
    strip->member("var").erase("shown");
    strip->member("var")["other"] = 1LL;
    strip->member("var")["shown"] = 5LL;
    ASSERT_EQ(setLeds(2, 1), "OK");
    EXPECT_EQ(static_cast<long long>(strip->member("var")["shown"]), 6);
    EXPECT_EQ(static_cast<long long>(strip->member("var")["other"]), 1);
    EXPECT_EQ(printed(strip->member("var")["red"]), "vector(1,2,0,0)");
}

} // namespace
} // namespace qvtest
