// Code from a message stays code from a message in what it leaves behind:
// driver events, macros and stored messages that it installs, and the
// response scripts of messages it sends, are refused the host whoever fires
// them later, also after a restart of the engine. Two engines in processes
// of their own: a peer sends the message, the device runs it and keeps what
// it installs in its save folder.
#include "engine/system/MessageCodeMark.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScriptText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace qvtest;
namespace fs = std::filesystem;

namespace {

constexpr char const* NodeDriverUID = "61680"; // 0xF0F0, the node's plain driver class
constexpr char const* Refused = "Not allowed in code from a message";

// Script text that asks the host for an object and keeps what it answered
// in home.<key>; the run's result is true (an event whose code returns false
// would switch itself off).
std::string askTheHost(std::string const& key)
{
    return "{home." + key + " = lib.ravik.createObject(\"Timer\", 0); return(true)}";
}

// What the peer's message installs on drv.lamp of the device, each item
// asking the host when it runs: a condition event that fires on every
// update, a timer event, a macro kept in memory, one read from its file at
// every run, and a stored message whose onSend asks.
std::string installation()
{
    return "{e = lib.newEvent(); e.var = \"v\"; e.type = 10; e.value = 0; e.code = " + quoted(askTheHost("byEvent"))
        + "; drv.lamp.addEvent(e, \"peerEvent\");"
          " t = lib.newEvent(); t.type = 11; t.value = 20; t.code = "
        + quoted(askTheHost("byTimer")) + "; drv.lamp.addEvent(t, \"peerTimer\");"
        + " drv.lamp.addMacro(" + quoted(askTheHost("byMacro")) + ", \"peerMacro\", true, false);"
        + " drv.lamp.addMacro(" + quoted(askTheHost("byMacroOnFile")) + ", \"peerMacroOnFile\", false, false);"
        + " drv.lamp.addMessage(\"peerMsg\", " + quoted(askTheHost("byMessage"))
        + ", \"\", \"\", false, false, NIL); home.installed = true}";
}

// What the host gave: an object, not an error.
bool served(std::string const& answer)
{
    return answer != "NIL" && answer.rfind("ErrorCode", 0) != 0;
}

// The message of the peer to the device, its onReceive the given script.
std::string sendToDevice(std::string const& onReceive)
{
    return "{m = lib.newMessage(); m.receiver.device = \"dev\"; m.onReceive = lib.val.toExec(" + quoted(onReceive)
        + "); return(drv.sys.sendMessage(m))}";
}

class MessageCodeItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        NodeOptions device;
        device.startUp = true;
        nodes.addDeviceAndPeer(device);
        ASSERT_TRUE(nodes.start());
        // The device's own driver and its own macro, which the host serves.
        ASSERT_TRUE(dev().run(std::string("{drv.sys.loadDriver(\"lamp\", ") + NodeDriverUID
                              + ", true); drv.lamp.cfg.startEnabled = true; drv.lamp.saveConfig();"
                                " drv.lamp.enabled(true); drv.lamp.var.v = 0; drv.lamp.addMacro("
                              + quoted(askTheHost("byOwnMacro")) + ", \"ownMacro\", true, false)}"));
    }

    EngineNode& dev() { return nodes["dev"]; }

    std::string value(std::string const& path) { return dev().get(path).value_or("<no answer>"); }

    // The value once a run has set it (after it was cleared), or NIL.
    std::string valueOnceSet(std::string const& path)
    {
        std::string seen = "NIL";
        eventually([&] { return (seen = value(path)) != "NIL"; });
        return seen;
    }

    // Fires every item as the device's own code does (a driver update, calls
    // from its own script, the timer on its own) and gives what each got
    // from the host, by item.
    std::map<std::string, std::string> fireAsTheDevice()
    {
        std::vector<std::string> const keys = {"byEvent", "byTimer", "byMacro", "byMacroOnFile", "byMessage",
                                               "byOwnMacro"};
        std::string clear = "{";
        for (std::string const& key : keys)
            clear += "lib.val.erase(home, \"" + key + "\");";
        EXPECT_TRUE(dev().run(clear + "}"));
        EXPECT_TRUE(dev().run("{drv.lamp.var.v += 1; drv.lamp.update(); drv.lamp.peerMacro();"
                              " drv.lamp.peerMacroOnFile(); drv.lamp.msg.peerMsg(); drv.lamp.ownMacro()}"));
        std::map<std::string, std::string> got;
        for (std::string const& key : keys)
            got[key] = valueOnceSet("home." + key);
        return got;
    }

    void expectRefusedButOwn(std::map<std::string, std::string> const& got)
    {
        for (auto const& [key, answer] : got) {
            SCOPED_TRACE(key);
            EXPECT_NE(answer, "NIL");
            if (key == "byOwnMacro")
                EXPECT_TRUE(served(answer)) << answer;
            else
                EXPECT_NE(answer.find(Refused), std::string::npos) << answer;
        }
    }

    EngineNodes nodes;
};

TEST_F(MessageCodeItems, ItemsThatMessageCodeInstallsStayMessageCodeAcrossRestarts)
{
    ASSERT_TRUE(nodes["peer"].run(sendToDevice(installation())));
    ASSERT_EQ(valueOnceSet("home.installed"), "true");
    // Installing fired the condition event at once, inside the message's run.
    EXPECT_NE(valueOnceSet("home.byEvent").find(Refused), std::string::npos);

    expectRefusedButOwn(fireAsTheDevice());

    nodes.stop();
    ASSERT_TRUE(nodes.start());
    expectRefusedButOwn(fireAsTheDevice());

    // Item files of the earlier form, without the mark, hold the device's
    // own code.
    nodes.stop();
    std::string const bytes(qv2core::MessageCodeMark::Bytes);
    int stripped = 0;
    for (char const* file : {"peerEvent.evn", "peerTimer.evn", "peerMacro.bin", "peerMacroOnFile.bin", "peerMsg.bms"}) {
        fs::path const path = fs::path(nodes.folder("dev")) / "lamp.drv" / file;
        std::ifstream in(path, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        if (content.size() > bytes.size() && content.compare(content.size() - bytes.size(), bytes.size(), bytes) == 0) {
            fs::resize_file(path, content.size() - bytes.size());
            ++stripped;
        }
    }
    EXPECT_EQ(stripped, 5);
    ASSERT_TRUE(nodes.start());
    for (auto const& [key, answer] : fireAsTheDevice())
        EXPECT_TRUE(served(answer)) << key << ": " << answer;
}

// The response script of a message that code from a message sends runs when
// the answer comes, long after that code: it is still refused the host,
// also when the message first ran an onSend.
TEST_F(MessageCodeItems, ResponseScriptsOfMessagesThatMessageCodeSendsAreRefusedTheHost)
{
    for (std::string const onSend : {"", " m.onSend = lib.val.toExec(\"{me.sentBy = 1}\");"}) {
        SCOPED_TRACE(onSend);
        ASSERT_TRUE(dev().run("{lib.val.erase(home, \"byResponse\")}"));
        std::string const request = "{m = lib.newMessage(); m.receiver.device = \"peer\";" + onSend
            + " m.onReceive = lib.val.toExec(\"{me.result = 1}\"); m.onResponse = lib.val.toExec("
            + quoted(askTheHost("byResponse")) + "); drv.sys.sendMessage(m)}";
        ASSERT_TRUE(nodes["peer"].run(sendToDevice(request)));
        std::string const answer = valueOnceSet("home.byResponse");
        EXPECT_NE(answer.find(Refused), std::string::npos) << answer;
    }
}

} // namespace
