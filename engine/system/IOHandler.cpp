#include "engine/system/IOHandler.h"

#include "engine/system/Gate.h"
#include "engine/system/GateRecords.h"
#include "engine/system/Message.h"
#include "engine/system/OStreamBuffer.h"
#include "engine/system/SecureRandom.h"
#include "engine/value/DebugLog.h"
#include "engine/value/GateWire.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/IOObject.h"
#include "engine/value/ValueSerializer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>
#include <span>
#include <typeinfo>
#include <utility>

namespace qv2core {
namespace {

using namespace std::chrono_literals;

constexpr auto LockTimeout = 1000ms;
constexpr auto PassLimit = 30s;
// Gates that cannot wake the handler are polled this often while idle.
constexpr unsigned IdleWaitMs = 20;
constexpr unsigned NoGateWaitMs = 1000;
// Passes a caller runs itself before it leaves the rest to the handler.
constexpr int InlinePasses = 4;
// Beyond those, a caller goes on while its passes hand runs of packets to
// stream gates or take received chunks, up to this many bytes in all. An
// object of many packets then leaves from the thread that sent it, and one
// received in many chunks (a packet per chunk from gates that keep packets
// apart) is rebuilt on the thread that read them, instead of the rest waking
// the handler's thread, which then hands the object back to the pump.
constexpr std::size_t InlineBytes = std::size_t(4) << 20;
// The most bytes of packets one call of a stream gate's dataOut takes.
constexpr std::size_t RunBytes = std::size_t(256) << 10;
// Queue nodes kept for reuse, and the largest room for a packet a kept node
// holds on to (a packet of the largest transfer size in use).
constexpr std::size_t MaxSpareNodes = 8;
constexpr std::size_t MaxSpareRoom = std::size_t(64) << 10;
// The most bytes of packets an object is cut into as it is queued; the rest
// of a larger one is written as it leaves, once the object as a whole has
// been checked against the readers' limits, so that a queue of large objects
// holds no second copy of them.
constexpr std::size_t MaxCutBytes = std::size_t(16) << 10;
// Below this no payload fits a packet.
constexpr std::uint32_t MinTransferSize = 12;
// Received bytes joined to those carried over from the chunk before: more
// than the longest carry (a boundary's two words) needs.
constexpr std::size_t CarryCompletion = 16;
// The most payload bytes of one object's packets joined for one call of its
// reader.
constexpr std::size_t MaxJoinedBytes = std::size_t(64) << 10;

std::uint32_t wordAt(std::string_view bytes, std::size_t offset)
{
    std::uint32_t word;
    std::memcpy(&word, bytes.data() + offset, 4);
    return word;
}

} // namespace

IOHandler::Incoming::Incoming() : txChainWord(GateMarker) {}

bool IOHandler::opensObject(std::string_view packet)
{
    return packet.size() >= 4 && wordAt(packet, 0) == GateMarker;
}

void IOHandler::Incoming::resetReceive()
{
    rxObject.reset();
    rxSerializer.reset();
    rxExpected = 0;
    rxConsumed = 0;
}

IOHandler::IOHandler() : Thread(true, 0) {}

IOHandler::~IOHandler()
{
    stopAndWait();
}

void IOHandler::addGate(std::shared_ptr<Gate> const& gate)
{
    std::unique_lock guard(lock, std::defer_lock);
    if (!guard.try_lock_for(LockTimeout)) {
        std::cerr << "IOHandler is blocked,cannot add Gate\n";
        return;
    }
    if (passThread == std::this_thread::get_id() && removedInPass.count(gate)) {
        renewedInPass.insert(gate);
        wakeUp();
        return;
    }
    gates.try_emplace(gate);
    gateCount.store(gates.size());
    wakeUp();
}

void IOHandler::removeGate(std::shared_ptr<Gate> const& gate)
{
    std::unique_lock guard(lock, std::defer_lock);
    if (!guard.try_lock_for(LockTimeout)) {
        std::cerr << "IOHandler is blocked,cannot remove Gate\n";
        return;
    }
    // What was handed over for the gate leaves with its records.
    queueHandedOver();
    auto found = gates.find(gate);
    if (found == gates.end()) {
        debugLine("Gate not found");
        return;
    }
    if (passThread == std::this_thread::get_id()) {
        // The pass walks the table and maybe this gate's records: both go
        // when it ends.
        removedInPass.insert(gate);
        renewedInPass.erase(gate);
        return;
    }
    forgetQueued(found->second);
    gates.erase(found);
    lastRecord = nullptr;
    gateCount.store(gates.size());
}

void IOHandler::forgetPeer(std::shared_ptr<Gate> const& gate, std::string const& peer)
{
    std::unique_lock guard(lock, std::defer_lock);
    if (!guard.try_lock_for(LockTimeout))
        return;
    auto found = gates.find(gate);
    // Inside a pass the peer table is being walked; its records stay.
    if (found != gates.end() && passThread != std::this_thread::get_id()) {
        auto record = found->second.find(peer);
        if (record == found->second.end())
            return;
        queuedObjects -= record->second.txQueue.size();
        found->second.erase(record);
        lastRecord = nullptr;
    }
}

namespace {

// The next of the chain words drawn ahead into `words`, drawn anew once
// they are used up: one draw of the generator per packet cost more than
// cutting the packet.
std::uint32_t nextChainWord(std::span<std::uint32_t> words, std::size_t& left)
{
    std::uint32_t word;
    do {
        if (left == 0) {
            SecureRandom::fill(words.data(), words.size_bytes());
            left = words.size();
        }
        word = words[--left];
    } while (word == GateMarker);
    return word;
}

// Chain words for the packets cut as an object is queued, outside the
// handler's lock: drawn ahead for each sending thread.
std::uint32_t queuedChainWord()
{
    thread_local std::array<std::uint32_t, 64> words{};
    thread_local std::size_t left = 0;
    return nextChainWord(words, left);
}

} // namespace

std::size_t IOHandler::cutWholeMessage(Message const& message, std::uint32_t uid, std::uint32_t size, Queued& node)
{
    // Every packet carries size - 8 bytes of the object's writer output (the
    // class UID and the body): the first opens with the marker, the others
    // with the word that closed the one before, and all but the last close
    // with a word of their own. As many packets as wholePacket cuts at most.
    std::size_t const carried = size - 8;
    std::size_t const most = std::max<std::size_t>(1, MaxCutBytes / size);
    // The writer output goes to this thread's room for it first; a message
    // of one packet is then copied, one of several cut from it.
    std::size_t const written = most * carried;
    thread_local std::unique_ptr<char[]> whole __attribute__((tls_model("initial-exec")));
    thread_local std::size_t wholeSize __attribute__((tls_model("initial-exec"))) = 0;
    if (wholeSize < written) {
        whole.reset(new char[written]);
        wholeSize = written;
    }
    char* const bytes = whole.get();
    std::memcpy(bytes, &uid, 4);
    char const* const end = message.writeWhole(bytes + 4, bytes + written);
    if (!end)
        return 0;
    auto const length = static_cast<std::size_t>(end - bytes);
    std::size_t const packets = (length + carried - 1) / carried;
    std::size_t const total = length + 4 + 8 * (packets - 1);
    char* const room = node.roomFor(std::max<std::size_t>(total, size));
    std::memcpy(room, &GateMarker, 4);
    std::size_t from = 0;
    for (char* packet = room;; packet += size) {
        std::size_t const part = std::min(carried, length - from);
        std::memcpy(packet + 4, bytes + from, part);
        from += part;
        if (from == length)
            break;
        std::uint32_t const word = queuedChainWord();
        std::memcpy(packet + size - 4, &word, 4);
        std::memcpy(packet + size, &word, 4);
    }
    node.cutSize = packets > 1 ? size : 0;
    return total;
}

std::size_t IOHandler::wholePacket(IOObject& object, std::uint32_t uid, std::uint32_t size, Queued& node)
{
    node.cutSize = 0;
    node.rest.reset();
    if (size < MinTransferSize)
        return 0;
    // Writing may log, and a forwarded log must not forward its own lines.
    OStreamBuffer::SendingGuard forwardedLog(&object, uid);
    // A message that fits the packets cut here is written whole once,
    // without a serialiser for it and its value (the bytes are those the
    // serialisers give), then cut into its packets.
    if (Message const* message = Message::exactly(object)) {
        if (std::size_t const length = cutWholeMessage(*message, uid, size, node))
            return length;
    }
    char* room = node.roomFor(size);
    // What the object's serialiser (ReconstStruct) writes: the class UID,
    // then the body through the object's own serialiser.
    std::memcpy(room, &GateMarker, 4);
    std::memcpy(room + 4, &uid, 4);
    unsigned long used = 8;
    std::unique_ptr<BaseSerialize> body(object.getSerializer(true));
    // The same room as cutPacket gives a packet's payload.
    if (!body)
        return used;
    if (!body->toBuffer(room, size - 4, used))
        return body->hasFailed() ? 0 : used;
    // The rest is cut as cutPacket cuts it: each further packet opens with
    // the word that closed the one before.
    std::size_t filled = 0;
    while (true) {
        filled += size;
        std::uint32_t const word = queuedChainWord();
        if (filled + size > MaxCutBytes) {
            std::memcpy(room + filled - 4, &word, 4);
            node.cutSize = size;
            node.rest = std::move(body);
            node.restWord = word;
            return filled;
        }
        room = node.roomKeeping(filled + size, filled);
        std::memcpy(room + filled - 4, &word, 4);
        char* const packet = room + filled;
        std::memcpy(packet, &word, 4);
        used = 4;
        if (body->toBuffer(packet, size - 4, used))
            continue;
        if (body->hasFailed())
            return 0;
        node.cutSize = size;
        return filled + used;
    }
}

bool IOHandler::sendObjectOverGate(std::shared_ptr<Gate> const& gate, std::string const& peer,
                                   std::shared_ptr<IOObject> const& object, bool lockHeld)
{
    if (!gate) {
        std::cerr << "Trying to send over unregistered Gate\n";
        return false;
    }
    return sendObjectOverGate(*gate, peer, object, lockHeld);
}

bool IOHandler::sendObjectOverGate(Gate& gate, std::string const& peer, std::shared_ptr<IOObject> const& object,
                                   bool lockHeld)
{
    // A writer keeps the same limits as the check, which then need not walk
    // the object again; an object of several packets is checked before any
    // of it leaves.
    std::uint32_t const uid = object ? object->getUID() : 0;
    // The packet is written outside the lock, into a queue node this thread
    // holds for it, which then joins the peer's queue as it is.
    thread_local std::list<Queued> writing __attribute__((tls_model("initial-exec")));
    if (writing.empty())
        writing.emplace_back();
    Queued& node = writing.front();
    std::size_t const length = object ? wholePacket(*object, uid, gate.TransferSize(), node) : 0;
    if ((length == 0 || node.rest) && gate.refusedAsTooLarge(object)) {
        node.rest.reset();
        return false;
    }
    std::unique_lock guard(lock, std::defer_lock);
    if (!lockHeld && !guard.try_lock_for(LockTimeout)) {
        node.rest.reset();
        std::cerr << "IOHandler is blocked in sendObjectOverGate\n";
        return false;
    }
    queueHandedOver();
    auto found = gates.find(&gate);
    if (found == gates.end() || removedDuringPass(found->first)) {
        node.rest.reset();
        std::cerr << "Trying to send over unregistered Gate\n";
        return false;
    }
    if (!object)
        return false;
    node.object = object;
    node.uid = uid;
    node.length = length;
    node.sent = 0;
    std::list<Queued>& queue = recordOf(found, peer).txQueue;
    queue.splice(queue.end(), writing, writing.begin());
    ++queuedObjects;
    if (!spareNodes.empty())
        writing.splice(writing.end(), spareNodes, spareNodes.begin());
    SendHere* hold = SendHere::innermost;
    if (hold && &hold->handler == this && !lockHeld && gate.movesOnAnyThread()) {
        hold->held.insert(found->first);
        return true;
    }
    wakeUp();
    return true;
}

bool IOHandler::handOver(std::shared_ptr<Gate> const& gate, std::string const& peer,
                         std::shared_ptr<IOObject> const& object)
{
    if (!gate || !object || gate->refusedAsTooLarge(object))
        return false;
    // Taken, the lock is taken again at once inside.
    std::unique_lock guard(lock, std::try_to_lock);
    if (guard.owns_lock())
        return sendObjectOverGate(gate, peer, object, false);
    {
        std::lock_guard hold(handOverLock);
        handedOver.push_back(HandedOver{gate, peer, object, object->getUID()});
        anyHandedOver.store(true);
    }
    wakeUp();
    return true;
}

void IOHandler::queueHandedOver()
{
    if (!anyHandedOver.load())
        return;
    std::vector<HandedOver> taken;
    {
        std::lock_guard hold(handOverLock);
        taken.swap(handedOver);
        anyHandedOver.store(false);
    }
    for (HandedOver& each : taken) {
        auto found = gates.find(each.gate);
        if (found != gates.end() && !removedInPass.count(each.gate))
            enqueue(found->second[each.peer], std::move(each.object), each.uid);
    }
}

IOHandler::Incoming& IOHandler::recordOf(GateTable::iterator gate, std::string const& peer)
{
    // Peer names are short: their bytes are compared in place, without a call.
    if (lastRecord && lastGate == gate->first.get() && shortbytes::same(lastPeer, peer))
        return *lastRecord;
    Incoming& record = gate->second[peer];
    lastGate = gate->first.get();
    lastPeer = peer;
    lastRecord = &record;
    return record;
}

void IOHandler::forgetQueued(PeerMap const& peers)
{
    for (auto const& [peer, record] : peers)
        queuedObjects -= record.txQueue.size();
}

void IOHandler::enqueue(Incoming& record, std::shared_ptr<IOObject> object, std::uint32_t uid)
{
    ++queuedObjects;
    if (spareNodes.empty()) {
        record.txQueue.emplace_back();
        record.txQueue.back().object = std::move(object);
        record.txQueue.back().uid = uid;
        return;
    }
    record.txQueue.splice(record.txQueue.end(), spareNodes, spareNodes.begin());
    Queued& queued = record.txQueue.back();
    queued.object = std::move(object);
    queued.length = 0;
    queued.uid = uid;
    queued.cutSize = 0;
    queued.sent = 0;
    queued.rest.reset();
}

void IOHandler::dequeue(Incoming& record)
{
    --queuedObjects;
    Queued& front = record.txQueue.front();
    front.object.reset();
    if (spareNodes.size() >= MaxSpareNodes || front.roomSize > MaxSpareRoom) {
        record.txQueue.pop_front();
        return;
    }
    front.length = 0;
    front.cutSize = 0;
    front.sent = 0;
    front.rest.reset();
    spareNodes.splice(spareNodes.begin(), record.txQueue, record.txQueue.begin());
}

IOHandler::SendHere::SendHere(IOHandler& handler) : handler(handler), outer(innermost)
{
    innermost = this;
}

IOHandler::SendHere::~SendHere()
{
    innermost = outer;
    if (held.empty())
        return;
    if (outer && &outer->handler == &handler) {
        outer->held.merge(held);
        return;
    }
    handler.passHeld(held);
}

void IOHandler::SendHere::sendHeldFrom(SendHere* first)
{
    for (SendHere* hold = first; hold; hold = hold->outer) {
        if (hold->held.empty())
            continue;
        GateSet gates;
        gates.merge(hold->held);
        hold->handler.passHeld(gates);
    }
}

void IOHandler::run()
{
    if (gateCount.load() == 0) {
        notifyWait(NoGateWaitMs);
        return;
    }
    if (!pass())
        notifyWait(IdleWaitMs);
}

bool IOHandler::pass()
{
    std::unique_lock guard(lock, std::defer_lock);
    if (!guard.try_lock_for(LockTimeout)) {
        std::cerr << "IOHandler is blocked\n";
        return false;
    }
    return passLocked();
}

void IOHandler::passNow()
{
    passHere(nullptr);
}

void IOHandler::passNowOver(std::shared_ptr<Gate> const& gate)
{
    if (!gate)
        return;
    GateSet const only(gate);
    passHere(&only);
}

bool IOHandler::receiveNow(std::shared_ptr<Gate> const& gate, std::string const& peer, std::string_view bytes)
{
    if (!gate || bytes.empty())
        return false;
    std::unique_lock guard(lock, std::defer_lock);
    // Inside a pass of this thread the tables are being walked.
    if (!guard.try_lock() || passThread == std::this_thread::get_id())
        return false;
    offered = Offer{gate.get(), &peer, bytes};
    GateSet const only(gate);
    passLocked(&only);
    bool const taken = offered.gate == nullptr;
    offered = Offer{};
    if (!taken)
        return false;
    // The pass sent what waited before it took the bytes; what their
    // objects queued for the gate goes on as passNowOver would move it (the
    // lock is re-entrant). Nothing queued: no pass would move anything.
    auto found = gates.find(gate);
    if (found != gates.end() &&
        std::any_of(found->second.begin(), found->second.end(),
                    [](PeerMap::value_type const& entry) { return !entry.second.txQueue.empty(); }))
        passHere(&only);
    return true;
}

bool IOHandler::lockForPass(std::unique_lock<RecursiveTimedMutex>& guard)
{
    // The lock is re-entrant: taken by this thread's own pass, the tables
    // are being walked and stay untouched.
    if (guard.try_lock() && passThread != std::this_thread::get_id())
        return true;
    if (guard.owns_lock())
        guard.unlock();
    wakeUp();
    return false;
}

void IOHandler::passHere(GateSet const* only)
{
    std::unique_lock guard(lock, std::defer_lock);
    if (!lockForPass(guard))
        return;
    bool moved = false;
    bulkBytes = 0;
    for (int i = 0;; ++i) {
        std::size_t const bulkBefore = bulkBytes;
        moved = passLocked(only);
        bool const bulkGoesOn = bulkBytes > bulkBefore && bulkBytes < InlineBytes;
        if (!moved || (i + 1 >= InlinePasses && !bulkGoesOn))
            break;
    }
    guard.unlock();
    // What is left goes on in the handler's thread.
    if (moved)
        wakeUp();
}

void IOHandler::passHeld(GateSet const& held)
{
    std::unique_lock guard(lock, std::defer_lock);
    if (!lockForPass(guard))
        return;
    bool moved = false;
    bool left = false;
    bulkBytes = 0;
    for (int i = 0;; ++i) {
        std::size_t const bulkBefore = bulkBytes;
        moved = sendPass(held, left);
        bool const bulkGoesOn = bulkBytes > bulkBefore && bulkBytes < InlineBytes;
        if (!moved || !left || (i + 1 >= InlinePasses && !bulkGoesOn))
            break;
    }
    guard.unlock();
    if (moved && left)
        wakeUp();
}

bool IOHandler::sendPass(GateSet const& only, bool& left)
{
    queueHandedOver();
    passThread = std::this_thread::get_id();
    PassClock clock;
    bool moved = false;
    left = false;
    only.forEach([&](std::shared_ptr<Gate> const& gate) {
        if (clock.overTime || removedDuringPass(gate))
            return;
        auto found = gates.find(gate);
        if (found != gates.end() && sendRound(gate, found->second, clock, left))
            moved = true;
    });
    endPass();
    return moved;
}

bool IOHandler::sendRound(std::shared_ptr<Gate> const& held, PeerMap& peers, PassClock& clock, bool& left)
{
    Gate& gate = *held;
    // Links are shared only between peers with objects queued: one such
    // peer alone needs none of them.
    PeerMap::value_type* sender = nullptr;
    bool several = false;
    for (auto& entry : peers) {
        if (entry.second.txQueue.empty())
            continue;
        several = sender != nullptr;
        if (several)
            break;
        sender = &entry;
    }
    if (!sender)
        return false;
    if (!several) {
        Incoming& record = sender->second;
        if (removedDuringPass(held))
            return false;
        if (clock.passed() || (!record.sending() && !gate.readyForObject(sender->first))) {
            left = true;
            return false;
        }
        sendPacket(gate, sender->first, record);
        if (!record.txQueue.empty())
            left = true;
        return true;
    }
    return sendRoundShared(held, peers, clock, left);
}

bool IOHandler::sendRoundShared(std::shared_ptr<Gate> const& held, PeerMap& peers, PassClock& clock, bool& left)
{
    Gate& gate = *held;
    bool moved = false;
    // Streams that carry an object in progress take no other object's
    // packets until it is out.
    busyLinks.clear();
    for (auto& [peer, record] : peers)
        if (record.sending())
            busyLinks.insert(gate.linkOf(peer));
    for (auto& [peer, record] : peers) {
        if (record.txQueue.empty() || removedDuringPass(held))
            continue;
        // Only a peer with something to send takes time: the clock is not
        // read for every idle peer of a hub in every pass.
        if (clock.passed()) {
            left = true;
            break;
        }
        if (!record.sending()) {
            std::string link = gate.linkOf(peer);
            if (busyLinks.contains(link) || !gate.readyForObject(peer)) {
                left = true;
                continue;
            }
            busyLinks.insert(std::move(link));
        }
        sendPacket(gate, peer, record);
        moved = true;
        if (!record.txQueue.empty())
            left = true;
    }
    return moved;
}

bool IOHandler::passLocked(GateSet const* only)
{
    queueHandedOver();
    passThread = std::this_thread::get_id();
    PassClock clock;
    bool moved = false;
    bool left = false;
    for (auto at = gates.begin(); at != gates.end(); ++at) {
        auto& [gate, peers] = *at;
        if (removedDuringPass(gate) || (only && !only->contains(gate)))
            continue;
        if (queuedObjects > 0 && sendRound(gate, peers, clock, left))
            moved = true;
        if (clock.overTime)
            break;
        if (removedDuringPass(gate))
            continue;
        if (offered.gate == gate.get()) {
            Offer const offer = std::exchange(offered, Offer{});
            bulkBytes += offer.bytes.size();
            receive(*gate, *offer.peer, recordOf(at, *offer.peer), offer.bytes);
            moved = true;
            continue;
        }
        std::string peer;
        chunk.clear();
        if (gate->getIncData(peer, chunk) && !chunk.empty() && !removedDuringPass(gate)) {
            // The time a chunk takes counts towards the pass's limit.
            clock.start();
            std::string data = std::move(chunk);
            bulkBytes += data.size();
            receive(*gate, peer, recordOf(at, peer), data);
            chunk = std::move(data);
            moved = true;
        }
    }
    endPass();
    return moved;
}

void IOHandler::endPass()
{
    if (!removedInPass.empty()) {
        lastRecord = nullptr;
        for (std::shared_ptr<Gate> const& gate : removedInPass) {
            if (renewedInPass.count(gate)) {
                PeerMap& peers = gates[gate];
                forgetQueued(peers);
                peers.clear();
            } else if (auto found = gates.find(gate); found != gates.end()) {
                forgetQueued(found->second);
                gates.erase(found);
            }
        }
        removedInPass.clear();
        renewedInPass.clear();
        gateCount.store(gates.size());
    }
    passThread = std::thread::id();
}

std::uint32_t IOHandler::chainWord() { return nextChainWord(chainWords, chainWordsLeft); }

bool IOHandler::PassClock::passed()
{
    if (!started) {
        start();
        return false;
    }
    overTime = std::chrono::steady_clock::now() - begun > PassLimit;
    return overTime;
}

bool IOHandler::cutPacket(Gate& gate, Incoming& record, char* bytes, std::size_t& length)
{
    std::uint32_t size = gate.TransferSize();
    if (!record.txSerializer)
        record.txSerializer.reset(BaseSerialize::createSerializer(record.txQueue.front().object, true));
    std::memcpy(bytes, &record.txChainWord, 4);
    unsigned long used = 4;
    if (record.txSerializer->toBuffer(bytes, size - 4, used)) {
        debugLine("Something left todo...");
        record.txChainWord = chainWord();
        std::memcpy(bytes + size - 4, &record.txChainWord, 4);
        length = size;
        return true;
    }
    record.txSerializer.reset();
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("BaseSerialize count is " + std::to_string(BaseSerialize::bCount.load()));
    dequeue(record);
    record.txChainWord = GateMarker;
    length = used;
    return false;
}

void IOHandler::sendPacket(Gate& gate, std::string const& peer, Incoming& record)
{
    if (record.txQueue.empty())
        return;
    Queued& front = record.txQueue.front();
    OStreamBuffer::SendingGuard forwardedLog(front.object.get(), front.uid);
    debugLine("Starting serialize");
    std::uint32_t size = gate.TransferSize();
    if (size < MinTransferSize) {
        std::cerr << "Transfer size " << size << " of gate " << gate.getName() << " is too small, "
                  << record.txQueue.size() << " objects dropped\n";
        queuedObjects -= record.txQueue.size();
        record.txQueue.clear();
        record.txSerializer.reset();
        record.txChainWord = GateMarker;
        return;
    }
    bool const runs = gate.takesPacketRuns();
    if (!record.txSerializer) {
        // Cut when it was queued: the packet goes out as it is, and its
        // object is let go of after that. A transfer size changed since
        // then that no longer fits it has the object written again.
        if (front.length != 0 && front.cutSize == 0 && front.length <= size - 4) {
            gate.dataOut(peer, front.packet());
            if (runs)
                bulkBytes += front.length;
            dequeue(record);
            return;
        }
        // Packets cut for another transfer size are written again, unless
        // some of them have left: the object then ends as it began.
        if (front.cutSize != 0 && front.sent == 0 && front.cutSize != size) {
            front.length = 0;
            front.cutSize = 0;
            front.rest.reset();
        }
        if (front.cutSize != 0) {
            // The packets' grouping into writes as cutPacket's runs group
            // them: one packet, or as many as a run holds.
            std::size_t const step = front.cutSize;
            std::size_t const most = runs ? std::max<std::size_t>(RunBytes, step) / step * step : step;
            std::size_t const out = std::min(most, front.length - front.sent);
            gate.dataOut(peer, front.packet().substr(front.sent, out));
            if (runs)
                bulkBytes += out;
            front.sent += out;
            if (front.sent < front.length)
                return;
            if (!front.rest) {
                dequeue(record);
                return;
            }
            // The rest is cut as it leaves, opening with the word the last
            // packet closed with.
            record.txSerializer = std::move(front.rest);
            record.txChainWord = front.restWord;
            front.length = 0;
            front.cutSize = 0;
            front.sent = 0;
            if (!runs)
                return;
        }
    }
    std::size_t length;
    if (!runs) {
        if (record.txPacket.size() != size)
            record.txPacket.resize(size);
        cutPacket(gate, record, record.txPacket.data(), length);
        gate.dataOut(peer, std::string_view(record.txPacket.data(), length));
        return;
    }
    // A stream takes the packets of one object in one write, as many as
    // fit a run: one system call instead of one per packet. They are cut
    // into the run in place.
    std::string& run = record.txRun;
    std::size_t filled = 0;
    std::size_t const room = std::max<std::size_t>(RunBytes, size);
    if (run.size() < room)
        run.resize(room);
    bool more;
    do {
        more = cutPacket(gate, record, run.data() + filled, length);
        filled += length;
    } while (more && filled + size <= run.size());
    gate.dataOut(peer, std::string_view(run.data(), filled));
    bulkBytes += filled;
}

void IOHandler::receive(Gate& gate, std::string const& peer, Incoming& record, std::string_view bytes)
{
    if (!record.rxCarry.empty()) {
        // Bytes carried over (at most a boundary's two words) are completed
        // from the front of the new ones alone; the rest of them is not
        // copied. What such a pass carries again is the tail of the bytes it
        // took, which the rest then continues.
        std::size_t const taken = std::min(bytes.size(), CarryCompletion);
        std::string joined = std::move(record.rxCarry);
        record.rxCarry.clear();
        joined.append(bytes.substr(0, taken));
        receiveRun(gate, peer, record, joined);
        std::size_t const again = record.rxCarry.size();
        if (taken == bytes.size() || again > taken)
            return;
        record.rxCarry.clear();
        bytes.remove_prefix(taken - again);
    }
    receiveRun(gate, peer, record, bytes);
}

void IOHandler::receiveRun(Gate& gate, std::string const& peer, Incoming& record, std::string_view bytes)
{
    auto size = static_cast<std::int64_t>(gate.TransferSize());
    while (!bytes.empty()) {
        if (!record.rxSerializer) {
            std::size_t at = bytes.find(gateMarkerBytes());
            if (at == std::string_view::npos) {
                // Up to three trailing bytes may begin a marker.
                if (bytes.size() >= 4) {
                    gate.dataReceived(peer, bytes.substr(0, bytes.size() - 3));
                    bytes.remove_prefix(bytes.size() - 3);
                }
                record.rxCarry.assign(bytes);
                return;
            }
            record.rxObject.reset();
            if (at > 0)
                gate.dataReceived(peer, bytes.substr(0, at));
            bytes.remove_prefix(at + 4);
            record.rxExpected = size - 4;
            record.rxConsumed = 0;
            record.rxBudget = DecodeBudget(MaxWireObjectBytes);
            record.rxSerializer.reset(BaseSerialize::createSerializer(record.rxObject, true));
            continue;
        }
        std::int64_t due = record.rxExpected - 4 - record.rxConsumed;
        if (due < 0) {
            std::cerr << "bytes remain got negative, fire programmer\n";
            record.resetReceive();
            continue;
        }
        if (due == 0) {
            if (bytes.size() < 8) {
                record.rxCarry.assign(bytes);
                return;
            }
            if (wordAt(bytes, 0) != wordAt(bytes, 4)) {
                std::cerr << "transfer test fail,reset\n";
                record.resetReceive();
                continue;
            }
            record.rxExpected += size;
            record.rxConsumed += 8;
            bytes.remove_prefix(8);
            if (static_cast<std::uint64_t>(record.rxConsumed) > MaxWireObjectBytes) {
                std::cerr << "Received object exceeds " << MaxWireObjectBytes << " bytes, dropped\n";
                record.resetReceive();
            }
            continue;
        }
        unsigned long used = 0;
        auto offered = static_cast<unsigned long>(std::min<std::int64_t>(due, static_cast<std::int64_t>(bytes.size())));
        // Further packets of the object that these bytes hold go to the
        // reader in the same call, their payloads joined: each call resumes
        // the object's fields where the one before stopped, which costs more
        // than the copy wherever a boundary falls among fields.
        std::size_t const joinedBoundaries = joinPackets(bytes, offered, size, record.rxConsumed);
        char const* const from = joinedBoundaries > 0 ? joinedPayloads.data() : bytes.data();
        if (joinedBoundaries > 0)
            offered = static_cast<unsigned long>(joinedPayloads.size());
        record.rxBudget.setWireUsed(static_cast<std::uint64_t>(record.rxConsumed));
        bool more;
        {
            DecodeBudget::Scope charging(record.rxBudget);
            more = record.rxSerializer->fromBuffer(from, offered, used);
        }
        // The boundaries the reader went past, and what it took of `bytes`.
        std::size_t const crossed = boundariesBefore(used, static_cast<std::size_t>(due), size, joinedBoundaries);
        std::size_t const taken = used + 8 * crossed;
        if (!more) {
            bool failed = record.rxSerializer->hasFailed();
            std::shared_ptr<IOObject> object = std::move(record.rxObject);
            record.resetReceive();
            bytes.remove_prefix(taken);
            if (failed || !object)
                std::cerr << "Received object could not be read, dropped\n";
            // The object was made from its class UID, which names one
            // class: its exact type tells a gate command.
            else if (IOObject const& held = *object; typeid(held) != typeid(GateCommand) ||
                     !gate.commandReceived(peer, std::static_pointer_cast<GateCommand>(object)))
                gate.notifyReceived(peer, object);
            continue;
        }
        if (used == 0) {
            std::cerr << "Received object stalled, dropped\n";
            record.resetReceive();
            continue;
        }
        record.rxConsumed += static_cast<std::int64_t>(taken);
        record.rxExpected += size * static_cast<std::int64_t>(crossed);
        bytes.remove_prefix(taken);
    }
}

std::size_t IOHandler::joinPackets(std::string_view bytes, std::size_t due, std::int64_t transferSize,
                                   std::int64_t consumed)
{
    if (transferSize < static_cast<std::int64_t>(MinTransferSize))
        return 0;
    auto const payload = static_cast<std::size_t>(transferSize) - 8;
    std::size_t at = due;
    std::size_t boundaries = 0;
    std::uint64_t wire = static_cast<std::uint64_t>(consumed) + due;
    // A boundary is joined only with its words in agreement, within the
    // object's limit and with payload after it: anything else is left to the
    // packet-by-packet path, which refuses or carries it as it always has.
    while (bytes.size() > at + 8 && wordAt(bytes, at) == wordAt(bytes, at + 4) && wire + 8 <= MaxWireObjectBytes) {
        std::size_t const take = std::min(payload, bytes.size() - at - 8);
        if (boundaries == 0) {
            if (due + take > MaxJoinedBytes)
                break;
            joinedPayloads.assign(bytes.data(), due);
        } else if (joinedPayloads.size() + take > MaxJoinedBytes) {
            break;
        }
        joinedPayloads.append(bytes.data() + at + 8, take);
        ++boundaries;
        wire += 8 + take;
        at += 8 + take;
        if (take < payload)
            break;
    }
    return boundaries;
}

std::size_t IOHandler::boundariesBefore(std::size_t used, std::size_t due, std::int64_t transferSize,
                                        std::size_t joinedBoundaries)
{
    // The k-th joined boundary stands after due + k * payload bytes of the
    // joined payloads; the reader went past it when it took more than that.
    if (joinedBoundaries == 0 || used <= due)
        return 0;
    auto const payload = static_cast<std::size_t>(transferSize) - 8;
    return std::min(joinedBoundaries, (used - due + payload - 1) / payload);
}

} // namespace qv2core
