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
// Writes a call's body: its chain as writeWholeValue writes it (a path and
// whole numbers held signed with one check of the room for the widest
// numbers), then `name` as writeWholeText writes it. Where the bytes end,
// or null (nothing claimed) when either part must go the serialisers' way.
char* writeWholeChainAndName(Register const& chain, std::string_view name, char* at, char* end);
// Writes `text` into the room [at, end) as the serialisers write a text
// field: its length in four bytes, then its bytes. Where the bytes end, or
// null when it does not fit or is longer than a text may be.
char* writeWholeText(std::string_view text, char* at, char* end);

} // namespace qv2core
