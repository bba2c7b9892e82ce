/*
 * Exercises a bounded queue of address and object pairs, first on one thread and then with takers
 * and senders waiting on each other. Each test builds its own queue, so no state passes between
 * tests. The last argument of the push and take calls is the longest wait in milliseconds, and 0
 * makes a call answer at once. Most checks fill a queue, empty it through `drain` and compare the
 * addresses, which serve as the items' identities.
 */
#include "engine/value/SafeQueue.h"

#include "engine/value/IOObject.h"
#include "engine/value/PNewValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace qv2core;
using namespace std::chrono_literals;

namespace {

// What a gate queues: the receiver's address and the object to send.
using Item = std::pair<std::string, std::shared_ptr<IOObject>>;
using GateQueue = SafeQueue<Item>;

// Gives each item a new object of its own, so comparing object pointers tells items apart even
// when their addresses are equal.
Item item(std::string const& address)
{
    return {address, std::make_shared<PNewValue>()};
}

std::vector<std::string> drain(GateQueue& queue)
{
    std::vector<std::string> out;
    Item next;
    // With no waiting, the first take that finds the queue empty ends the loop, so this suits only
    // queues that no other thread is still filling.
    while (queue.getNext(next, 0))
        out.push_back(next.first);
    return out;
}

} // namespace

TEST(SafeQueue, ItemsComeOutInOrderWithTheLatestPriorityItemFirst)
{
    GateQueue queue(100);
    for (char const* address : {"a", "b", "c"})
        EXPECT_TRUE(queue.pushBack(item(address), 0));
    EXPECT_TRUE(queue.pushFront(item("p1"), 0));
    EXPECT_TRUE(queue.pushFront(item("p2"), 0));
    EXPECT_EQ(queue.size(), 5u);
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"p2", "p1", "a", "b", "c"}));
    EXPECT_EQ(queue.size(), 0u);
}

TEST(SafeQueue, FullQueueRefusesNormalSendsAndDropsTheNewestForPriority)
{
    GateQueue queue(100);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(queue.pushBack(item(std::to_string(i)), 0));

    EXPECT_FALSE(queue.pushBack(item("late"), 0));
    EXPECT_EQ(queue.size(), 100u);

    Item urgent = item("urgent");
    EXPECT_TRUE(queue.pushFront(urgent, 0));
    EXPECT_EQ(queue.size(), 100u);
    // The priority item took the place of "99", the newest: what comes out is "urgent", then "0"
    // to "98", still 100 items.
    std::vector<std::string> out = drain(queue);
    ASSERT_EQ(out.size(), 100u);
    EXPECT_EQ(out.front(), "urgent");
    EXPECT_EQ(out[1], "0");
    EXPECT_EQ(out.back(), "98");
}

TEST(SafeQueue, ItemsShareTheirObjectWithTheSenderAndAreReleasedWithTheQueue)
{
    Item sent = item("peer");
    std::weak_ptr<IOObject> watch = sent.second;
    {
        GateQueue queue(2);
        queue.pushBack(sent, 0);
        // From here the queue holds the only share, so the object's life shows whether the queue
        // owns what it stores.
        sent.second.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());

    GateQueue queue(2);
    Item original = item("x");
    queue.pushBack(original, 0);
    Item taken;
    ASSERT_TRUE(queue.getNext(taken, 0));
    EXPECT_EQ(taken.second, original.second);
}

TEST(SafeQueue, TakeTimesOutOnAnEmptyQueueAndLeavesTheItem)
{
    GateQueue queue(4);
    // Starts out filled so that a failed take that overwrote its argument would show.
    Item kept = item("kept");
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.getNext(kept, 30));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 30ms);
    EXPECT_EQ(kept.first, "kept");
    EXPECT_NE(kept.second, nullptr);
}

TEST(SafeQueue, WaitingTakerGetsAnItemAppendedLater)
{
    GateQueue queue(4);
    std::thread sender([&] {
        // The pause lets the main thread start waiting first; the test also passes if the item
        // arrives before the take.
        std::this_thread::sleep_for(20ms);
        queue.pushBack(item("late"), 0);
    });
    Item next;
    // The long time-out only bounds a failure: the item ends the wait.
    EXPECT_TRUE(queue.getNext(next, 10000));
    EXPECT_EQ(next.first, "late");
    sender.join();
}

TEST(SafeQueue, WaitingSenderGetsRoomWhenATakerRemovesAnItem)
{
    GateQueue queue(1);
    ASSERT_TRUE(queue.pushBack(item("first"), 0));
    std::thread taker([&] {
        std::this_thread::sleep_for(20ms);
        Item next;
        queue.getNext(next, 0);
    });
    // The queue of one is full, so this send succeeds only if the take about 20 ms later wakes it
    // within its 500 ms.
    EXPECT_TRUE(queue.pushBack(item("second"), 500));
    taker.join();
    EXPECT_EQ(drain(queue), std::vector<std::string>{"second"});
}

TEST(SafeQueue, CapacityZeroTakesOnlyPrioritySends)
{
    GateQueue queue(0);
    EXPECT_FALSE(queue.pushBack(item("a"), 0));
    EXPECT_TRUE(queue.pushFront(item("b"), 0));
    EXPECT_TRUE(queue.pushFront(item("c"), 0));
    // "c" displaced "b": even with capacity 0 a priority send leaves one item queued, and the next
    // one replaces it.
    EXPECT_EQ(drain(queue), std::vector<std::string>{"c"});
}

TEST(SafeQueue, ManySendersAndTakersLoseNothingAndNeverDeadlock)
{
    constexpr int Senders = 4;
    constexpr int Takers = 3;
    constexpr int PerSender = 2000;
    // Far smaller than the 8000 normal items, so senders keep running into a full queue and must
    // wait for takers.
    GateQueue queue(8);
    std::atomic<int> refused{0};
    std::atomic<int> urgentSent{0};
    std::atomic<bool> sendersDone{false};

    std::vector<std::thread> senders;
    for (int s = 0; s < Senders; ++s)
        senders.emplace_back([&, s] {
            for (int i = 0; i < PerSender; ++i) {
                // Priority sends drop items, so they only count themselves.
                if (i % 500 == 0 && queue.pushFront(item("urgent"), 0))
                    ++urgentSent;
                // Numbers are unique across senders (sender 1 starts at 2000), so a repeated one
                // means an item was delivered twice.
                if (!queue.pushBack(item(std::to_string(s * PerSender + i)), 5000))
                    ++refused;
            }
        });

    std::vector<std::vector<std::string>> taken(Takers);
    std::vector<std::thread> takers;
    for (int t = 0; t < Takers; ++t)
        takers.emplace_back([&, t] {
            Item next;
            while (true) {
                if (queue.getNext(next, 20))
                    taken[t].push_back(next.first);
                else if (sendersDone)
                    break;
            }
        });

    for (std::thread& sender : senders)
        sender.join();
    sendersDone = true;
    for (std::thread& taker : takers)
        taker.join();

    EXPECT_EQ(refused, 0);
    std::multiset<std::string> all;
    for (auto const& list : taken)
        all.insert(list.begin(), list.end());
    int urgentTaken = static_cast<int>(all.count("urgent"));
    // Erasing by key removes every "urgent" at once, leaving only the numbered items for the
    // duplicate check.
    all.erase("urgent");
    std::set<std::string> unique(all.begin(), all.end());
    EXPECT_EQ(unique.size(), all.size()) << "an item came out twice";
    // Each priority send may have dropped one normal item.
    EXPECT_LE(urgentTaken, urgentSent.load());
    // With 4 priority sends from each of 4 senders, at most 16 normal items may be missing: at
    // least 7984 of 8000 must arrive.
    EXPECT_GE(static_cast<int>(all.size()), Senders * PerSender - urgentSent);
    EXPECT_EQ(queue.size(), 0u);
}
