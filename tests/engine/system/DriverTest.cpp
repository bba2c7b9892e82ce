/*
 * Follows a driver through its life: the members it is born with, the methods and settings that
 * init gives it, switching on and off, replacing and saving the configuration, and reporting its
 * state. From SwitchingOnAndOff on, the tests work inside a TestEngine and go through callMethod,
 * as a script would, then compare the driver's members, its cfg.dat or the messages the system has
 * sent. Two orders matter: methods exist only after a successful init, and saveConfig needs a
 * driver that has a name, because the name decides the folder.
 */
#include "engine/assembly/RegisterLib.h"
#include "engine/binding/ObjFunction2.h"
#include "engine/drivers/NativeDrivers.h"
#include "engine/system/Event.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueBuilders.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace qv2core;
using namespace qvtest;

namespace {

// A missing file and an empty one both give an empty string, so one check for "not empty" tells
// that the file exists and holds something.
std::string fileBytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The configuration stored in a driver folder: class UID, then cfg.
PNewValue storedConfig(std::string const& path, unsigned int& uid)
{
    // The UID has to be read first even by a caller that does not want it, since reading it moves
    // the stream to the start of the map.
    std::ifstream in(path, std::ios::binary);
    IOCon connection(in);
    connection.read(uid);
    PNewValue cfg;
    cfg.fromIOCon(connection, false);
    return cfg;
}

TEST(Driver, AFreshDriverHoldsItsFiveMembersAndNothingElse)
{
    TestDriver driver;
    // The comparison is with the exact set, so a method bound before init, or a new member, fails
    // here. init has not run, hence no entry such as "enabled".
    EXPECT_EQ(keysOf(driver), (std::set<std::string>{"cfg", "driverID", "env", "evt", "var"}));
    EXPECT_EQ(driver["cfg"].Type(), V_MAP);
    EXPECT_EQ(driver["env"].Type(), V_STRING);
    EXPECT_EQ(driver["driverID"].Type(), V_INT8);
    EXPECT_FALSE(driver.getEnabled());
    EXPECT_EQ(driver.getName(), "");
    // A driver is open until init has run; InitBindsTheMethodTableOnce expects isClosed to be true
    // afterwards.
    EXPECT_FALSE(driver.isClosed());

    // setName takes a pointer, so the string is a local variable that lives on through the checks
    // and not a temporary.
    std::string name = "mine";
    driver.setName(&name);
    EXPECT_EQ(driver.getName(), "mine");
    driver.setName(nullptr);
    // The addresses are compared, not the texts: getName returns a reference, and without a name
    // it has to refer to the shared emptyName, which outlives the driver.
    EXPECT_EQ(&driver.getName(), &Driver::emptyName);
}

TEST(Driver, InitBindsTheMethodTableOnce)
{
    registerLib();
    auto driver = std::make_shared<Tasmota>();
    driver->init(nullptr);
    EXPECT_EQ(static_cast<unsigned int>((*driver)["driverID"]), 61442u);
    EXPECT_FALSE(static_cast<bool>((*driver)[":var.enabled"]));
    EXPECT_TRUE(driver->contains(":cfg.startEnabled"));
    EXPECT_EQ((*driver)["msg"].Type(), V_MAP);
    EXPECT_TRUE(driver->isClosed());

    // Each method with its parameter list as the function value prints it, without the brackets,
    // which the loop below adds.
    std::map<std::string, std::string> const methods = {
        {"enabled", "boolVal"},
        {"addMacro", "*macro,name,keepMem,keepOriginal"},
        {"loadMacro", "name,asBinary"},
        {"removeMacro", "name"},
        {"renameMacro", "oldName,newName"},
        {"addEvent", "*event,name"},
        {"loadEvent", "name"},
        {"eventEnabled", "name,value"},
        {"testEvent", "name"},
        {"renameEvent", "oldName,newName"},
        {"removeEvent", "name"},
        {"setConfig", "cfgMap"},
        {"saveConfig", ""},
        {"update", ""},
        {"reportTo", "user,proj,device"},
        {"addMessage", "name,*onSend,*onReceive,*onResponse,keepOriginal,keepMem,destination"},
        {"loadMessage", "name,asBinary"},
        {"removeMessage", "name"},
        {"renameMessage", "oldName,newName"},
        // The plug driver's own.
        {"setState", "state,index"},
        {"resetConsumptionData", ""},
    };
    for (auto const& [name, params] : methods) {
        SCOPED_TRACE(name);
        EXPECT_EQ((*driver)[name].Type(), V_FUNCTION);
        EXPECT_EQ(printed((*driver)[name]), "(" + params + ")");
    }
    // The six others are the five members of a fresh driver and msg. With the 21 methods above
    // that makes 27, so a method added to the driver has to be added to the table too.
    EXPECT_EQ(keysOf(*driver).size(), 6 + methods.size());

    // The address of the bound code is remembered. If the second init built the table again, the
    // entry would hold another object and the comparison below would fail.
    Value2* before = (*driver)["update"].Indirect(false).data.exec;
    (*driver)[":cfg.startEnabled"] = true;
    driver->init(nullptr);
    EXPECT_EQ((*driver)["update"].Indirect(false).data.exec, before);
    EXPECT_TRUE(static_cast<bool>((*driver)[":cfg.startEnabled"]));
}

TEST(Driver, InitReadsAStoredConfigurationAndRefusesADamagedOne)
{
    std::stringstream good;
    {
        IOCon out(good);
        // Only the map is written, without a class UID in front, because init reads from the point
        // after it.
        mapOf({{"port", PNewValue(1883u)}}).toIOCon(out);
    }
    IOCon in(good);
    auto driver = std::make_shared<TestDriver>();
    driver->init(&in);
    EXPECT_EQ(static_cast<int>((*driver)[":cfg.port"]), 1883);
    EXPECT_FALSE(static_cast<bool>((*driver)[":cfg.startEnabled"]));
    EXPECT_FALSE(driver->contains("Error"));

    // The lengths 3 and 6 are given explicitly because the data holds zero bytes; a string made
    // from the bare literal would end at the first of them.
    for (std::string damaged : {std::string("\x19\x05\x00", 3), std::string("\x16\x01\x00\x00\x00x", 6)}) {
        std::stringstream bytes(damaged);
        IOCon broken(bytes);
        auto failed = std::make_shared<TestDriver>();
        failed->init(&broken);
        EXPECT_EQ(printed((*failed)["Error"]), "ErrorCode:2(Failed to initialize driver)");
        // A failed init leaves the reason in the Error member and binds no methods, so a script
        // cannot switch on a driver whose settings were not read.
        EXPECT_FALSE(failed->contains("enabled"));
    }
}

TEST(Driver, SwitchingOnAndOff)
{
    TestEngine engine;
    auto driver = engine.addDriver("unit");
    auto early = std::make_shared<Event>();
    auto later = std::make_shared<Event>();
    // This event is set not to start by itself and is then started by hand, so switching the
    // driver on has to stop it, not merely leave it alone.
    later->setStartEnabled(false);
    later->eventEnabled(1);
    (*driver)[":evt.early"] = early;
    (*driver)[":evt.later"] = later;

    EXPECT_EQ(callMethod(*driver, "enabled", {PNewValue(true)}).Type(), V_OK);
    EXPECT_TRUE(driver->getEnabled());
    EXPECT_TRUE(static_cast<bool>((*driver)[":var.enabled"]));
    EXPECT_TRUE(early->isEnabled());
    EXPECT_FALSE(later->isEnabled()); // switched off although it was running

    (*driver)[":var.count"] = 3;
    // The stopped event and var.count are the witnesses: if enabled(true) on a running driver went
    // through the start again, the event would run and the count would be gone.
    early->eventEnabled(0);
    EXPECT_EQ(callMethod(*driver, "enabled", {PNewValue(true)}).Type(), V_OK);
    EXPECT_FALSE(early->isEnabled()); // not restarted
    EXPECT_TRUE(driver->contains(":var.count"));

    EXPECT_EQ(callMethod(*driver, "enabled", {PNewValue(false)}).Type(), V_OK);
    EXPECT_FALSE(driver->getEnabled());
    // Switching off replaces var with a map that holds nothing but enabled = false, so var.count
    // does not survive.
    EXPECT_EQ(printed((*driver)["var"]), printed(mapOf({{"enabled", PNewValue(false)}})));

    (*driver)[":var.extra"] = 1;
    EXPECT_EQ(callMethod(*driver, "enabled", {PNewValue(false)}).Type(), V_OK);
    EXPECT_TRUE(driver->contains(":var.extra")); // already off: untouched

    // The state is the flag, not what a script wrote into var.
    (*driver)[":var.enabled"] = true;
    // var says true while the driver is off. If enabled() went by var it would take the driver as
    // already running and return without starting it.
    callMethod(*driver, "enabled", {PNewValue(true)});
    EXPECT_TRUE(driver->getEnabled());
}

TEST(Driver, UpdateHandsOutTheDriversOwnState)
{
    TestEngine engine;
    auto driver = engine.addDriver("unit");
    // update returns a reference to var, not a copy, which is why the write to state shows up in
    // the driver.
    PNewValue state = callMethod(*driver, "update");
    state["seen"] = 5;
    EXPECT_EQ(static_cast<int>((*driver)[":var.seen"]), 5);
}

TEST(Driver, SetConfigReplacesAndSavesTheWholeConfiguration)
{
    TestEngine engine;
    auto driver = engine.addDriver("unit");
    (*driver)[":cfg.old"] = 1;

    // A wrong type and a missing argument get the same answer, and both are refused before
    // anything changes: cfg.old is still there afterwards.
    EXPECT_EQ(printed(callMethod(*driver, "setConfig", {PNewValue("text")})), "ErrorCode:2(cfgMap is not a map)");
    EXPECT_EQ(printed(callMethod(*driver, "setConfig")), "ErrorCode:2(cfgMap is not a map)");
    EXPECT_TRUE(driver->contains(":cfg.old"));

    EXPECT_EQ(callMethod(*driver, "setConfig", {mapOf({{"rate", PNewValue(5)}})}).Type(), V_OK);
    EXPECT_FALSE(driver->contains(":cfg.old"));
    EXPECT_FALSE(driver->getEnabled());
    // The start value 1 differs from the expected 0, so the 0 below can only have come from the
    // file.
    unsigned int uid = 1;
    PNewValue stored = storedConfig(engine.saveFolder.file("unit.drv/cfg.dat"), uid);
    EXPECT_EQ(uid, 0u);
    EXPECT_EQ(printed(stored), printed(mapOf({{"rate", PNewValue(5)}})));

    // From here the driver is running. setConfig has to bring it back to the same state, whereas
    // the call above left a stopped driver stopped.
    callMethod(*driver, "enabled", {PNewValue(true)});
    (*driver)[":var.count"] = 2;
    EXPECT_EQ(callMethod(*driver, "setConfig", {mapOf({{"rate", PNewValue(6)}})}).Type(), V_OK);
    EXPECT_TRUE(driver->getEnabled());
    EXPECT_FALSE(driver->contains(":var.count")); // disabled and enabled again on the way
    EXPECT_EQ(static_cast<int>((*driver)[":cfg.rate"]), 6);
}

TEST(Driver, SetConfigWithAHiddenSecretKeepsTheSecret)
{
    TestEngine engine;
    auto driver = engine.addDriver("mail");
    (*driver)[":cfg.password"] = "s3cret";
    // Settings as a peer read them, with the secret hidden, written back.
    callMethod(*driver, "setConfig", {mapOf({{"password", PNewValue("***")}, {"host", PNewValue("h")}})});
    // Taken literally, the three stars would have become the new password. The host in the same
    // map is an ordinary value and is stored.
    EXPECT_EQ(driver->secretSetting("password"), "s3cret");
    EXPECT_EQ(static_cast<std::string>((*driver)[":cfg.host"]), "h");
}

TEST(Driver, SetConfigKeepsNoReferenceToTheCallersStorage)
{
    TestEngine engine;
    auto driver = engine.addDriver("unit");
    PNewValue variable("original");
    PNewValue cfg(V_MAP);
    // The entry refers to the caller's variable and does not hold its text. setConfig has to
    // resolve it; a kept reference would follow later changes and dangle once the variable is
    // gone.
    cfg["linked"] = static_cast<Register*>(&variable);
    callMethod(*driver, "setConfig", {cfg});
    variable = "changed later";
    EXPECT_EQ(static_cast<std::string>((*driver)[":cfg.linked"]), "original");
}

TEST(Driver, SaveConfigReportsWhatItCouldNotWrite)
{
    TestEngine engine;
    // Initialized but never given a name, so there is no folder the configuration could be written
    // to.
    auto unnamed = std::make_shared<TestDriver>();
    unnamed->init(nullptr);
    EXPECT_EQ(printed(callMethod(*unnamed, "saveConfig")), "ErrorCode:1");

    auto driver = engine.addDriver("blocked");
    // A plain file stands where the driver's folder should go, so the folder cannot be made. The
    // temporary stream is closed at the end of the statement, before saveConfig runs.
    std::ofstream(engine.saveFolder.file("blocked.drv")) << "not a folder";
    EXPECT_EQ(printed(callMethod(*driver, "saveConfig")), "ErrorCode:1");

    auto saved = engine.addDriver("fine");
    EXPECT_EQ(callMethod(*saved, "saveConfig").Type(), V_OK);
    EXPECT_FALSE(fileBytes(engine.saveFolder.file("fine.drv/cfg.dat")).empty());

    // The same driver has just been saved without trouble, so the error below comes from this
    // switch alone.
    System::canSave = false;
    EXPECT_EQ(printed(callMethod(*saved, "saveConfig")), "ErrorCode:1");
}

TEST(Driver, ReportToSendsTheRunTimeStateToAnotherDevice)
{
    TestEngine engine;
    auto gate = std::make_shared<InertGate>();
    gate->up();
    auto driver = engine.addDriver("clock");
    (*driver)[":var.ticks"] = 4;
    PNewValue id = callMethod(*driver, "reportTo", {PNewValue("anna"), PNewValue("home"), PNewValue("panel")});
    std::vector<std::shared_ptr<Message>> sent = engine.system->sent();
    ASSERT_EQ(sent.size(), 1u);
    Message& message = *sent[0];
    // reportTo answers with the id of the message it sent, not with a status.
    EXPECT_EQ(static_cast<unsigned int>(id), message.getId());
    EXPECT_EQ(static_cast<std::string>(message["cmd"]), "ReportTo");
    EXPECT_EQ(static_cast<std::string>(message[":receiver.user"]), "anna");
    EXPECT_EQ(static_cast<std::string>(message[":receiver.project"]), "home");
    EXPECT_EQ(static_cast<std::string>(message[":receiver.device"]), "panel");
    EXPECT_EQ(static_cast<std::string>(message[":result.driver"]), "clock");
    EXPECT_EQ(static_cast<int>(message[":result.var.ticks"]), 4);
    EXPECT_TRUE(message.needResponse()); // no route known: ask for a response
    EXPECT_FALSE(message.contains("onResponse"));

    (*driver)[":var.ticks"] = 5;
    EXPECT_EQ(static_cast<int>(message[":result.var.ticks"]), 4); // a copy was sent
}

} // namespace
