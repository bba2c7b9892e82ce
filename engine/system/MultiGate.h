#pragma once

#include "engine/system/Gate.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace qv2core {

// A gate that talks to many peers at once, with one stream connection per
// peer for what it receives (own-send-thread way) and one for what its own
// send thread writes.
class MultiGate : public Gate {
public:
    MultiGate();
    ~MultiGate() override;

    void init(IOCon* from) override;
    // Creates the writer connection anew.
    PNewValue enable() override;
    // Drops the writer and every peer connection.
    PNewValue disable() override;
    // Feeds the peer's connection, created on the peer's first bytes;
    // ignored while the engine-transfer switch is off.
    void dataIn(std::string const& peer, std::string_view bytes) override;

protected:
    // Guards peers: transports feed them on their own threads while
    // scripts enable and disable the gate.
    std::mutex peersLock;
    std::map<std::string, std::unique_ptr<IOCon>> peers;
    std::unique_ptr<IOCon> mainCon;
    // The peer the writer connection writes to; set by performSend.
    std::string destination;
    std::uint32_t mainBufferSize = 1024;
    std::uint32_t peerBufferSize = 1024;
};

} // namespace qv2core
