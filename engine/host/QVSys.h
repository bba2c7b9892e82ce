#pragma once

#include "engine/host/RI20Classes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace rvk {
class Object;
class PlainTimer;
} // namespace rvk

namespace qv2core {

class Message;
class RavikSystem;

namespace RI20 {

class DriverInterface;

// The host system object: starts and stops the engine inside the host,
// runs the pump on the host's main thread and raises the engine's events
// into the application. An event is raised only when its handler is set.
class QVSys : public Driver {
public:
    // A new host system with a new engine system behind it.
    QVSys();
    // The host object of an existing engine system (as a container hands it
    // out); it starts nothing.
    explicit QVSys(std::shared_ptr<IOObject> object);
    ~QVSys() override;
    // The pump's reports hold this object.
    QVSys(QVSys const&) = delete;
    QVSys& operator=(QVSys const&) = delete;

    std::string className() const override { return "RI20.QVSys"; }

    // The save folder (a framework FolderItem); setting it sets the engine
    // save path to its NativePath at once.
    std::shared_ptr<rvk::Object> DataLocation();
    void DataLocation(std::shared_ptr<rvk::Object> folder);
    // The pump timer; none before Init and after ShutDown.
    std::shared_ptr<rvk::Object> MessageTimer();

    // Starts the engine system on the save folder (asks for one when none
    // is set; without one the engine runs without saving) and the pump.
    // `fromFile` is not used.
    void Init(std::shared_ptr<Driver> const& fromFile = nullptr);
    // Logs the start line: "System started: " and the system's settings,
    // its identity among them (secrets redacted). Init logs it unless
    // logStartAtInit is cleared by a host that settles the identity after
    // Init, and calls this once it has.
    void LogStarted();
    bool logStartAtInit = true;
    // Stops the pump, disables every driver, stops the I/O handler and
    // empties the global tree. Nothing is saved.
    void ShutDown();
    // One run of the pump. Does nothing without a running system, and
    // nothing when called from inside a run (a modal box spins the loop).
    void PerformAction();
    // Sends the message with a new id (a copy travels); the id, 0 for none.
    std::uint32_t SendMessage(std::shared_ptr<Message> const& qvm);
    std::uint32_t SendMessageTo(std::shared_ptr<Message> const& qvm, std::string const& user,
                                std::string const& project, std::string const& device);
    // Installs a driver written in host code as drv.<name> without the
    // registry of host driver classes.
    void AddDriver(std::shared_ptr<DriverInterface> const& qvd, std::string const& name);
    void Test();
    // The learned routes: peer address to a Dictionary of Gate, LastSeen
    // (seconds) and Hops.
    std::shared_ptr<rvk::Object> GetConnectionData();

    // Events.
    std::function<void(std::shared_ptr<Message> const& qvm)> MessageReceived;
    std::function<void(std::string const& idf, std::string const& dat)> StreamData;
    std::function<std::shared_ptr<DriverInterface>(std::uint32_t uid, std::string const& name)>
        requestDriverInstance;
    std::function<void(std::string const& dat)> PluginLog;
    std::function<void()> CodeExecuted;
    std::function<void(std::uint16_t resultNum, std::shared_ptr<Value> const& result)> CodeFinished;
    std::function<void(std::string const& device, std::string const& dat)> USBLog;
    // A driver asked to be updated (a gate's link came up or went down) and
    // was: its variables are fresh. Raised on the pump with its name.
    std::function<void(std::string const& driver)> DriverUpdated;

    // The engine system behind this object, none when it holds another.
    std::shared_ptr<RavikSystem> system() const;
    // The host system object of the last Init, none after it is gone.
    static QVSys* current();

    // The protection level Init starts the system with (0: a normal start;
    // see System::GlobalSystemStart).
    int protectionLevel = 0;

    // The pump's period while no work wakes it, in milliseconds.
    static constexpr int PumpPeriodMs = 5;

protected:
    std::vector<std::string_view> lineage() const override
    {
        return {"RI20.QVSys", "RI20.Driver", "RI20.Value", "RI20.Obj"};
    }

private:
    void armPump(int milliseconds);
    void raiseMessage(std::shared_ptr<qv2core::Message> const& message);
    // What the pump reports of what came in: a message, or another object
    // (stream data, a driver's update).
    void reportIncoming(std::shared_ptr<qv2core::Message> const& message);
    void reportObject(std::shared_ptr<IOObject> const& object);
    void drainLogs();
    // Hands the results of the runs the host started to the host; called
    // while results are pending.
    void collectResults();

    std::shared_ptr<RavikSystem> running_;
    bool pumping_ = false;
    // Runs were left in the script machine after the last pass's slice.
    bool runsLeft_ = false;
    // The system's pump timer as armPump last found it, and its cast.
    std::pair<std::shared_ptr<rvk::Object>, rvk::PlainTimer*> armedTimer_{nullptr, nullptr};
    // This object while it runs a system, for timer actions and wake-ups
    // that may outlive it.
    std::shared_ptr<std::atomic<QVSys*>> alive_;
    // The reports the pump hands to the system, made once: made at every
    // run of the pump, their function objects cost more than their calls.
    std::function<void(std::shared_ptr<qv2core::Message> const&)> incomingReport_{
        [this](std::shared_ptr<qv2core::Message> const& message) { reportIncoming(message); }};
    std::function<void(std::shared_ptr<IOObject> const&)> objectReport_{
        [this](std::shared_ptr<IOObject> const& object) { reportObject(object); }};
    std::function<void(std::shared_ptr<qv2core::Message> const&)> endedReport_{
        [this](std::shared_ptr<qv2core::Message> const& message) { raiseMessage(message); }};
    // The pump's hold on sends while it takes what came in, which an object
    // report lets go of (see PerformAction); null outside of that.
    struct SendHold;
    SendHold* sendHold_ = nullptr;
};

} // namespace RI20

} // namespace qv2core
