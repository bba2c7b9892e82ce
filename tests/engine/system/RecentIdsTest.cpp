#include "engine/system/RecentIds.h"
#include "engine/system/RecentKeys.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace qv2core;
using namespace std::chrono_literals;

TEST(RecentIds, EveryIdStaysRememberedWhileTheTablesGrow)
{
    qvtest::ManualClock clock;
    RecentIds ids(10s, 3);
    // A counter (neighbouring ids) and random words: both kinds must keep
    // every id through the tables' growth.
    std::vector<std::uint32_t> taken;
    std::mt19937 words(7);
    for (std::uint32_t i = 1; i <= 3000; ++i) {
        taken.push_back(i);
        taken.push_back((words() | 0x80000000u));
    }
    for (std::uint32_t id : taken)
        EXPECT_FALSE(ids.remember(id)) << id;
    for (std::uint32_t id : taken)
        EXPECT_TRUE(ids.remember(id)) << id;
    // Ids never given are new.
    for (std::uint32_t id : {3001u, 4000u, 0x7FFFFFFFu})
        EXPECT_FALSE(ids.remember(id)) << id;
}

TEST(RecentIds, AnIdIsForgottenWithItsGenerationOrAfterALongPause)
{
    qvtest::ManualClock clock;
    RecentIds ids(10s, 3);
    EXPECT_FALSE(ids.remember(7));
    // Two periods turn: the id's generation is still one of the three.
    clock.advance(15s);
    EXPECT_TRUE(ids.remember(7));
    EXPECT_FALSE(ids.remember(8));
    clock.advance(11s);
    EXPECT_TRUE(ids.remember(7));
    EXPECT_TRUE(ids.remember(8));
    // The third turn empties 7's table and reuses it; 8 came a period later.
    clock.advance(11s);
    EXPECT_FALSE(ids.remember(7));
    EXPECT_TRUE(ids.remember(8));
    // A pause longer than all generations together forgets everything.
    clock.advance(31s);
    EXPECT_FALSE(ids.remember(8));
    EXPECT_FALSE(ids.remember(9));
    EXPECT_TRUE(ids.remember(9));
}

TEST(RecentIds, ABusyPeriodsIdsStayThroughTheTurnsOfTablesSizedAfterIt)
{
    // A table that becomes the newest is emptied and sized for the period
    // that ended: whatever size it takes, it holds exactly what came since.
    qvtest::ManualClock clock;
    RecentIds ids(10s, 3);
    auto rememberAll = [&ids](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t id = first; id <= last; ++id)
            EXPECT_FALSE(ids.remember(id)) << id;
    };
    rememberAll(1, 2000);
    clock.advance(11s);
    rememberAll(2001, 4000);
    clock.advance(11s);
    rememberAll(4001, 4010);
    for (std::uint32_t id : {1u, 2000u, 2001u, 4000u, 4010u})
        EXPECT_TRUE(ids.remember(id)) << id;
    // The third turn empties the first period's table and reuses it.
    clock.advance(11s);
    EXPECT_FALSE(ids.remember(1));
    EXPECT_FALSE(ids.remember(2000));
    for (std::uint32_t id : {2001u, 4000u, 4010u})
        EXPECT_TRUE(ids.remember(id)) << id;
}

TEST(RecentKeys, AKeyIsFoundInEveryGenerationItLivesInAndByTheRangesAroundIt)
{
    qvtest::ManualClock clock;
    RecentKeys keys(10s, 3);
    std::uint64_t const first = std::uint64_t{5} << 32 | 77;
    std::uint64_t const second = std::uint64_t{5} << 32 | 78;
    std::uint64_t const third = std::uint64_t{9} << 32 | 1;
    EXPECT_FALSE(keys.remember(first));
    EXPECT_TRUE(keys.remember(first));
    // A turn moves the newest generation to the older ones.
    clock.advance(11s);
    EXPECT_TRUE(keys.remember(first));
    EXPECT_FALSE(keys.remember(second));
    EXPECT_TRUE(keys.remember(second));
    struct Range {
        std::uint64_t low, high;
        bool found;
    };
    for (Range const r : {Range{first, first, true}, Range{second, second, true}, Range{first + 2, ~0ull, false},
                          Range{std::uint64_t{5} << 32, std::uint64_t{5} << 32 | 76, false},
                          Range{std::uint64_t{5} << 32, std::uint64_t{6} << 32, true}})
        EXPECT_EQ(keys.anyBetween(r.low, r.high), r.found) << r.low << ".." << r.high;
    // Time is looked at when a key is checked. Two more turns: the first
    // key's generation goes, the second's stays.
    clock.advance(11s);
    EXPECT_FALSE(keys.remember(third));
    clock.advance(11s);
    EXPECT_FALSE(keys.remember(first));
    EXPECT_TRUE(keys.remember(second));
    EXPECT_TRUE(keys.remember(third));
    // A pause longer than all generations together forgets everything.
    clock.advance(31s);
    EXPECT_FALSE(keys.remember(third));
    EXPECT_FALSE(keys.anyBetween(first, second));
}

TEST(RecentKeys, EveryKeyStaysFoundWhileTheTablesGrow)
{
    qvtest::ManualClock clock;
    RecentKeys keys(10s, 3);
    // Many keys under a few upper words (one id from many senders) beside
    // random ones, and the key 0: every one must stay found, and a search
    // within one upper word must find its keys and no other word's.
    std::vector<std::uint64_t> taken{0};
    std::mt19937_64 words(11);
    for (std::uint64_t low = 1; low <= 500; ++low)
        for (std::uint64_t upper : {1ull, 2ull, 0x80000000ull})
            taken.push_back(upper << 32 | low);
    for (int i = 0; i < 3000; ++i)
        taken.push_back(words() | std::uint64_t{1} << 63);
    for (std::uint64_t key : taken)
        EXPECT_FALSE(keys.remember(key)) << key;
    clock.advance(11s);
    for (std::uint64_t key : taken)
        EXPECT_TRUE(keys.remember(key)) << key;
    struct Range {
        std::uint64_t low, high;
        bool found;
    };
    for (Range const r : {Range{0, 0, true}, Range{std::uint64_t{2} << 32 | 250, std::uint64_t{2} << 32 | 250, true},
                          Range{std::uint64_t{2} << 32 | 501, std::uint64_t{2} << 32 | 0xFFFFFFFF, false},
                          Range{std::uint64_t{3} << 32, std::uint64_t{3} << 32 | 0xFFFFFFFF, false},
                          Range{std::uint64_t{0x80000000} << 32, std::uint64_t{0x80000000} << 32 | 1, true}})
        EXPECT_EQ(keys.anyBetween(r.low, r.high), r.found) << r.low << ".." << r.high;
    for (std::uint64_t key : {std::uint64_t{1} << 32, std::uint64_t{2} << 32 | 501, std::uint64_t{3} << 32 | 1})
        EXPECT_FALSE(keys.remember(key)) << key;
}
