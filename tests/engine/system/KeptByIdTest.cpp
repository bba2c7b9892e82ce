#include "engine/system/KeptById.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace qv2core;
using namespace std::chrono_literals;

namespace {

using Time = std::chrono::steady_clock::time_point;
using Kept = KeptById<std::string, Time>;

Time at(std::chrono::milliseconds since) { return Time(since); }

std::string valueOf(Kept& kept, std::uint32_t id)
{
    std::string* value = kept.find(id);
    return value ? *value : "none";
}

} // namespace

TEST(KeptById, EveryValueIsFoundByItsIdThroughTheGrowthOfRingAndIndex)
{
    Kept kept;
    // Random ids and a counter (neighbouring ids), each kept once, with
    // expiries that move the ring's ends past its size many times over.
    std::mt19937 words(11);
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 1; i <= 5000; ++i)
        ids.push_back(i % 2 ? i : (words() | 0x80000000u));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto [value, inserted] = kept.keep(ids[i], at(std::chrono::milliseconds(i)));
        ASSERT_TRUE(inserted) << ids[i];
        *value = std::to_string(i);
        // Every value from 1,000 keeps back still there, the older ones gone.
        if (i >= 1000)
            kept.expire(at(std::chrono::milliseconds(i - 1000)));
        if (i % 500 == 0) {
            for (std::size_t back = 0; back <= std::min<std::size_t>(i, 1000); back += 97)
                ASSERT_EQ(valueOf(kept, ids[i - back]), std::to_string(i - back)) << i << " " << back;
        }
    }
    EXPECT_EQ(kept.size(), 1001u);
    EXPECT_EQ(valueOf(kept, ids[3998]), "none");
    EXPECT_EQ(valueOf(kept, ids[3999]), "3999");
    for (std::uint32_t never : {0u, 0xFFFFFFF0u})
        EXPECT_EQ(kept.find(never), nullptr);
    // 0 marks a free slot: nothing is kept for it, and nothing else moves.
    EXPECT_EQ(kept.keep(0, at(6000ms)), std::make_pair(static_cast<std::string*>(nullptr), false));
    EXPECT_EQ(kept.size(), 1001u);
    EXPECT_EQ(valueOf(kept, ids[4999]), "4999");
}

TEST(KeptById, ValuesEndInTheOrderTheirTimeEndsAndTheFirstKeptForAnIdStays)
{
    Kept kept;
    for (std::uint32_t id : {7u, 8u, 9u})
        *kept.keep(id, at(std::chrono::milliseconds(id * 10))).first = "v" + std::to_string(id);
    // A second keep for a held id gives the value kept first.
    auto [again, inserted] = kept.keep(8, at(500ms));
    EXPECT_FALSE(inserted);
    EXPECT_EQ(*again, "v8");
    // Before a value's due time it stays; at a time after it, it goes.
    EXPECT_EQ(kept.expire(at(70ms)), 0u);
    EXPECT_EQ(kept.expire(at(81ms)), 2u);
    EXPECT_EQ(valueOf(kept, 7), "none");
    EXPECT_EQ(valueOf(kept, 8), "none");
    EXPECT_EQ(valueOf(kept, 9), "v9");
    EXPECT_EQ(kept.size(), 1u);
}

TEST(KeptById, AnErasedIdKeptAgainOutlivesTheExpiryOfItsFirstPlace)
{
    Kept kept;
    *kept.keep(5, at(10ms)).first = "first";
    *kept.keep(6, at(20ms)).first = "six";
    EXPECT_TRUE(kept.erase(5));
    EXPECT_FALSE(kept.erase(5));
    EXPECT_EQ(valueOf(kept, 5), "none");
    // Kept again later: the first place's time ending does not drop it.
    *kept.keep(5, at(30ms)).first = "second";
    EXPECT_EQ(kept.expire(at(25ms)), 1u);
    EXPECT_EQ(valueOf(kept, 5), "second");
    EXPECT_EQ(valueOf(kept, 6), "none");
    // The newest erased gives its place back; what is kept next is found.
    EXPECT_TRUE(kept.erase(5));
    *kept.keep(4, at(40ms)).first = "four";
    EXPECT_EQ(valueOf(kept, 4), "four");
    EXPECT_EQ(kept.size(), 1u);
}

TEST(KeptById, AnIdFoundAfterOthersOfItsRunWereDropped)
{
    // A small index where many ids share runs: dropping some must leave
    // every other one findable (the run is closed up, not cut).
    Kept kept;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < 60; ++i)
        ids.push_back(0x10000u * (i + 1) + 3);
    for (std::size_t i = 0; i < ids.size(); ++i)
        *kept.keep(ids[i], at(std::chrono::milliseconds(i))).first = std::to_string(i);
    for (std::size_t i = 0; i < ids.size(); i += 3)
        EXPECT_TRUE(kept.erase(ids[i]));
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(valueOf(kept, ids[i]), i % 3 == 0 ? "none" : std::to_string(i)) << i;
}

TEST(KeptById, ADroppedValueIsLetGoOfAndIdsStayFoundAsABurstsRoomShrinks)
{
    KeptById<std::shared_ptr<int>, Time> kept;
    auto held = std::make_shared<int>(1);
    *kept.keep(1, at(0ms)).first = held;
    kept.expire(at(1ms));
    EXPECT_EQ(held.use_count(), 1);
    // A burst, then the steady few: everything stays findable as the room
    // shrinks.
    for (std::uint32_t id = 2; id < 20000; ++id)
        *kept.keep(id, at(10ms)).first = held;
    EXPECT_EQ(kept.expire(at(11ms)), 19998u);
    EXPECT_EQ(held.use_count(), 1);
    for (std::uint32_t id = 20000; id < 20010; ++id)
        *kept.keep(id, at(20ms)).first = std::make_shared<int>(static_cast<int>(id));
    kept.expire(at(15ms));
    for (std::uint32_t id = 20000; id < 20010; ++id)
        ASSERT_NE(kept.find(id), nullptr);
    EXPECT_EQ(**kept.find(20005), 20005);
}

TEST(KeptById, ClearedItKeepsNothingAndTakesNewValuesAsAtFirst)
{
    Kept kept;
    for (std::uint32_t id = 1; id <= 100; ++id)
        *kept.keep(id, at(std::chrono::milliseconds(id))).first = "v" + std::to_string(id);
    kept.clear();
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(valueOf(kept, 7), "none");
    EXPECT_EQ(kept.expire(at(1000ms)), 0u);
    auto [value, inserted] = kept.keep(7, at(5ms));
    ASSERT_TRUE(inserted);
    *value = "again";
    EXPECT_EQ(valueOf(kept, 7), "again");
    EXPECT_EQ(kept.size(), 1u);
}
