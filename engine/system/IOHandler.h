#pragma once

#include "engine/value/BaseSerialize.h"
#include "engine/value/DecodeBudget.h"
#include "engine/value/GateWire.h"
#include "engine/value/Thread.h"
#include "engine/value/TimedMutex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv2core {

class Gate;
class IOObject;

// The engine's transfer thread. Every gate without a send thread of its own
// registers here while it is up; from then on the handler moves the gate's
// engine objects in both directions: it cuts each queued object into
// packets of the gate's transfer size T for the gate's dataOut, and it
// rebuilds objects from the bytes the gate's getIncData returns.
//
// Packets: the first opens with the marker (Gate::TID), every further one
// with the chain word that closed the packet before it. A packet that is not
// the last of its object is T bytes: opening word, T - 8 payload bytes and a
// random closing word that is never the marker. The last packet is its
// opening word and the rest of the payload. The payload is the object's
// class UID and its buffer form.
//
// A receiver without an object in progress searches for the marker; bytes
// before it go to the gate's dataReceived. With an object in progress the
// next bytes continue it, and at each packet boundary the closing and the
// following opening word must agree, or the object is dropped and the bytes
// are searched for the next marker.
class IOHandler : public Thread {
public:
    // Both directions of one peer of one gate.
    // An object queued for a peer. One whose whole buffer form fits a
    // packet is cut when it is queued: that writing is also its check
    // against the readers' limits, and the packet (opening marker, class
    // UID, body) then goes out as it is. Empty for any other object.
    struct Queued {
        std::shared_ptr<IOObject> object;
        std::string packet;
    };

    struct Incoming {
        std::shared_ptr<IOObject> rxObject;
        std::list<Queued> txQueue;
        std::unique_ptr<BaseSerialize> rxSerializer;
        std::unique_ptr<BaseSerialize> txSerializer;
        std::uint32_t txChainWord;
        std::int64_t rxExpected = 0;
        std::int64_t rxConsumed = 0;
        // What the object being received may still hold and take.
        DecodeBudget rxBudget{MaxWireObjectBytes};
        std::string txPacket;
        std::string txRun;
        std::string rxCarry;

        Incoming();
        void resetReceive();
    };

    IOHandler();
    ~IOHandler() override;

    // Registers the gate (a registered gate keeps its records).
    void addGate(std::shared_ptr<Gate> const& gate);
    // Unregisters the gate with its queued objects and objects in progress.
    void removeGate(std::shared_ptr<Gate> const& gate);
    // Drops the records of one peer of a gate: its queued objects and the
    // object being rebuilt from it. For gates that cap their peers.
    void forgetPeer(std::shared_ptr<Gate> const& gate, std::string const& peer);
    // Queues the object for the peer of a registered gate. `lockHeld`: the
    // caller runs inside a pass of this handler and holds its lock.
    bool sendObjectOverGate(std::shared_ptr<Gate> const& gate, std::string const& peer,
                            std::shared_ptr<IOObject> const& object, bool lockHeld);
    // Queues the object like sendObjectOverGate but never waits for the
    // handler's lock: while another thread holds it the object is handed
    // over, and whoever takes the lock next queues it before anything else,
    // so that the objects of a peer keep their order. For writers that hold
    // a lock the handler may wait for while it holds its own (the log
    // stream's). False when the object is refused at once.
    bool handOver(std::shared_ptr<Gate> const& gate, std::string const& peer,
                  std::shared_ptr<IOObject> const& object);
    // Ends the handler's wait: a gate has bytes for it.
    void wakeUp() { notify(0); }
    // Runs passes on the calling thread while the handler is free and bytes
    // move, so that what was just handed over needs no hand-over to the
    // handler's thread; when the handler is busy (or inside one of its
    // passes) only wakes it.
    void passNow();
    // passNow() over one gate alone: for a gate read by the host's main
    // loop, which must not move the packets of gates whose writes wait for
    // that loop.
    void passNowOver(std::shared_ptr<Gate> const& gate);
    // passNowOver(gate), its first pass taking `bytes`, which the gate
    // received from `peer`, as the gate's getIncData would give them: for a
    // gate whose queue of received data is empty, which then need not copy
    // the bytes into it. Further passes run only while objects wait to be
    // sent over the gate (its queue was empty). False, with nothing taken,
    // when the handler is busy: the caller then queues the bytes for a pass
    // as before.
    bool receiveNow(std::shared_ptr<Gate> const& gate, std::string const& peer, std::string_view bytes);

    // Whether a packet handed to a gate's dataOut is the first of its
    // object (it opens with the marker, which no chain word equals), and
    // whether it is the last (only the last is shorter than the transfer
    // size). For gates that keep or drop objects whole.
    static bool opensObject(std::string_view packet);
    static bool closesObject(std::string_view packet, std::uint32_t transferSize)
    {
        return packet.size() < transferSize;
    }

    // One pass: at most one packet per peer and one received chunk per
    // gate. True when any bytes moved; an object a gate is not ready for
    // stays queued and moves nothing.
    bool pass();
    // A few gates, each once, in no order: most sends touch one gate, which
    // is held without a node allocated for it.
    class GateSet {
    public:
        GateSet() = default;
        explicit GateSet(std::shared_ptr<Gate> gate) : first(std::move(gate)) {}
        bool empty() const { return !first; }
        bool contains(std::shared_ptr<Gate> const& gate) const
        {
            return gate && (first == gate || std::find(more.begin(), more.end(), gate) != more.end());
        }
        void insert(std::shared_ptr<Gate> const& gate)
        {
            if (!gate || contains(gate))
                return;
            if (!first)
                first = gate;
            else
                more.push_back(gate);
        }
        // Takes every gate of `other`, which is left empty.
        void merge(GateSet& other)
        {
            if (other.first)
                insert(other.first);
            for (auto const& gate : other.more)
                insert(gate);
            other.clear();
        }
        void clear()
        {
            first.reset();
            more.clear();
        }

    private:
        std::shared_ptr<Gate> first;
        std::vector<std::shared_ptr<Gate>> more;
    };

    // A pass with the lock held; `only` set: over the gates it names alone.
    bool passLocked(GateSet const* only = nullptr);

    // While one lives, objects this thread queues over gates that move on
    // any thread do not wake the handler; when it ends, this thread moves
    // them itself while the handler is free, as passNow() does, and wakes
    // the handler only for what is left. Objects queued in one stretch
    // still take turns packet by packet as in the handler's own passes.
    // For the pump, whose sends would otherwise cost a thread hand-over
    // each.
    class SendHere {
    public:
        explicit SendHere(IOHandler& handler);
        ~SendHere();
        // Moves what the holds of this thread hold so far, before the
        // thread calls out to code that may take long (the host).
        static void sendHeld();
        SendHere(SendHere const&) = delete;
        SendHere& operator=(SendHere const&) = delete;

    private:
        friend class IOHandler;
        IOHandler& handler;
        SendHere* outer;
        GateSet held;
    };

protected:
    // A pass, then, when nothing moved, a wait until something is queued or
    // a gate reports bytes.
    void run() override;

private:
    using PeerMap = std::map<std::string, Incoming>;

    // The whole of `object` as its one packet for a gate of transfer size
    // `size`, when it fits one and its writer found it within the readers'
    // limits; empty otherwise.
    static std::string wholePacket(std::shared_ptr<IOObject> const& object, std::uint32_t size);
    // Cuts the next packet of the peer's first queued object into `bytes`
    // (room for the transfer size); its length, and true when the object has
    // more packets.
    bool cutPacket(Gate& gate, Incoming& record, char* bytes, std::size_t& length);
    // A chain word a peer cannot guess, never the marker.
    std::uint32_t chainWord();
    // One packet to the gate's dataOut, or, for a gate that takes packet
    // runs, the packets of the object in progress up to RunBytes in one call.
    void sendPacket(Gate& gate, std::string const& peer, Incoming& record);
    // Runs up to InlinePasses passes on the calling thread when the lock is
    // free; wakes the handler when it is not or bytes are left to move.
    void passHere(GateSet const* only);
    void receive(Gate& gate, std::string const& peer, Incoming& record, std::string_view bytes);
    // With the lock held: queues what was handed over meanwhile, in order;
    // objects of gates that have left are dropped.
    void queueHandedOver();
    // receive() once the bytes carried over are dealt with.
    void receiveRun(Gate& gate, std::string const& peer, Incoming& record, std::string_view bytes);

    RecursiveTimedMutex lock;
    std::map<std::shared_ptr<Gate>, PeerMap> gates;
    std::atomic<std::size_t> gateCount{0};
    // Gates removed by their own operations during a pass leave the table
    // after it, records and all: the pass may be walking those records. One
    // added again in the same pass starts with no records after it.
    std::thread::id passThread;
    std::set<std::shared_ptr<Gate>> removedInPass;
    std::set<std::shared_ptr<Gate>> renewedInPass;
    std::string chunk;
    // Bytes of packet runs handed to stream gates and of chunks received
    // since passHere began.
    std::size_t bulkBytes = 0;
    // What receiveNow offers the next pass over its gate, in place of the
    // gate's getIncData; under the lock.
    struct Offer {
        Gate const* gate = nullptr;
        std::string const* peer = nullptr;
        std::string_view bytes;
    };
    Offer offered;

    struct HandedOver {
        std::shared_ptr<Gate> gate;
        std::string peer;
        std::shared_ptr<IOObject> object;
    };
    // Never held while anything else is taken or anything is logged.
    std::mutex handOverLock;
    std::vector<HandedOver> handedOver;
    std::atomic<bool> anyHandedOver{false};
    // Random words drawn ahead for chainWord(), under the lock.
    std::array<std::uint32_t, 256> chainWords{};
    std::size_t chainWordsLeft = 0;
};

} // namespace qv2core
