#pragma once

#include "engine/system/Message.h"

#include <memory>

namespace qv2core {

// The message a send's one-pass copy is made in: every request a node sends
// is copied in full and let go of as soon as its packet is written, and the
// next copy of the same message would take the same nodes and texts anew.
// The copy let go of last stays as the spare instead, its map holding the
// nodes and texts it had, which the next copy overwrites where the keys
// agree.
//
// A new empty message, or the spare one (id word, owner, hop count and the
// in-memory state as a new message has them). The spare's map holds texts
// and maps of texts only, each entry of another kind being left empty, so
// that it keeps nothing alive that the copy referred to. Whoever lets go
// of the pointer last makes the message the spare, on any thread, and the
// spare before it is freed. A spare is no live message (messageCount).
std::shared_ptr<Message> spareMessage();

} // namespace qv2core
