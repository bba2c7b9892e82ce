#pragma once

#include "engine/value/PNewValue.h"

namespace qv2core {

// A driver event. It has no binary form of its own: it travels as the value
// form of its map.
//
// Conditions, timers and the runs of its code are not part of this engine
// yet: an event only keeps whether it is switched on, so that its driver can
// switch it with itself.
class Event : public PNewValue {
public:
    // lib.newEvent: a value holding a new event.
    static PNewValue createEvent(PNewValue& params);

    // 0 switches the event off, 1 on, 2 toggles.
    virtual void eventEnabled(unsigned char const& mode) { enabled = mode == 2 ? !enabled : mode == 1; }
    // Tests the condition; true when the event's code was started.
    virtual bool testEvent() { return false; }

    bool isEnabled() const { return enabled; }

    // Whether the driver switches the event on when it is enabled.
    bool startEnabled = true;

private:
    bool enabled = false;
};

} // namespace qv2core
