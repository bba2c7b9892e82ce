#pragma once

#include "engine/value/BaseSerialize.h"
#include "engine/value/DecodeBudget.h"
#include "engine/value/GateWire.h"
#include "engine/value/Thread.h"
#include "engine/value/TimedMutex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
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
class Message;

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
    // packet, or a few packets (up to MaxCutBytes in all), is cut when it is
    // queued: that writing is also its check against the readers' limits,
    // and the packets (opening marker, class UID, body, the chain words at
    // their boundaries) then go out as they are. Empty for any other object.
    struct Queued {
        std::shared_ptr<IOObject> object;
        // Room for the packets, kept when the node is used again; its first
        // `length` bytes are the packets (none when 0).
        std::unique_ptr<char[]> room;
        std::size_t roomSize = 0;
        std::size_t length = 0;
        // The object's class UID, found once as it is queued.
        std::uint32_t uid = 0;
        // The transfer size an object of several packets was cut for (0 for
        // one packet, which any transfer size that holds it takes), and how
        // many of its bytes have left.
        std::uint32_t cutSize = 0;
        std::size_t sent = 0;
        // For an object larger than the packets cut: the writer of its rest,
        // which goes on once they have left, and the word their last one
        // closed with.
        std::unique_ptr<BaseSerialize> rest;
        std::uint32_t restWord = 0;

        std::string_view packet() const { return std::string_view(room.get(), length); }
        // Room for `size` bytes; what it held is not kept when it grows.
        char* roomFor(std::size_t size)
        {
            if (roomSize < size) {
                room.reset(new char[size]);
                roomSize = size;
            }
            return room.get();
        }
        // Room for `size` bytes that keeps the first `kept` it held.
        char* roomKeeping(std::size_t size, std::size_t kept)
        {
            if (roomSize < size) {
                std::size_t const grown = std::max(size, roomSize * 2);
                std::unique_ptr<char[]> larger(new char[grown]);
                std::memcpy(larger.get(), room.get(), kept);
                room = std::move(larger);
                roomSize = grown;
            }
            return room.get();
        }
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
        // Whether an object has begun to leave: no other object's packets
        // may go out on its link until it is out.
        bool sending() const { return txSerializer || (!txQueue.empty() && txQueue.front().sent != 0); }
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
    // The same for a gate that names itself: a registered gate is found by
    // its address, so that it need not make a shared pointer to itself.
    bool sendObjectOverGate(Gate& gate, std::string const& peer, std::shared_ptr<IOObject> const& object,
                            bool lockHeld);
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
            return gate && (first == gate || (!more.empty() && std::find(more.begin(), more.end(), gate) != more.end()));
        }
        void insert(std::shared_ptr<Gate> const& gate)
        {
            if (!gate || first == gate)
                return;
            if (!first)
                first = gate;
            else if (std::find(more.begin(), more.end(), gate) == more.end())
                more.push_back(gate);
        }
        // Takes every gate of `other`, which is left empty.
        void merge(GateSet& other)
        {
            if (!first && other.more.empty()) {
                first = std::move(other.first);
                return;
            }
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
        template <class F>
        void forEach(F each) const
        {
            if (first)
                each(first);
            for (auto const& gate : more)
                each(gate);
        }

    private:
        std::shared_ptr<Gate> first;
        std::vector<std::shared_ptr<Gate>> more;
    };

    // A pass with the lock held; `only` set: over the gates it names alone.
    bool passLocked(GateSet const* only = nullptr);

    // While one lives, objects this thread queues over gates that move on
    // any thread do not wake the handler; when it ends, this thread sends
    // them itself while the handler is free (passes that only send, ending
    // once nothing waits), and wakes the handler only for what is left. Objects queued in one stretch
    // still take turns packet by packet as in the handler's own passes.
    // For the pump, whose sends would otherwise cost a thread hand-over
    // each.
    class SendHere {
    public:
        explicit SendHere(IOHandler& handler);
        ~SendHere();
        // Moves what the holds of this thread hold so far, before the
        // thread calls out to code that may take long (the host). The host
        // calls it around every report, mostly with nothing held: that
        // check costs no call.
        static void sendHeld()
        {
            for (SendHere* hold = innermost; hold; hold = hold->outer)
                if (!hold->held.empty()) {
                    sendHeldFrom(hold);
                    return;
                }
        }
        SendHere(SendHere const&) = delete;
        SendHere& operator=(SendHere const&) = delete;

    private:
        friend class IOHandler;
        // sendHeld from `first`, the innermost hold that holds anything.
        static void sendHeldFrom(SendHere* first);
        // The innermost SendHere of this thread.
        static inline thread_local constinit SendHere* innermost __attribute__((tls_model("initial-exec"))) = nullptr;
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

    // How long a pass has gone on, read only once it moves something: the
    // clock is not read for every idle peer of a hub in every pass.
    struct PassClock {
        std::chrono::steady_clock::time_point begun{};
        bool started = false;
        bool overTime = false;
        void start()
        {
            if (!started)
                begun = std::chrono::steady_clock::now();
            started = true;
        }
        // Whether the pass has gone on too long (overTime is then set);
        // starts the clock when it has not started yet.
        bool passed();
    };

    // The sending half of a pass over the gates of `only`, with the lock
    // held; `left` tells whether objects still wait on those gates.
    bool sendPass(GateSet const& only, bool& left);
    // At most one packet (or run) per peer of the gate that has objects
    // queued, the peers of a stream taking turns by object; true when any
    // moved. `left` is set when objects still wait.
    bool sendRound(std::shared_ptr<Gate> const& gate, PeerMap& peers, PassClock& clock, bool& left);
    // sendRound() when two or more peers have objects queued.
    [[gnu::noinline]] bool sendRoundShared(std::shared_ptr<Gate> const& gate, PeerMap& peers, PassClock& clock,
                                           bool& left);
    // The links of one gate that are busy in a round of sendRound: the
    // first few in a vector kept between rounds, the rest in a set (a hub
    // has a link per peer).
    class BusyLinks {
    public:
        bool contains(std::string const& link) const
        {
            return std::find(few.begin(), few.end(), link) != few.end() || (!more.empty() && more.count(link) > 0);
        }
        void insert(std::string link)
        {
            if (contains(link))
                return;
            if (few.size() < FewLinks)
                few.push_back(std::move(link));
            else
                more.insert(std::move(link));
        }
        void clear()
        {
            few.clear();
            more.clear();
        }

    private:
        static constexpr std::size_t FewLinks = 8;
        std::vector<std::string> few;
        std::set<std::string> more;
    };

    bool removedDuringPass(std::shared_ptr<Gate> const& gate) const
    {
        return !removedInPass.empty() && removedInPass.count(gate) > 0;
    }

    // Writes `object` (of class `uid`) into the room of `node` as its
    // packets for a gate of transfer size `size`: the whole of it when it
    // fits one packet or MaxCutBytes of them and its writer found it within
    // the readers' limits, else, for a larger object, its first MaxCutBytes
    // with the writer of the rest in `node.rest`. The packets' length
    // (`node.cutSize` set for several), or 0 when nothing is kept.
    static std::size_t wholePacket(IOObject& object, std::uint32_t uid, std::uint32_t size, Queued& node);
    // wholePacket for a message its whole writer writes within the packets
    // cut as it is queued: written once, then cut. Their length, or 0 when
    // it must go its serialiser's way.
    static std::size_t cutWholeMessage(Message const& message, std::uint32_t uid, std::uint32_t size, Queued& node);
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
    // Takes the lock for a pass on the calling thread; false, with the
    // handler's thread woken to make the pass, when the lock is busy or
    // this thread's own pass is under way.
    bool lockForPass(std::unique_lock<RecursiveTimedMutex>& guard);
    // passHere() for the objects a hold queued: its passes only send, and
    // end as soon as nothing waits on the held gates. What arrives
    // meanwhile is framed by the thread that reads it, or the handler's.
    void passHeld(GateSet const& held);
    // Queues `object` to be cut when it leaves, in a node the queues gave
    // up before where one is spare.
    void enqueue(Incoming& record, std::shared_ptr<IOObject> object, std::uint32_t uid);
    // Takes the record's first object off its queue; its node is kept for
    // enqueue.
    void dequeue(Incoming& record);
    // The end of every pass: gates removed during it leave the table.
    void endPass();
    // Takes the objects queued in `peers`, which leave the table, off the
    // count of queued objects.
    void forgetQueued(PeerMap const& peers);
    void receive(Gate& gate, std::string const& peer, Incoming& record, std::string_view bytes);
    // With the lock held: queues what was handed over meanwhile, in order;
    // objects of gates that have left are dropped.
    void queueHandedOver();
    // receive() once the bytes carried over are dealt with.
    void receiveRun(Gate& gate, std::string const& peer, Incoming& record, std::string_view bytes);
    // Joins into `joinedPayloads` the payload of the packet in progress,
    // which ends `due` bytes into `bytes`, and those of the packets of the
    // same object that follow it in `bytes` (packets of `transferSize`;
    // `consumed` bytes of the object taken before): how many boundaries it
    // joined, none when no whole boundary follows.
    std::size_t joinPackets(std::string_view bytes, std::size_t due, std::int64_t transferSize,
                            std::int64_t consumed);
    // How many of `joinedBoundaries` boundaries lie within the first `used`
    // bytes of the joined payloads.
    static std::size_t boundariesBefore(std::size_t used, std::size_t due, std::int64_t transferSize,
                                        std::size_t joinedBoundaries);

    // Gates in the order of their addresses, found by address alone too.
    struct GateOrder {
        using is_transparent = void;
        static Gate const* address(std::shared_ptr<Gate> const& gate) { return gate.get(); }
        static Gate const* address(Gate const* gate) { return gate; }
        template <class A, class B>
        bool operator()(A const& a, B const& b) const
        {
            return std::less<Gate const*>()(address(a), address(b));
        }
    };

    using GateTable = std::map<std::shared_ptr<Gate>, PeerMap, GateOrder>;

    // The record of `peer` of the gate, made when it has none.
    Incoming& recordOf(GateTable::iterator gate, std::string const& peer);

    RecursiveTimedMutex lock;
    GateTable gates;
    // The record a send or a receive went to last, found again without the
    // peer table while the next one is for the same peer (a response goes to
    // the peer whose request came); forgotten whenever records leave the
    // table.
    Gate const* lastGate = nullptr;
    std::string lastPeer;
    Incoming* lastRecord = nullptr;
    // Objects in all the queues: a pass in which none waits has no peer to
    // look at for sending.
    std::size_t queuedObjects = 0;
    std::atomic<std::size_t> gateCount{0};
    // Gates removed by their own operations during a pass leave the table
    // after it, records and all: the pass may be walking those records. One
    // added again in the same pass starts with no records after it.
    std::thread::id passThread;
    std::set<std::shared_ptr<Gate>> removedInPass;
    std::set<std::shared_ptr<Gate>> renewedInPass;
    std::string chunk;
    // The joined payloads of one object's packets for one call of its
    // reader (receiveRun); used only during that call.
    std::string joinedPayloads;
    BusyLinks busyLinks;
    // Queue nodes given up, with the room of their packets, for the next
    // objects queued; at most MaxSpareNodes.
    std::list<Queued> spareNodes;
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
        std::uint32_t uid;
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
