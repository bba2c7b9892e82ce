#include "engine/system/MultiGate.h"

#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"

namespace qv2core {

MultiGate::MultiGate() = default;

MultiGate::~MultiGate()
{
    // The connections deliver to this gate; their readers end first.
    std::lock_guard guard(peersLock);
    peers.clear();
    mainCon.reset();
}

void MultiGate::init(IOCon* from)
{
    Gate::init(from);
}

PNewValue MultiGate::enable()
{
    PNewValue result = Gate::enable();
    if (result != Error::OK)
        return result;
    mainCon = std::make_unique<IOCon>(selfGate(), mainBufferSize, 0);
    return Error::OK;
}

PNewValue MultiGate::disable()
{
    PNewValue result = Gate::disable();
    if (result != Error::OK)
        return result;
    mainCon.reset();
    std::map<std::string, std::unique_ptr<IOCon>> dropped;
    {
        std::lock_guard guard(peersLock);
        dropped.swap(peers);
    }
    // Destroyed outside the lock: their readers may still hand objects to
    // this gate.
    dropped.clear();
    return Error::OK;
}

void MultiGate::dataIn(std::string const& peer, std::string_view bytes)
{
    if (!qvEnable.load())
        return;
    // Held while the connection takes the bytes, so that disabling cannot
    // destroy it under the feeding thread.
    std::lock_guard guard(peersLock);
    auto found = peers.find(peer);
    if (found == peers.end()) {
        debugLine("new buffer needed");
        auto connection = std::make_unique<IOCon>(selfGate(), peerBufferSize, 0);
        connection->peerId = peer;
        found = peers.emplace(peer, std::move(connection)).first;
    }
    found->second->dataIn(bytes);
}

} // namespace qv2core
