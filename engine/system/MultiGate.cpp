#include "engine/system/MultiGate.h"

#include "engine/script/Error.h"
#include "engine/system/IOCon.h"
#include "engine/value/DebugLog.h"

namespace qv2core {

MultiGate::MultiGate() = default;

MultiGate::~MultiGate()
{
    // The connections deliver to this gate; their readers end first.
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
    peers.clear();
    return Error::OK;
}

void MultiGate::dataIn(std::string const& peer, std::string_view bytes)
{
    if (!qvEnable.load())
        return;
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
