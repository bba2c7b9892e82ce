/*
 * Runs scripts in engine nodes, stops or kills the nodes, starts them again on the same folder and
 * checks what the files brought back. Scripts go in through run(), which the tests wait on, or
 * command(), which leaves a burst running; get() reads single values as text. Values under a
 * driver's var start afresh with each start, while saved settings, macros, messages, events and
 * home must return. That difference is why hit counters are expected to begin again after a
 * restart.
 */
#include "tests/support/EngineNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>

using namespace qvtest;
namespace fs = std::filesystem;

namespace {

// Kept as decimal text because both UIDs are spliced into scripts.
constexpr char const* NodeDriverUID = "61680"; // 0xF0F0, the node's plain driver class
constexpr char const* NodeHostDriverUID = "61681"; // 0xF0F1, the node's driver written in host code

NodeOptions startingUp()
{
    NodeOptions options;
    options.startUp = true;
    return options;
}

// Files a save left half-done or a load set aside.
std::vector<std::string> leftovers(std::string const& folder)
{
    std::vector<std::string> found;
    // Throws when the folder does not exist, so a wrong path cannot pass for a folder without
    // leftovers.
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // The mark may stand anywhere in the name, so a file with more text after .tmp is found as
        // well.
        if (name.find(".tmp") != std::string::npos || name.find(".corrupt") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

TEST(PersistenceAcrossProcesses, ARestartedEngineHasTheSameStateAndBehaviour)
{
    EngineNodes nodes;
    nodes.add("dev", startingUp());
    ASSERT_TRUE(nodes.start());
    std::string const setUp = std::string("{drv.sys.setUserData(\"ann\", \"mesh\", \"dev\", \"\", \"pw\");"
                                          "drv.sys.loadDriver(\"lamp\", ")
        + NodeDriverUID
        + ", true); drv.lamp.cfg.startEnabled = true; drv.lamp.cfg.level = 7; drv.lamp.saveConfig();"
          "drv.lamp.addMacro(\"me.var.hits += 1\", \"inc\", false, true);"
          "drv.lamp.addMessage(\"ping\", \"me.a = 1\", \"me.b = 2\", \"\", true, false, NIL);"
          "drv.sys.addMacro(\"home.sysHits += 1\", \"tick\", true, false);"
          "home.count = 41; home.sysHits = 0; drv.sys.saveHome()}";
    // home is saved while sysHits is still 0; the hits counted by the next script come after that
    // save.
    ASSERT_TRUE(nodes["dev"].run(setUp));
    ASSERT_TRUE(nodes["dev"].run("{drv.lamp.enabled(true); drv.lamp.inc(); drv.sys.tick()}"));
    // A missing value becomes "none", so the positions stay fixed: index 0 is the user and index 4
    // is drv.lamp.var.hits.
    auto state = [&nodes]() {
        std::vector<std::string> values;
        for (char const* path : {"drv.sys.cfg.user", "drv.sys.cfg.device", "drv.lamp.cfg.level", "drv.lamp.var.enabled",
                                 "drv.lamp.var.hits", "drv.lamp.msg.ping", "home.count", "home.sysHits"})
            values.push_back(nodes["dev"].get(path).value_or("none"));
        return values;
    };
    // inc and tick have each run once, so hits and sysHits are both 1 here.
    std::vector<std::string> const before = state();
    EXPECT_EQ(before[0], "ann");
    EXPECT_EQ(before[4], "1");

    nodes.stop();
    ASSERT_TRUE(nodes.start());
    // The run-time state starts afresh; the driver is on again by its
    // settings, so the same runs give the same state.
    ASSERT_TRUE(nodes["dev"].run("{drv.lamp.inc(); home.sysHits = 0; drv.sys.tick()}"));
    // hits began afresh and one inc made it 1; sysHits was set to 0 and one tick made it 1. The
    // script did not call enabled(true), so an equal var.enabled must come from the saved
    // startEnabled.
    EXPECT_EQ(state(), before);
    // Changing the user without the stored password has to fail, which shows that the password
    // outlived the restart too. onReceive is read from the stored message.
    ASSERT_TRUE(nodes["dev"].run("{home.wrong = drv.sys.setUserData(\"eve\", \"x\", \"y\", \"\", \"\");"
                                 "home.stored = drv.lamp.loadMessage(\"ping\", false).onReceive}"));
    EXPECT_EQ(nodes["dev"].get("home.wrong"), "ErrorCode:3(Wrong Pwd)");
    EXPECT_EQ(nodes["dev"].get("home.stored"), "me.b = 2");
    EXPECT_TRUE(leftovers(nodes.folder("dev")).empty());
}

TEST(PersistenceAcrossProcesses, AKilledEngineLeavesEveryFileOldOrNew)
{
    EngineNodes nodes;
    nodes.add("dev", startingUp());
    ASSERT_TRUE(nodes.start());
    ASSERT_TRUE(nodes["dev"].run(std::string("{drv.sys.loadDriver(\"lamp\", ") + NodeDriverUID + ", true);"
                                 "drv.sys.loadDriver(\"hostlamp\", " + NodeHostDriverUID + ", true);"
                                 "e = lib.newEvent(); e.var = \"x\"; e.code = \"me.var.fired += 1\";"
                                 "drv.lamp.addEvent(e, \"tick\");"
                                 "e = lib.newEvent(); e.var = \"x\"; e.code = \"me.var.fired += 2\";"
                                 "drv.hostlamp.addEvent(e, \"watch\");"
                                 "drv.hostlamp.addMacro(\"me.var.hits += 1\", \"inc\", false, true)}"));
    // An event renamed back and forth, and a driver written in host code
    // saved with its items, among the saves of every other kind.
    std::string const saves =
        "{home.n = i; drv.sys.saveHome(); drv.lamp.cfg.level = i; drv.lamp.saveConfig();"
        "drv.lamp.addMacro(\"me.var.hits += 1\", \"inc\", false, true);"
        "drv.lamp.addMessage(\"ping\", \"me.a = 1\", \"me.b = 2\", \"\", true, false, NIL);"
        "drv.lamp.renameEvent(from, to); name = from; from = to; to = name;"
        "drv.hostlamp.cfg.level = i; drv.hostlamp.saveConfig();"
        "drv.sys.setUserData(\"ann\", \"mesh\", \"dev\", \"\", \"\"); i += 1}";
    // Every file exists once before the first kill.
    std::string const start = "i = 0; from = \"tick\"; to = \"tock\"; ";
    // This pass renames tick to tock. A burst begins with from = "tick" again, whatever the event
    // is called by then; as the names are swapped on each pass, the next pass asks for the
    // opposite rename.
    ASSERT_TRUE(nodes["dev"].run("{" + start + saves + "}"));
    // The loop count is far beyond what the sleep allows, so the kill and not the end of the loop
    // stops the burst.
    std::string const burst = "run burst {" + start + "while (i < 1000000) " + saves + "}";

    // A fixed seed gives the same row of pauses on each run, 20 to 419 ms long. Where exactly a
    // kill lands still depends on the machine.
    std::mt19937 random(20261217);
    int const rounds = 30;
    long savesDone = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        // command() and not run(): the burst has to be still at work when the kill comes.
        nodes["dev"].command(burst);
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 400));
        nodes["dev"].kill();

        ASSERT_TRUE(nodes.start());
        // Every file read whole: nothing was set aside, the stored values
        // are numbers, the items are there and run.
        EXPECT_TRUE(leftovers(nodes.folder("dev")).empty());
        // Loads the stored items and copies what they hold into home, where get() can read it. The
        // values of level and n depend on the moment of the kill, so only their type is noted.
        ASSERT_TRUE(nodes["dev"].run("{drv.lamp.inc(); home.level = lib.val.type(drv.lamp.cfg.level);"
                                     "home.count = lib.val.type(home.n);"
                                     "home.ping = drv.lamp.loadMessage(\"ping\", false).onSend;"
                                     "home.tick = drv.lamp.loadEvent(\"tick\"); home.tock = drv.lamp.loadEvent(\"tock\");"
                                     "drv.hostlamp.inc(); home.hostLevel = lib.val.type(drv.hostlamp.cfg.level);"
                                     "home.watch = drv.hostlamp.loadEvent(\"watch\")}"));
        // One inc since this start gives 1 in each round; the hits of earlier rounds are not kept.
        EXPECT_EQ(nodes["dev"].get("drv.lamp.var.hits"), "1");
        EXPECT_EQ(nodes["dev"].get("drv.hostlamp.var.hits"), "1");
        for (char const* number : {"home.level", "home.count", "home.hostLevel"}) {
            // A missing value counts as type 99, which is outside the accepted range of 1 to 10.
            int type = std::stoi(nodes["dev"].get(number).value_or("99"));
            EXPECT_TRUE(type >= 1 && type <= 10) << number << " " << type;
        }
        EXPECT_EQ(nodes["dev"].get("home.ping"), "me.a = 1");
        EXPECT_EQ(nodes["dev"].get("drv.sys.cfg.user"), "ann");
        // The event is there under one of its names, with its code.
        std::set<std::string> names;
        for (char const* name : {"tick", "tock"}) {
            // An event that is not there reads as NIL. Its code is compared only under a name that
            // exists.
            if (nodes["dev"].get(std::string("drv.lamp.evt.") + name).value_or("NIL") == "NIL")
                continue;
            names.insert(name);
            EXPECT_EQ(nodes["dev"].get(std::string("home.") + name), "me.var.fired += 1") << name;
        }
        // A kill in the middle of a rename must not lose the event (0 names) or leave it twice (2
        // names).
        EXPECT_EQ(names.size(), 1u);
        EXPECT_NE(nodes["dev"].get("drv.hostlamp.evt.watch").value_or("NIL"), "NIL");
        EXPECT_EQ(nodes["dev"].get("home.watch"), "me.var.fired += 2");
        // i starts at 0 in each burst, so the highest value of all rounds is kept. home.n is set
        // before i is raised, so a stored 2 means that some burst saved home in its third pass.
        savesDone = std::max(savesDone, std::stol(nodes["dev"].get("home.n").value_or("0")));
    }
    // The kills came in the middle of bursts that did save.
    EXPECT_GT(savesDone, 1);
}

// A macro not kept in memory loads its code from its driver's folder at
// every run, wherever the driver was renamed to and whenever the engine
// restarted.
TEST(PersistenceAcrossProcesses, MacrosNotKeptInMemoryRunAfterTheirDriverIsRenamed)
{
    EngineNodes nodes;
    nodes.add("dev", startingUp());
    ASSERT_TRUE(nodes.start());
    ASSERT_TRUE(nodes["dev"].run(std::string("{drv.sys.loadDriver(\"lamp\", ") + NodeDriverUID + ", true);"
                                 "drv.lamp.addMacro(\"me.var.hits += 1\", \"inc\", false, false)}"));
    // Restarting before the rename makes sure that the macro comes from the files and not from the
    // addMacro call.
    nodes.stop();
    ASSERT_TRUE(nodes.start());
    ASSERT_TRUE(nodes["dev"].run("{home.renamed = drv.sys.renameDriver(\"lamp\", \"bulb\");"
                                 "home.first = drv.bulb.inc(); home.second = drv.bulb.inc()}"));
    EXPECT_EQ(nodes["dev"].get("home.renamed"), "OK");
    for (char const* run : {"home.first", "home.second"})
        EXPECT_EQ(nodes["dev"].get(run).value_or("none").find("Error"), std::string::npos) << run;
    // The count shows that both runs executed the code after the rename.
    EXPECT_EQ(nodes["dev"].get("drv.bulb.var.hits"), "2");

    nodes.stop();
    ASSERT_TRUE(nodes.start());
    // The driver is loaded under its new name, so the rename itself was stored. The counter starts
    // afresh and one run makes it 1.
    ASSERT_TRUE(nodes["dev"].run("{home.again = drv.bulb.inc()}"));
    EXPECT_EQ(nodes["dev"].get("home.again").value_or("none").find("Error"), std::string::npos);
    EXPECT_EQ(nodes["dev"].get("drv.bulb.var.hits"), "1");
}

} // namespace
