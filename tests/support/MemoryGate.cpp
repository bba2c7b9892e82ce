/*
 * Keeps the gate's traffic in containers behind one mutex, so a test can fill and empty them while
 * other threads call the overrides. Chunks given to receive() leave through getIncData in the same
 * order; packets, objects and stray bytes pile up until a take method moves them out.
 */
#include "tests/support/MemoryGate.h"

namespace qvtest {

using namespace qv2core;

void MemoryGate::init(IOCon* from)
{
    Gate::init(from);
    // Set after the base init, so that this choice is the one that stands.
    ownSendThread = false;
}

void MemoryGate::performSend(Entry& entry)
{
    std::lock_guard guard(lock);
    // Objects to be sent land in the same list as delivered ones, so takeReceived returns both
    // kinds.
    received.emplace_back(entry.first, entry.second);
}

std::size_t MemoryGate::dataOut(std::string const& peer, std::string_view bytes)
{
    std::lock_guard guard(lock);
    packets.emplace_back(peer, std::string(bytes));
    return bytes.size();
}

bool MemoryGate::getIncData(std::string& peer, std::string& bytes)
{
    std::lock_guard guard(lock);
    if (incoming.empty())
        return false;
    peer = incoming.front().first;
    bytes = std::move(incoming.front().second);
    incoming.pop_front();
    return true;
}

bool MemoryGate::notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object)
{
    // Decided before the mutex is taken: the base call may lead back into this gate, and the mutex
    // is not recursive.
    if (toSystem)
        return Gate::notifyReceived(peer, object);
    std::lock_guard guard(lock);
    received.emplace_back(peer, object);
    return true;
}

void MemoryGate::dataReceived(std::string const& peer, std::string_view bytes)
{
    std::lock_guard guard(lock);
    stray[peer].append(bytes);
}

std::vector<Gate::Entry> MemoryGate::takeQueued()
{
    std::vector<Entry> entries;
    Entry entry;
    while (sendQueue.getNext(entry, 0))
        entries.push_back(entry);
    return entries;
}

void MemoryGate::receive(std::string const& peer, std::string bytes)
{
    std::lock_guard guard(lock);
    incoming.emplace_back(peer, std::move(bytes));
}

std::vector<MemoryGate::Packet> MemoryGate::takePackets()
{
    std::lock_guard guard(lock);
    return std::exchange(packets, {});
}

std::vector<MemoryGate::Received> MemoryGate::takeReceived()
{
    std::lock_guard guard(lock);
    return std::exchange(received, {});
}

std::map<std::string, std::string> MemoryGate::takeStray()
{
    std::lock_guard guard(lock);
    return std::exchange(stray, {});
}

} // namespace qvtest
