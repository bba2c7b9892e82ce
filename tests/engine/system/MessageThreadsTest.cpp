/*
 * Four threads hand messages to the engine's system through two gates while the test's own thread
 * sends, asks for routes and takes messages out. The atomic counter running keeps that loop going
 * until the last thread has handed in its messages. After the joins the test counts what arrived
 * and checks that the senders' routes were learned.
 */
#include "engine/value/DebugLog.h"
#include "tests/engine/system/MessageFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

// Gate threads take messages in while the engine's own thread sends, pumps
// and asks about routes: nothing is lost and nothing races.
class MessageThreads : public MessageFixture {
public:
    MessageThreads() : wasLogging(debugLog.exchange(false)) {}
    ~MessageThreads() override { debugLog.store(wasLogging); }

    bool wasLogging;
};

TEST_F(MessageThreads, GateThreadsAndTheEngineThreadShareTheSwitch)
{
    setting("qvHub", true);
    constexpr unsigned int perThread = 300;
    constexpr unsigned int threads = 4;
    std::atomic<unsigned int> running{threads};
    std::vector<std::thread> gateThreads;
    for (unsigned int t = 0; t < threads; ++t) {
        gateThreads.emplace_back([this, t, &running] {
            std::shared_ptr<InertGate> gate = t % 2 ? gateA : gateB;
            for (unsigned int i = 0; i < perThread; ++i) {
                // Thread t owns the ids from 1 + t * 300 to 300 + t * 300, so no two messages
                // share an id; thread 1 uses 301 to 600.
                unsigned int id = 1 + t * perThread + i;
                std::string sender = "anna.home.peer" + std::to_string(t * 10 + i % 10);
                // Every other message is for another device and is forwarded.
                std::string receiver = i % 2 ? "anna.home.desk" : "anna.home.lamp" + std::to_string(i % 3);
                auto message = fromPeer(sender, receiver, id, static_cast<unsigned char>(i % 4));
                engine.system->acceptMessage(message, gate, "peer");
            }
            --running;
        });
    }

    unsigned int taken = 0;
    auto pumpOnce = [&] {
        engine.system->takeIncoming([&](auto const&) { ++taken; }, [](auto const&) {});
    };
    while (running.load() > 0) {
        std::shared_ptr<Message> message = Message::createMessage();
        (*message)[":receiver.device"] = "peer3";
        engine.system->sendMessage(message, nullptr, true, true);
        engine.system->hasRouteTo("anna.home.peer3");
        engine.system->searchMsgID(5);
        pumpOnce();
        engine.system->takeQueued();
    }
    for (std::thread& thread : gateThreads)
        thread.join();
    // Messages accepted after the loop's last pump are still waiting here.
    pumpOnce();

    // Odd i goes to the desk: 150 of each thread's 300, so 600 in all.
    EXPECT_EQ(taken, threads * perThread / 2);
    // peer0, peer10 and so on send only at even i, so these routes come from forwarded messages.
    for (unsigned int t = 0; t < threads; ++t)
        EXPECT_TRUE(engine.system->hasRouteTo("anna.home.peer" + std::to_string(t * 10)));
}

} // namespace
