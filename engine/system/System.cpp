#include "engine/system/System.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/binding/ParameterList.h"
#include "engine/script/Function2.h"
#include "engine/script/IExec.h"
#include "engine/script/Macro2.h"
#include "engine/script/MathLib.h"
#include "engine/script/StringLib.h"
#include "engine/script/TimeLib.h"
#include "engine/script/ValLib.h"
#include "engine/system/Event.h"
#include "engine/system/Message.h"
#include "engine/value/AtomicFile.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/TextOfValue.h"
#include "engine/value/ValueText.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <sstream>

namespace qv2core {
namespace {

using namespace std::chrono_literals;

constexpr auto ScheduleLockTimeout = 50ms;
constexpr auto IdentityLockTimeout = 500ms;

// Compares two secrets in time that depends only on their lengths, so a
// caller learns nothing from how long a wrong guess took.
bool sameSecret(std::string const& a, std::string const& b)
{
    std::size_t length = std::max(a.size(), b.size());
    volatile unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference = difference | static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

std::string dotted(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    ::inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

bool isLoopbackHost(std::uint32_t address)
{
    return address == htonl(INADDR_LOOPBACK);
}

using valuetext::text;

void setGlobal(StrMap& globals, std::string const& name, PNewValue value)
{
    PNewValue slot(&globals[name]);
    slot = std::move(value);
}

} // namespace

System::System() : seenIds(Message::SeenIdPeriod, Message::SeenIdPeriods)
{
    identityChanges.fetch_add(1, std::memory_order_release);
}

System::~System()
{
    MarkedCodeWatch* mine = &boundSettings;
    MarkedCodeWatch::installed.compare_exchange_strong(mine, nullptr);
    identityChanges.fetch_add(1, std::memory_order_release);
}

void System::init(IOCon* config)
{
    std::shared_ptr<System> shared = std::dynamic_pointer_cast<System>(weak_from_this().lock());
    if (!shared) {
        std::cerr << "The system must be held by a shared pointer to start\n";
        return;
    }

    // Saves cut short by a killed process left their temporary files here.
    if (!savePath.empty()) {
        AtomicFile::removeLeftovers(savePath);
        AtomicFile::removeLeftovers(savePath + "/user");
    }

    MarkedCodeWatch::installed.store(&boundSettings, std::memory_order_release);
    globalVals[":drv.sys"] = shared;
    Register& drv = resolveRegister(globalVals.SMap()["drv"], true);
    if (drv.kind() == K_MAP)
        setName(&drv.data.map->find("sys")->first);

    Driver::init(config);

    StrMap& globals = globalVals.SMap();
    if (!config) {
        PNewValue cfg = member("cfg");
        UserData fresh = defaultIdentity();
        cfg["user"] = fresh.user;
        cfg["project"] = fresh.project;
        cfg["device"] = fresh.device;
        cfg["allowStranger"] = false;
        cfg["qvHub"] = false;
        setGlobal(globals, "home", PNewValue(V_MAP));
    }
    setGlobal(globals, "var", PNewValue(V_MAP));

    PNewValue lib;
    ConstMap& entries = lib.CMap();
    entries["log"] = PNewValue(Function2::Create(&System::log, "text")).invalidate();
    entries["newMessage"] =
        PNewValue(Function2::Create(static_cast<PNewValue (*)(PNewValue&)>(&Message::createMessage), "")).invalidate();
    entries["newEvent"] = PNewValue(Function2::Create(&Event::createEvent, "")).invalidate();
    PNewValue unused;
    entries["str"] = StringLib::initStringLib(unused).invalidate();
    entries["math"] = MathLib::initMathLib(unused).invalidate();
    entries["val"] = ValLib::initValLib(unused).invalidate();
    entries["time"] = TimeLib::initTimeLib(unused).invalidate();
    lib.setClosed(true);
    setGlobal(globals, "lib", std::move(lib));

    using F = ObjFunction2<System>;
    using ByParams = PNewValue (System::*)(PNewValue&);
    F::Create(&System::factoryReset, shared, "withData", "factoryReset");
    F::Create(&System::driverList, shared, "", "driverList");
    F::Create(&System::setUserData, shared, "nUser,nProject,nDevice,oldPwd,nPwd", "setUserData");
    F::Create(&System::loadDriver, shared, "name,uid,permanent", "loadDriver");
    F::Create(&System::getDriverConfig, shared, "uid", "getDriverConfig");
    F::Create(&System::removeDriver, shared, "name", "removeDriver");
    F::Create(&System::renameDriver, shared, "oldName,newName", "renameDriver");
    F::Create(static_cast<ByParams>(&System::sendMessage), shared, "user,proj,device,msg", "sendMessageTo");
    F::Create(static_cast<ByParams>(&System::sendMessage), shared, "msg", "sendMessage");
    F::Create(&System::saveData, shared, "", "saveHome");
    F::Create(&System::shedule, shared, "toExecute,inMs", "schedule");
    F::Create(&System::setLogging, shared, "boolVal", "setLogging");
    F::Create(&System::driversByID, shared, "driverID", "driversByID");
    F::Create(&System::reportDriversTo, shared, "user,project,device,drivers...", "reportDriversTo");

    Register& own = *this;
    own.setClosed(false);
    member("env") = "_";
    member("var")["enabled"] = true;
    member("ota") = false;
    own.setClosed(true);

    F::Create(&System::getIPAddress, shared, "", "getIPAddress");
    F::Create(&System::setDebugLog, shared, "boolVal", "setDebugLog");

    PNewValue none;
    update(none);
    updateAddrHelper();
    std::lock_guard lock(routesLock);
    seenIds.forgetAll();
}

PNewValue System::setConfig(PNewValue& params)
{
    if (IExec::callerFromMessage || BoundSettings::inMarkedCode()) {
        boundSettings.settle();
        if (!boundSettings.keepsOwn(params["cfgMap"])) {
            logLine("Refused a change of the bound settings of drv.sys to code that came in a message");
            return errorValue("Not allowed in code from a message");
        }
    }
    PNewValue result = Driver::setConfig(params);
    updateAddrHelper();
    refreshMessageSettings();
    return result;
}

PNewValue System::disable()
{
    return Error::OK;
}

// ------------------------------------------------------------------ identity

UserData System::defaultIdentity() const
{
    return {"default", "morvi", "newDevice"};
}

void System::getHelper()
{
    Driver::getHelper();
    boundSettings.reached();
}

PNewValue System::update(PNewValue&)
{
    boundSettings.settle();
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (lock.try_lock_for(IdentityLockTimeout)) {
        PNewValue cfg = member("cfg");
        identity.user = text(cfg["user"]);
        identity.project = text(cfg["project"]);
        identity.device = text(cfg["device"]);
        publishIdentity();
        identityChanges.fetch_add(1, std::memory_order_release);
    }
    refreshMessageSettings();
    return PNewValue();
}

void System::updateAddrHelper()
{
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (!lock.try_lock_for(IdentityLockTimeout))
        return;
    setOwnAddress(identity.address());
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("Address is " + ownAddress);
}

void System::setOwnAddress(std::string address)
{
    if (address == ownAddress)
        return;
    ownAddress = std::move(address);
    publishIdentity();
    identityChanges.fetch_add(1, std::memory_order_release);
}

namespace {

// Whether `address` is the identity's address, found without building it.
bool isAddressOf(std::string_view address, UserData const& identity)
{
    if (address.size() != identity.user.size() + identity.project.size() + identity.device.size() + 2)
        return false;
    std::size_t at = 0;
    for (std::string const* part : {&identity.user, &identity.project, &identity.device}) {
        if (at > 0 && address[at++] != '.')
            return false;
        if (address.substr(at, part->size()) != *part)
            return false;
        at += part->size();
    }
    return true;
}

} // namespace

std::string System::refreshedOwnAddress()
{
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (!lock.try_lock_for(IdentityLockTimeout))
        return {};
    if (!isAddressOf(ownAddress, identity))
        setOwnAddress(identity.address());
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("Address is " + ownAddress);
    return ownAddress;
}

bool System::getUserData(UserData& out)
{
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (!lock.try_lock_for(IdentityLockTimeout))
        return false;
    out = identity;
    return true;
}

System::IdentityCopy const& System::getIdentity()
{
    return *identityNow(true);
}

System::IdentityCopy const* System::identityNow(bool wait)
{
    if (IdentityCopy const* now = identityCopy.load(std::memory_order_acquire))
        return now;
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (wait)
        lock.lock();
    else if (!lock.try_lock_for(IdentityLockTimeout))
        return nullptr;
    publishIdentity();
    return identityCopy.load(std::memory_order_relaxed);
}

void System::publishIdentity()
{
    IdentityCopy const* now = identityCopy.load(std::memory_order_relaxed);
    if (now && now->address == ownAddress && now->identity.device == identity.device &&
        now->identity.project == identity.project && now->identity.user == identity.user)
        return;
    identityCopies.push_back(std::make_unique<IdentityCopy const>(IdentityCopy{identity, ownAddress}));
    identityCopy.store(identityCopies.back().get(), std::memory_order_release);
}

std::string System::getOwnAddress()
{
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (!lock.try_lock_for(IdentityLockTimeout))
        return {};
    return ownAddress;
}

PNewValue System::setUserData(PNewValue& params)
{
    if (!sameSecret(text(params["oldPwd"]), password))
        return errorValue("Wrong Pwd", 3);
    // The password admits the new identity, also from code from a message:
    // only what it brings is taken as the owner's.
    boundSettings.settle();
    PNewValue cfg = member("cfg");
    cfg["user"] = text(params["nUser"]);
    password = text(params["nPwd"]);
    cfg["project"] = text(params["nProject"]);
    cfg["device"] = text(params["nDevice"]);
    boundSettings.takeOwn();
    update(params);
    updateAddrHelper();
    if (canSave && saveConfig(params) != Error::OK)
        return errorValue("Failed to save user data");
    return Error::OK;
}

std::string System::freeMemStr()
{
    return getMem ? std::to_string(getMem()) : "?";
}

// ------------------------------------------------------- host information

std::set<std::uint32_t> System::getIPs(bool broadcast)
{
    std::set<std::uint32_t> addresses;
    std::vector<InterfaceAddress> list;
    std::shared_ptr<NetInfo const> provider = netInfo;
    if (!provider || !provider->addresses(list))
        return addresses;
    for (InterfaceAddress const& entry : list) {
        if (isLoopbackHost(entry.address))
            continue;
        if (!broadcast)
            addresses.insert(entry.address);
        else if (entry.netmask)
            addresses.insert((entry.address & *entry.netmask) | ~*entry.netmask);
    }
    return addresses;
}

PNewValue System::getIPAddress(PNewValue&)
{
    std::string address = "0.0.0.0";
    std::vector<InterfaceAddress> list;
    std::shared_ptr<NetInfo const> provider = netInfo;
    if (!provider || !provider->addresses(list))
        return PNewValue(address);
    for (InterfaceAddress const& entry : list) {
        address = dotted(entry.address);
        if (!isLoopbackHost(entry.address))
            break;
    }
    return PNewValue(address);
}

// ------------------------------------------------------------------ logging

PNewValue System::log(PNewValue& params)
{
    if (debugLog.load(std::memory_order_relaxed)) {
        std::ostringstream line;
        line << params["text"];
        logLine(line.str());
    }
    return PNewValue();
}

PNewValue System::setLogging(PNewValue& params)
{
    std::lock_guard guard(logStreamLock());
    if (static_cast<bool>(params["boolVal"]))
        std::clog.clear();
    else
        std::clog.setstate(std::ios::failbit);
    return Error::OK;
}

PNewValue System::setDebugLog(PNewValue& params)
{
    debugLog.store(static_cast<bool>(params["boolVal"]), std::memory_order_relaxed);
    return Error::OK;
}

// ---------------------------------------------------------------- schedule

PNewValue System::shedule(PNewValue& params)
{
    auto inMs = static_cast<std::uint64_t>(params["inMs"]);
    params.erase("inMs");
    if (scheduleHelper(params, inMs))
        return Error::OK;
    return errorValue("toExecute is not executable");
}

bool System::scheduleHelper(PNewValue& entry, std::uint64_t inMs, TimePoint* due)
{
    debugLine("Sheduling in " + std::to_string(inMs));
    TimePoint now = SteadyClock::now();
    PNewValue toExecute = entry["toExecute"];
    if (!toExecute.isExecutable() && !std::dynamic_pointer_cast<Macro2>(toExecute.heldObject())) {
        debugLine("not makro");
        debugLine("type is" + std::to_string(static_cast<int>(toExecute.Type())));
        debugLine("Not executable");
        return false;
    }
    // A delay past the clock's range (a negative script number read as
    // unsigned) is refused rather than wrapped into the past.
    auto room = std::chrono::duration_cast<std::chrono::milliseconds>(TimePoint::max() - now).count();
    if (inMs >= static_cast<std::uint64_t>(room))
        return false;
    TimePoint at = now + std::chrono::milliseconds(inMs);

    // What is kept must not point into the caller's storage.
    PNewValue kept(std::move(entry));
    detachReferences(kept);

    std::unique_lock lock(scheduleLock, std::defer_lock);
    if (!lock.try_lock_for(ScheduleLockTimeout)) {
        entry = std::move(kept);
        return false;
    }
    while (scheduleMap.count(at))
        at += 1ms;
    if (due)
        *due = at;
    if (IExec::callerFromMessage)
        scheduledFromMessage.insert(at);
    scheduleMap.emplace(at, std::move(kept));
    scheduleCount.store(scheduleMap.size(), std::memory_order_release);
    return true;
}

bool System::unschedule(TimePoint due, std::chrono::milliseconds wait)
{
    PNewValue removed;
    {
        std::unique_lock lock(scheduleLock, std::defer_lock);
        if (!lock.try_lock_for(wait))
            return false;
        auto found = scheduleMap.find(due);
        if (found == scheduleMap.end())
            return true;
        removed = std::move(found->second);
        scheduleMap.erase(found);
        scheduledFromMessage.erase(due);
        scheduleCount.store(scheduleMap.size(), std::memory_order_release);
    }
    return true;
}

long long System::getSheduledExec()
{
    bool started = false;
    return startDueEntry(started);
}

long long System::startDueEntry(bool& started)
{
    started = false;
    if (scheduleCount.load(std::memory_order_acquire) == 0)
        return -1;
    PNewValue entry;
    bool fromMessage = false;
    {
        std::unique_lock lock(scheduleLock, std::defer_lock);
        if (!lock.try_lock_for(ScheduleLockTimeout))
            return 50;
        if (scheduleMap.empty())
            return -1;
        auto first = scheduleMap.begin();
        TimePoint now = SteadyClock::now();
        if (first->first > now)
            return std::chrono::duration_cast<std::chrono::milliseconds>(first->first - now).count();
        entry = std::move(first->second);
        fromMessage = scheduledFromMessage.erase(first->first) > 0;
        scheduleMap.erase(first);
        scheduleCount.store(scheduleMap.size(), std::memory_order_release);
    }

    Register& slot = entry.SMap()["toExecute"];
    PNewValue toExecute(static_cast<Register const&>(slot)); // adopts what the entry held
    slot = Register();
    bool compiled = toExecute.Type() == V_BINEXEC;
    // Code a message scheduled keeps the message mark: a run it starts is
    // marked, and a native function it names is called as message code.
    IExec::nextRunFromMessage = fromMessage;
    bool const outerCaller = std::exchange(IExec::callerFromMessage, IExec::callerFromMessage || fromMessage);
    PNewValue handle = toExecute(false, PNewValue());
    IExec::callerFromMessage = outerCaller;
    IExec::nextRunFromMessage = false;
    started = true;
    if (compiled && handle.isNumeric())
        scheduledRuns.insert(static_cast<std::uint16_t>(handle));

    std::unique_lock lock(scheduleLock, std::defer_lock);
    if (!lock.try_lock_for(ScheduleLockTimeout))
        return 50;
    if (scheduleMap.empty())
        return -1;
    TimePoint now = SteadyClock::now();
    TimePoint next = scheduleMap.begin()->first;
    return next <= now ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
}

void System::mainTask()
{
    // An entry due within the next millisecond also reads 0; it waits for
    // the next pass rather than being waited for here.
    bool started = true;
    while (started && startDueEntry(started) == 0) {
    }
    IExec::executeCode(nullptr);
    sweepDriverSecrets();
    // Without a host pump nobody else collects the scheduled runs: their
    // results are dropped here once they are in, so none piles up.
    for (auto handle = scheduledRuns.begin(); handle != scheduledRuns.end();) {
        std::uint16_t id = *handle;
        PNewValue result;
        handle = IExec::getResult(id, result) ? scheduledRuns.erase(handle) : std::next(handle);
    }
}

void System::sweepDriverSecretsIfReached()
{
    // The shared count first: a driver's own count read after it is at
    // least as new (Driver::getHelper).
    std::uint64_t const reached = reachCount();
    if (reached == sweptAtReach)
        return;
    sweptAtReach = reached;
    std::uint64_t const wide = wideReachCount();
    bool const onlyReached = wide == sweptAtWideReach;
    sweptAtWideReach = wide;
    sweepSecretsOf(onlyReached);
}

void System::sweepDriverSecrets()
{
    sweepSecretsOf(false);
}

void System::sweepSecretsOf(bool onlyReached)
{
    // Found where it stands: this runs after every pass that reached a
    // driver.
    Register* listed = findInMap(globalVals.Indirect(true), "drv");
    if (!listed)
        return;
    Register& drivers = resolveRegister(*listed, true);
    if (drivers.kind() != K_MAP)
        return;
    std::size_t at = 0;
    for (auto& [key, entry] : *drivers.data.map) {
        // A driver known from the last sweep and not reached since is
        // passed over without taking a share of it.
        if (Register const& plain = resolveRegister(entry, false);
            onlyReached && plain.kind() == K_SHARED && *plain.data.shared && at < sweptDrivers.size()) {
            SweptDriver const& known = sweptDrivers[at];
            SharedPtr const& object = *plain.data.shared;
            if (known.driver && known.object == object.get() && !known.held.owner_before(object) &&
                !object.owner_before(known.held) && known.driver->ownReachCount() == known.reachesSwept) {
                ++at;
                continue;
            }
        }
        // Held for the sweep: a driver's own code may drop its entry.
        SharedPtr held = PNewValue(&entry).heldObject();
        if (!held)
            continue;
        if (at == sweptDrivers.size())
            sweptDrivers.emplace_back();
        SweptDriver& known = sweptDrivers[at++];
        bool const sameObject = known.object == held.get() && !known.held.owner_before(held) &&
                                !held.owner_before(known.held);
        if (!sameObject)
            known = {held, held.get(), dynamic_cast<Driver*>(held.get())};
        if (!known.driver)
            continue;
        // A driver met anew is swept whatever its count says.
        std::uint64_t const reaches = known.driver->ownReachCount();
        if (onlyReached && sameObject && reaches == known.reachesSwept)
            continue;
        known.reachesSwept = reaches;
        known.driver->sweepSecrets();
    }
    sweptDrivers.resize(at);
}

void System::startDriverTimer(std::shared_ptr<Driver> const&) {}
void System::driverNeedUpdate(std::shared_ptr<Driver> const&) {}

} // namespace qv2core
