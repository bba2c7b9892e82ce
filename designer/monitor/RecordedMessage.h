#pragma once

#include "engine/host/RI20Classes.h"
#include "ravik/rvk/Object.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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
//
// A long text that a message recorded shortly before holds too (a
// transfer's piece, which the device's answer carries back) is not kept a
// second time: the row holds the other row's bytes and where the text lies
// in them, and splices it back in when the message is read. Bytes once
// written never change, so rows on any thread may share them.
class RecordedMessage : public rvk::Object {
public:
    explicit RecordedMessage(std::shared_ptr<RI20::Message> const& message);

    std::string className() const override { return "RecordedMessage"; }

    // The message recorded: read anew from the bytes on every call (each
    // caller gets a message of its own), else the message kept.
    std::shared_ptr<RI20::Message> message() const;

    // Whether the message is kept in its bytes.
    bool isCompact() const { return !kept_; }
    // The room the row holds of its own for the message's bytes: less than
    // the message has where it shares long texts with an earlier row.
    std::size_t ownBytes() const { return own().capacity(); }

private:
    // A long text left out of the own bytes at `at` (a place in the whole
    // bytes), held in `from` at `offset`.
    struct Shared {
        std::size_t at;
        std::shared_ptr<std::string const> from;
        std::size_t offset;
        std::size_t length;
    };
    std::string const& own() const { return lent_ ? *lent_ : bytes_; }

    // The own bytes: in lent_ where they hold a long text that later rows
    // may share, else in bytes_.
    std::string bytes_;
    std::shared_ptr<std::string const> lent_;
    std::vector<Shared> shared_;
    std::shared_ptr<RI20::Message> kept_;
};
