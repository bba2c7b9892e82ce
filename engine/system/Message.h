#pragma once

#include "engine/value/PNewValue.h"

#include <cstdint>

namespace qv2core {

// An engine message: a map value with a small header. Only the header fields
// and the two binary forms exist so far; addressing, sending and routing
// replace this when messages are built.
class Message : public PNewValue {
public:
    // Buffer form (gate transfers): the value, the id word, the hop count.
    BaseSerialize* getSerializer(bool const& flag) override;
    // Stream form (".bms" files, stream connections): the same, then the
    // keep-in-memory byte.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;

    // Bits 0-29 the id, bit 30 response wanted, bit 31 a response.
    unsigned int idWord = 0;
    bool keepMem = true;
    unsigned char hops = 0;
    // Set on intake of a response; never travels.
    unsigned char kind = 0;
};

} // namespace qv2core
