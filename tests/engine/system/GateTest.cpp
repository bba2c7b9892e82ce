/*
 * Drives gates without a network. MemoryGate keeps what it is given until a test takes it;
 * StreamGate frames objects into packets that a test carries, whole or cut, to a second gate's
 * dataIn. Outgoing objects pass sendObject and, with an own send thread, a queue that ends in
 * performSend; incoming bytes end in commandReceived, notifyReceived or dataReceived. A gate has
 * to be enabled before its threads and connections exist. The log buffer and the debug flag belong
 * to the whole process, so tests that change them put them back.
 */
#include "engine/assembly/RegisterLib.h"
#include "engine/system/GateRecords.h"
#include "engine/system/Message.h"
#include "engine/system/MultiGate.h"
#include "engine/value/BaseSerialize.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/MemoryGate.h"
#include "tests/support/RawObject.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/StreamText.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace {

using namespace std::chrono_literals;

// A system that keeps what gates hand it.
class RecordingSystem : public TestSystem {
public:
    void acceptMessage(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& gate,
                       std::string const& peer) override
    {
        messages.emplace_back(message, peer);
    }
    void acceptObject(std::shared_ptr<IOObject>& object) override { objects.push_back(object); }

    // Kept apart from objects, so that a test can tell which of the two ways a gate chose for what
    // it received.
    std::vector<std::pair<std::shared_ptr<Message>, std::string>> messages;
    std::vector<std::shared_ptr<IOObject>> objects;
};

class GateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // exchange reads the old flag and clears it in one step. Debug lines stay off by default
        // here because several tests compare logged text or forwarded packets exactly.
        debugWas = debugLog.exchange(false);
        registerLib();
    }
    // The debug flag is left as the test found it: later tests read it.
    void TearDown() override { debugLog.store(debugWas); }

    bool debugWas = false;

    TestEngine engine;
};

TEST_F(GateTest, AFreshGateIsOnReadyAndSilent)
{
    auto gate = engine.addDriver<MemoryGate>("gate");
    EXPECT_TRUE(gate->getQvEnabled());
    EXPECT_TRUE(gate->IsReady());
    EXPECT_EQ(gate->TransferSize(), 1024u);
    std::string peer = "p";
    std::string bytes = "b";
    // The qualified call bypasses an override in MemoryGate and reaches the base version, which
    // has no data: it returns false and must leave both arguments as they were.
    EXPECT_FALSE(gate->Gate::getIncData(peer, bytes));
    EXPECT_EQ(peer, "p");
    EXPECT_EQ(bytes, "b");
    EXPECT_TRUE(static_cast<bool>(gate->member("cfg")["qvEnable"]));
    EXPECT_EQ(callMethod(*gate, "logTo", {PNewValue("dev")}), Error::ERRROR); // not enabled
}

TEST_F(GateTest, TheTransferSwitchComesFromTheStoredConfiguration)
{
    // A stored configuration, the state of the switch it should lead to, and whether init writes
    // the completed configuration back. Without a stored qvEnable the switch comes on and is
    // saved; a stored false is kept.
    struct Case {
        char const* stored;
        bool expected;
        bool saved;
    };
    // The stored configuration: a map with startEnabled, and qvEnable or not.
    for (Case const& c : {Case{"19 02 00 00 00 08 00 00 00 71 76 45 6E 61 62 6C 65 00 00 0C 00 00 00 73 74 61 72 74 45 "
                               "6E 61 62 6C 65 64 00 00",
                               false, false},
                          Case{"19 01 00 00 00 0C 00 00 00 73 74 61 72 74 45 6E 61 62 6C 65 64 00 00", true, true}}) {
        std::stringstream stored(bytes(c.stored));
        IOCon config(stored);
        auto gate = std::make_shared<MemoryGate>();
        StrMap& drivers = System::globalVals["drv"].SMap();
        auto [entry, added] = drivers.try_emplace(c.saved ? "saved" : "kept");
        // A PNewValue made from the entry's address writes through to the entry, so this registers
        // the gate in the drv map.
        PNewValue(&entry->second) = gate;
        // The name has to be set before init, since init may save the configuration and the name
        // decides the folder. The pointer goes to the map's own key, so it is valid as long as the
        // entry is.
        gate->setName(&entry->first);
        gate->init(&config);
        EXPECT_EQ(static_cast<bool>(gate->member("cfg")["qvEnable"]), c.expected);
        EXPECT_EQ(std::ifstream(engine.saveFolder.path() + "/saved.drv/cfg.dat").good(), c.saved);
        gate->enable();
        EXPECT_EQ(gate->getQvEnabled(), c.expected);
        gate->disable();
    }
}

TEST_F(GateTest, AGateWithTheSwitchOffIsRegisteredNowhere)
{
    auto gate = engine.addDriver<MemoryGate>("gate");
    gate->member("cfg")["qvEnable"] = false;
    gate->enable();
    gate->up();
    EXPECT_TRUE(engine.system->getGates().empty());
    ErrorCapture errors;
    EXPECT_FALSE(gate->sendObject("peer", std::make_shared<StreamData>("x")));
    EXPECT_EQ(errors.text(), "Trying to send over unregistered Gate\n");

    gate->member("cfg")["qvEnable"] = true;
    // The changed setting takes effect with the next enable and up; no disable is needed in
    // between.
    gate->enable();
    gate->up();
    EXPECT_EQ(engine.system->getGates().size(), 1u);
    EXPECT_TRUE(gate->sendObject("peer", std::make_shared<StreamData>("x")));
    // IsReady returns a reference, so the test can set the state directly. The gate stays
    // registered but refuses to send, which gives another message than before.
    gate->IsReady() = false;
    EXPECT_FALSE(gate->sendObject("peer", std::make_shared<StreamData>("x")));
    // The comparison is exact although "unregistered" was reported earlier: text() hands out only
    // what has come since it was last called.
    EXPECT_EQ(errors.text(), "Gate not ready at the moment\n");
    gate->disable();
    EXPECT_TRUE(engine.system->getGates().empty());
}

TEST_F(GateTest, ObjectsNoReaderTakesAreNotSent)
{
    auto gate = engine.addDriver<MemoryGate>("gate");
    // With its own send thread chosen but not yet enabled, the gate queues objects and nothing
    // drains them, so takeQueued shows exactly what was accepted.
    gate->setOwnSendThread(true);
    PNewValue deep;
    // The loop includes MaxSerialDepth itself and so builds MaxSerialDepth + 1 arrays around the
    // empty value, one level more than the limit.
    for (unsigned level = 0; level <= MaxSerialDepth; ++level) {
        PNewValue outer(V_ARRAY);
        RegisterCopy(outer.Vector().emplace_back(), deep);
        deep = std::move(outer);
    }
    auto object = std::make_shared<PNewValue>(deep);
    ErrorCapture errors;
    EXPECT_FALSE(gate->sendObject("p", object));
    EXPECT_FALSE(gate->sendPriorityObject("p", object));
    EXPECT_NE(errors.text().find("not sent"), std::string::npos) << errors.text();
    EXPECT_TRUE(gate->sendObject("p", std::make_shared<StreamData>("x")));
    // Both refusals must happen before queuing. One entry, the plain text, shows that neither
    // nested value got in, not even by the priority way.
    std::vector<Gate::Entry> queued = gate->takeQueued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].second->getUID(), StreamDataUID);
}

TEST_F(GateTest, TheOwnSendQueueHoldsAHundredAndPriorityMakesRoom)
{
    auto gate = engine.addDriver<MemoryGate>("gate");
    gate->setOwnSendThread(true);
    // The gate is not enabled yet, so these hundred entries, for peers "0" to "99", stay in the
    // queue and fill it.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(gate->sendObject(std::to_string(i), std::make_shared<StreamData>("x")));
    EXPECT_FALSE(gate->sendObject("100", std::make_shared<StreamData>("x")));
    EXPECT_TRUE(gate->sendPriorityObject("first", std::make_shared<StreamData>("x")));
    std::vector<Gate::Entry> queued = gate->takeQueued();
    ASSERT_EQ(queued.size(), 100u);
    EXPECT_EQ(queued.front().first, "first");
    // The priority entry went to the front and the newest one, "99", was dropped for it: the
    // length stays 100 and the last entry is now "98".
    EXPECT_EQ(queued.back().first, "98");

    // The send thread hands each entry to performSend, and a stop ends it
    // without waiting out its queue wait.
    gate->enable();
    gate->sendObject("late", std::make_shared<StreamData>("x"));
    // Sending happens on another thread, so the test polls. The ten seconds only bound a failing
    // run; a working gate ends the loop as soon as the entry arrives.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<MemoryGate::Received> sent;
    while (sent.empty() && std::chrono::steady_clock::now() < deadline) {
        sent = gate->takeReceived();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "late");
    auto before = std::chrono::steady_clock::now();
    // The queue is empty, so the send thread is waiting for work; disable has to wake it and not
    // let the wait run out.
    gate->disable();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

TEST_F(GateTest, TheOwnSendThreadStopsAndStartsAgain)
{
    auto gate = engine.addDriver<MemoryGate>("gate");
    gate->setOwnSendThread(true);
    // Several rounds, because a gate may stop properly once and still fail to start a second
    // thread, or carry its stop request over into the next start.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        gate->enable();
        ASSERT_TRUE(gate->sendObject(std::to_string(round), std::make_shared<StreamData>("x")));
        std::vector<MemoryGate::Received> sent;
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (sent.empty() && std::chrono::steady_clock::now() < deadline) {
            sent = gate->takeReceived();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(sent.size(), 1u);
        // The peer name is the number of the round, so an entry left over from an earlier round
        // would not be mistaken for this one.
        EXPECT_EQ(sent[0].first, std::to_string(round));
        gate->disable();
        // This is checked right after disable returns, without polling: the thread has to be
        // finished by then, not just asked to stop.
        EXPECT_FALSE(gate->isRunning());
    }
}

TEST_F(GateTest, ReceivedObjectsGoToTheSystemByClass)
{
    auto system = std::make_shared<RecordingSystem>();
    // Gates reach the system through this static pointer, so replacing it sends what they receive
    // to the recorder.
    System::sys = system;
    auto gate = engine.addDriver<MemoryGate>("gate");
    gate->toSystem = true;

    std::shared_ptr<IOObject> message = std::make_shared<Message>();
    EXPECT_TRUE(gate->notifyReceived("peer1", message));
    ASSERT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(system->messages[0].first, message);
    EXPECT_EQ(system->messages[0].second, "peer1");

    auto data = std::make_shared<StreamData>("out");
    std::shared_ptr<IOObject> object = data;
    EXPECT_TRUE(gate->notifyReceived("peer2", object));
    ASSERT_EQ(system->objects.size(), 1u);
    // acceptObject has no parameter for the peer, so the gate writes the sender into the object's
    // idf before handing it over. A message needs no such step, as acceptMessage gets the peer
    // separately.
    EXPECT_EQ(data->idf, "peer2");

    ErrorCapture errors;
    std::shared_ptr<IOObject> other = std::make_shared<GateCommand>();
    // A class that is neither a message nor stream data is refused: notifyReceived returns false,
    // the system sees nothing, and the error names the class number.
    EXPECT_FALSE(gate->notifyReceived("peer3", other));
    EXPECT_EQ(system->objects.size(), 1u);
    EXPECT_NE(errors.text().find("dropped a received object of class 17"), std::string::npos);
}

TEST_F(GateTest, LogToRedirectsTheLogStreamToTheNewestTargetAndSizeZeroEndsIt)
{
    // Kept so that the checks below can tell by address whether the log writes to its own buffer
    // again or to a forwarding one.
    std::streambuf* original = std::clog.rdbuf();
    auto first = engine.addDriver<MemoryGate>("first");
    auto second = engine.addDriver<MemoryGate>("second");
    for (auto const& gate : {first, second}) {
        gate->enable();
        gate->up();
    }
    // Without a target the call fails even on an enabled gate; the size may be left out, but the
    // target may not.
    EXPECT_EQ(callMethod(*first, "logTo", {}), Error::ERRROR);
    EXPECT_EQ(callMethod(*first, "logTo", {PNewValue("devA"), PNewValue(100)}), Error::OK);
    // Moving the log to another gate succeeds.
    EXPECT_EQ(callMethod(*second, "logTo", {PNewValue("devB"), PNewValue(100)}), Error::OK);
    std::clog << "hello\n";

    // One pass of the I/O handler, run by hand, moves what is waiting in the gates, so the test
    // decides when packets appear.
    System::ioHandler.pass();
    EXPECT_TRUE(first->takePackets().empty());
    std::vector<MemoryGate::Packet> packets = second->takePackets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].first, "devB/Log");
    // The 6 is the length of "hello" with its line end. This gate adds no length word in front,
    // unlike StreamGate, whose packets begin with one.
    EXPECT_EQ(hex(packets[0].second), "9A E2 51 C7 12 00 00 00 " + hex(bytes("06 00 00 00") + "hello\n"));

    // A size of 0 (also left out) ends the forwarding, whichever gate asks:
    // the log writes where it wrote before and no gate sends it any more.
    EXPECT_EQ(callMethod(*first, "logTo", {PNewValue("devA")}), Error::OK);
    EXPECT_EQ(std::clog.rdbuf(), original);
    EXPECT_TRUE(std::clog.good());
    std::clog << "after\n";
    System::ioHandler.pass();
    EXPECT_TRUE(first->takePackets().empty());
    EXPECT_TRUE(second->takePackets().empty());
    // Nothing forwarded: switching off again is no error either.
    EXPECT_EQ(callMethod(*second, "logTo", {PNewValue("devB"), PNewValue(0)}), Error::OK);
    EXPECT_EQ(std::clog.rdbuf(), original);
    // Forwarding again after it was ended works as at first.
    EXPECT_EQ(callMethod(*first, "logTo", {PNewValue("devA"), PNewValue(100)}), Error::OK);
    EXPECT_NE(std::clog.rdbuf(), original);
    EXPECT_EQ(callMethod(*first, "logTo", {PNewValue("devA"), PNewValue(0)}), Error::OK);
    EXPECT_EQ(std::clog.rdbuf(), original);
}

TEST_F(GateTest, ALineSentOverAGateMayLogWhileItIsSent)
{
    std::streambuf* original = std::clog.rdbuf();
    auto gate = engine.addDriver<MemoryGate>("gate");
    gate->enable();
    gate->up();
    ASSERT_EQ(callMethod(*gate, "logTo", {PNewValue("dev"), PNewValue(100)}), Error::OK);
    // Handing the line to the gate writes a debug line into the same log.
    debugLog.store(true);
    // The debug line arises while the first line is still being passed on. A lock held over the
    // sending and taken again for logging would hang the test here.
    std::clog << "hello\n";
    debugLog.store(false);
    // rdbuf(original) puts the old buffer back and returns the forwarding one, which nothing uses
    // from then on and the test deletes. The line itself is already with the gate, so the pass
    // below still finds it.
    delete std::clog.rdbuf(original);

    System::ioHandler.pass();
    std::vector<MemoryGate::Packet> packets = gate->takePackets();
    ASSERT_FALSE(packets.empty());
    EXPECT_NE(packets[0].second.find("hello\n"), std::string::npos);
}

TEST_F(GateTest, AForwardedLogWithDebugLinesOnCarriesEachLineOnceAndFallsQuiet)
{
    std::streambuf* original = std::clog.rdbuf();
    auto gate = engine.addDriver<MemoryGate>("gate");
    gate->enable();
    gate->up();
    ASSERT_EQ(callMethod(*gate, "logTo", {PNewValue("dev"), PNewValue(100)}), Error::OK);
    // Sending a forwarded line writes debug lines (queuing it, framing it);
    // were they forwarded in turn, every send would bring the next.
    debugLog.store(true);
    std::clog << "hello\n";
    std::string carried;
    int quietPasses = 0;
    // Three empty passes in a row count as quiet, since a single one could fall between two
    // packets. If each sent line brought another, the counter would never reach 3 and the limit of
    // 50 passes would end the loop.
    for (int pass = 0; pass < 50 && quietPasses < 3; ++pass) {
        System::ioHandler.pass();
        std::vector<MemoryGate::Packet> packets = gate->takePackets();
        quietPasses = packets.empty() ? quietPasses + 1 : 0;
        for (auto const& packet : packets)
            carried += packet.second;
    }
    debugLog.store(false);
    EXPECT_EQ(quietPasses, 3) << carried;
    auto count = [&](std::string const& text) {
        std::size_t found = 0;
        // The search goes on one character after each hit, so a line that was carried twice is
        // counted twice, even within one packet.
        for (auto at = carried.find(text); at != std::string::npos; at = carried.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("hello\n"), 1u);
    // A debug line of other origin is still forwarded.
    debugLog.store(true);
    // Guards against the simple cure of dropping every debug line: only those that arise from
    // sending the log itself may be held back.
    debugLine("from elsewhere");
    debugLog.store(false);
    System::ioHandler.pass();
    for (auto const& packet : gate->takePackets())
        carried += packet.second;
    EXPECT_EQ(count("from elsewhere\n"), 1u);
    EXPECT_EQ(callMethod(*gate, "logTo", {PNewValue("dev"), PNewValue(0)}), Error::OK);
    EXPECT_EQ(std::clog.rdbuf(), original);
}

// A multi-peer gate with its own send thread, wired to a partner: what it
// writes arrives at the partner's dataIn as from "near".
class StreamGate : public MultiGate {
public:
    std::string Idf() const override { return "streamgate"; }
    void performSend(Entry& entry) override
    {
        // This has to come before the first write. A long object fills packets while it is still
        // being written, and dataOut labels each with this destination.
        destination = entry.first;
        // Marker, class number, then the object's own bytes. The order is fixed, since the
        // receiver needs the class before it can make an object to read the body into.
        mainCon->write(Gate::TID).write(static_cast<std::uint32_t>(entry.second->getUID()));
        mainCon->writeObj(*entry.second);
        // Sends the last, partly filled packet; a short object leaves the gate only here.
        mainCon->flush();
        mainCon->resetBufferSync();
    }
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override
    {
        // The lists are filled on whichever thread the gate works on and emptied by the test, so
        // each access to them takes the lock.
        std::lock_guard guard(lock);
        packets.emplace_back(destination, std::string(bytes));
        return bytes.size();
    }
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override
    {
        std::lock_guard guard(lock);
        received.emplace_back(peer, object);
        return true;
    }
    bool commandReceived(std::string const&, std::shared_ptr<GateCommand> const& command) override
    {
        // True means the gate has dealt with the command itself, and it is then not offered to
        // notifyReceived.
        return command->command == consumedCommand;
    }
    void dataReceived(std::string const& peer, std::string_view bytes) override
    {
        std::lock_guard guard(lock);
        // Collects the bytes that belong to no object. Tests compare it exactly, so a piece of an
        // object taken for stray text would show.
        stray += bytes;
    }
    std::size_t connections() const { return peers.size(); }
    IOCon* writer() const { return mainCon.get(); }

    // Waits until `count` objects came in (at most 10 s).
    std::vector<MemoryGate::Received> waitFor(std::size_t count)
    {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            {
                std::lock_guard guard(lock);
                // Returns on timeout as well, with fewer objects than asked for, so callers have
                // to check the size. It can also return more, since it hands out everything
                // received; a count of 0 returns at once.
                if (received.size() >= count || std::chrono::steady_clock::now() > deadline)
                    return std::exchange(received, {});
            }
            // Sleeps outside the block that holds the lock, otherwise the reader thread could
            // hardly add the objects being waited for.
            std::this_thread::sleep_for(1ms);
        }
    }
    std::vector<std::string> takePackets()
    {
        std::lock_guard guard(lock);
        std::vector<std::string> out;
        for (auto const& [peer, packet] : packets)
            out.push_back(packet);
        packets.clear();
        return out;
    }

    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> packets;
    std::vector<MemoryGate::Received> received;
    std::string stray;
    // None of the commands sent in these tests has this number, so until a test sets another,
    // every command goes on to notifyReceived.
    std::uint16_t consumedCommand = 0xFFFF;
};

TEST_F(GateTest, AMultiPeerGateKeepsOneConnectionPerPeerWhileEnabled)
{
    auto gate = engine.addDriver<StreamGate>("gate");
    gate->enable();
    IOCon* firstWriter = gate->writer();
    ASSERT_NE(firstWriter, nullptr);
    // The single letters are no objects; they only make the gate open a connection for the peer.
    // The second arrival from "a" has to find the one already there, which leaves two for three
    // arrivals.
    gate->dataIn("a", "x");
    gate->dataIn("b", "y");
    gate->dataIn("a", "z");
    EXPECT_EQ(gate->connections(), 2u);
    gate->disable();
    EXPECT_EQ(gate->connections(), 0u);
    // The writer goes with the connections, so performSend may be used only while the gate is
    // enabled.
    EXPECT_EQ(gate->writer(), nullptr);
    gate->enable();
    EXPECT_NE(gate->writer(), nullptr);
    gate->dataIn("a", "x");
    EXPECT_EQ(gate->connections(), 1u);
    // The switch is changed while the gate is enabled, so it is turned off and on again for the
    // setting to count. After that, data that comes in opens no connection.
    gate->member("cfg")["qvEnable"] = false;
    gate->disable();
    gate->enable();
    gate->dataIn("a", "x");
    EXPECT_EQ(gate->connections(), 0u);
    gate->disable();
}

// Stream-connection framing between two multi-peer gates.
class StreamFraming : public GateTest {
protected:
    void SetUp() override
    {
        // The base part comes first: it silences debug lines and registers the library before the
        // gates are made.
        GateTest::SetUp();
        sender = engine.addDriver<StreamGate>("sender");
        receiver = engine.addDriver<StreamGate>("receiver");
        sender->enable();
        receiver->enable();
    }
    void TearDown() override
    {
        // Both gates stop their threads before the base restores the debug flag and before the
        // engine they belong to is destroyed.
        sender->disable();
        receiver->disable();
        GateTest::TearDown();
    }

    // The packets one object becomes.
    std::vector<std::string> packetsOf(std::shared_ptr<IOObject> const& object)
    {
        Gate::Entry entry("near", object);
        // Called directly on the test's thread, past the queue, so the packets are complete when
        // it returns and need no waiting.
        sender->performSend(entry);
        return sender->takePackets();
    }

    std::shared_ptr<StreamGate> sender;
    std::shared_ptr<StreamGate> receiver;
};

// The body of a value nested `depth` arrays deep, as a peer might send it.
std::string nestedArrayBytes(int depth)
{
    // Each level adds five bytes, and one byte closes the whole: depth 2 gives 11 bytes, depth 300
    // gives 1501. The length 5 is explicit because the literal holds zero bytes. Building bytes
    // and not a value avoids the depth limit of the engine's own writers.
    std::string out;
    for (int i = 0; i < depth; ++i)
        out += std::string("\x1A\x01\x00\x00\x00", 5);
    return out + "\x38";
}

using qvtest::textOf;

TEST_F(StreamFraming, ShortObjectsAreOnePacketWithTheirLength)
{
    std::vector<std::string> packets = packetsOf(std::make_shared<StreamData>("hi"));
    ASSERT_EQ(packets.size(), 1u);
    // The length word counts what follows it: 4 bytes of marker, 4 of class number, 4 of text
    // length and the 2 letters make 14, or 0E.
    EXPECT_EQ(hex(packets[0]), "0E 00 00 00 9A E2 51 C7 12 00 00 00 02 00 00 00 68 69");

    // Stray text, a header cut in two, an object in three arrivals, and a
    // second object in the same arrival as the end of the first.
    std::string wire = "noise:" + packets[0] + packets[0];
    // "noise:" takes bytes 0 to 5 and the first packet 6 to 23. The cuts therefore fall into the
    // stray text (3), the length word (8), the marker (13) and the length of the text (20).
    for (std::size_t cut : {3u, 8u, 13u, 20u}) {
        receiver->dataIn("near", wire.substr(0, cut));
        // A count of 0 does not wait. After any of the four cuts the first object is still
        // incomplete, so nothing may have been delivered.
        EXPECT_TRUE(receiver->waitFor(0).empty());
        receiver->dataIn("near", wire.substr(cut));
        std::vector<MemoryGate::Received> received = receiver->waitFor(2);
        ASSERT_EQ(received.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(textOf(received[0].second), "hi");
        EXPECT_EQ(received[1].first, "near");
        // The stray text arrives once and complete, also when it was cut, and no byte of the two
        // objects is among it. Emptying it prepares the next cut.
        EXPECT_EQ(std::exchange(receiver->stray, {}), "noise:");
    }
}

TEST_F(StreamFraming, ObjectsSurviveArrivalsCutIntoSingleBytesAndAtRandom)
{
    // Every seventh letter is changed so that a lost, doubled or swapped stretch alters the text;
    // with a uniform one only a wrong length would show.
    std::string big(5000, 'L');
    for (std::size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>('a' + i % 26);
    std::string wire = "noise:";
    for (auto const& text : {std::string("first"), big, std::string("last")})
        for (std::string const& packet : packetsOf(std::make_shared<StreamData>(text)))
            wire += packet;
    // Cut lengths: every arrival one byte, then random cuts of a few seeds.
    std::vector<std::function<std::size_t()>> cutters{[] { return std::size_t(1); }};
    for (unsigned seed : {1u, 2u, 3u})
        cutters.push_back([random = std::mt19937(seed)]() mutable {
            // Each cutter owns its generator, started from a fixed seed, so a failing run can be
            // repeated with the same cuts. Pieces of up to 1500 bytes can span more than one
            // packet.
            return std::uniform_int_distribution<std::size_t>(1, 1500)(random);
        });
    for (std::size_t run = 0; run < cutters.size(); ++run) {
        SCOPED_TRACE(run);
        for (std::size_t at = 0; at < wire.size();) {
            // The last piece is limited to what is left, so that at ends exactly at the end of the
            // wire.
            std::size_t piece = std::min(cutters[run](), wire.size() - at);
            receiver->dataIn("near", wire.substr(at, piece));
            at += piece;
        }
        std::vector<MemoryGate::Received> received = receiver->waitFor(3);
        ASSERT_EQ(received.size(), 3u);
        EXPECT_EQ(textOf(received[0].second), "first");
        EXPECT_EQ(textOf(received[1].second), big);
        EXPECT_EQ(textOf(received[2].second), "last");
        // The connection's threads are still alive and write stray under this lock, so the test
        // takes it as well.
        std::lock_guard guard(receiver->lock);
        EXPECT_EQ(std::exchange(receiver->stray, {}), "noise:");
    }
}

TEST_F(StreamFraming, LongObjectsAreReadOnTheReaderThread)
{
    std::string big(5000, 'L');
    std::vector<std::string> packets = packetsOf(std::make_shared<StreamData>(big));
    // With the 12 bytes for marker, class number and text length, the object has 5012 bytes, more
    // than four packets of about 1024 can hold.
    ASSERT_EQ(packets.size(), 5u);
    EXPECT_EQ(packets[0].size(), 1028u);
    // A full packet is 1024 bytes behind its length word. That word is zero here, so a long object
    // does not announce its size, whereas a short one carries its real length.
    EXPECT_EQ(hex(packets[0].substr(0, 4)), "00 00 00 00");
    std::vector<std::string> small = packetsOf(std::make_shared<StreamData>("after"));
    for (std::string const& packet : packets) {
        // Arrivals cut across packet boundaries.
        receiver->dataIn("near", packet.substr(0, 300));
        receiver->dataIn("near", packet.substr(300));
    }
    // This short object follows directly. It must be delivered after the long one, even though the
    // long one is read on another thread.
    receiver->dataIn("near", small[0]);
    std::vector<MemoryGate::Received> received = receiver->waitFor(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(textOf(received[0].second), big);
    EXPECT_EQ(textOf(received[1].second), "after");
}

TEST_F(StreamFraming, OversizedAndOverNestedObjectsAreDroppedAndReported)
{
    // The engine's own writers refuse such a value; a peer may still send it.
    auto nested = std::make_shared<RawObject>(PVALUE, nestedArrayBytes(300));
    struct Case {
        char const* what;
        std::shared_ptr<IOObject> object;
        char const* report;
    };
    // A text that just fits, then numbers: no count or length claims too
    // much, the bytes simply run over.
    auto overSixteenMiB = std::make_shared<PNewValue>(V_ARRAY);
    // 64 bytes below 16777216, so the text passes by itself. The 20 numbers that follow need more
    // than the 64 bytes left, and the limit is crossed between elements.
    overSixteenMiB->push_back(std::string((std::size_t(16) << 20) - 64, 't'));
    for (int i = 0; i < 20; ++i)
        overSixteenMiB->push_back(PNewValue(0.1));
    std::string emptyEntries; // an empty key and an empty value each
    // Four zero bytes and a type byte make 5 per entry, 2000 in all: enough to fill more than one
    // packet, but far fewer than the 4 million entries announced with them.
    for (int i = 0; i < 400; ++i)
        emptyEntries += std::string(4, '\0') + static_cast<char>(V_NONE);
    // Builds a value from a type byte, a four-byte count in the machine's byte order and the given
    // elements. The count is not checked against the elements, so a case can announce more than it
    // sends.
    auto raw = [](std::uint8_t type, std::uint32_t count, std::string const& elements = {}) {
        std::string body(1, static_cast<char>(type));
        body.append(reinterpret_cast<char const*>(&count), 4);
        return std::make_shared<RawObject>(PVALUE, body + elements);
    };
    for (Case const& c :
         {Case{"over 16 MiB", overSixteenMiB, "exceeds"},
          Case{"a text over 16 MiB", std::make_shared<StreamData>(std::string(std::size_t(17) << 20, 'x')),
               "Read failed"},
          Case{"nested 300 deep", nested, "Read failed"},
          Case{"3 million empty elements", raw(V_LIST, 3'000'000, std::string(3'000'000, static_cast<char>(V_NONE))),
               "Read failed"},
          // One chunk that announces more than its length word allows.
          Case{"more entries than the chunk holds", raw(V_MAP, 1000), "Read failed"},
          Case{"more entries than 16 MiB hold", raw(V_MAP, 4'000'000, emptyEntries), "Read failed"},
          Case{"a text longer than 16 MiB", raw(V_STRING, 100'000'000, std::string(2000, 't')), "Read failed"}}) {
        SCOPED_TRACE(c.what);
        ErrorCapture errors;
        for (std::string const& packet : packetsOf(c.object))
            receiver->dataIn("near", packet);
        // The object behind the refused one shows that the connection has found the start of the
        // next packet again. As exactly one object may arrive, it also shows that nothing of the
        // refused one was delivered.
        receiver->dataIn("near", packetsOf(std::make_shared<StreamData>("next"))[0]);
        std::vector<MemoryGate::Received> received = receiver->waitFor(1);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(textOf(received[0].second), "next");
        EXPECT_NE(errors.text().find(c.report), std::string::npos) << errors.text();
        // Emptied without a check, so that the next case does not start with bytes left from this
        // one.
        receiver->stray.clear();
    }
}

TEST_F(StreamFraming, CommandsAreOfferedToTheGateFirst)
{
    auto command = std::make_shared<GateCommand>();
    command->command = 5;
    receiver->consumedCommand = 5;
    receiver->dataIn("near", packetsOf(command)[0]);
    // The same command object can be reused, as packetsOf has already turned the first one into
    // bytes.
    command->command = 6;
    receiver->dataIn("near", packetsOf(command)[0]);
    std::vector<MemoryGate::Received> received = receiver->waitFor(1);
    // Commands arrive in order, so if 5 had been passed on it would have come before 6. One
    // object, with number 6, proves that the gate consumed the first.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<GateCommand>(received[0].second)->command, 6);
}

// Transports feed peers while a script switches the gate off and on, moves
// the log to a gate and switches logging, and threads write debug lines:
// every object that comes through is whole, and the gate works afterwards.
TEST_F(StreamFraming, PeersSwitchesAndTheLogAreSharedByThreads)
{
    // Longer than one packet, so it takes the way over the reader thread, while "s" fits into one
    // packet. Both are turned into bytes before the threads start, so the feeder does not need the
    // sender.
    std::string const longText(3000, 'L');
    std::vector<std::string> wire;
    for (std::string const& text : {std::string("s"), longText}) {
        std::string bytes;
        for (std::string const& packet : packetsOf(std::make_shared<StreamData>(text)))
            bytes += packet;
        wire.push_back(bytes);
    }
    std::string const last = packetsOf(std::make_shared<StreamData>("last"))[0];
    std::stringbuf quiet;
    std::streambuf* original;
    {
        // Other code writes to the log under this lock, so the buffer is exchanged under it too.
        std::lock_guard guard(logStreamLock());
        original = std::clog.rdbuf(&quiet);
    }
    debugLog.store(true);

    // The feeder alone decides how long the test runs: clearing this flag ends both the logger and
    // the switching loop below.
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        for (int i = 0; i < 300; ++i) {
            std::string const& bytes = wire[i % 2];
            // Texts alternate by i % 2 and peers by i % 3, so every six rounds each of the three
            // peers gets both texts. Pieces of 700 bytes cut the long one inside its packets.
            for (std::size_t at = 0; at < bytes.size(); at += 700)
                receiver->dataIn("peer" + std::to_string(i % 3), bytes.substr(at, 700));
            receiver->getEnabled();
        }
        feeding = false;
    });
    std::thread logger([&] {
        for (int i = 0; feeding.load(); ++i)
            debugLine("line " + std::to_string(i));
    });
    for (int i = 0; feeding.load(); ++i) {
        // Switching off in the middle of an object loses that object, so the test does not count
        // arrivals; it only demands that those which come are whole. The pair also leaves the
        // receiver enabled when the loop ends.
        receiver->disable();
        receiver->enable();
        PNewValue on;
        on["boolVal"] = i % 2 == 0;
        engine.system->setLogging(on);
        // The result is not looked at, since the point is that the log's buffer changes while the
        // other threads write to it.
        callMethod(*sender, "logTo", {PNewValue("dev"), PNewValue(100)});
    }
    // Both threads have to end before the log is restored, or they could still be writing to the
    // buffer that is deleted below.
    feeder.join();
    logger.join();
    debugLog.store(false);
    {
        std::lock_guard guard(logStreamLock());
        std::streambuf* installed = std::clog.rdbuf(original);
        // logTo may have installed a forwarding buffer on the heap, which has to be deleted. The
        // quiet buffer is a local variable and must not be.
        if (installed != &quiet)
            delete installed;
        std::clog.clear();
    }

    // Sent after all switching has ended, on a peer name used before, so it must come through
    // whatever state that peer was left in.
    receiver->dataIn("peer0", last);
    bool lastArrived = false;
    // Objects from the busy phase may still come first, so the loop takes batches until "last"
    // appears, checking every other one for wholeness. "last" counts only if it comes from the
    // peer that sent it.
    for (int round = 0; round < 100 && !lastArrived; ++round) {
        for (auto const& [peer, object] : receiver->waitFor(1)) {
            std::string text = textOf(object);
            if (text == "last")
                lastArrived = peer == "peer0";
            else
                EXPECT_TRUE(text == "s" || text == longText) << text.size();
        }
    }
    EXPECT_TRUE(lastArrived);
}

TEST_F(StreamFraming, BrokenHeadersAndStalledObjectsLeaveTheConnectionIdle)
{
    ErrorCapture errors;
    // A marker right at the read position has no length word: input goes.
    receiver->dataIn("near", bytes("9A E2 51 C7 12 00 00 00"));
    EXPECT_NE(errors.text().find("without a length word"), std::string::npos);
    // A long object whose next packet never comes is dropped after 7 s.
    std::vector<std::string> packets = packetsOf(std::make_shared<StreamData>(std::string(3000, 'x')));
    // Only the first of the packets is sent, so the object stays open until the time limit ends
    // it.
    receiver->dataIn("near", packets[0]);
    // Half a second beyond the 7 s limit, so the timeout has passed even if its check runs a
    // little late.
    std::this_thread::sleep_for(7500ms);
    EXPECT_NE(errors.text().find("Timeout on Object creation"), std::string::npos);
    // Were the stalled object still open, this packet would be read as its continuation. Arriving
    // whole, it shows that the connection is back to waiting for a header.
    receiver->dataIn("near", packetsOf(std::make_shared<StreamData>("fine"))[0]);
    std::vector<MemoryGate::Received> received = receiver->waitFor(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(textOf(received[0].second), "fine");
}

} // namespace
