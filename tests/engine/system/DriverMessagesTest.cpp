#include "engine/assembly/RegisterLib.h"
#include "engine/system/Message.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qv2core;
using namespace qvtest;
namespace fs = std::filesystem;

namespace {

std::string const MessagesFolder = "unit.drv";

// A driver "unit" with a save folder and a gate that takes what is sent.
class DriverMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerLib();
        ASSERT_EQ(driver->saveConfig(none).Type(), V_OK);
        engine.addDriver<InertGate>("gate")->up();
    }
    bool exists(std::string const& file) { return fs::exists(engine.saveFolder.file(MessagesFolder + "/" + file)); }
    std::string fileBytes(std::string const& file)
    {
        std::ifstream in(engine.saveFolder.file(MessagesFolder + "/" + file), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static std::string outcome(std::string const& source) { return printed(runScript(source)); }
    std::shared_ptr<Message> stored(std::string const& name)
    {
        return std::shared_ptr<Message>((*driver)[":msg." + name]);
    }

    TestEngine engine;
    std::shared_ptr<TestDriver> driver = engine.addDriver("unit");
    PNewValue none;
};

TEST_F(DriverMessages, AStoredMessageIsCompiledSavedAndSentByCallingIt)
{
    System::globalVals.SMap()["s"];
    System::globalVals.SMap()["r"];
    EXPECT_EQ(outcome(":{s = \"me.a = 1\"; r = \"me.b = 2\"; out = drv.unit.addMessage(\"ping\", s, r, NIL, true, "
                      "true, NIL)}"),
              "OK");
    // The caller's handler texts are emptied.
    for (char const* variable : {"s", "r"}) {
        EXPECT_EQ(engine.global(variable).Type(), V_STRING) << variable;
        EXPECT_EQ(text(engine.global(variable)), "") << variable;
    }
    std::shared_ptr<Message> ping = stored("ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ((*ping)["onSend"].Type(), V_BINEXEC);
    EXPECT_EQ((*ping)["onReceive"].Type(), V_BINEXEC);
    EXPECT_TRUE(ping->needResponse()); // no onResponse given
    EXPECT_TRUE(exists("ping.bms"));
    EXPECT_TRUE(exists("ping.oms"));
    EXPECT_EQ(printed(runScript(":out = drv.unit.loadMessage(\"ping\", false).onReceive")), "me.b = 2");
    // The compiled form is the stored object itself.
    runScript(":{m = drv.unit.loadMessage(\"ping\", true); m.extra = 5}");
    EXPECT_EQ(static_cast<int>((*ping)["extra"]), 5);

    // Kept by name only, it is read from its file when it is sent.
    EXPECT_EQ(outcome(":out = drv.unit.addMessage(\"quiet\", \"\", \"me.c = 3\", \"\", false, false, NIL)"), "OK");
    EXPECT_EQ(text((*driver)[":msg.quiet"]), "quiet");
    EXPECT_FALSE(stored("quiet")->needResponse()); // an empty onResponse asks for none
    EXPECT_FALSE(exists("quiet.oms"));
    auto loaded = std::shared_ptr<Message>(runScript(":out = drv.unit.loadMessage(\"quiet\", true)"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)["onReceive"].Type(), V_BINEXEC);
    EXPECT_NE(static_cast<unsigned>(runScript(":out = drv.unit.msg.quiet(\"other\")")), 0u);
    std::vector<std::shared_ptr<Message>> sent = engine.system->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(text((*sent[0])[":receiver.device"]), "other");
    EXPECT_EQ(text((*driver)[":msg.quiet"]), "quiet"); // back to its name
}

TEST_F(DriverMessages, FailuresAreErrorValuesAndWriteNothing)
{
    runScript(":drv.unit.addMessage(\"ping\", \"me.a = 1\", \"\", \"\", false, true, NIL)");
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {":out = drv.unit.loadMessage(\"none\", true)", "ErrorCode:2(Message not found)"},
        {":out = drv.unit.loadMessage(\"ping\", false)", "ErrorCode:2(Non binary not found)"},
        {":out = drv.unit.removeMessage(\"none\")", "ErrorCode:2(Message not found)"},
        {":out = drv.unit.renameMessage(\"none\", \"x\")", "ErrorCode:2(not a message)"},
        {":out = drv.unit.renameMessage(\"ping\", \"ping\")", "ErrorCode:2(Name in use)"},
        {":{c = drv.unit.loadMessage(\"ping\", true).onSend; out = drv.unit.addMessage(\"bin\", c, NIL, \"\", true, "
         "true, NIL)}",
         "ErrorCode:2(Original code missing)"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(outcome(c.script), c.result) << c.script;
    // A handler that does not compile comes back in the unsaved message.
    PNewValue broken = runScript(":out = drv.unit.addMessage(\"broken\", \"me.a +\", \"\", \"\", true, true, NIL)");
    auto message = std::shared_ptr<Message>(broken);
    ASSERT_TRUE(message);
    EXPECT_EQ((*message)["onSend"].Type(), V_ERROR);
    for (char const* file : {"broken.bms", "broken.oms", "bin.bms", "bin.oms"})
        EXPECT_FALSE(exists(file)) << file;
    EXPECT_FALSE((*driver)["msg"].contains("broken"));
}

TEST_F(DriverMessages, TheFilePairChangesTogetherOrNotAtAll)
{
    runScript(":drv.unit.addMessage(\"ping\", \"me.a = 1\", \"\", \"\", true, true, NIL)");
    std::string const source = fileBytes("ping.oms");
    std::string const compiled = fileBytes("ping.bms");

    // The compiled file cannot be replaced: the new source is taken back.
    fs::rename(engine.saveFolder.file(MessagesFolder + "/ping.bms"), engine.saveFolder.file("ping.bms.kept"));
    fs::create_directory(engine.saveFolder.file(MessagesFolder + "/ping.bms"));
    EXPECT_EQ(outcome(":out = drv.unit.addMessage(\"ping\", \"me.a = 99\", \"\", \"\", true, true, NIL)"),
              "ErrorCode:2(failed to save message)");
    EXPECT_EQ(fileBytes("ping.oms"), source);
    fs::remove(engine.saveFolder.file(MessagesFolder + "/ping.bms"));
    fs::rename(engine.saveFolder.file("ping.bms.kept"), engine.saveFolder.file(MessagesFolder + "/ping.bms"));

    // Without its compiled file a message keeps its name, and so does its
    // source file.
    fs::remove(engine.saveFolder.file(MessagesFolder + "/ping.bms"));
    EXPECT_EQ(outcome(":out = drv.unit.renameMessage(\"ping\", \"pong\")"), "ErrorCode:3(Failed to rename message)");
    EXPECT_EQ(fileBytes("ping.oms"), source);
    EXPECT_FALSE(exists("pong.oms"));
    std::ofstream(engine.saveFolder.file(MessagesFolder + "/ping.bms"), std::ios::binary) << compiled;

    EXPECT_EQ(outcome(":out = drv.unit.renameMessage(\"ping\", \"pong\")"), "OK");
    EXPECT_TRUE(exists("pong.bms"));
    EXPECT_TRUE(exists("pong.oms"));
    EXPECT_FALSE(exists("ping.bms"));
    EXPECT_TRUE(stored("pong"));
    EXPECT_EQ(outcome(":out = drv.unit.removeMessage(\"pong\")"), "OK");
    EXPECT_FALSE(exists("pong.bms"));
    EXPECT_FALSE(exists("pong.oms"));
    EXPECT_FALSE((*driver)["msg"].contains("pong"));
}

} // namespace
