#include "engine/value/NodePool.h"
#include "engine/value/PNewValue.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

// Records with nested maps, lists and arrays, numbered so that a node given
// out twice or overwritten after release shows as a wrong entry.
PNewValue poolRecords(int first, int count)
{
    PNewValue root(V_MAP);
    for (int i = first; i < first + count; ++i) {
        PNewValue record(V_MAP);
        record.SMap()["id"] = PNewValue(i).invalidate();
        PNewValue history(V_LIST);
        for (int j = 0; j < 4; ++j)
            history.List().push_back(PNewValue(i * 10 + j).invalidate());
        record.SMap()["history"] = history.invalidate();
        PNewValue readings(V_ARRAY);
        readings.Vector().push_back(PNewValue(0.5 * i).invalidate());
        record.SMap()["readings"] = readings.invalidate();
        root.SMap()["r" + std::to_string(100000 + i)] = record.invalidate();
    }
    return root;
}

void expectPoolRecords(PNewValue& root, int first, int count)
{
    ASSERT_EQ(root.Size(), static_cast<std::size_t>(count));
    for (int i = first; i < first + count; ++i) {
        PNewValue record = root["r" + std::to_string(100000 + i)];
        ASSERT_EQ(static_cast<int>(record["id"]), i);
        PNewValue history = record["history"];
        ASSERT_EQ(history.Size(), 4u);
        EXPECT_EQ(static_cast<int>(history[3]), i * 10 + 3);
        EXPECT_EQ(static_cast<double>(record["readings"][0]), 0.5 * i);
    }
}

// The places of the registers in `r` and of the texts they hold, `r`
// itself not counted.
void placesOf(Register const& r, std::vector<void const*>& places)
{
    auto element = [&](Register const& e) {
        places.push_back(&e);
        if (e.kind() == K_TEXT)
            places.push_back(e.data.text);
        placesOf(e, places);
    };
    if (r.kind() == K_MAP)
        for (auto const& entry : *r.data.map)
            element(entry.second);
    else if (r.kind() == K_LIST)
        for (Register const& e : *r.data.list)
            element(e);
}

// For each entry of the map `root`, the places of its register and of all it
// holds, in the order of their addresses.
using Places = std::vector<std::vector<void const*>>;
Places entryPlaces(Register const& root)
{
    Places places;
    for (auto const& entry : *root.data.map) {
        std::vector<void const*> own{&entry.second};
        placesOf(entry.second, own);
        std::sort(own.begin(), own.end());
        places.push_back(std::move(own));
    }
    return places;
}

// Records of long and short texts, lists of maps and arrays, as devices send.
PNewValue textRecords(int count)
{
    PNewValue root(V_MAP);
    for (int i = 0; i < count; ++i) {
        PNewValue record(V_MAP);
        record.SMap()["name"] = PNewValue("sensor " + std::to_string(i) + " in the hall by the door").invalidate();
        record.SMap()["id"] = PNewValue(i).invalidate();
        PNewValue events(V_LIST);
        for (int j = 0; j < 3; ++j) {
            PNewValue event(V_MAP);
            event.SMap()["what"] = PNewValue(j % 2 ? "threshold crossed" : "ok").invalidate();
            events.List().push_back(event.invalidate());
        }
        record.SMap()["events"] = events.invalidate();
        PNewValue readings(V_ARRAY);
        readings.Vector().push_back(PNewValue(0.5 * i).invalidate());
        record.SMap()["readings"] = readings.invalidate();
        root.SMap()["r" + std::to_string(100000 + i)] = record.invalidate();
    }
    return root;
}

} // namespace

// Values are made on one thread and freed on another (messages read by an
// I/O thread, run and released by the pump): the freeing thread reuses the
// nodes for its own values, and the making thread goes on making new ones.
TEST(NodePool, ValuesFreedOnAnotherThreadLeaveBothThreadsSound)
{
    constexpr int Rounds = 4;
    constexpr int Records = 3000;
    for (int round = 0; round < Rounds; ++round) {
        PNewValue made;
        std::thread maker([&] { made = poolRecords(round * Records, Records); });
        maker.join();

        std::thread freer([&] {
            made = PNewValue();
            PNewValue own = poolRecords(-Records, Records);
            expectPoolRecords(own, -Records, Records);
            std::string written = bufferForm(own);
            PNewValue read = fromBufferForm(written);
            EXPECT_EQ(bufferForm(read), written);
        });
        freer.join();
    }
    PNewValue here = poolRecords(0, 100);
    expectPoolRecords(here, 0, 100);
}

TEST(NodePool, ThreadCachesStayBoundedAndStartEmpty)
{
    // Each record frees four map entries, four list elements and three
    // container objects: more of their classes than a cache takes.
    std::size_t const records = nodepool::capacity(nodepool::classOf(32)) / 4 + 100;
    std::size_t fullest = 0;

    std::thread filler([&] {
        { PNewValue big = poolRecords(0, static_cast<int>(records)); }
        for (std::size_t cls = 0; cls < nodepool::ClassCount; ++cls) {
            nodepool::ClassCache const& cache = nodepool::threadCaches.classes[cls];
            EXPECT_LE(cache.count, nodepool::capacity(cls)) << "class " << cls;
            if (cache.count > nodepool::threadCaches.classes[fullest].count)
                fullest = cls;
        }
        nodepool::ClassCache const& cache = nodepool::threadCaches.classes[fullest];
        EXPECT_EQ(cache.count, nodepool::KeepsBlocks ? nodepool::capacity(fullest) : 0u);

        // Taking blocks back empties the cache before the heap is asked.
        std::vector<void*> blocks;
        std::size_t const kept = cache.count;
        for (std::size_t i = 0; i < kept + 10; ++i)
            blocks.push_back(nodepool::take(fullest));
        EXPECT_EQ(cache.count, 0u);
        for (void* block : blocks)
            nodepool::give(block, fullest);
    });
    filler.join();

    std::thread fresh([&] { EXPECT_EQ(nodepool::threadCaches.classes[fullest].count, 0u); });
    fresh.join();
}

TEST(NodePool, AThreadThatFreesWhatOthersMadeKeepsNoMoreThanItTookItself)
{
    // A stream of values made on one thread and freed on another (messages
    // read by the I/O thread and released by the pump): the freeing thread,
    // which takes few blocks itself, must pass them on to the heap, where the
    // making thread finds them again, instead of keeping megabytes it never
    // reuses while the making thread takes new ones.
    PNewValue made;
    std::thread maker([&] { made = poolRecords(0, 3000); });
    maker.join();
    std::thread freer([&] {
        made = PNewValue();
        for (std::size_t cls = 0; cls < nodepool::ClassCount; ++cls)
            EXPECT_LE(nodepool::threadCaches.classes[cls].count, nodepool::FirstCacheSize) << "class " << cls;
    });
    freer.join();
}

// A freed value gives its nodes and texts back in the reverse of the order
// its reading or copying took them, so that the same value read or copied
// again lies over the same memory, each record where it was before (a large
// value's nodes would otherwise get mixed across its memory within a few
// rounds). Within a map copied from a shape (MapShapes), whose nodes are all
// made before its values, a node may trade places with a node of the
// record's own inner maps.
TEST(NodePool, AValueMadeAgainAfterTheLastWasFreedLiesOverTheSameMemory)
{
    if (!nodepool::KeepsBlocks)
        GTEST_SKIP() << "builds with the address sanitiser keep no blocks";
    PNewValue const original = textRecords(300);
    std::string const bytes = bufferForm(original);
    struct Way {
        char const* name;
        PNewValue (*make)(PNewValue const& original, std::string const& bytes);
    };
    for (Way const& way : {Way{"read", [](PNewValue const&, std::string const& b) { return fromBufferForm(b); }},
                           Way{"copied", [](PNewValue const& o, std::string const&) { return PNewValue(o); }}}) {
        std::thread fresh([&] {
            // The first reading learns the shapes of the maps, which later
            // ones copy (MapShapes): it makes its maps another way.
            { PNewValue learned = way.make(original, bytes); }
            Places earlier;
            for (int round = 0; round < 4; ++round) {
                PNewValue made = way.make(original, bytes);
                ASSERT_EQ(bufferForm(made), bytes) << way.name;
                Places places = entryPlaces(made);
                if (round > 0) {
                    EXPECT_EQ(places, earlier) << way.name << ", round " << round;
                }
                earlier = std::move(places);
            }
        });
        fresh.join();
    }
}
