#pragma once

#include "engine/value/PNewValue.h"

namespace qv2core {

// lib.val: functions that treat values as values: reset, erase and test
// members, size and type, files in the user folder, parameter names,
// compiling, JSON, deep copies and the kind of engine object held.
class ValLib {
public:
    // The library map; the argument is not used.
    static PNewValue initValLib(PNewValue& unused);

    // The caller's variable becomes the empty value of its own type; a
    // variable holding an engine object gives up its share and leaves the
    // object alone.
    static PNewValue reset(PNewValue& params);
    static PNewValue erase(PNewValue& params);
    static PNewValue contains(PNewValue& params);
    static PNewValue size(PNewValue& params);
    static PNewValue type(PNewValue& params);
    // Files of one value each, by plain file name, in the folder "user" of
    // the save folder. A file is replaced only when it was written whole.
    static PNewValue toFile(PNewValue& params);
    static PNewValue fromFile(PNewValue& params);
    static PNewValue funcParams(PNewValue& params);
    static PNewValue toExec(PNewValue& params);
    static PNewValue toJSON(PNewValue& params);
    static PNewValue fromJSON(PNewValue& params);
    static PNewValue clone(PNewValue& params);
    static PNewValue isMacro(PNewValue& params);
    static PNewValue isMessage(PNewValue& params);
    static PNewValue isEvent(PNewValue& params);
    static PNewValue isDriver(PNewValue& params);
    static PNewValue isGate(PNewValue& params);
    static PNewValue isError(PNewValue& params);
};

} // namespace qv2core
