// A critical block that never ends, sent in a message, holds the receiving
// engine only for the time bound of code from a message (a setting of the
// device, which such code cannot change, cut to a ceiling): its run ends
// with an error and the engine goes on answering. Two engines in processes of their own.
#include "tests/support/EngineNodes.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScriptText.h"

#include <gtest/gtest.h>

#include <string>

using namespace qvtest;

namespace {

// The peer's request to the device, and the script that keeps the answer.
std::string request(std::string const& onReceive, std::string const& onResponse)
{
    return "{m = lib.newMessage(); m.receiver.device = \"dev\"; m.onReceive = lib.val.toExec(" + quoted(onReceive)
        + "); m.onResponse = lib.val.toExec(" + quoted(onResponse) + "); return(drv.sys.sendMessage(m))}";
}

TEST(CriticalFromMessage, AnEndlessCriticalBlockEndsAndTheEngineAnswersTheNextMessage)
{
    EngineNodes nodes;
    nodes.addDeviceAndPeer();
    ASSERT_TRUE(nodes.start());
    // The bound for code from a message is a setting of the system.
    ASSERT_TRUE(nodes["dev"].run("{drv.sys.cfg.msgCriticalLimit = 200}"));

    ASSERT_TRUE(nodes["peer"].run(request("{critical {while (true) {}}; me.result = 1}", "{home.first = true}")));
    EXPECT_TRUE(nodes["dev"].waitFor("error A critical block held the engine thread for more than 200 ms", 20s));
    EXPECT_TRUE(eventually([&] { return nodes["peer"].get("home.first") == "true"; }))
        << "the request was answered once its run had ended";

    ASSERT_TRUE(nodes["peer"].run(request("{me.result = 7}", "{home.second = me.result}")));
    EXPECT_TRUE(eventually([&] { return nodes["peer"].get("home.second") == "7"; }));

    // A message that lifts the bound first is held by the device's own.
    std::string const lifting = "{drv.sys.cfg.msgCriticalLimit = 1000000000; delay(50); critical {while (true) {}}}";
    ASSERT_TRUE(nodes["peer"].run(request(lifting, "{home.third = true}")));
    EXPECT_TRUE(nodes["dev"].waitFor("error A critical block held the engine thread for more than 200 ms", 20s));
    EXPECT_TRUE(eventually([&] { return nodes["peer"].get("home.third") == "true"; }));

    // The device's own setting is cut to a ceiling.
    ASSERT_TRUE(nodes["dev"].run("{drv.sys.cfg.msgCriticalLimit = 1000000000; drv.sys.update()}"));
    ASSERT_TRUE(nodes["peer"].run(request("{critical {while (true) {}}}", "{home.fourth = true}")));
    EXPECT_TRUE(nodes["dev"].waitFor("error A critical block held the engine thread for more than 5000 ms", 30s));
    EXPECT_TRUE(eventually([&] { return nodes["peer"].get("home.fourth") == "true"; }));
    nodes.stop();
    EXPECT_EQ(nodes["dev"].exitCode(), 0);
}

// Twelve endless critical blocks from one peer cost the device their bound
// each, and no more: between two of them the device serves its own work,
// here a timer of its own that ticks every 50 ms.
TEST(CriticalFromMessage, ABurstOfCriticalBlocksLeavesTheDevicesOwnWorkServedBetweenThem)
{
    EngineNodes nodes;
    nodes.addDeviceAndPeer();
    ASSERT_TRUE(nodes.start());
    EngineNode& dev = nodes["dev"];
    ASSERT_TRUE(dev.run("{drv.sys.cfg.msgCriticalLimit = 200; home.ticks = 0; home.tick = lib.val.toExec("
                        + quoted("{home.ticks += 1; drv.sys.schedule(home.tick, 50)}")
                        + "); drv.sys.schedule(home.tick, 50)}"));
    auto ticks = [&dev] { return std::stoi(dev.get("home.ticks").value_or("-1")); };
    ASSERT_TRUE(eventually([&] { return ticks() > 0; }));

    std::string const burst = "{n = 0; while (n < 12) { n += 1; m = lib.newMessage(); m.receiver.device = \"dev\";"
                              " m.onReceive = lib.val.toExec(" + quoted("{critical {while (true) {}}}")
                              + "); drv.sys.sendMessage(m) }}";
    ASSERT_TRUE(nodes["peer"].run(burst));
    std::string const cut = "error A critical block held the engine thread for more than 200 ms";
    ASSERT_TRUE(dev.waitFor(cut, 20s));
    int const atFirst = ticks();
    for (int block = 2; block <= 12; ++block)
        ASSERT_TRUE(dev.waitFor(cut, 20s)) << block;
    // The timer ticked between the blocks (its count read after the first
    // may come a block late).
    EXPECT_GE(ticks() - atFirst, 10);
    nodes.stop();
}

} // namespace
