/*
 * Checks a running system object from inside one process: the namespace it builds, its identity
 * and password, host queries, logging switches, gates and the code-executed mark. Each test builds
 * its own TestEngine and reaches the system directly, through the globals, or through callMethod
 * as a script would. Identity passes through three stages that the tests keep apart: the cfg map,
 * the record that getUserData reads, and the address text. System::netInfo, System::getMem and the
 * standard streams are shared by the process, so the tests put their own substitutes there.
 */
#include "engine/binding/ObjFunction2.h"
#include "engine/system/Gate.h"
#include "engine/system/System.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "tests/engine/value/LogCapture.h"
#include "tests/support/MemoryGate.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueBuilders.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <fstream>

using namespace qv2core;
using namespace qvtest;

namespace {

// Method names with their parameter lists as a function prints them, without the brackets. Its
// size also enters the count of members, so a new system method needs a line here.
std::map<std::string, std::string> const systemMethods = {
    {"factoryReset", "withData"},
    {"driverList", ""},
    {"setUserData", "nUser,nProject,nDevice,oldPwd,nPwd"},
    {"loadDriver", "name,uid,permanent"},
    {"getDriverConfig", "uid"},
    {"removeDriver", "name"},
    {"renameDriver", "oldName,newName"},
    {"sendMessageTo", "user,proj,device,msg"},
    {"sendMessage", "msg"},
    {"saveHome", ""},
    {"schedule", "toExecute,inMs"},
    {"setLogging", "boolVal"},
    {"driversByID", "driverID"},
    {"reportDriversTo", "user,project,device,drivers..."},
    {"getIPAddress", ""},
    {"setDebugLog", "boolVal"},
};

// Compares complete key sets and printed maps, so an unexpected extra entry fails the test just
// like a missing one.
TEST(SystemInit, AFreshSystemBuildsTheGlobalNamespace)
{
    TestEngine engine;
    EXPECT_EQ(keysOf(System::globalVals), (std::set<std::string>{"drv", "home", "lib", "var"}));
    EXPECT_EQ(keysOf(engine.global("drv")), (std::set<std::string>{"sys"}));
    EXPECT_EQ(engine.global(":drv.sys").heldObject(), engine.system);
    EXPECT_EQ(engine.system->getName(), "sys");
    EXPECT_EQ(engine.system->Idf(), "sys");
    EXPECT_EQ(printed(engine.global("home")), printed(PNewValue(V_MAP)));
    EXPECT_EQ(printed(engine.global("var")), printed(PNewValue(V_MAP)));

    PNewValue lib = engine.global("lib");
    EXPECT_EQ(keysOf(lib), (std::set<std::string>{"log", "math", "newEvent", "newMessage", "str", "time", "val"}));
    // Closed means that no keys can be added; the next test shows what an attempt to do so
    // returns.
    EXPECT_TRUE(lib.Indirect(true).isClosed());
    EXPECT_EQ(printed(lib["log"]), "(text)");
    EXPECT_EQ(printed(lib["newMessage"]), "()");
    EXPECT_EQ(lib[":math.sqrt"].Type(), V_FUNCTION);

    TestSystem& sys = *engine.system;
    EXPECT_EQ(printed(sys["cfg"]), printed(mapOf({{"allowStranger", PNewValue(false)},
                                                   {"device", PNewValue("newDevice")},
                                                   {"project", PNewValue("morvi")},
                                                   {"qvHub", PNewValue(false)},
                                                   {"startEnabled", PNewValue(false)},
                                                   {"user", PNewValue("default")}})));
    EXPECT_EQ(printed(sys["var"]), printed(mapOf({{"enabled", PNewValue(true)}})));
    EXPECT_EQ(text(sys["env"]), "_");
    EXPECT_EQ(sys["ota"].Type(), V_BOOLEAN);
    EXPECT_FALSE(static_cast<bool>(sys["ota"]));
    EXPECT_EQ(printed(sys["msg"]), printed(PNewValue(V_MAP)));
    for (auto const& [name, params] : systemMethods) {
        SCOPED_TRACE(name);
        EXPECT_EQ(printed(sys[name]), "(" + params + ")");
    }
    // 7 members, the 19 driver methods and the 16 of the system
    EXPECT_EQ(keysOf(sys).size(), 7u + 19u + systemMethods.size());
    EXPECT_TRUE(sys.isClosed());
}

// Naming an unknown key in a closed map gives an error value and adds nothing. Assigning to an
// existing key such as cfg.user still works.
TEST(SystemInit, ScriptsChangeButCannotExtendTheSystemAndLib)
{
    TestEngine engine;
    EXPECT_EQ(printed(engine.global(":drv.sys.fresh")), "ErrorCode:2(cannot add to const map)");
    EXPECT_EQ(printed(engine.global(":lib.fresh")), "ErrorCode:2(cannot add to const map)");
    engine.global(":drv.sys.cfg.user") = "anna";
    EXPECT_EQ(text(engine.global(":drv.sys.cfg.user")), "anna");
}

// The two script methods differ in their parameters, one against four, but are bound to the same
// C++ member.
TEST(SystemInit, BothSendMethodsReachTheSameMember)
{
    TestEngine engine;
    EXPECT_EQ((*engine.system)["sendMessage"].Indirect(false).data.exec->printed(), "(msg)");
    auto* to = dynamic_cast<ObjFunction2<System>*>((*engine.system)["sendMessageTo"].Indirect(false).data.exec);
    auto* plain = dynamic_cast<ObjFunction2<System>*>((*engine.system)["sendMessage"].Indirect(false).data.exec);
    // The casts give null if a method is held by another class of function, so this has to stop
    // the test before the headers are read.
    ASSERT_TRUE(to && plain);
    EXPECT_EQ(to->getHeader()->member, plain->getHeader()->member);
}

// A second system takes over from a stored configuration. The home map survives the change, while
// var is built anew, so home.kept stays and var.dropped goes.
TEST(SystemInit, AReloadedSystemKeepsItsConfigurationAndHome)
{
    TestEngine engine;
    engine.global(":home.kept") = 1;
    engine.global(":var.dropped") = 1;

    // Holds what init reads: the settings map and then the password. The class UID of a cfg.dat is
    // not part of it.
    std::stringstream stored;
    {
        IOCon out(stored);
        mapOf({{"user", PNewValue("anna")}, {"project", PNewValue("p")}, {"device", PNewValue("d")}}).toIOCon(out);
        out.write(std::string("pw")); // the password field
    }
    IOCon in(stored);
    auto reloaded = std::make_shared<TestSystem>();
    (*reloaded)["env"] = "HOST";
    // The new object becomes the current system before init runs, and init then puts it at
    // drv.sys.
    System::sys = reloaded;
    reloaded->init(&in);
    EXPECT_EQ(engine.global(":drv.sys").heldObject(), reloaded);
    EXPECT_EQ(text((*reloaded)[":cfg.user"]), "anna");
    // The stored map replaces the default settings and is not merged with them, so qvHub, which a
    // fresh system has, is absent.
    EXPECT_FALSE(reloaded->contains(":cfg.qvHub"));
    EXPECT_FALSE(static_cast<bool>((*reloaded)[":cfg.startEnabled"]));
    EXPECT_TRUE(engine.global("home").contains("kept"));
    EXPECT_FALSE(engine.global("var").contains("dropped"));
    // Init sets env itself and overrides the "HOST" given before it.
    EXPECT_EQ(text((*reloaded)["env"]), "_");
    EXPECT_EQ(reloaded->getOwnAddress(), "anna.p.d");
}

TEST(SystemIdentity, AFreshSystemIsDefaultMorviNewDevice)
{
    TestEngine engine;
    UserData identity;
    ASSERT_TRUE(engine.system->getUserData(identity));
    EXPECT_EQ(identity.user, "default");
    EXPECT_EQ(identity.project, "morvi");
    EXPECT_EQ(identity.device, "newDevice");
    EXPECT_EQ(engine.system->getOwnAddress(), "default.morvi.newDevice");
    EXPECT_EQ(engine.system->getPwd(), "");
}

TEST(SystemIdentity, SetUserDataChecksThePasswordAndChangesEverythingAtOnce)
{
    TestEngine engine;
    TestSystem& sys = *engine.system;
    auto set = [&](char const* oldPwd, char const* newPwd) {
        return callMethod(sys, "setUserData",
                          {PNewValue("anna"), PNewValue("garden"), PNewValue("pump"), PNewValue(oldPwd),
                           PNewValue(newPwd)});
    };
    // A fresh system has an empty password, so an empty old one is the right one here.
    EXPECT_EQ(set("", "secret").Type(), V_OK);
    EXPECT_EQ(text(sys[":cfg.user"]), "anna");
    EXPECT_EQ(text(sys[":cfg.project"]), "garden");
    EXPECT_EQ(text(sys[":cfg.device"]), "pump");
    EXPECT_EQ(sys.getOwnAddress(), "anna.garden.pump");
    UserData identity;
    sys.getUserData(identity);
    EXPECT_EQ(identity.device, "pump");
    EXPECT_EQ(sys.getPwd(), "secret");
    // Reads the file back in its stored order, UID first and then the map, to show that the change
    // was saved and not just made in memory.
    std::ifstream file(engine.saveFolder.file("sys.drv/cfg.dat"), std::ios::binary);
    IOCon stored(file);
    unsigned int uid = 1;
    PNewValue cfg;
    stored.read(uid);
    cfg.fromIOCon(stored, false);
    EXPECT_EQ(text(cfg["user"]), "anna");

    // Near misses for "secret": one letter's case, one character short, one too many, and empty. A
    // comparison of just a prefix or a length would let one of them through.
    for (char const* wrong : {"secreT", "secre", "secrets", ""}) {
        SCOPED_TRACE(wrong);
        PNewValue refused = callMethod(sys, "setUserData",
                                       {PNewValue("eve"), PNewValue("x"), PNewValue("y"), PNewValue(wrong),
                                        PNewValue("mine")});
        EXPECT_EQ(printed(refused), "ErrorCode:3(Wrong Pwd)");
        EXPECT_EQ(text(sys[":cfg.user"]), "anna");
        EXPECT_EQ(sys.getPwd(), "secret");
    }
}

// The password of a fresh system is empty, yet leaving the argument out is refused: a missing
// value is not taken as an empty text.
TEST(SystemIdentity, AnOmittedOldPasswordDoesNotPassForAnEmptyOne)
{
    TestEngine engine;
    PNewValue refused = callMethod(*engine.system, "setUserData",
                                   {PNewValue("eve"), PNewValue("x"), PNewValue("y")});
    EXPECT_EQ(printed(refused), "ErrorCode:3(Wrong Pwd)");
}

// Changing cfg.device shows nowhere at first. update copies the settings into the record, and
// updateAddrHelper then builds the address from that record, so the device becomes "lamp" in two
// steps.
TEST(SystemIdentity, TheIdentityFollowsTheConfigurationOnlyWhenRefreshed)
{
    TestEngine engine;
    TestSystem& sys = *engine.system;
    sys[":cfg.device"] = "lamp";
    UserData identity;
    sys.getUserData(identity);
    EXPECT_EQ(identity.device, "newDevice");
    EXPECT_EQ(callMethod(sys, "update").Type(), V_NONE);
    sys.getUserData(identity);
    EXPECT_EQ(identity.device, "lamp");
    EXPECT_EQ(sys.getOwnAddress(), "default.morvi.newDevice");
    sys.updateAddrHelper();
    EXPECT_EQ(sys.getOwnAddress(), "default.morvi.lamp");

    // setConfig rebuilds the address from the record as it stands.
    callMethod(sys, "setConfig", {mapOf({{"user", PNewValue("bob")}, {"project", PNewValue("p")},
                                         {"device", PNewValue("d")}})});
    EXPECT_EQ(text(sys[":cfg.user"]), "bob");
    // cfg already says bob.p.d, but the record was not updated, so the rebuilt address is still
    // the one with "lamp".
    EXPECT_EQ(sys.getOwnAddress(), "default.morvi.lamp");
}

// The cases aim at a rebuild that could be skipped by mistake: "lamp" to "lamb" keeps the length,
// and user "anna.home" with project "x" gives the same text as "anna" with "home.x". Empty parts
// leave just the two dots.
TEST(SystemIdentity, EachSendReadsTheAddressOfTheIdentityAsItStands)
{
    TestEngine engine;
    TestSystem& sys = *engine.system;
    struct Case {
        char const* user;
        char const* project;
        char const* device;
        char const* address;
    };
    // Changes of one part, of the same length, moving the dots, and none.
    for (Case const& c : {Case{"default", "morvi", "lamp", "default.morvi.lamp"},
                          Case{"default", "morvi", "lamb", "default.morvi.lamb"},
                          Case{"anna", "home", "lamb", "anna.home.lamb"},
                          Case{"anna.home", "x", "lamb", "anna.home.x.lamb"},
                          Case{"anna", "home.x", "lamb", "anna.home.x.lamb"},
                          Case{"anna", "home.x", "lamb", "anna.home.x.lamb"},
                          Case{"", "", "", ".."}}) {
        SCOPED_TRACE(c.address);
        sys[":cfg.user"] = c.user;
        sys[":cfg.project"] = c.project;
        sys[":cfg.device"] = c.device;
        callMethod(sys, "update");
        // Comes before getOwnAddress, since update alone leaves the stored address old; this call
        // brings it up to date.
        EXPECT_EQ(sys.refreshedOwnAddress(), c.address);
        EXPECT_EQ(sys.getOwnAddress(), c.address);
    }
}

// With the lock held, getUserData reports false and update leaves the record alone. The address
// built after the unlock therefore still has "default", although cfg.user says "late".
TEST(SystemIdentity, ABusyDriverLockLeavesTheIdentityAsItWas)
{
    TestEngine engine;
    TestSystem& sys = *engine.system;
    sys[":cfg.user"] = "late";
    std::unique_lock hold(sys.accessMutex);
    UserData identity;
    EXPECT_FALSE(sys.getUserData(identity));
    PNewValue none;
    sys.update(none);
    hold.unlock();
    sys.updateAddrHelper();
    EXPECT_EQ(sys.getOwnAddress(), "default.morvi.newDevice");
}

TEST(SystemHost, AddressesComeFromTheNetInfoProvider)
{
    TestEngine engine;
    struct Case {
        std::vector<InterfaceAddress> list;
        bool fails;
        std::set<std::uint32_t> plain;
        std::set<std::uint32_t> broadcast;
        char const* first;
    };
    std::vector<Case> const cases = {
        {{{ipv4("192.168.1.20"), ipv4("255.255.255.0")}, {ipv4("127.0.0.1"), ipv4("255.0.0.0")}},
         false,
         {ipv4("192.168.1.20")},
         {ipv4("192.168.1.255")},
         "192.168.1.20"},
        {{{ipv4("127.0.0.1"), ipv4("255.0.0.0")}, {ipv4("192.168.1.20"), ipv4("255.255.255.0")}},
         false,
         {ipv4("192.168.1.20")},
         {ipv4("192.168.1.255")},
         "192.168.1.20"},
        {{{ipv4("127.0.0.1"), ipv4("255.0.0.0")}}, false, {}, {}, "127.0.0.1"},
        {{{ipv4("127.0.0.2"), std::nullopt}}, false, {ipv4("127.0.0.2")}, {}, "127.0.0.2"},
        {{{ipv4("10.1.2.3"), ipv4("255.0.0.0")}, {ipv4("10.9.9.9"), ipv4("255.0.0.0")}},
         false,
         {ipv4("10.1.2.3"), ipv4("10.9.9.9")},
         {ipv4("10.255.255.255")},
         "10.1.2.3"},
        {{}, false, {}, {}, "0.0.0.0"},
        {{}, true, {}, {}, "0.0.0.0"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.first);
        System::netInfo = std::make_shared<FixedNetInfo>(c.list, c.fails);
        EXPECT_EQ(engine.system->getIPs(false), c.plain);
        EXPECT_EQ(engine.system->getIPs(true), c.broadcast);
        EXPECT_EQ(text(callMethod(*engine.system, "getIPAddress")), c.first);
    }
}

TEST(SystemHost, NoFreeMemoryQueryReportsZeroAndQuestionMark)
{
    TestEngine engine;
    EXPECT_EQ(engine.system->getFreeMem(), 0u);
    EXPECT_EQ(System::freeMemStr(), "?");
    System::getMem = [] { return std::uint64_t(4096); };
    EXPECT_EQ(System::freeMemStr(), "4096");
    // The query is static and would otherwise stay in place for the tests that run later in this
    // process.
    System::getMem = nullptr;
}

// The first block shows that lib.log is silent until setDebugLog turns it on. The second shows
// that setLogging mutes std::clog but leaves std::cerr alone, so failures stay visible.
TEST(SystemLogging, LibLogAndTheLogSwitches)
{
    TestEngine engine;
    PNewValue lib = engine.global("lib");
    {
        LogCapture log(false);
        EXPECT_EQ(callMethod(lib, "log", {PNewValue("quiet")}).Type(), V_NONE);
        EXPECT_EQ(log.text(), "");
        EXPECT_EQ(callMethod(*engine.system, "setDebugLog", {PNewValue(true)}).Type(), V_OK);
        EXPECT_TRUE(debugLog.load());
        EXPECT_EQ(callMethod(lib, "log", {PNewValue(42)}).Type(), V_NONE);
        EXPECT_EQ(log.text(), "42\n");
    }
    {
        LogCapture log(true);
        std::ostringstream errors;
        std::streambuf* previous = std::cerr.rdbuf(errors.rdbuf());
        EXPECT_EQ(callMethod(*engine.system, "setLogging", {PNewValue(false)}).Type(), V_OK);
        std::clog << "hidden\n";
        std::cerr << "failure\n";
        callMethod(*engine.system, "setLogging", {PNewValue(true)});
        std::clog << "shown\n";
        // The old buffer has to be back before errors is destroyed, or std::cerr would write into
        // a dead object.
        std::cerr.rdbuf(previous);
        EXPECT_EQ(log.text(), "shown\n");
        EXPECT_EQ(errors.str(), "failure\n");
    }
}

// The return values tell a change from a repeat: true and then false on enabling, one gate removed
// and then none on disabling.
TEST(SystemGates, GatesAnnounceThemselvesOnce)
{
    TestEngine engine;
    auto gate = std::make_shared<MemoryGate>();
    EXPECT_TRUE(engine.system->gateEnabled(gate));
    EXPECT_FALSE(engine.system->gateEnabled(gate));
    EXPECT_EQ(engine.system->getGates().size(), 1u);
    EXPECT_EQ(engine.system->gateDisabled(gate), 1u);
    EXPECT_EQ(engine.system->gateDisabled(gate), 0u);
    EXPECT_TRUE(engine.system->getGates().empty());
}

// Reading the mark also clears it, so one setCodeExecuted is seen by exactly one reader.
TEST(SystemRuns, TheCodeExecutedMarkIsReadOnce)
{
    TestEngine engine;
    EXPECT_FALSE(engine.system->getCodeExecuted());
    engine.system->setCodeExecuted();
    EXPECT_TRUE(engine.system->getCodeExecuted());
    EXPECT_FALSE(engine.system->getCodeExecuted());
}

} // namespace
