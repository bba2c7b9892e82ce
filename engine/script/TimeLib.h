#pragma once

#include "engine/value/PNewValue.h"

namespace qv2core {

// lib.time: the engine's monotonic clock and the split of a duration.
class TimeLib {
public:
    // The library map; the argument is not used.
    static PNewValue initTimeLib(PNewValue& unused);

    // The steady clock in whole milliseconds (type 0), seconds (1), minutes
    // (2) or hours (3); an error for any other type.
    static PNewValue getTime(PNewValue& params);
    // {day, hour, min, sec, ms} of a number of milliseconds; days are not
    // split further.
    static PNewValue milliHMS(PNewValue& params);
};

} // namespace qv2core
