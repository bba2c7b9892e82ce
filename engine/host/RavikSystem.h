#pragma once

#include "engine/system/DrvUpdate.h"
#include "engine/system/SteadyClock.h"
#include "engine/system/System.h"
#include "engine/value/TimedMutex.h"
#include "ravik/rvk/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace qv2core {

namespace RI20 {
class QVSys;
class DriverInterface;
} // namespace RI20

// The engine system inside a host application (class UID 4096): every
// object for the engine is queued for the host's pump, which runs on the
// host's main thread; drivers written in host code are loaded through the
// host system object; a fresh save folder gets the standard gates.
class RavikSystem : public System {
public:
    RavikSystem();
    ~RavikSystem() override;

    void initStdSystem() override;
    void init(IOCon* config) override;
    std::string Idf() const override { return "qvRavikSys"; }
    UserData defaultIdentity() const override;

    // Queues the object for the pump and wakes the pump (any thread).
    void acceptObject(std::shared_ptr<IOObject>& object) override;
    // Queues the driver so that the pump calls its script member "update".
    void driverNeedUpdate(std::shared_ptr<Driver> const& driver) override;
    // Arms a periodic update of the driver (cfg.updTimer ms; 0: every run).
    void startDriverTimer(std::shared_ptr<Driver> const& driver) override;
    PNewValue loadDriver(PNewValue& params) override;
    PNewValue driverList(PNewValue& params) override;

    // A host instance for a host-driver class UID, asked of the host system
    // object (requestDriverInstance); none for an unregistered UID or when
    // the host does not answer.
    std::shared_ptr<RI20::DriverInterface> hostDriverInstance(std::uint32_t uid);

    // Runs the due driver timers (pump step 4); `afterEach` runs after every
    // timer that ran.
    void runDriverTimers(std::function<void()> const& afterEach);
    std::size_t driverTimerCount() const { return driverTimers.size(); }
    // Whether the schedule holds an entry, without its lock: the pump asks
    // after every message, and nearly always finds none.
    bool anyScheduled() const { return scheduleCount.load(std::memory_order_acquire) != 0; }

    // The host's save folder object (DataLocation) and the pump timer.
    std::shared_ptr<rvk::Object> dataLocation;
    std::shared_ptr<rvk::Object> pumpTimer;
    // The host system object that started this system; cleared when it goes.
    RI20::QVSys* hostObject = nullptr;

    // What acceptObject calls after an object is queued, from any thread:
    // the pump's wake-up. Set by the host system object; none to stop. A
    // plain function, read without a lock on every object queued.
    using WakeUp = void (*)();
    void setWakeUp(WakeUp wakeUp);
    // Calls the pump's wake-up, if one is set (any thread).
    void wakePump();

    // Run handles of script runs the application started with Execute and
    // not yet reported; the pump takes them.
    static inline std::set<std::uint16_t> resultsPending;

    // Serial output waiting for the pump: one text per serial connection
    // object, under serAcc (engine threads try for 50 ms, the pump 10 ms).
    static inline std::map<std::shared_ptr<rvk::Object>, std::string> serOutstring;
    static inline TimedMutex serAcc;
    // Whether serial output waits here or in a USB gate's port queues.
    static bool serialOutputPending();
    // Hands `text` to the connection; false while text is still waiting for
    // it (the caller keeps its text and tries again after a flush).
    static bool queueSerialOutput(std::shared_ptr<rvk::Object> const& connection, std::string text);
    // Writes every pending text with the connection's "Write(Data as String)"
    // and "Flush()" and empties the map (nothing when the lock is busy), then
    // what the USB gates' port queues hold.
    static void serialFlush();

    // Text received from serial devices outside framed objects, by device
    // name, under usbLogProtect; the pump hands it out as USBLog.
    static inline std::map<std::string, std::string> usbLog;
    static inline TimedMutex usbLogProtect;

    // The standard-system script a fresh save folder runs once; without
    // network gates (System::startNetworkGates false) the MQTT and UDP gates
    // are loaded and saved but not switched on.
    static std::string standardSystemScript(bool networkGates);

private:
    std::multimap<SteadyClock::time_point, DrvUpdate> driverTimers;
    std::atomic<WakeUp> wake{nullptr};
    static inline std::atomic<bool> serialPending{false};
};

} // namespace qv2core
