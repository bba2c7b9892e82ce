/*
 * Drives a whole host system through its life: first start, restart, shut-down, failed start, then
 * script calls and messages on a running one. Tests mostly go through start(), which returns once
 * Init is done; what Init leaves queued runs only when the test turns the host's loop with
 * pumpUntil or runFor. The system, the global tree and the save path are static members of System,
 * so state outlives a QVSys object unless ShutDown or the test clears it. For that reason a test
 * that builds its own QVSys either hands it to hostSystem, whose shut-down the fixture's
 * destructor does, or resets System::sys itself.
 */
#include "tests/engine/host/HostSystemFixture.h"

#include "engine/script/IExec.h"
#include "engine/system/Message.h"
#include "tests/support/ScriptText.h"
#include "tests/support/ValueInspect.h"

#include <filesystem>
#include <fstream>

using namespace qv2core;
using namespace qvtest;

namespace {

namespace fs = std::filesystem;

using HostSystem = HostSystemFixture;

// Gives null both for an unknown name and when no system is up, so it can serve as a pump
// condition at any time.
std::shared_ptr<Driver> driverNamed(std::string const& name)
{
    return System::sys ? System::sys->driverByName(name) : nullptr;
}

TEST_F(HostSystem, AFreshFolderGetsTheStandardSystemAndItsGates)
{
    // Everything checked before the wait below must be the work of Init alone, as the test has not
    // yet turned the host's loop.
    auto qv = start();
    ASSERT_TRUE(std::dynamic_pointer_cast<RavikSystem>(System::sys));
    EXPECT_TRUE(host.shownBoxes.empty());
    EXPECT_TRUE(fs::exists(saveFolder.file("sys.drv/cfg.dat")));
    EXPECT_EQ(text(global(":drv.sys.cfg.user")), "default");
    EXPECT_EQ(text(global(":drv.sys.cfg.project")), "default");
    EXPECT_EQ(text(global(":drv.sys.cfg.device")), "desktop");
    EXPECT_EQ(text(global(":drv.sys.version")), "2.0.5");
    EXPECT_EQ(text(global(":drv.sys.env")), "DESIGNER");
    EXPECT_TRUE(global(":lib.ravik").contains("createObject"));
    EXPECT_NE(qv->MessageTimer(), nullptr);

    // The standard-system script runs in the pump, after Init.
    ASSERT_TRUE(pumpUntil([] { return driverNamed("usb") != nullptr; }));
    // The wait asked for usb alone. That mqtt and udp are there by then too is what other tests
    // count on when they wait for usb and then use udp.
    for (char const* name : {"mqtt", "udp", "usb"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(driverNamed(name), nullptr);
        EXPECT_TRUE(fs::exists(saveFolder.file(std::string(name) + ".drv/cfg.dat")));
    }
    // The tests keep network gates off: only the USB gate starts.
    EXPECT_TRUE(driverNamed("usb")->getEnabled());
    EXPECT_TRUE(static_cast<bool>(global(":drv.usb.cfg.startEnabled")));
    EXPECT_FALSE(driverNamed("mqtt")->getEnabled());
    EXPECT_FALSE(driverNamed("udp")->getEnabled());
    EXPECT_TRUE(static_cast<bool>(global(":drv.mqtt.cfg.qvEnable")));
}

TEST_F(HostSystem, TheStandardScriptSwitchesNetworkGatesOnlyWhenAllowed)
{
    std::string const on = RavikSystem::standardSystemScript(true);
    std::string const off = RavikSystem::standardSystemScript(false);
    // The match spans a line break and four spaces of indentation, so a change in the layout of
    // the script text fails here as well as a change in its meaning.
    EXPECT_NE(on.find("mqtt.cfg.startEnabled = true;\n    mqtt.cfg.qvEnable"), std::string::npos);
    EXPECT_EQ(off.find("mqtt.enabled(true);\n    mqtt = drv.sys.loadDriver(\"\",61453"), std::string::npos);
    // Both texts are only compiled, not run, so no gate is opened even by the variant that allows
    // it.
    for (std::string const& script : {on, off})
        EXPECT_EQ(compileScript(script).Type(), V_BINEXEC) << script;
}

TEST_F(HostSystem, ARestartLoadsTheSavedSystemWithoutTheStandardScript)
{
    start();
    ASSERT_TRUE(pumpUntil([] { return driverNamed("usb") != nullptr; }));
    // A fresh system has "desktop" here, so reading "bench" after the restart can only come from
    // the saved configuration. It has to be saved before ShutDown, which empties the global tree.
    global(":drv.sys.cfg")["device"] = "bench";
    PNewValue none;
    System::sys->saveConfig(none);
    hostSystem->ShutDown();
    // Were the standard script run again, the UDP gate would come back.
    fs::remove_all(saveFolder.file("udp.drv"));

    auto again = start();
    ASSERT_TRUE(std::dynamic_pointer_cast<RavikSystem>(System::sys));
    EXPECT_EQ(again->system(), System::sys);
    EXPECT_EQ(text(global(":drv.sys.cfg.device")), "bench");
    // No pump turn is needed this time: saved drivers are back when Init returns, whereas on a
    // fresh folder they come with the queued script.
    ASSERT_NE(driverNamed("usb"), nullptr);
    EXPECT_TRUE(driverNamed("usb")->getEnabled());
    // Gives a wrongly queued script time to run; without these turns the check for udp would pass
    // before the script had a chance to load it.
    host.runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(driverNamed("udp"), nullptr);
    EXPECT_EQ(driverNamed("mqtt") != nullptr, true);
}

TEST_F(HostSystem, ShutDownStopsThePumpAndEmptiesTheGlobalTree)
{
    auto qv = start();
    int received = 0;
    qv->MessageReceived = [&received](std::shared_ptr<RI20::Message> const&) { ++received; };
    qv->ShutDown();
    EXPECT_EQ(System::sys, nullptr);
    EXPECT_EQ(qv->MessageTimer(), nullptr);
    EXPECT_EQ(System::globalVals.Size(), 0u);
    EXPECT_EQ(RI20::GlobalData()->Size(), 0);
    // A pump run without a system touches nothing.
    qv->PerformAction();
    host.runFor(std::chrono::milliseconds(20));
    EXPECT_EQ(received, 0);
}

// A fresh system queues itself and its standard script for the pump; a
// shut-down before the pump ran must still let the system go.
TEST_F(HostSystem, ShutDownBeforeThePumpRanReleasesTheSystemAndItsStartScript)
{
    auto qv = start();
    // Held weakly, so that the test does not itself keep alive the system whose release it checks.
    std::weak_ptr<RavikSystem> system = qv->system();
    ASSERT_FALSE(system.expired());
    // Proves that something is queued, without which the empty queue after ShutDown would show
    // nothing.
    ASSERT_FALSE(IExec::virtThreads.empty());
    qv->ShutDown();
    EXPECT_TRUE(IExec::virtThreads.empty());
    // The local pointer and the fixture's member own the same object; both must go before the
    // system can expire.
    qv.reset();
    hostSystem.reset();
    EXPECT_TRUE(system.expired());
}

TEST_F(HostSystem, AStartThatFailsShowsWhyAndLeavesNoPump)
{
    struct Case {
        char const* what;
        std::function<std::shared_ptr<RI20::QVSys>()> make;
        char const* box;
    };
    // With a regular file called "plain", no folder can be made at "plain/below", which makes the
    // first case fail.
    std::ofstream(saveFolder.file("plain")) << "a file, no folder";
    Case const cases[] = {
        {"save folder below a file",
         [this] {
             auto qv = std::make_shared<RI20::QVSys>();
             qv->DataLocation(std::make_shared<rvk::PlainFolderItem>(saveFolder.file("plain/below")));
             return qv;
         },
         "Failed to start as QV2.0 System"},
        {"no host system behind the object",
         [] { return std::make_shared<RI20::QVSys>(std::make_shared<PNewValue>()); }, "No ravik sys"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        host.shownBoxes.clear();
        auto qv = c.make();
        qv->Init();
        EXPECT_EQ(host.shownBoxes, std::vector<std::string>{c.box});
        EXPECT_EQ(qv->MessageTimer(), nullptr);
        qv->PerformAction();
        // These objects never reach hostSystem, so the destructor will not shut them down.
        // Clearing the static pointer keeps one failed start from reaching into the next case.
        System::sys.reset();
    }
}

TEST_F(HostSystem, WithoutASaveFolderTheSystemRunsInMemory)
{
    auto qv = std::make_shared<RI20::QVSys>();
    hostSystem = qv;
    // No DataLocation is given, and a path left by an earlier test in the same process would
    // otherwise still count as the save folder.
    System::savePath.clear();
    qv->Init();
    ASSERT_TRUE(std::dynamic_pointer_cast<RavikSystem>(System::sys));
    EXPECT_FALSE(System::getCanSave());
    EXPECT_NE(qv->MessageTimer(), nullptr);
    EXPECT_TRUE(fs::is_empty(saveFolder.path()));
}

TEST_F(HostSystem, ScriptLoadDriverAnswersLikeTheHost)
{
    start();
    ASSERT_TRUE(pumpUntil([] { return driverNamed("usb") != nullptr; }));
    // Registers a class with no handler to create its drivers: loading 4301 is answered like an
    // unregistered UID, yet the class still shows up in driverList below.
    ASSERT_TRUE(RI20::RegisterDriver("NoHandlerDriver", 4301));
    struct Case {
        char const* script;
        char const* error;
    };
    Case const cases[] = {
        {":out = drv.sys.loadDriver(\"usb\", 61453, true)", "Driver Name allready exists"},
        {":out = drv.sys.loadDriver(\"\", 8191, true)", "Cannot load Ravik superclass for drivers"},
        {":out = drv.sys.loadDriver(\"\", 4301, true)", "UID not found"},
        {":out = drv.sys.loadDriver(\"\", 61447, true)", "UID not found"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.script);
        // Each script leaves its answer in :out, so a refused load comes back as an error value
        // rather than stopping the test.
        PNewValue out = runScript(c.script);
        EXPECT_EQ(out.Type(), V_ERROR);
        EXPECT_NE(printed(out).find(c.error), std::string::npos) << printed(out);
    }
    EXPECT_EQ(driverNamed("udp")->Idf(), "udp");

    PNewValue list = runScript(":out = drv.sys.driverList()");
    ASSERT_EQ(list.Type(), V_MAP);
    EXPECT_FALSE(list.contains("ravikDriver"));
    EXPECT_EQ(static_cast<unsigned long long>(list["NoHandlerDriver"]), 4301u);
    EXPECT_EQ(static_cast<unsigned long long>(list["mqtt"]), 61454u);
}

TEST_F(HostSystem, SendingNothingSendsNothing)
{
    auto qv = start();
    // An id of 0 means that nothing was sent.
    EXPECT_EQ(qv->SendMessage(nullptr), 0u);
    EXPECT_EQ(qv->SendMessageTo(nullptr, "u", "p", "d"), 0u);

    auto message = std::make_shared<RI20::Message>();
    qv->SendMessageTo(message, "someone", "far", "away");
    // The arguments are user, project and device. The combined form joins only the last two, "far"
    // and "away", so the user is checked separately.
    EXPECT_EQ(message->CombinedReceiver(), "far_away");
    EXPECT_EQ(text(message->value()[":receiver.user"]), "someone");
}

TEST_F(HostSystem, AHostMessageSendsTheEngineMessageItHolds)
{
    auto qv = start();
    // An engine message, one of a class of its own, and a value that is no
    // message at all: the send takes the messages (each gets the id of the
    // send) and refuses the value.
    struct OwnMessage : Message {};
    std::shared_ptr<Message> const messages[] = {std::make_shared<Message>(), std::make_shared<OwnMessage>()};
    for (std::shared_ptr<Message> const& message : messages) {
        qv->SendMessageTo(std::make_shared<RI20::Message>(message), "default", "default", "far");
        EXPECT_NE(message->getId(), 0u);
        // Read from the engine message, not from its wrapper: the address must be written through
        // to the object held.
        EXPECT_EQ(text((*message)[":receiver.device"]), "far");
    }
    auto value = std::make_shared<PNewValue>(5);
    EXPECT_EQ(qv->SendMessage(std::make_shared<RI20::Message>(value)), 0u);
    EXPECT_EQ(static_cast<int>(*value), 5);
}

TEST_F(HostSystem, ConnectionDataListsLearnedRoutes)
{
    auto qv = start();
    auto empty = std::dynamic_pointer_cast<rvk::PlainDictionary>(qv->GetConnectionData());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->KeyCount(), 0);

    // A gate entered by hand gives the message below a way in without any network.
    auto gate = std::make_shared<InertGate>("inert");
    System::sys->enterDriver("inert", gate);
    gate->init(nullptr);
    gate->up();
    auto message = std::make_shared<Message>();
    (*message)[":sender.user"] = "default";
    (*message)[":sender.project"] = "default";
    (*message)[":sender.device"] = "peer";
    (*message)[":receiver.user"] = "default";
    (*message)[":receiver.project"] = "default";
    (*message)[":receiver.device"] = "desktop";
    message->hops = 2;
    // The message is addressed to this system's own default, default and desktop. Accepting it
    // through the gate teaches the system that "peer" can be reached by "inert" at 2 hops.
    System::sys->acceptMessage(message, gate, "somewhere");

    auto routes = std::dynamic_pointer_cast<rvk::PlainDictionary>(qv->GetConnectionData());
    ASSERT_NE(routes, nullptr);
    ASSERT_EQ(routes->KeyCount(), 1);
    // Takes the only row by position, so the test does not depend on how the route's key is
    // spelled.
    auto row = routes->Value(routes->Keys()[0]).ObjectValue<rvk::PlainDictionary>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Value(rvk::Variant("Gate")).StringValue(), "inert");
    EXPECT_EQ(row->Value(rvk::Variant("Hops")).Int64Value(), 2);
    EXPECT_GE(row->Value(rvk::Variant("LastSeen")).Int64Value(), 0);
}

} // namespace
