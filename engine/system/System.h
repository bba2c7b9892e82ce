#pragma once

#include "engine/system/Driver.h"
#include "engine/system/IOHandler.h"
#include "engine/system/NetInfo.h"
#include "engine/system/SteadyClock.h"
#include "engine/system/UserData.h"
#include "engine/value/DirHelper.h"
#include "engine/value/TimedMutex.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace qv2core {

class Gate;
class IOObject;
class Message;

// The engine root, itself the driver "sys" (`drv.sys` in scripts). It builds
// the global namespace (drv, home, var, lib), keeps the engine's identity and
// password, and runs the schedule. The class is abstract: a host (or a test)
// supplies the standard system a fresh engine starts with.
class System : public virtual Driver {
public:
    using TimePoint = SteadyClock::time_point;

    System();
    ~System() override;

    // Starts every due schedule entry, at most one per call. The result: -1
    // nothing scheduled, 50 the schedule was busy, otherwise the milliseconds
    // until the next entry is due (0: due now).
    virtual long long getSheduledExec();
    // Builds the namespace and binds the script methods of drv.sys. `config`
    // is the stored configuration of a reloaded system, null for a fresh one.
    void init(IOCon* config) override;
    // The standard drivers of a fresh engine.
    virtual void initStdSystem() = 0;
    std::string Idf() const override { return "sys"; }
    // This host's IPv4 addresses (network byte order) other than 127.0.0.1;
    // with `broadcast` the directed broadcast address of each network.
    virtual std::set<std::uint32_t> getIPs(bool broadcast);
    // Hooks for drivers that want timed or early updates; the host's system
    // runs them, this one ignores them.
    virtual void startDriverTimer(std::shared_ptr<Driver> const& driver);
    virtual void driverNeedUpdate(std::shared_ptr<Driver> const& driver);
    // The entry of every message a gate receives.
    virtual void acceptMessage(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& gate,
                               std::string const& peer);
    // Appends an object to the incoming queue that the pump takes from.
    virtual void acceptObject(std::shared_ptr<IOObject>& object);
    // Sends a message; its id, or 0 when it was not sent.
    virtual unsigned int sendMessage(std::shared_ptr<Message> const& message, std::shared_ptr<Driver> const& skipGate,
                                     bool copy, bool newId);
    PNewValue setConfig(PNewValue& params) override;
    virtual std::string& getQVToken() { return token; }
    virtual std::uint64_t getFreeMem() { return getFreeMemStatic(); }
    PNewValue disable() override;
    // Refreshes the identity from cfg.user, cfg.project and cfg.device.
    PNewValue update(PNewValue& params) override;
    virtual PNewValue factoryReset(PNewValue& params);
    virtual PNewValue driverList(PNewValue& params);
    virtual PNewValue setUserData(PNewValue& params);
    virtual PNewValue loadDriver(PNewValue& params);
    virtual PNewValue getDriverConfig(PNewValue& params);
    virtual PNewValue removeDriver(PNewValue& params);
    virtual PNewValue renameDriver(PNewValue& params);
    virtual PNewValue sendMessage(PNewValue& params);
    virtual PNewValue sendResponse(PNewValue& params);
    virtual PNewValue saveData(PNewValue& params);
    // Stores `entry` (taken over; its "toExecute" is what runs) to run in
    // `inMs` milliseconds; the due time actually used goes to `due`. False
    // when the entry is not executable, the delay leaves the clock's range
    // or the schedule stays busy.
    virtual bool scheduleHelper(PNewValue& entry, std::uint64_t inMs, TimePoint* due = nullptr);
    virtual PNewValue shedule(PNewValue& params);
    virtual PNewValue getIPAddress(PNewValue& params);
    virtual PNewValue setDebugLog(PNewValue& params);
    virtual PNewValue setLogging(PNewValue& params);
    virtual PNewValue driversByID(PNewValue& params);
    virtual PNewValue reportDriversTo(PNewValue& params);
    // One pass of an engine without a host pump: every due entry, one time
    // slice of the script machine, then the results of finished scheduled
    // runs are dropped.
    virtual void mainTask();

    // Whether a route to the engine at `address` is known. Routes are
    // learned by message routing; until a route table exists none is known.
    bool hasRouteTo(std::string const& address) const;

    // The gates that are up; they announce themselves going up and down.
    bool gateEnabled(std::shared_ptr<Gate> const& gate) { return gates.insert(gate).second; }
    std::size_t gateDisabled(std::shared_ptr<Gate> const& gate) { return gates.erase(gate); }
    std::set<std::shared_ptr<Gate>> const& getGates() const { return gates; }

    // Identity
    bool getUserData(UserData& out);
    void updateAddrHelper();
    std::string const& getPwd() const { return password; }
    std::string getOwnAddress();
    static std::uint64_t getFreeMemStatic() { return getMem ? getMem() : 0; }
    static std::string freeMemStr();
    // lib.log
    static PNewValue log(PNewValue& params);

    // Run bookkeeping
    System& setCodeExecuted()
    {
        codeExecuted.store(true, std::memory_order_relaxed);
        return *this;
    }
    // Returns the mark and clears it.
    bool getCodeExecuted() { return codeExecuted.exchange(false, std::memory_order_relaxed); }
    // Run handles of scheduled programs not yet collected.
    std::set<std::uint16_t>& getScheduledRuns() { return scheduledRuns; }

    // Saving
    static bool getCanSave() { return canSave; }
    static DirHelper getDirHelper() { return dh; }

    // The engine's one system; empty while none runs.
    static inline std::shared_ptr<System> sys;
    // The global namespace every script sees as its root names.
    static inline PNewValue globalVals{V_MAP};
    // The save folder; empty until a host chooses one.
    static inline std::string savePath;
    // The transfer thread of every gate without a send thread of its own.
    static inline IOHandler ioHandler;
    // Source of message ids; seeded once from the operating system.
    static inline std::mt19937_64 generator{std::random_device{}()};
    // Whether the save folder is usable, and a helper on it.
    static inline bool canSave = false;
    static inline DirHelper dh;
    // Free-memory query; none on this platform unless a host sets one.
    static inline std::uint64_t (*getMem)() = nullptr;
    // Where the host's addresses come from.
    static inline std::shared_ptr<NetInfo const> netInfo = std::make_shared<NetInfo>();

protected:
    // The schedule: due time to entry, guarded by scheduleLock. The count
    // lets the emptiness test go without the lock.
    TimedMutex scheduleLock;
    std::map<TimePoint, PNewValue> scheduleMap;
    std::atomic<std::size_t> scheduleCount{0};
    std::set<std::uint16_t> scheduledRuns;

private:
    std::set<std::shared_ptr<Gate>> gates;

    // getSheduledExec; `started` tells whether an entry was started.
    long long startDueEntry(bool& started);

    std::string password;
    TimePoint seenIdsSince{};
    std::atomic<bool> codeExecuted{false};
    std::string token;
    // Guarded by the driver lock (accessMutex).
    std::string ownAddress;
    UserData identity;
};

} // namespace qv2core
