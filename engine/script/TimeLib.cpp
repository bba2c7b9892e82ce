/*
 * Reads the steady clock in a unit picked by number and splits a count of milliseconds into days,
 * hours, minutes, seconds and a rest; scripts reach both through the library map that initTimeLib
 * builds, under the parameter names given there.
 */
#include "engine/script/TimeLib.h"

#include "engine/script/NativeLibrary.h"
#include "engine/value/Error.h"

#include <chrono>
#include <initializer_list>

namespace qv2core {
namespace {

template <class Unit>
PNewValue countIn(std::chrono::steady_clock::duration sinceStart)
{
    // duration_cast cuts towards zero, so 1999 ms read in seconds give 1.
    return PNewValue(static_cast<long long>(std::chrono::duration_cast<Unit>(sinceStart).count()));
}

} // namespace

PNewValue TimeLib::initTimeLib(PNewValue&)
{
    return makeNativeLibrary({
        {"getTime", &TimeLib::getTime, "type"},
        {"millisToTime", &TimeLib::milliHMS, "millis"},
    });
}

PNewValue TimeLib::getTime(PNewValue& params)
{
    auto type = static_cast<unsigned char>(params["type"]);
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    switch (type) {
    case 0: return countIn<std::chrono::milliseconds>(sinceStart);
    case 1: return countIn<std::chrono::seconds>(sinceStart);
    case 2: return countIn<std::chrono::minutes>(sinceStart);
    case 3: return countIn<std::chrono::hours>(sinceStart);
    default: return errorValue("Type not valid");
    }
}

// Divides step by step and stops at the first quotient that is 0. 90061001 ms give ms 1 and 90061
// s, then sec 1 and 1501 min, then min 1 and 25 h, then hour 1 and day 1.
PNewValue TimeLib::milliHMS(PNewValue& params)
{
    auto millis = static_cast<unsigned long long>(params["millis"]);
    PNewValue result(V_MAP);
    // Set before the early returns below, so that a short duration still yields a map with all
    // five entries.
    for (char const* unit : {"day", "hour", "min", "sec"})
        result[unit] = 0ull;
    result["ms"] = millis % 1000;
    unsigned long long seconds = millis / 1000;
    if (seconds == 0)
        return result;
    result["sec"] = seconds % 60;
    unsigned long long minutes = seconds / 60;
    if (minutes == 0)
        return result;
    result["min"] = minutes % 60;
    unsigned long long hours = minutes / 60;
    if (hours == 0)
        return result;
    result["hour"] = hours % 24;
    result["day"] = hours / 24;
    return result;
}

} // namespace qv2core
