#pragma once

// Recording stubs of the input/output driver types, for the device double
// and for the application's own engine in tests. Each records its script
// methods as every stub driver does and answers as the panes expect:
//   clock 8208: var hours, minutes, seconds, year, month, dayOfMonth;
//     setDateTime(hour,minute,second,year,month,day,weekday),
//     setTimeAlarm(hour,minute,repeat), setCountdownAlarm(seconds,repeat)
//     and clearAlarm() answer those six values as a map (setDateTime sets
//     them first);
//   analog input 8198: var value and updTime, cfg mVolts (false); update()
//     counts the read as every stub does and answers {value, updTime};
//   analog output 8203: writeValue(value) keeps the value in var.value;
//   digital input/output 8194: on(), off() and toggle() set var.state and
//     answer it, or answer an error of the text in var.fault when a test
//     sets one;
//   I2C bus 8200: scan() answers var.found (an array, empty at first; a
//     test sets it);
//   motor 8205, 8249, 8251: var channel0, channel1 (0) and enabled (true);
//     setSpeed(channel,speed) sets that channel and answers the three.
// Any other type gets the plain recording stub.

#include "tests/support/DeviceFirmware.h"

#include <memory>
#include <string>

namespace qv2core {
class System;
}

namespace qvtest {

// A new stub driver of the type, initialised but not entered anywhere.
std::shared_ptr<RecordingDriver> makeStubDriver(std::string const& typeName, unsigned uid);

// Enters a new enabled stub driver of the type into the system under the
// name (the application's own engine in tests) and returns it.
std::shared_ptr<RecordingDriver> installStubDriver(qv2core::System& system, std::string const& name,
                                                   std::string const& typeName, unsigned uid);

} // namespace qvtest
