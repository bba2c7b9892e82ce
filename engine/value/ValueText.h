#pragma once

#include "engine/value/Register.h"

#include <ostream>
#include <string_view>

namespace qv2core {

// Text form of one register, by storage kind; one indentation level is a tab.
void printRegister(Register& r, std::ostream& stream, unsigned short const& indent);

// Turns a borrowed text into an owned text with the same characters.
Register& CharToStr(Register& r);

// One lookup step of a key or path (containers, texts, map iterators).
bool RegisterFind(Register& walked, Register& key);

// The entry under a text key of a map register (K_MAP), the step that
// RegisterFind takes for it: looked up where it stands, and made where the
// search ended when the map is open. None when a closed map lacks it.
Register* mapEntry(Register& map, std::string_view key);

} // namespace qv2core
