#pragma once

#include "engine/host/RI20Classes.h"
#include "ravik/rvk/Object.h"

#include <memory>
#include <string>

// A message as the recorder keeps it in a row: the bytes the message travels
// in between engines, read back into a message of its own when the row is
// shown. A message holding a script tree is some hundred times larger alive
// than in that form, and a tree kept alive keeps its nodes from the engine's
// cache for the next one. A message that would read back otherwise (it
// holds a host function, a pointer, an iterator or a shared object, or the
// writers refuse a part of it) is kept as it is.
//
// The bytes are written when the message is recorded, so the row shows the
// message as it was then, whatever its sender does with it afterwards.
class RecordedMessage : public rvk::Object {
public:
    explicit RecordedMessage(std::shared_ptr<RI20::Message> const& message);

    std::string className() const override { return "RecordedMessage"; }

    // The message recorded: read anew from the bytes on every call (each
    // caller gets a message of its own), else the message kept.
    std::shared_ptr<RI20::Message> message() const;

    // Whether the message is kept in its bytes.
    bool isCompact() const { return !kept_; }

private:
    std::string bytes_;
    std::shared_ptr<RI20::Message> kept_;
};
