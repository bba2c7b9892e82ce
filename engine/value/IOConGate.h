#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qv2core {

class IOObject;

// What a gate connection (an IOCon over a GateBuffer) hands to the gate it
// belongs to. Gates live above the values; Gate implements this.
class IOConGate {
public:
    virtual ~IOConGate() = default;

    // Sends bytes to the peer; the count sent.
    virtual std::size_t dataOut(std::string const& peer, std::string_view bytes) = 0;
    // Bytes outside any object.
    virtual void dataReceived(std::string const& peer, std::string_view bytes) = 0;
    // An object read whole from the peer's bytes.
    virtual void objectReceived(std::string const& peer, std::shared_ptr<IOObject> object) = 0;
};

} // namespace qv2core
