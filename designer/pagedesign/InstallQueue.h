#pragma once

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

#include "designer/core/MessageHandler.h"

// The messages one install generates, in the order they were added, each
// under the key it was added with (0, 1, 2 ...). The install review takes
// out the messages not meant for the device; the others keep their keys, so
// a key never changes while the queue is reviewed.
class InstallQueue {
public:
    struct Entry {
        std::int64_t key;
        std::shared_ptr<RI20::Message> message;
    };

    // Adds the message under the current number of entries as its key.
    void Add(std::shared_ptr<RI20::Message> message);
    qsizetype Count() const { return qsizetype(entries_.size()); }
    // OutOfBoundsException outside 0 to Count() - 1.
    Entry const& At(qsizetype position) const;
    void RemoveAt(qsizetype position);
    std::vector<Entry> const& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};
