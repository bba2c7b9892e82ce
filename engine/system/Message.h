#pragma once

#include "engine/value/PNewValue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv2core {

// An engine message: a map value with a small header. Only the header fields,
// the two binary forms and the new-message forms exist so far; sending and
// routing come with the message operations.
class Message : public PNewValue {
public:
    // A new message to the device "newDevice" of the sender's user and
    // project, with empty "onSend", "onReceive" and "onResponse".
    static std::shared_ptr<Message> createMessage();
    // lib.newMessage: the same without the three script keys, as a value.
    static PNewValue createMessage(PNewValue& params);

    // The receiver's user, project and device joined by "."; an empty
    // receiver user or project is first filled in from the sender.
    std::string getReceiverString();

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
