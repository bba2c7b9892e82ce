#pragma once

#include "engine/value/PNewValue.h"

namespace qv2core {

// lib.str: text functions for scripts. Texts are bytes: positions and
// lengths count bytes. Arguments are read by their text form, so a number
// counts as its decimal text; str is passed by reference and never changed.
class StringLib {
public:
    // The library map; the argument is not used.
    static PNewValue initStringLib(PNewValue& unused);

    // The bytes from begin up to end (excluded); the whole text when either
    // bound is not inside it or end is before begin.
    static PNewValue substring(PNewValue& params);
    // Position of the first toFind at or after index; -1 when there is none.
    static PNewValue find(PNewValue& params);
    static PNewValue length(PNewValue& params);
    // str with each "?" replaced by the next value, always filling the first
    // "?" left, so a "?" a value brings in is filled next.
    static PNewValue fillWith(PNewValue& params);
};

} // namespace qv2core
