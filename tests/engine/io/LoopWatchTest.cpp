#include "engine/io/LoopWatch.h"
#include "ravik/rvk/PlainHost.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <string>
#include <vector>

using namespace qv2core;

namespace {

// What a watch's read holds for its end runs as soon as the read returns,
// ahead of what the loop had queued before and during the read. Outside a
// read nothing is held and the caller posts as before; so does a held action
// itself, so that work asking for more work cannot keep the loop from going
// on.
TEST(LoopWatch, WhatAReadHoldsRunsAsTheReadEndsAheadOfQueuedWork)
{
    rvk::PlainHost host;
    rvk::Host::setCurrent(&host);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<std::string> order;
    EXPECT_FALSE(LoopWatch::afterThisRead([&order] { order.push_back("outside"); }));

    LoopWatch watch;
    ASSERT_TRUE(watch.start(fds[0], [&] {
        char byte = 0;
        ASSERT_EQ(::read(fds[0], &byte, 1), 1);
        order.push_back(std::string("read ") + byte);
        host.post([&order] { order.push_back("posted in the read"); });
        EXPECT_TRUE(LoopWatch::afterThisRead([&] {
            order.push_back("held");
            EXPECT_FALSE(LoopWatch::afterThisRead([&order] { order.push_back("held by the held"); }));
            host.post([&order] { order.push_back("posted by the held"); });
        }));
        order.push_back("read returns");
    }));
    for (int i = 0; i < 20 && !watch.watched(); ++i)
        host.runDue();
    ASSERT_TRUE(watch.watched());

    host.post([&order] { order.push_back("posted before"); });
    ASSERT_EQ(::write(fds[1], "a", 1), 1);
    for (int i = 0; i < 20 && order.size() < 6; ++i) {
        host.waitForWork(std::chrono::milliseconds(100));
        host.runDue();
    }
    std::vector<std::string> const first{"read a", "read returns", "held"};
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3), first);
    std::sort(order.begin() + 3, order.end());
    EXPECT_EQ(std::vector<std::string>(order.begin() + 3, order.end()),
              (std::vector<std::string>{"posted before", "posted by the held", "posted in the read"}));

    watch.end();
    host.runDue();
    rvk::Host::setCurrent(nullptr);
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
