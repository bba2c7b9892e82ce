#pragma once

#include "engine/value/Register.h"

#include <ostream>

namespace qv2core {

// Text form of one register, by storage kind; one indentation level is a tab.
void printRegister(Register& r, std::ostream& stream, unsigned short const& indent);

// Turns a borrowed text into an owned text with the same characters.
Register& CharToStr(Register& r);

// One lookup step of a key or path (containers, texts, map iterators).
bool RegisterFind(Register& walked, Register& key);

} // namespace qv2core
