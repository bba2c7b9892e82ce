/*
 * Checks the script time library against the steady clock and against fixed durations. The
 * library's getTime gives a clock reading in a unit picked by its type number, from 0 for
 * milliseconds to 3 for hours, and millisToTime splits a duration into a map of day, hour, min,
 * sec and ms. The fixture wraps getTime so that the tests can compare plain numbers.
 */
#include "engine/script/TimeLib.h"
#include "tests/engine/script/LibraryCall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

class TimeLibTest : public ::testing::Test {
protected:
    PNewValue unused;
    PNewValue time = TimeLib::initTimeLib(unused);

    // EXPECT is used because the ASSERT macros of Google Test need a function that returns void. A
    // result of the wrong kind is reported with its printed form, and the test goes on.
    long long getTime(PNewValue type)
    {
        PNewValue result = callLibrary(time, "getTime", type);
        EXPECT_EQ(result.Indirect(false).kind(), K_INT) << printed(result);
        return static_cast<long long>(result);
    }
};

TEST_F(TimeLibTest, LibraryIsAClosedMapOfNativeFunctions)
{
    EXPECT_EQ(libraryFunctions(time),
              (std::map<std::string, std::string>{{"getTime", "(type)"}, {"millisToTime", "(millis)"}}));
}

TEST_F(TimeLibTest, GetTimeCountsTheSteadyClockInItsUnit)
{
    long long previous = getTime(0);
    for (int i = 0; i < 1000; ++i) {
        long long now = getTime(0);
        ASSERT_GE(now, previous);
        previous = now;
    }

    // Units agree when read within one millisecond (retried across a tick).
    bool compared = false;
    // The steady clock does not run backwards, so equal first and last readings mean that the
    // three between fell in the same millisecond. Whole division must then match: 61500 gives 61
    // seconds and 1 minute.
    for (int attempt = 0; attempt < 100 && !compared; ++attempt) {
        long long before = getTime(0);
        long long seconds = getTime(1);
        long long minutes = getTime(2);
        long long hours = getTime(3);
        if (getTime(0) != before)
            continue;
        EXPECT_EQ(seconds, before / 1000);
        EXPECT_EQ(minutes, before / 60000);
        EXPECT_EQ(hours, before / 3600000);
        compared = true;
    }
    // Without this check, a hundred interrupted attempts would pass with nothing compared.
    EXPECT_TRUE(compared);

    auto clock = std::chrono::steady_clock::now().time_since_epoch();
    EXPECT_NEAR(getTime("0"), std::chrono::duration_cast<std::chrono::milliseconds>(clock).count(), 1000);
    EXPECT_EQ(getTime(256 + 1), getTime(1)); // the type is read as an 8-bit number
}

TEST_F(TimeLibTest, GetTimeRefusesOtherTypes)
{
    // Narrowing to 8 bits turns none of these into a type from 0 to 3.
    for (PNewValue type : {PNewValue(4), PNewValue(255), PNewValue(-1), PNewValue("7")})
        EXPECT_EQ(printed(callLibrary(time, "getTime", type)), "ErrorCode:2(Type not valid)") << printed(type);
    EXPECT_EQ(printed(callLibrary(time, "getTime")), "ErrorCode:2(Wrong number of params)");
}

TEST_F(TimeLibTest, MillisToTimeSplitsADuration)
{
    unsigned long long const second = 1000, minute = 60 * second, hour = 60 * minute, day = 24 * hour;
    struct Case {
        PNewValue millis;
        unsigned long long day, hour, min, sec, ms;
    };
    // Days are the largest unit, so 400 days stay 400. The text "90061001" holds one of each unit:
    // 86400000 + 3600000 + 60000 + 1000 + 1.
    std::vector<Case> const cases = {
        {0, 0, 0, 0, 0, 0},
        {999, 0, 0, 0, 0, 999},
        {1000, 0, 0, 0, 1, 0},
        {59999, 0, 0, 0, 59, 999},
        {minute, 0, 0, 1, 0, 0},
        {hour, 0, 1, 0, 0, 0},
        {23 * hour, 0, 23, 0, 0, 0},
        {day, 1, 0, 0, 0, 0},
        {day + hour + minute + second + 1, 1, 1, 1, 1, 1},
        {400 * day + 5, 400, 0, 0, 0, 5},
        {"90061001", 1, 1, 1, 1, 1},
        {-1, 213503982334ull, 14, 25, 51, 615}, // read as the largest unsigned number
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(printed(c.millis));
        PNewValue result = callLibrary(time, "millisToTime", c.millis);
        ASSERT_EQ(result.Type(), V_MAP);
        EXPECT_EQ(keysOf(result), (std::set<std::string>{"day", "hour", "min", "ms", "sec"}));
        for (auto& [key, entry] : result.SMap())
            EXPECT_EQ(PNewValue(&entry).Indirect(false).kind(), K_UINT) << key;
        EXPECT_EQ(static_cast<unsigned long long>(result["day"]), c.day);
        EXPECT_EQ(static_cast<unsigned long long>(result["hour"]), c.hour);
        EXPECT_EQ(static_cast<unsigned long long>(result["min"]), c.min);
        EXPECT_EQ(static_cast<unsigned long long>(result["sec"]), c.sec);
        EXPECT_EQ(static_cast<unsigned long long>(result["ms"]), c.ms);
    }
}

} // namespace
