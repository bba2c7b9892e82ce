#include "tests/engine/host/HostSystemFixture.h"

#include "engine/host/RavikDriver.h"
#include "engine/host/RavikHTTPClient.h"
#include "engine/system/Event.h"
#include "tests/support/ValueInspect.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace qv2core;
using namespace qvtest;

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t LampUID = 4200;

// A driver written in host code as the application writes one: a
// SuperDriver subclass that implements the interface and hands itself over.
class HostLampDriver : public RI20::SuperDriver, public RI20::DriverInterface {
public:
    using RI20::SuperDriver::Disable;
    using RI20::SuperDriver::Enable;
    using RI20::SuperDriver::Update;
    static std::shared_ptr<HostLampDriver> make()
    {
        auto lamp = std::make_shared<HostLampDriver>();
        lamp->Constructor(lamp);
        return lamp;
    }

    std::shared_ptr<RI20::Driver> getDriver() override
    {
        if (adopted)
            return adopted;
        return std::static_pointer_cast<RI20::Driver>(std::static_pointer_cast<RI20::SuperDriver>(shared_from_this()));
    }
    void Init(std::shared_ptr<RI20::Driver> const& fromFile) override
    {
        inits.push_back(fromFile);
        if (fromFile)
            adopted = fromFile;
    }
    std::string Name() override { return "lamp"; }
    std::shared_ptr<RI20::Value> Enable(bool fromPlugin) override
    {
        enables.push_back(fromPlugin);
        return enableAnswer ? enableAnswer : RI20::Value::OK();
    }
    std::shared_ptr<RI20::Value> Disable(bool fromPlugin) override
    {
        disables.push_back(fromPlugin);
        return RI20::Value::OK();
    }
    std::shared_ptr<RI20::Value> Update(bool fromPlugin) override
    {
        updates.push_back(fromPlugin);
        return RI20::Value::OK();
    }

    std::shared_ptr<RI20::Driver> adopted;
    std::vector<std::shared_ptr<RI20::Driver>> inits;
    std::vector<bool> enables, disables, updates;
    std::shared_ptr<RI20::Value> enableAnswer;
};

class HostDrivers : public HostSystemFixture {
public:
    HostDrivers()
    {
        RI20::RegisterDriver("LampDriver", LampUID);
        prepare = [this](RI20::QVSys& qv) {
            qv.requestDriverInstance = [this](std::uint32_t uid, std::string const& name)
                -> std::shared_ptr<RI20::DriverInterface> {
                requested.emplace_back(uid, name);
                lamps.push_back(HostLampDriver::make());
                return lamps.back();
            };
        };
    }

    // Starts on the fixture's folder and loads a lamp through a script.
    std::shared_ptr<RavikDriver> startWithLamp()
    {
        start();
        PNewValue loaded = runScript(":out = drv.sys.loadDriver(\"\", 4200, true)");
        EXPECT_EQ(loaded.Type(), V_MAP) << printed(loaded);
        return lampDriver();
    }
    static std::shared_ptr<RavikDriver> lampDriver()
    {
        return std::dynamic_pointer_cast<RavikDriver>(System::sys->driverByName("lamp"));
    }

    std::vector<std::pair<std::uint32_t, std::string>> requested;
    std::vector<std::shared_ptr<HostLampDriver>> lamps;
};

std::string fileBytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(HostDrivers, AScriptLoadsAHostDriverThatIsBoundAndSaved)
{
    std::shared_ptr<RavikDriver> driver = startWithLamp();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(requested, (std::vector<std::pair<std::uint32_t, std::string>>{{LampUID, "LampDriver"}}));
    ASSERT_EQ(lamps.size(), 1u);
    EXPECT_EQ(driver->host(), lamps[0]);
    EXPECT_EQ(lamps[0]->inits, std::vector<std::shared_ptr<RI20::Driver>>{nullptr});
    EXPECT_EQ(static_cast<unsigned long long>(global(":drv.lamp.driverID")), LampUID);
    EXPECT_EQ(lamps[0]->getName(), "lamp");

    std::set<std::string> files;
    for (auto const& entry : fs::directory_iterator(saveFolder.file("lamp.drv")))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"cfg.dat", "events.dat", RavikDriver::HostEventsFile}));
    std::string const config = fileBytes(saveFolder.file("lamp.drv/cfg.dat"));
    ASSERT_GE(config.size(), 8u);
    EXPECT_EQ(config.substr(0, 8), std::string("\xFF\x1F\0\0\x68\x10\0\0", 8));

    // The engine's switching reaches the host with fromPlugin true.
    EXPECT_EQ(runScript(":out = drv.lamp.enabled(true)").Type(), V_OK);
    EXPECT_EQ(lamps[0]->enables, std::vector<bool>{true});
    EXPECT_TRUE(driver->getEnabled());

    // A second lamp by the same name is refused and changes nothing.
    PNewValue again = runScript(":out = drv.sys.loadDriver(\"lamp\", 4200, true)");
    EXPECT_NE(printed(again).find("Driver Name allready exists"), std::string::npos) << printed(again);
    EXPECT_EQ(lampDriver(), driver);
}

// A host object and the engine driver it owns go together, whether the
// engine never saw it or ran it until shut-down.
TEST_F(HostDrivers, AHostDriverAndItsEngineDriverAreReleasedTogether)
{
    std::weak_ptr<HostLampDriver> unused = HostLampDriver::make();
    EXPECT_TRUE(unused.expired());

    std::weak_ptr<RavikDriver> loaded = startWithLamp();
    ASSERT_FALSE(loaded.expired());
    std::weak_ptr<HostLampDriver> lamp = lamps.at(0);
    lamps.clear();
    hostSystem->ShutDown();
    hostSystem.reset();
    EXPECT_TRUE(loaded.expired());
    EXPECT_TRUE(lamp.expired());
}

TEST_F(HostDrivers, AnEnableTheHostRefusesLeavesTheDriverOff)
{
    std::shared_ptr<RavikDriver> driver = startWithLamp();
    ASSERT_NE(driver, nullptr);
    lamps[0]->enableAnswer = RI20::Value::Error(3, "no power");
    PNewValue answer = runScript(":out = drv.lamp.enabled(true)");
    EXPECT_EQ(answer.Type(), V_ERROR);
    EXPECT_NE(printed(answer).find("no power"), std::string::npos);
    EXPECT_FALSE(driver->getEnabled());
    EXPECT_FALSE(static_cast<bool>(global(":drv.lamp.var.enabled")));
}

TEST_F(HostDrivers, ARestartRestoresTheDriverWithItsSettingsAndEvents)
{
    std::shared_ptr<RavikDriver> driver = startWithLamp();
    ASSERT_NE(driver, nullptr);
    driver->member("cfg")["level"] = 7;
    PNewValue events(V_LIST);
    events.push_back(PNewValue(std::make_shared<Event>()));
    events.push_back(PNewValue(5));
    driver->member("events") = events;
    EXPECT_EQ(runScript(":out = drv.lamp.saveConfig()").Type(), V_OK);
    driver.reset();
    hostSystem->ShutDown();
    lamps.clear();
    requested.clear();

    start();
    driver = lampDriver();
    ASSERT_NE(driver, nullptr) << RI20::getLog();
    EXPECT_TRUE(fs::exists(saveFolder.file("lamp.drv/cfg.dat")));
    EXPECT_EQ(requested, (std::vector<std::pair<std::uint32_t, std::string>>{{LampUID, "LampDriver"}}));
    ASSERT_EQ(lamps.size(), 1u);
    EXPECT_EQ(driver->host(), lamps[0]);
    ASSERT_EQ(lamps[0]->inits.size(), 1u);
    ASSERT_NE(lamps[0]->inits[0], nullptr);
    EXPECT_EQ(RI20::gClassData<RavikDriver>(lamps[0]->inits[0].get()), driver);
    EXPECT_EQ(driver->hostUID, LampUID);
    EXPECT_EQ(static_cast<long long>(driver->member("cfg")["level"]), 7);
    PNewValue restored = driver->member("events");
    ASSERT_EQ(restored.Type(), V_LIST);
    ASSERT_EQ(restored.Size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<Event>(restored[0LL].heldObject()), nullptr);
    EXPECT_EQ(static_cast<long long>(restored[1LL]), 5);
}

TEST_F(HostDrivers, SavingAHostDriverKeepsItsMacrosMessagesAndEvents)
{
    ASSERT_NE(startWithLamp(), nullptr);
    runScript(":{drv.lamp.addMacro(\"me.var.hits += 1\", \"inc\", false, true);"
              "drv.lamp.addMessage(\"ping\", \"me.a = 1\", \"\", \"\", true, true, NIL);"
              "e = lib.newEvent(); e.var = \"x\"; e.value = 1; e.code = \"me.var.fired += 1\";"
              "drv.lamp.addEvent(e, \"watch\");"
              "drv.lamp.cfg.level = 3; drv.lamp.cfg.startEnabled = true; out = drv.lamp.saveConfig()}");
    for (char const* file : {"cfg.dat", "events.dat", "inc.bin", "inc.mkr", "ping.bms", "ping.oms", "watch.evn"})
        EXPECT_TRUE(fs::exists(saveFolder.file(std::string("lamp.drv/") + file))) << file;
    hostSystem->ShutDown();
    lamps.clear();

    start();
    std::shared_ptr<RavikDriver> driver = lampDriver();
    ASSERT_NE(driver, nullptr) << RI20::getLog();
    EXPECT_EQ(static_cast<long long>(global(":drv.lamp.cfg.level")), 3);
    EXPECT_EQ(printed(runScript(":{drv.lamp.inc(); out = drv.lamp.loadMessage(\"ping\", false).onSend}")),
              "me.a = 1");
    EXPECT_EQ(static_cast<long long>(global(":drv.lamp.var.hits")), 1);
    // The event runs for the driver when its variable matches.
    (*driver)[":var.x"] = 1;
    PNewValue none;
    driver->update(none);
    EXPECT_TRUE(pumpUntil([] { return static_cast<long long>(global(":drv.lamp.var.fired")) == 1; }));
}

// Events that host code places in the list "events" run for the driver
// while it is on, raise EventFired, and come back with the driver.
TEST_F(HostDrivers, EventsOfTheEventsListRunAndRaiseEventFired)
{
    std::shared_ptr<RavikDriver> driver = startWithLamp();
    ASSERT_NE(driver, nullptr);
    auto watching = [](std::string const& var, std::string const& code) {
        auto event = std::make_shared<Event>();
        (*event)["var"] = var;
        (*event)["value"] = 1;
        (*event)["code"] = code;
        return event;
    };
    PNewValue list(V_LIST);
    list.push_back(PNewValue(watching("x", "me.var.hits += 1")));
    driver->member("events") = list;
    std::vector<std::string> fired;
    auto listen = [this, &fired] {
        lamps.back()->EventFired = [&fired](std::string const& text) { fired.push_back(text); };
    };
    listen();
    ASSERT_EQ(runScript(":out = drv.lamp.enabled(true)").Type(), V_OK);
    // One placed while the driver runs starts at the next update.
    driver->member("events").push_back(PNewValue(watching("y", "me.var.hits += 10")));
    PNewValue none;
    driver->update(none);
    (*driver)[":var.x"] = 1;
    (*driver)[":var.y"] = 1;
    driver->update(none);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NE(fired[0].find("me.var.hits += 1"), std::string::npos) << fired[0];
    EXPECT_NE(fired[1].find("me.var.hits += 10"), std::string::npos) << fired[1];
    EXPECT_TRUE(pumpUntil([] { return static_cast<long long>(global(":drv.lamp.var.hits")) == 11; }));

    // Off with the driver: nothing fires.
    ASSERT_EQ(runScript(":out = drv.lamp.enabled(false)").Type(), V_OK);
    (*driver)[":var.x"] = 1;
    driver->update(none);
    EXPECT_EQ(fired.size(), 2u);

    ASSERT_EQ(runScript(":out = drv.lamp.saveConfig()").Type(), V_OK);
    driver.reset();
    hostSystem->ShutDown();
    lamps.clear();
    fired.clear();
    start();
    driver = lampDriver();
    ASSERT_NE(driver, nullptr);
    listen();
    ASSERT_EQ(runScript(":out = drv.lamp.enabled(true)").Type(), V_OK);
    (*driver)[":var.y"] = 1;
    driver->update(none);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NE(fired[0].find("me.var.hits += 10"), std::string::npos) << fired[0];
}

// A folder saved by the earlier form holds the list "events" in events.dat.
TEST_F(HostDrivers, TheEventsListOfAFolderOfTheEarlierFormIsKept)
{
    std::shared_ptr<RavikDriver> driver = startWithLamp();
    ASSERT_NE(driver, nullptr);
    PNewValue list(V_LIST);
    list.push_back(PNewValue(std::make_shared<Event>()));
    driver->member("events") = list;
    ASSERT_EQ(runScript(":out = drv.lamp.saveConfig()").Type(), V_OK);
    driver.reset();
    hostSystem->ShutDown();
    lamps.clear();
    fs::rename(saveFolder.file(std::string("lamp.drv/") + RavikDriver::HostEventsFile),
               saveFolder.file("lamp.drv/events.dat"));

    start();
    driver = lampDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->member("events").Size(), 1u);
    EXPECT_TRUE(keysOf(driver->member("evt")).empty());
    EXPECT_FALSE(fs::exists(saveFolder.file("lamp.drv/events.dat.corrupt")));
    // Saved again, each list is in its own file.
    ASSERT_EQ(runScript(":out = drv.lamp.saveConfig()").Type(), V_OK);
    driver.reset();
    hostSystem->ShutDown();
    lamps.clear();
    start();
    driver = lampDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->member("events").Size(), 1u);
    EXPECT_EQ(driver->member("evt").Type(), V_MAP);
}

TEST_F(HostDrivers, SuperDriverUpdateRunsInThePump)
{
    std::shared_ptr<RavikDriver> driver = startWithLamp();
    ASSERT_NE(driver, nullptr);
    host.runFor(std::chrono::milliseconds(30));
    lamps[0]->updates.clear();
    EXPECT_EQ(lamps[0]->Update()->Type(), V_OK);
    EXPECT_TRUE(lamps[0]->updates.empty());
    hostSystem->PerformAction();
    EXPECT_EQ(lamps[0]->updates, std::vector<bool>{true});

    // An empty events list raises nothing; the update gives the var map.
    int fired = 0;
    lamps[0]->EventFired = [&fired](std::string const&) { ++fired; };
    driver->member("events") = PNewValue(V_LIST);
    driver->member("var")["mark"] = 3;
    PNewValue none;
    PNewValue var = driver->update(none);
    EXPECT_EQ(static_cast<long long>(var["mark"]), 3);
    EXPECT_EQ(fired, 0);
}

TEST_F(HostDrivers, AddDriverNeverReplacesARunningDriver)
{
    start();
    ASSERT_TRUE(pumpUntil([] { return System::sys->driverByName("usb") != nullptr; }));
    std::shared_ptr<Driver> usb = System::sys->driverByName("usb");
    ASSERT_TRUE(usb->getEnabled());

    auto lamp = HostLampDriver::make();
    hostSystem->AddDriver(lamp, "usb");
    EXPECT_EQ(System::sys->driverByName("usb"), usb);

    hostSystem->AddDriver(lamp, "added");
    auto added = std::dynamic_pointer_cast<RavikDriver>(System::sys->driverByName("added"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->host(), lamp);
    EXPECT_EQ(lamp->inits.size(), 2u);
    EXPECT_TRUE(fs::exists(saveFolder.file("added.drv/cfg.dat")));
    EXPECT_TRUE(requested.empty());
}

TEST_F(HostDrivers, AnHttpClientOfHostCodeComesBackAsOneAfterARestart)
{
    start();
    auto face = std::dynamic_pointer_cast<RI20::DriverInterface>(host.createInstance("RI20.HTTPClient"));
    ASSERT_NE(face, nullptr);
    hostSystem->AddDriver(face, "web");
    ASSERT_NE(std::dynamic_pointer_cast<RavikHTTPClient>(System::sys->driverByName("web")), nullptr);
    face.reset();
    hostSystem->ShutDown();

    start();
    auto restored = std::dynamic_pointer_cast<RavikHTTPClient>(System::sys->driverByName("web"));
    ASSERT_NE(restored, nullptr) << RI20::getLog();
    EXPECT_NE(restored->hostObject(), nullptr);
    EXPECT_TRUE(fs::exists(saveFolder.file("web.drv/cfg.dat")));
}

TEST_F(HostDrivers, AddDriverWritesNothingWithoutASaveFolder)
{
    hostSystem = std::make_shared<RI20::QVSys>();
    System::savePath.clear();
    hostSystem->Init();
    ASSERT_FALSE(System::getCanSave());
    auto lamp = HostLampDriver::make();
    hostSystem->AddDriver(lamp, "added");
    EXPECT_NE(System::sys->driverByName("added"), nullptr);
    EXPECT_FALSE(fs::exists("added.drv"));
    EXPECT_TRUE(fs::is_empty(saveFolder.path()));
}

} // namespace
