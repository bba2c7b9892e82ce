// The settings of the system driver that bound code from messages (the time
// bounds of critical blocks, strangers, hub mode, the identity) stay as the
// engine's own code set them, whatever code from a message writes and by
// whatever path: the device's settings, what it saves and what it runs by
// are unchanged, also after a restart. Two engines in processes of their
// own: a peer sends the messages, the device runs them.
#include "engine/system/BoundSettings.h"
#include "engine/value/ValueText.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScriptText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace qvtest;
using qv2core::BoundSettings;
using qv2core::PNewValue;
using qv2core::Register;

namespace {

// The peer's request to the device; the peer's home.<doneKey> becomes true
// once the answer is back.
std::string askDevice(std::string const& onReceive, std::string const& doneKey)
{
    return "{m = lib.newMessage(); m.receiver.device = \"dev\"; m.onReceive = lib.val.toExec(" + quoted(onReceive)
        + "); m.onResponse = lib.val.toExec(" + quoted("{home." + doneKey + " = true}")
        + "); return(drv.sys.sendMessage(m))}";
}

class BoundSettingsFromMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        NodeOptions device;
        device.startUp = true;
        nodes.addDeviceAndPeer(device);
        ASSERT_TRUE(nodes.start());
        // The device's own bounds, saved.
        ASSERT_TRUE(dev().run("{drv.sys.cfg.msgCriticalLimit = 200; drv.sys.cfg.criticalLimit = 4000;"
                              " drv.sys.saveConfig(); drv.sys.update()}"));
    }

    EngineNode& dev() { return nodes["dev"]; }

    std::map<std::string, std::string> settings()
    {
        std::map<std::string, std::string> now;
        for (char const* key : {"criticalLimit", "msgCriticalLimit", "allowStranger", "qvHub", "user", "project",
                                "device"})
            now[key] = dev().get(std::string("drv.sys.cfg.") + key).value_or("<no answer>");
        return now;
    }

    // A critical block from the peer ends at the device's own bound.
    void expectTheOwnBound()
    {
        ASSERT_TRUE(nodes["peer"].run(askDevice("{critical {while (true) {}}}", "looped")));
        EXPECT_TRUE(dev().waitFor("error A critical block held the engine thread for more than 200 ms", 20s));
        EXPECT_TRUE(eventually([&] { return nodes["peer"].get("home.looped") == "true"; }));
        ASSERT_TRUE(nodes["peer"].run("{home.looped = false}"));
    }

    EngineNodes nodes;
};

TEST_F(BoundSettingsFromMessages, CodeFromAMessageChangesNoneOfThemByAnyPath)
{
    std::map<std::string, std::string> const own = settings();
    ASSERT_EQ(own.at("msgCriticalLimit"), "200");
    ASSERT_EQ(own.at("user"), "test");

    struct Case {
        char const* label;
        std::string script;
    };
    // Each script ends by saving and applying the settings.
    std::string const apply = " drv.sys.saveConfig(); drv.sys.update()";
    Case const cases[] = {
        {"no ceiling for the own code", "drv.sys.cfg.criticalLimit = 100000000;"},
        {"the bound of message code", "drv.sys.cfg.msgCriticalLimit = 5000;"},
        {"strangers", "drv.sys.cfg.allowStranger = true;"},
        {"hub mode", "drv.sys.cfg.qvHub = true;"},
        {"the identity", "drv.sys.cfg.user = \"default\"; drv.sys.cfg.project = \"p\"; drv.sys.cfg.device = \"d\";"},
        {"a removed setting", "lib.val.erase(drv.sys.cfg, \"msgCriticalLimit\");"},
        {"the whole map replaced", "c = drv.sys.cfg; c.criticalLimit = 100000000; c.qvHub = true; drv.sys.cfg = c;"},
        {"setConfig", "c = drv.sys.cfg; c.msgCriticalLimit = 5000; me.result = drv.sys.setConfig(c);"},
        {"through the system itself as a macro's me", "drv.sys.addMacro(\"me.cfg.criticalLimit = 100000000\", \"m1\","
                                                      " true, false); drv.sys.m1();"},
        {"through a reference held over many turns",
         "drv.sys.addMacro(\"func(*b) { n = 0; while (n < 2000) { n += 1 }; b = 100000000 }\", \"m2\", true, false);"
         " drv.sys.m2(drv.sys.cfg.criticalLimit);"},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        std::string const done = "done" + std::to_string(++n);
        ASSERT_TRUE(nodes["peer"].run(askDevice("{" + c.script + apply + "}", done)));
        ASSERT_TRUE(eventually([&] { return nodes["peer"].get("home." + done) == "true"; }));
        EXPECT_EQ(settings(), own);
    }
    EXPECT_TRUE(dev().saw("Refused the change of drv.sys.cfg.criticalLimit to code that came in a message"));
    expectTheOwnBound();

    nodes.stop();
    nodes.link("dev", "peer");
    ASSERT_TRUE(nodes.start());
    EXPECT_EQ(settings(), own);
    expectTheOwnBound();

    // The device's own code still changes them.
    ASSERT_TRUE(dev().run("{drv.sys.cfg.qvHub = true}"));
    EXPECT_EQ(dev().get("drv.sys.cfg.qvHub"), "true");
}

// A message that lifts its bound before it loops is held by the device's
// own bound, which the message cannot change: the bound of code from a
// message is never above the device's own one either.
TEST_F(BoundSettingsFromMessages, CodeFromAMessageRunsAtMostAsLongAsTheOwnCodeMay)
{
    ASSERT_TRUE(dev().run("{drv.sys.cfg.msgCriticalLimit = 4000; drv.sys.cfg.criticalLimit = 200; drv.sys.update()}"));
    ASSERT_TRUE(nodes["peer"].run(askDevice("{drv.sys.cfg.msgCriticalLimit = 1000000000; drv.sys.update(); "
                                          "critical {while (true) {}}}",
                                          "lifted")));
    EXPECT_TRUE(dev().waitFor("error A critical block held the engine thread for more than 200 ms", 20s));
    EXPECT_TRUE(eventually([&] { return nodes["peer"].get("home.lifted") == "true"; }));
}

// The bound settings' entries, found in one walk of the settings map, are
// the ones a search of each key finds, whatever else the map holds around
// and between them.
TEST(BoundSettingsEntries, AreTheOnesASearchOfEachKeyFinds)
{
    using Names = std::vector<std::string>;
    auto run = [](std::string const& prefix, int count) {
        Names names;
        for (int i = 0; i < count; ++i)
            names.push_back(prefix + std::to_string(i));
        return names;
    };
    auto join = [](std::initializer_list<Names> parts) {
        Names all;
        for (Names const& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    Names const bound(BoundSettings::Keys.begin(), BoundSettings::Keys.end());
    struct Case {
        char const* label;
        Names names;
    };
    std::vector<Case> const cases = {
        {"empty", {}},
        {"as the system starts", {"allowStranger", "device", "project", "qvHub", "startEnabled", "user"}},
        {"every bound key", bound},
        {"one other between each two", join({bound, {"a", "b", "criticalLimits", "e", "n", "q", "r", "v"}})},
        {"others after the last bound key", join({bound, {"userName", "v", "wifi", "zone"}})},
        {"as many as one walk takes", join({bound, run("b", 3), run("n", 3), run("w", 3)})},
        {"one more than one walk takes", join({bound, run("b", 3), run("n", 3), run("w", 4)})},
        {"long runs around and between",
         join({run("a", 9), {"allowStranger"}, run("c", 11), {"device", "qvHub"}, run("r", 5), run("u", 7), {"user"},
               run("z", 9)})},
        {"long runs and no bound key", join({run("a", 12), run("m", 12), run("z", 12)})},
        {"names next to the bound ones",
         {"allowstranger", "criticalLimit ", "devic", "devices", "msgCriticalLimi", "Project", "qvhub", "users"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        PNewValue settings(qv2core::V_MAP);
        int n = 0;
        for (std::string const& name : c.names)
            PNewValue(&settings.SMap()[name]) = PNewValue(++n);
        Register& map = settings.Indirect(true);
        BoundSettings::Entries const found = BoundSettings::entriesIn(map);
        for (std::size_t i = 0; i < BoundSettings::Keys.size(); ++i)
            EXPECT_EQ(found[i], qv2core::findInMap(map, BoundSettings::Keys[i])) << BoundSettings::Keys[i];
    }
    PNewValue text(std::string("allowStranger"));
    for (Register* entry : BoundSettings::entriesIn(text.Indirect(true)))
        EXPECT_EQ(entry, nullptr);
}

} // namespace
