// Feeds arbitrary bytes to a multi-peer gate as chunks from two peers, the
// way a transport hands over what it receives: each peer's stream connection
// finds object headers, passes stray bytes on, and rebuilds objects at once
// or on its reader thread when they span several chunks. Every object that
// comes out must be whole: it is written again through the gate's writer
// connection, and those packets, fed to a fresh peer, give back the same
// bytes.
//
// Input: one byte n (taken modulo 32), then n bytes that cut the rest into
// chunks: the low 7 bits give a chunk's length less one, the high bit the
// peer it comes from. What is left after the last cut is one last chunk
// from the first peer.
#include "engine/assembly/RegisterLib.h"
#include "engine/system/MultiGate.h"
#include "engine/value/DebugLog.h"
#include "engine/value/IOCon.h"
#include "engine/value/IOObject.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace qv2core;

namespace {

using Received = std::vector<std::pair<std::string, std::shared_ptr<IOObject>>>;

std::string streamForm(IOObject const& object)
{
    std::stringstream stream;
    IOCon connection(stream);
    connection.writeObj(object);
    return stream.str();
}

class FuzzGate : public MultiGate {
public:
    std::string Idf() const override { return "fuzzgate"; }
    // Objects are written by the input's own thread: no send thread.
    void init(IOCon* from) override
    {
        MultiGate::init(from);
        ownSendThread = false;
    }
    void performSend(Entry&) override {}
    std::size_t dataOut(std::string const&, std::string_view bytes) override
    {
        packets.emplace_back(bytes);
        return bytes.size();
    }
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override
    {
        if (!object)
            std::abort();
        {
            std::lock_guard guard(lock);
            received.emplace_back(peer, object);
        }
        arrived.notify_all();
        return true;
    }
    void dataReceived(std::string const&, std::string_view) override {}

    // Writes the object as a sender thread does and returns its packets.
    std::vector<std::string> packetsOf(IOObject const& object)
    {
        packets.clear();
        mainCon->write(Gate::TID).write(static_cast<std::uint32_t>(object.getUID()));
        mainCon->writeObj(object);
        mainCon->flush();
        mainCon->resetBufferSync();
        return std::exchange(packets, {});
    }

    Received take()
    {
        std::lock_guard guard(lock);
        return std::exchange(received, {});
    }

    // What arrived, waiting up to `limit` for the first object.
    Received takeWithin(std::chrono::milliseconds limit)
    {
        std::unique_lock guard(lock);
        arrived.wait_for(guard, limit, [this] { return !received.empty(); });
        return std::exchange(received, {});
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> packets;
    Received received;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerLib();
    debugLog.store(false);
    std::cerr.setstate(std::ios::failbit); // the connections' reports of broken input
    std::clog.setstate(std::ios::failbit); // and their reader threads' comings and goings
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t cuts = data[0] % 32;
    if (size < 1 + cuts)
        return 0;
    std::string_view input(reinterpret_cast<char const*>(data + 1 + cuts), size - 1 - cuts);

    auto gate = std::make_shared<FuzzGate>();
    gate->init(nullptr);
    gate->enable();
    for (std::size_t i = 0; i < cuts && !input.empty(); ++i) {
        std::size_t length = std::min<std::size_t>((data[1 + i] & 0x7F) + 1, input.size());
        gate->dataIn(data[1 + i] & 0x80 ? "b" : "a", input.substr(0, length));
        input.remove_prefix(length);
    }
    gate->dataIn("a", input);
    // Ends the readers still waiting for the rest of an object.
    gate->disable();

    gate->enable();
    for (auto const& [peer, object] : gate->take()) {
        std::string before = streamForm(*object);
        for (std::string const& packet : gate->packetsOf(*object))
            gate->dataIn("echo", packet);
        // An object of several packets is read on the connection's thread.
        Received again = gate->takeWithin(std::chrono::seconds(5));
        if (again.size() != 1 || again[0].first != "echo" || streamForm(*again[0].second) != before)
            std::abort();
    }
    gate->disable();
    return 0;
}
