#include "engine/host/RavikSystem.h"

#include "engine/host/QVSys.h"
#include "engine/host/RavikDriver.h"
#include "engine/host/Putils.h"
#include "engine/host/RavikUSBGate.h"
#include "engine/host/pmain.h"
#include "engine/value/Error.h"
#include "engine/value/DebugLog.h"
#include "engine/value/TextOfValue.h"
#include "ravik/rvk/Host.h"

#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>

namespace qv2core {

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t GenericHostDriverUID = 8191;
constexpr auto DriverTimerLockWait = 50ms;

PNewValue hostError(std::string const& text)
{
    return errorValue(text, 2);
}

// Why `name` cannot become drv.<name>; none when it can.
std::optional<PNewValue> refusedDriverName(std::string const& name)
{
    if (!Driver::isItemName(name))
        return errorValue("Invalid name");
    PNewValue drivers = System::globalVals["drv"];
    if (drivers.Type() == V_MAP && drivers.contains(name))
        return hostError("Driver Name allready exists");
    return std::nullopt;
}

// Initialises the driver, enters it as drv.<name> and saves its folder when
// the system saves.
void installLoadedDriver(System& system, std::string const& name, std::shared_ptr<Driver> const& driver)
{
    driver->init(nullptr);
    system.enterDriver(name, driver);
    if (System::getCanSave() && !driver->toFile(name + ".drv"))
        std::cerr << "The driver " << name << " could not be saved\n";
}

} // namespace

RavikSystem::RavikSystem() = default;

RavikSystem::~RavikSystem() = default;

std::string RavikSystem::standardSystemScript(bool networkGates)
{
    // The MQTT and UDP gates reach the network; the USB gate does not.
    std::string const startNetwork = networkGates ? "true" : "false";
    std::string text = ":{\n";
    text += "    mqtt = drv.sys.loadDriver(\"\",61454,true);\n";
    text += "    mqtt.cfg.startEnabled = " + startNetwork + ";\n";
    text += "    mqtt.cfg.qvEnable = true;\n";
    text += "    mqtt.saveConfig();\n";
    text += "    mqtt.enabled(" + startNetwork + ");\n";
    text += "    mqtt = drv.sys.loadDriver(\"\",61453,true);\n";
    text += "    mqtt.cfg.startEnabled = " + startNetwork + ";\n";
    text += "    mqtt.saveConfig();\n";
    text += "    mqtt.enabled(" + startNetwork + ");\n";
    text += "    mqtt = drv.sys.loadDriver(\"\",4097,true);\n";
    text += "    mqtt.cfg.startEnabled = true;\n";
    text += "    mqtt.saveConfig();\n";
    text += "    mqtt.enabled(true);\n";
    text += "    \n";
    text += "}";
    return text;
}

void RavikSystem::initStdSystem()
{
    PNewValue script(standardSystemScript(System::startNetworkGates));
    PNewValue code = script.toExecCode(nullptr, true);
    if (code.Type() == V_BINEXEC) {
        PNewValue handle = code(false, PNewValue());
        (void)handle;
    } else {
        std::cerr << "The standard system did not compile: " << code << '\n';
    }
    member("cfg")["startEnabled"] = true;
}

UserData RavikSystem::defaultIdentity() const
{
    return {"default", "default", "desktop"};
}

void RavikSystem::init(IOCon* config)
{
    System::init(config);
    member("env") = "RAVIKAPP";
    hostObject = RI20::QVSys::current();
    if (config)
        return;
    globalVals[":home.macro"] = PNewValue(V_MAP);
    globalVals[":home.msg"] = PNewValue(V_MAP);
}

void RavikSystem::acceptObject(std::shared_ptr<IOObject>& object)
{
    if (!object)
        return;
    System::acceptObject(object);
    wakePump();
}

void RavikSystem::wakePump()
{
    if (WakeUp const waking = wake.load(std::memory_order_acquire))
        waking();
}

void RavikSystem::setWakeUp(WakeUp wakeUp)
{
    wake.store(wakeUp, std::memory_order_release);
}

void RavikSystem::driverNeedUpdate(std::shared_ptr<Driver> const& driver)
{
    std::shared_ptr<IOObject> queued = driver;
    acceptObject(queued);
}

void RavikSystem::startDriverTimer(std::shared_ptr<Driver> const& driver)
{
    if (!driver)
        return;
    PNewValue cfg = driver->member("cfg");
    std::uint64_t period = 0;
    if (cfg.Type() == V_MAP && cfg.contains("updTimer"))
        period = static_cast<std::uint64_t>(cfg["updTimer"]);
    driver->member("var")["updTimer"] = period;
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("Starting driver timer for " + driver->getName());
    driverTimers.emplace(SteadyClock::now(), DrvUpdate(driver, period));
}

void RavikSystem::runDriverTimers(std::function<void()> const& afterEach)
{
    std::vector<std::pair<SteadyClock::time_point, DrvUpdate>> again;
    while (!driverTimers.empty()) {
        SteadyClock::time_point const now = SteadyClock::now();
        auto first = driverTimers.begin();
        // An entry due exactly now waits for the next run.
        if (!(now > first->first))
            break;
        DrvUpdate entry = first->second;
        driverTimers.erase(first);
        std::shared_ptr<Driver> driver = entry.driver.lock();
        if (driver && driver->getEnabled()) {
            PNewValue none;
            driver->update(none);
            PNewValue var = driver->member("var");
            if (var.Type() == V_MAP && var.contains("updTimer"))
                entry.period = static_cast<std::uint64_t>(var["updTimer"]);
            again.emplace_back(SteadyClock::now() + std::chrono::milliseconds(entry.period), entry);
        }
        if (afterEach)
            afterEach();
    }
    for (auto& [due, entry] : again)
        driverTimers.emplace(due, entry);
}

std::shared_ptr<RI20::DriverInterface> RavikSystem::hostDriverInstance(std::uint32_t uid)
{
    auto const& classes = RI20::hostDriverClasses();
    auto found = classes.find(uid);
    if (found == classes.end())
        return nullptr;
    RI20::QVSys* host = hostObject ? hostObject : RI20::QVSys::current();
    if (!host || !host->requestDriverInstance)
        return nullptr;
    return host->requestDriverInstance(uid, found->second);
}

PNewValue RavikSystem::loadDriver(PNewValue& params)
{
    auto const uid = static_cast<std::uint32_t>(static_cast<unsigned long long>(params["uid"]));
    std::string name = valuetext::text(params["name"]);

    if (std::shared_ptr<RI20::DriverInterface> h = hostDriverInstance(uid)) {
        std::shared_ptr<RI20::Driver> handle = h->getDriver();
        if (name.empty())
            name = h->Name();
        if (std::optional<PNewValue> refused = refusedDriverName(name))
            return *refused;
        auto driver = RI20::gClassData<RavikDriver>(handle.get());
        if (!driver) {
            putils::MBox("NUI");
            return hostError("Host driver gave no engine driver");
        }
        driver->setHost(h);
        driver->hostUID = uid;
        installLoadedDriver(*this, name, driver);
        PNewValue result(V_MAP);
        result[name] = PNewValue(std::static_pointer_cast<Driver>(driver));
        return result;
    }
    if (uid == GenericHostDriverUID)
        return hostError("Cannot load Ravik superclass for drivers");

    std::shared_ptr<Driver> driver = std::dynamic_pointer_cast<Driver>(IOObject::sharedByUID(uid));
    if (std::dynamic_pointer_cast<System>(driver))
        driver.reset();
    if (!driver)
        return hostError("UID not found");
    if (name.empty())
        name = driver->Idf();
    if (std::optional<PNewValue> refused = refusedDriverName(name))
        return *refused;
    installLoadedDriver(*this, name, driver);
    return PNewValue(driver);
}

PNewValue RavikSystem::driverList(PNewValue& params)
{
    PNewValue result = System::driverList(params);
    for (auto const& [uid, className] : RI20::hostDriverClasses())
        result[className] = static_cast<unsigned long long>(uid);
    result.erase("ravikDriver");
    return result;
}

bool RavikSystem::queueSerialOutput(std::shared_ptr<rvk::Object> const& connection, std::string text)
{
    std::unique_lock lock(serAcc, std::defer_lock);
    if (!connection || !lock.try_lock_for(50ms))
        return false;
    auto [entry, added] = serOutstring.try_emplace(connection, std::move(text));
    if (added)
        serialPending.store(true, std::memory_order_release);
    return added;
}

bool RavikSystem::serialOutputPending()
{
    return serialPending.load(std::memory_order_acquire) || RavikUSBGate::outputPending();
}

void RavikSystem::serialFlush()
{
    RavikUSBGate::writePendingOutput();
    std::map<std::shared_ptr<rvk::Object>, std::string> writing;
    {
        std::unique_lock lock(serAcc, std::defer_lock);
        if (!lock.try_lock_for(10ms))
            return;
        writing.swap(serOutstring);
        serialPending.store(false, std::memory_order_release);
    }
    rvk::Host* host = rvk::Host::current();
    for (auto& [connection, text] : writing) {
        if (!host)
            break;
        rvk::MethodDescription const* write = host->loadObjectMethod(*connection, "Write(Data as String)");
        rvk::MethodDescription const* flush = host->loadObjectMethod(*connection, "Flush()");
        if (write && write->invoke)
            write->invoke(connection.get(), {rvk::Variant(text)});
        if (flush && flush->invoke)
            flush->invoke(connection.get(), {});
        if (debugLog.load(std::memory_order_relaxed))
            debugLine("Wrote and flushed Serial");
    }
}

} // namespace qv2core
