#include "engine/system/RecentIds.h"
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
