#include "engine/assembly/RegisterLib.h"
#include "engine/system/Message.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv2core;
using namespace qvtest;
namespace fs = std::filesystem;

namespace {

class ManagedDriver : public TestDriver {
public:
    std::string Idf() const override { return "managed"; }
};
constexpr unsigned int ManagedUID = 0xF0F2;

class DriverManagement : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerLib();
        ASSERT_TRUE(registerTestClass<ManagedDriver>(ManagedUID));
    }
    PNewValue sys(std::string const& method, std::vector<PNewValue> const& arguments = {})
    {
        PNewValue system(engine.system);
        return callMethod(system, method, arguments);
    }
    // Every entry of the save folder, for checks that nothing was written.
    std::set<std::string> saveFolderEntries()
    {
        std::set<std::string> names;
        for (auto const& entry : fs::recursive_directory_iterator(engine.saveFolder.path()))
            names.insert(fs::relative(entry.path(), engine.saveFolder.path()).string());
        return names;
    }

    TestEngine engine;
};

TEST_F(DriverManagement, TheCatalogueListsTheRegisteredDriverClasses)
{
    PNewValue list = sys("driverList");
    for (auto [name, uid] : std::initializer_list<std::pair<char const*, unsigned>>{
             {"mobileapp", 61441}, {"nukiweb", 61448}, {"udp", 61453}, {"storage", 61458}})
        EXPECT_EQ(static_cast<unsigned>(list[name]), uid) << name;
    // A registered driver beyond four unregistered UIDs in a row is not
    // reached, and no system class is listed.
    EXPECT_FALSE(list.contains("managed"));
    EXPECT_FALSE(list.contains("sys"));
}

TEST_F(DriverManagement, LoadRemoveAndRenameDrivers)
{
    PNewValue lamp = sys("loadDriver", {PNewValue("lamp"), ManagedUID, true});
    ASSERT_TRUE(std::dynamic_pointer_cast<ManagedDriver>(lamp.heldObject()));
    EXPECT_TRUE(fs::exists(engine.saveFolder.file("lamp.drv/cfg.dat")));
    auto byDefaultName = sys("loadDriver", {PNewValue(""), ManagedUID, false});
    EXPECT_EQ(std::dynamic_pointer_cast<Driver>(byDefaultName.heldObject())->getName(), "managed");
    EXPECT_FALSE(fs::exists(engine.saveFolder.file("managed.drv")));

    struct Case {
        char const* method;
        std::vector<PNewValue> arguments;
        char const* result;
    } const cases[] = {
        {"loadDriver", {PNewValue("lamp"), ManagedUID, false}, "ErrorCode:2(Name allready in use)"},
        {"loadDriver", {PNewValue("x"), 16u, false}, "false"},
        {"loadDriver", {PNewValue("x"), 0xF0F9u, false}, "false"},
        {"getDriverConfig", {16u}, "ErrorCode:2(Failed to load Driver)"},
        {"removeDriver", {PNewValue("sys")}, "ErrorCode:2(Cannot remove system)"},
        {"removeDriver", {PNewValue("none")}, "ErrorCode:2(Driver none not found)"},
        {"renameDriver", {PNewValue("sys"), PNewValue("x")}, "ErrorCode:2(System cannot be renamed)"},
        {"renameDriver", {PNewValue("lamp"), PNewValue("managed")}, "ErrorCode:2(name in use)"},
        {"renameDriver", {PNewValue("lamp"), PNewValue("sys")}, "ErrorCode:2(name in use)"},
        {"renameDriver", {PNewValue("none"), PNewValue("x")}, "ErrorCode:2(driver does not exist)"},
        // A driver that has no folder keeps its name.
        {"renameDriver", {PNewValue("managed"), PNewValue("other")}, "ErrorCode:3(Failed to rename dir)"},
    };
    for (Case const& c : cases) {
        std::vector<PNewValue> arguments;
        for (PNewValue const& a : c.arguments)
            arguments.push_back(a.clone());
        EXPECT_EQ(printed(sys(c.method, arguments)), c.result) << c.method;
    }
    EXPECT_TRUE(engine.system->driverByName("managed"));

    // A stray folder under the new name is never replaced.
    fs::create_directories(engine.saveFolder.file("stray.drv/keep"));
    EXPECT_EQ(printed(sys("renameDriver", {PNewValue("lamp"), PNewValue("stray")})), "ErrorCode:3(Failed to rename dir)");
    EXPECT_TRUE(fs::exists(engine.saveFolder.file("stray.drv/keep")));

    EXPECT_EQ(printed(sys("renameDriver", {PNewValue("lamp"), PNewValue("bulb")})), "OK");
    std::shared_ptr<Driver> bulb = engine.system->driverByName("bulb");
    ASSERT_TRUE(bulb);
    EXPECT_EQ(bulb->getName(), "bulb");
    EXPECT_FALSE(engine.system->driverByName("lamp"));
    EXPECT_TRUE(fs::exists(engine.saveFolder.file("bulb.drv/cfg.dat")));

    runScript(":drv.bulb.enabled(true)");
    EXPECT_EQ(printed(sys("removeDriver", {PNewValue("bulb")})), "OK");
    EXPECT_FALSE(bulb->getEnabled());
    EXPECT_EQ(bulb->getName(), "");
    EXPECT_FALSE(fs::exists(engine.saveFolder.file("bulb.drv")));
    EXPECT_FALSE(engine.global("drv").contains("bulb"));
}

TEST_F(DriverManagement, ScriptsReachTheDriverThatHasTheNameNow)
{
    // The same call each time, so that its look-ups of "lamp" and "enabled"
    // can be ones kept from the call before.
    auto const enableLamp = [] { EXPECT_EQ(printed(runScript(":out = drv.lamp.enabled(true)")), "OK"); };
    auto first = engine.addDriver<ManagedDriver>("lamp");
    enableLamp();
    EXPECT_TRUE(first->getEnabled());

    // Removed, and another loaded under its name after a third.
    EXPECT_EQ(printed(sys("removeDriver", {PNewValue("lamp")})), "OK");
    ASSERT_TRUE(sys("loadDriver", {PNewValue("desk"), ManagedUID, false}).heldObject());
    ASSERT_TRUE(sys("loadDriver", {PNewValue("lamp"), ManagedUID, false}).heldObject());
    enableLamp();
    EXPECT_FALSE(engine.system->driverByName("desk")->getEnabled());
    std::shared_ptr<Driver> loaded = engine.system->driverByName("lamp");
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded, first);
    EXPECT_FALSE(first->getEnabled());
    EXPECT_TRUE(loaded->getEnabled());
    runScript(":drv.lamp.enabled(false)");
    EXPECT_FALSE(loaded->getEnabled());

    // Replaced under its name by engine code.
    auto third = engine.addDriver<ManagedDriver>("lamp");
    enableLamp();
    EXPECT_TRUE(third->getEnabled());
    EXPECT_FALSE(loaded->getEnabled());
}

TEST_F(DriverManagement, DriversByIdAndEnablingAtStart)
{
    auto a = engine.addDriver<ManagedDriver>("a");
    auto b = engine.addDriver<ManagedDriver>("b");
    auto other = engine.addDriver("other");
    (*a)[":cfg.startEnabled"] = true;
    (*other)[":cfg.startEnabled"] = true;
    EXPECT_EQ(keysOf(sys("driversByID", {ManagedUID})), (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(keysOf(sys("driversByID", {0xF0F9u})).empty());

    EXPECT_EQ(engine.system->enable().Type(), V_OK);
    EXPECT_TRUE(a->getEnabled());
    EXPECT_FALSE(b->getEnabled());
    EXPECT_TRUE(other->getEnabled());
    EXPECT_TRUE(static_cast<bool>((*engine.system)[":var.enabled"]));
}

TEST_F(DriverManagement, ReportedDriversReachTheReceiversMirrorWithoutBecomingCode)
{
    engine.addDriver<InertGate>("gate")->up();
    auto lamp = engine.addDriver("lamp");
    (*lamp)[":var.level"] = 5;
    // Identity texts with script syntax stay data on the receiving side.
    (*engine.system)[":cfg.project"] = "p\";drv.sys.hacked=1;\"";
    (*engine.system)[":cfg.device"] = "d";
    PNewValue none;
    engine.system->update(none);

    PNewValue id = sys("reportDriversTo", {PNewValue("u"), PNewValue("q"), PNewValue("r"), PNewValue("lamp"),
                                          PNewValue("nothing"), PNewValue("x.y")});
    (*lamp)[":var.level"] = 6;
    callMethod(*lamp, "reportTo", {PNewValue("u"), PNewValue("q"), PNewValue("r")});
    std::vector<std::shared_ptr<Message>> sent = engine.system->sent();
    ASSERT_EQ(sent.size(), 2u);
    std::shared_ptr<Message> message = sent[0];
    EXPECT_EQ(message->getId(), static_cast<unsigned>(id));
    EXPECT_EQ(text((*message)["cmd"]), "ReportDriversTo");
    EXPECT_EQ(keysOf((*message)["result"]), (std::set<std::string>{"lamp"}));
    EXPECT_EQ(text((*message)[":receiver.device"]), "r");

    // Run as the receiving engine runs them: queued with the message as "me".
    System::globalVals["dev"] = PNewValue(V_MAP);
    std::string const key = "p\";drv.sys.hacked=1;\"_d";
    int expected[] = {5, 6};
    for (int i = 0; i < 2; ++i) {
        PNewValue code = (*sent[i])["onReceive"].clone();
        ASSERT_TRUE(code(false, PNewValue(sent[i])).isNumeric());
        for (int pass = 0; pass < 20; ++pass)
            engine.system->mainTask();
        PNewValue dev = engine.global("dev");
        ASSERT_EQ(keysOf(dev), (std::set<std::string>{key}));
        EXPECT_EQ(static_cast<int>(PNewValue(&dev.SMap()[key])[":drv.lamp.var.level"]), expected[i]);
    }
    EXPECT_FALSE(engine.system->contains("hacked"));
}

TEST_F(DriverManagement, NamesThatAreNotPlainAreRefusedBeforeAnyFileIsTouched)
{
    auto unit = engine.addDriver("unit");
    ASSERT_EQ(unit->saveConfig(*unit).Type(), V_OK);
    runScript(":{drv.unit.addMacro(\"me.var.hits += 1\", \"m\", true, true); drv.unit.addMessage(\"n\", \"1\", \"\", \"\", true, true, NIL)}");
    std::set<std::string> const before = saveFolderEntries();

    std::string const tooLong(65, 'a');
    for (std::string const& name : {std::string("a/b"), std::string(".."), std::string("."), std::string("a.b"),
                                    std::string(""), tooLong, std::string("a\"b"), std::string("a'b"),
                                    std::string("a b"), std::string(":x"), std::string("a\\b"), std::string("x;y"),
                                    std::string("a\nb")}) {
        SCOPED_TRACE(name);
        PNewValue n(V_STRING);
        n = name;
        auto refused = [](PNewValue result) { return printed(result) == "ErrorCode:2(Invalid name)"; };
        PNewValue driver(unit);
        if (!name.empty()) { // an empty name means the type name
            EXPECT_TRUE(refused(sys("loadDriver", {n.clone(), ManagedUID, true})));
        }
        EXPECT_TRUE(refused(sys("renameDriver", {PNewValue("unit"), n.clone()})));
        EXPECT_TRUE(refused(callMethod(driver, "addMacro", {PNewValue("1"), n.clone(), true, true})));
        EXPECT_TRUE(refused(callMethod(driver, "renameMacro", {PNewValue("m"), n.clone()})));
        EXPECT_TRUE(refused(callMethod(driver, "addMessage", {n.clone(), PNewValue("1"), PNewValue(""), PNewValue(""),
                                                              true, true, PNewValue()})));
        EXPECT_TRUE(refused(callMethod(driver, "renameMessage", {PNewValue("n"), n.clone()})));
    }
    EXPECT_EQ(saveFolderEntries(), before);
    EXPECT_EQ(unit->getName(), "unit");

    std::string const longest(64, 'z');
    for (std::string const& name : {longest, std::string("A-z_9")})
        EXPECT_TRUE(std::dynamic_pointer_cast<Driver>(sys("loadDriver", {PNewValue(name), ManagedUID, true}).heldObject()))
            << name;
}

} // namespace
