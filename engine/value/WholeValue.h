#pragma once

#include "engine/value/Register.h"

#include <string_view>

namespace qv2core {

// Writes `value` into the room [at, end) in the bytes its value serialiser
// (PNewValue::getSerializer) gives on this thread now, when all of it fits
// and its parts are those the serialisers write in one go (numbers, texts,
// executable elements, containers of them): where the bytes end, or null
// when the serialisers must write it (the room then holds nothing claimed).
// No serialiser object is made for the value or its containers.
char* writeWholeValue(Register const& value, char* at, char* end);
// Writes the list [text, [numbers...]] as writeWholeValue writes it, where
// every one of `numbers` is a whole number held signed (a plain call's
// chain), checking the room once for the widest numbers: the bytes
// writeWholeValue gives, or null (nothing claimed) where writeWholeValue
// gives null or may write the list otherwise: a number held another way,
// a room too short for the widest numbers.
char* writeWholeTextAndNumbers(std::string_view text, RegList const& numbers, char* at, char* end);
// Writes `text` into the room [at, end) as the serialisers write a text
// field: its length in four bytes, then its bytes. Where the bytes end, or
// null when it does not fit or is longer than a text may be.
char* writeWholeText(std::string_view text, char* at, char* end);

} // namespace qv2core
