#pragma once

#include "engine/value/Register.h"

namespace qv2core {

// The map of the message let go of last, kept for the next message read
// from a gate: every message taken in is read into a new map and freed once
// handled, and the next one of the same kind brings the same keys again.
// Read into the spare, it keeps the nodes and texts where its keys agree
// (readValueFrom with `inPlace`).
//
// Takes the map `message`, a message's own value, holds when that is a map
// of at most a few dozen entries, each a text or a map of texts: its entries
// of other kinds are released and emptied, `message` then holds nothing,
// and the spare kept before is freed. False, with nothing changed, for any
// other value, or while releases on this thread are deferred (a reference
// of a running script may still point into it). Any thread.
bool parkReadMap(Register& message);
// The spare map, now the caller's; null when none is kept.
StrMap* takeReadMap();

} // namespace qv2core
