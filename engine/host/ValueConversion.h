#pragma once

#include "engine/value/PNewValue.h"
#include "ravik/rvk/Variant.h"

#include <string>

namespace qv2core {

// Engine value to framework Variant: numbers by their narrowest type, texts
// as bytes, maps as new Dictionaries, arrays and lists as Variant arrays,
// shared objects by their class, functions as RI20.FunctionData, the other
// kinds as their printed form; empty as nil.
rvk::Variant H_ValGetter(PNewValue const& value);
// Framework Variant to engine value, by the Variant's type code. A text is
// assigned as script text is: one beginning with ":" given to a value that
// holds no text is compiled. Dictionaries become maps, RI20.FunctionData a
// host function, any other object a RavikObject wrapper.
void H_ValSetter(PNewValue& value, rvk::Variant const& variant);
// Stores the text as a text, never compiling it: the way for texts from
// outside (devices, files).
void setTextValue(PNewValue& value, std::string const& text);

} // namespace qv2core
