#pragma once

#include "engine/value/Register.h"

#include <string>
#include <string_view>
#include <utility>

namespace qv2core {

// Register operations of the script machine; each leaves its result in the
// first argument.

// Assignment: `target` is followed through references to the register it
// designates. A reference source is deep-copied there (a borrowed text
// becoming an owned one); any other source is moved in and left empty, a
// borrowed text source giving an owned copy. Nothing is ever written into
// borrowed characters: a borrowed-text target simply receives the new value.
void RegisterAssign(Register& target, Register& source);

// Remainder "%". An integer remainder by zero leaves the left operand as it
// is (as division by zero does); the most negative value % -1 gives 0.
void RegisterMod(Register& left, Register& right);

// Bitwise and "&" of integers, logical and with booleans.
void RegisterAnd(Register& left, Register& right);

// Ordering of two registers as the comparison operators see them.
bool RegLess(Register const& a, Register const& b);
bool MapLess(std::pair<std::string_view const, Register> const& a,
             std::pair<std::string_view const, Register> const& b);
bool MapLessString(std::pair<std::string const, Register> const& a,
                   std::pair<std::string const, Register> const& b);

} // namespace qv2core
