#pragma once

#include "engine/system/Gate.h"
#include "engine/value/IOObject.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// A gate without a channel: it keeps the packets it is asked to send and
// hands the I/O handler the bytes a test gives it, one chunk per call. What
// the handler delivers is recorded instead of going to the system, unless
// `toSystem` is set. It uses the I/O handler (no send thread of its own).
class MemoryGate : public qv2core::Gate {
public:
    using Packet = std::pair<std::string, std::string>;
    using Received = std::pair<std::string, std::shared_ptr<qv2core::IOObject>>;

    std::string Idf() const override { return "memorygate"; }
    void init(qv2core::IOCon* from) override;
    void performSend(Entry& entry) override;
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override;
    void dataIn(std::string const&, std::string_view) override {}
    bool getIncData(std::string& peer, std::string& bytes) override;
    bool notifyReceived(std::string const& peer, std::shared_ptr<qv2core::IOObject>& object) override;
    void dataReceived(std::string const& peer, std::string_view bytes) override;
    std::string linkOf(std::string const& peer) const override { return oneLink ? std::string() : peer; }
    bool movesOnAnyThread() const override { return anyThread; }
    bool takesPacketRuns() const override { return runs; }

    // A chunk for the next getIncData.
    void receive(std::string const& peer, std::string bytes);
    // Takes what was recorded so far.
    std::vector<Packet> takePackets();
    std::vector<Received> takeReceived();
    std::map<std::string, std::string> takeStray();
    // Makes the gate announce itself to the system and the I/O handler.
    void up() { gateUp(); }
    void down() { gateDown(); }
    void setOwnSendThread(bool on) { ownSendThread = on; }
    // Takes what waits in the own send queue.
    std::vector<Entry> takeQueued();

    // Every peer shares one byte stream.
    bool oneLink = false;
    bool toSystem = false;
    // The pump's thread may move the gate's packets itself.
    bool anyThread = false;
    // One byte stream: several packets of an object may come in one call.
    bool runs = false;

private:
    std::mutex lock;
    std::vector<Packet> packets;
    std::deque<Packet> incoming;
    std::vector<Received> received;
    std::map<std::string, std::string> stray;
};

} // namespace qvtest
