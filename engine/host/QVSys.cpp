#include "engine/host/QVSys.h"

#include "engine/host/Putils.h"
#include "engine/host/RavikDriver.h"
#include "engine/host/RavikSystem.h"
#include "engine/io/LoopWatch.h"
#include "engine/script/IExec.h"
#include "engine/system/Gate.h"
#include "engine/system/GateRecords.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/system/SecretRedaction.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/LogBuffer.h"
#include "ravik/rvk/Host.h"
#include "ravik/rvk/PlainHost.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace qv2core::RI20 {

namespace {

using namespace std::chrono_literals;

QVSys* lastStarted = nullptr;

std::string textProperty(rvk::Object& object, std::string_view name)
{
    rvk::Host* host = rvk::Host::current();
    std::shared_ptr<rvk::TypeDescription const> type = host ? host->typeOf(object) : object.describe();
    if (!type)
        return {};
    for (rvk::PropertyDescription const& property : type->properties) {
        if (rvk::sameName(property.name, name) && property.get)
            return property.get(object).StringValue();
    }
    return {};
}

void flushSerialIfPending()
{
    if (RavikSystem::serialOutputPending())
        RavikSystem::serialFlush();
}

// The memory of the host object a message report hands over. The host
// gives most reports back before the next one comes, so one block is kept
// for them; while the host keeps a report, the next ones take memory of
// their own. A report may be given back on any thread.
class ReportMemory {
public:
    static void* take(std::size_t bytes)
    {
        if (bytes <= sizeof block_ && !taken_.exchange(true, std::memory_order_acquire))
            return block_;
        return ::operator new(bytes);
    }
    static void give(void* memory, std::size_t bytes) noexcept
    {
        if (memory == block_)
            taken_.store(false, std::memory_order_release);
        else
            ::operator delete(memory, bytes);
    }
    // The host object and what its shares count with.
    static constexpr std::size_t BlockBytes = sizeof(Message) + 4 * sizeof(void*);

private:
    alignas(std::max_align_t) static inline unsigned char block_[BlockBytes];
    static inline std::atomic<bool> taken_{false};
};

template <class T>
struct ReportAllocator {
    using value_type = T;
    ReportAllocator() = default;
    template <class U>
    ReportAllocator(ReportAllocator<U> const&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        static_assert(sizeof(T) <= ReportMemory::BlockBytes && alignof(T) <= alignof(std::max_align_t));
        return static_cast<T*>(ReportMemory::take(n * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t n) noexcept { ReportMemory::give(memory, n * sizeof(T)); }
    friend bool operator==(ReportAllocator const&, ReportAllocator const&) { return true; }
};


// The pump that wake-ups run: that of the host system object started last
// (one engine runs in a process), none once it is shut down or gone. A
// wake-up on its way to the host is a plain function, so posting one takes
// no memory; at most one is on its way at a time.
std::atomic<QVSys*> wokenPump{nullptr};
std::atomic<bool> wakeUpPosted{false};

void runWokenPump()
{
    wakeUpPosted.store(false);
    if (QVSys* pump = wokenPump.load())
        pump->PerformAction();
}

void wakePumpSoon()
{
    if (wakeUpPosted.exchange(true))
        return;
    // A message read by the loop's own thread is taken in as the read ends.
    if (LoopWatch::afterThisRead(&runWokenPump))
        return;
    rvk::Host* host = rvk::Host::current();
    if (!host || !host->post(&runWokenPump))
        wakeUpPosted.store(false);
}

void stopWaking(QVSys* pump)
{
    wokenPump.compare_exchange_strong(pump, nullptr);
}

} // namespace

QVSys::QVSys() : Driver(std::static_pointer_cast<IOObject>(std::make_shared<RavikSystem>())) {}

QVSys::QVSys(std::shared_ptr<IOObject> object) : Driver(std::move(object)) {}

QVSys::~QVSys()
{
    stopWaking(this);
    if (alive_)
        alive_->store(nullptr);
    if (lastStarted == this)
        lastStarted = nullptr;
    if (running_ && running_->hostObject == this) {
        running_->hostObject = nullptr;
        running_->setWakeUp(nullptr);
    }
}

QVSys* QVSys::current()
{
    return lastStarted;
}

std::shared_ptr<RavikSystem> QVSys::system() const
{
    return std::dynamic_pointer_cast<RavikSystem>(classData);
}

std::shared_ptr<rvk::Object> QVSys::DataLocation()
{
    std::shared_ptr<RavikSystem> sys = system();
    return sys ? sys->dataLocation : nullptr;
}

void QVSys::DataLocation(std::shared_ptr<rvk::Object> folder)
{
    std::shared_ptr<RavikSystem> sys = system();
    if (!sys)
        return;
    sys->dataLocation = std::move(folder);
    if (sys->dataLocation)
        System::savePath = textProperty(*sys->dataLocation, "NativePath");
}

std::shared_ptr<rvk::Object> QVSys::MessageTimer()
{
    std::shared_ptr<RavikSystem> sys = system();
    return sys ? sys->pumpTimer : nullptr;
}

void QVSys::Init(std::shared_ptr<Driver> const&)
{
    lastStarted = this;
    std::shared_ptr<RavikSystem> sys = system();
    if (!sys) {
        putils::MBox("No ravik sys");
        return;
    }
    sys->hostObject = this;
    rvk::Host* host = rvk::Host::current();
    if (!sys->dataLocation && host)
        sys->dataLocation = host->selectFolder();
    if (sys->dataLocation)
        System::savePath = textProperty(*sys->dataLocation, "NativePath");

    System::sys = sys;
    int level = protectionLevel;
    if (!System::GlobalSystemStart(level)) {
        putils::MBox("Failed to start as QV2.0 System");
        return;
    }
    // A saved system folder is loaded as a system object of its own.
    std::shared_ptr<RavikSystem> started = std::dynamic_pointer_cast<RavikSystem>(System::sys);
    if (!started) {
        putils::MBox("No ravik sys");
        return;
    }
    started->dataLocation = sys->dataLocation;
    started->hostObject = this;
    classData = started;
    running_ = started;

    Register& own = *started;
    bool const closed = own.isClosed();
    own.setClosed(false);
    started->member("version") = "2.0.5";
    started->member("env") = "DESIGNER";
    own.setClosed(closed);

    Register& lib = System::globalVals["lib"].Indirect(true);
    bool const libClosed = lib.isClosed();
    lib.setClosed(false);
    PNewValue libView(&lib);
    putils::installScriptFunctions(libView);
    lib.setClosed(libClosed);

    alive_ = std::make_shared<std::atomic<QVSys*>>(this);
    auto timer = std::make_shared<rvk::PlainTimer>();
    std::weak_ptr<std::atomic<QVSys*>> alive = alive_;
    timer->action = [alive](rvk::PlainTimer&) {
        if (auto target = alive.lock())
            if (QVSys* self = target->load())
                self->PerformAction();
    };
    started->pumpTimer = timer;
    // Engine threads ask the host to run the pump now. A wake-up still on
    // its way belongs to an earlier start: this start posts its own.
    wokenPump.store(this);
    wakeUpPosted.store(false);
    started->setWakeUp(wakePumpSoon);
    armPump(PumpPeriodMs);

    if (logStartAtInit)
        LogStarted();
    if (debugLog.load(std::memory_order_relaxed) && PNewValue(&own).Size() == 0)
        debugLine("System is empty");
}

void QVSys::LogStarted()
{
    if (!running_)
        return;
    // The settings only: a secret setting is never logged.
    std::ostringstream printed;
    printed << redactSecrets(running_->member("cfg"));
    logLine("System started: " + printed.str());
}

void QVSys::armPump(int milliseconds)
{
    // The pump is armed after every pass: the timer's cast is kept while
    // the system holds the same timer.
    if (!running_)
        return;
    std::shared_ptr<rvk::Object> const& held = running_->pumpTimer;
    if (held != armedTimer_.first)
        armedTimer_ = {held, dynamic_cast<rvk::PlainTimer*>(held.get())};
    rvk::PlainTimer* timer = armedTimer_.second;
    if (!timer)
        return;
    // Every setting starts a host timer anew, and the pump is armed after
    // each message: only what differs is set, else the wait starts again.
    bool const periodDiffers = timer->period() != milliseconds;
    bool const modeDiffers = timer->runMode() != 1;
    if (periodDiffers)
        timer->setPeriod(milliseconds);
    if (modeDiffers)
        timer->setRunMode(1);
    if (!periodDiffers && !modeDiffers)
        timer->reset();
}

void QVSys::ShutDown()
{
    std::shared_ptr<RavikSystem> sys = running_ ? running_ : system();
    if (sys) {
        if (auto timer = std::dynamic_pointer_cast<rvk::PlainTimer>(sys->pumpTimer))
            timer->setRunMode(0);
        sys->setWakeUp(nullptr);
    }
    stopWaking(this);
    if (alive_)
        alive_->store(nullptr);
    PNewValue drivers = System::globalVals["drv"];
    if (drivers.Type() == V_MAP) {
        std::vector<std::shared_ptr<qv2core::Driver>> all;
        for (auto& [name, slot] : drivers.SMap())
            if (auto driver = std::dynamic_pointer_cast<qv2core::Driver>(PNewValue(&slot).heldObject()))
                all.push_back(driver);
        for (auto const& driver : all) {
            driver->disable();
            // A host driver and its host object hold each other; the engine
            // lets go of its side when it stops.
            if (auto hosted = std::dynamic_pointer_cast<RavikDriver>(driver))
                hosted->setHost(nullptr);
        }
    }
    System::ioHandler.stop();
    // Runs still queued (a fresh system's standard script among them) belong
    // to this engine and never run in the next one.
    IExec::stopAllRuns();
    armedTimer_ = {nullptr, nullptr};
    if (sys) {
        sys->pumpTimer.reset();
        sys->dropQueuedObjects();
    }
    System::sys.reset();
    System::globalVals = PNewValue(V_MAP);
    {
        std::lock_guard lock(RavikSystem::serAcc);
        RavikSystem::serOutstring.clear();
    }
    RavikSystem::resultsPending.clear();
    running_.reset();
}

void QVSys::raiseMessage(std::shared_ptr<qv2core::Message> const& message)
{
    IOHandler::SendHere::sendHeld();
    if (!MessageReceived)
        return;
    std::shared_ptr<Message> const report =
        std::allocate_shared<Message>(ReportAllocator<Message>(), std::static_pointer_cast<IOObject>(message));
    MessageReceived(report);
    // What the host sent from its report leaves before the report goes.
    IOHandler::SendHere::sendHeld();
}

void QVSys::drainLogs()
{
    if (PluginLog && putils::myBuf.size() != 0) {
        std::string text = putils::myBuf.str();
        if (!text.empty())
            PluginLog(text);
    }
    if (!USBLog)
        return;
    // The lock is given back before the texts go out: gate threads that
    // write the serial log never wait for the application.
    std::vector<std::pair<std::string, std::string>> texts;
    {
        std::unique_lock lock(RavikSystem::usbLogProtect, std::defer_lock);
        if (!lock.try_lock_for(500ms))
            return;
        for (auto& [device, text] : RavikSystem::usbLog) {
            if (!text.empty())
                texts.emplace_back(device, std::move(text));
            text.clear();
        }
    }
    for (auto const& [device, text] : texts)
        USBLog(device, text);
}

void QVSys::collectResults()
{
    std::vector<std::uint16_t> taken;
    for (std::uint16_t handle : RavikSystem::resultsPending) {
        std::uint16_t id = handle;
        PNewValue result;
        if (!IExec::getResult(id, result))
            continue;
        if (debugLog.load(std::memory_order_relaxed))
            debugLine("Result from async execute:" + static_cast<std::string>(result));
        taken.push_back(handle);
        if (CodeFinished) {
            auto wrapped = std::make_shared<Value>();
            wrapped->value() = std::move(result);
            CodeFinished(handle, wrapped);
        }
    }
    for (std::uint16_t handle : taken)
        RavikSystem::resultsPending.erase(handle);
}

struct QVSys::SendHold {
    std::optional<IOHandler::SendHere> sends;
};

void QVSys::reportIncoming(std::shared_ptr<qv2core::Message> const& message)
{
    raiseMessage(message);
    flushSerialIfPending();
}

void QVSys::reportObject(std::shared_ptr<IOObject> const& object)
{
    std::optional<IOHandler::SendHere>* const sendHere = sendHold_ ? &sendHold_->sends : nullptr;
    if (sendHere)
        sendHere->reset();
    struct HoldAgain {
        std::optional<IOHandler::SendHere>* hold;
        ~HoldAgain()
        {
            if (hold)
                hold->emplace(System::ioHandler);
        }
    } holdAgain{sendHere};
    if (auto stream = std::dynamic_pointer_cast<qv2core::StreamData>(object)) {
        if (StreamData)
            StreamData(stream->idf, stream->data.value_or(std::string()));
    } else if (object->getUID() >= 4096) {
        if (auto driver = std::dynamic_pointer_cast<qv2core::Driver>(object)) {
            PNewValue self(driver);
            driver->update(self);
            if (DriverUpdated)
                DriverUpdated(driver->getName());
        }
    }
    flushSerialIfPending();
}

void QVSys::PerformAction()
{
    std::shared_ptr<RavikSystem> sys = running_;
    if (pumping_ || !sys || System::sys != sys)
        return;
    pumping_ = true;
    struct EndOfRun {
        QVSys& pump;
        ~EndOfRun()
        {
            pump.pumping_ = false;
            pump.sendHold_ = nullptr;
        }
    } endOfRun{*this};

    // What message intake and the end of message runs send (responses, and
    // what the host sends from its message reports) leaves from this thread
    // before and after each report, without a hand-over to the I/O handler's
    // thread. Scripts, driver updates and stream data run without a hold:
    // their sends leave at once.
    SendHold hold;
    std::optional<IOHandler::SendHere>& sendHere = hold.sends;
    sendHere.emplace(System::ioHandler);
    sendHold_ = &hold;
    sys->takeIncoming(incomingReport_, objectReport_);
    sendHold_ = nullptr;
    sendHere.reset();

    if (sys->anyScheduled())
        sys->getSheduledExec();
    std::set<std::uint16_t>& scheduled = sys->getScheduledRuns();
    for (auto handle = scheduled.begin(); handle != scheduled.end();) {
        std::uint16_t id = *handle;
        PNewValue result;
        handle = IExec::getResult(id, result) ? scheduled.erase(handle) : std::next(handle);
    }

    if (sys->driverTimerCount() != 0)
        sys->runDriverTimers(flushSerialIfPending);
    // Most hosts take no log texts: the pass then looks at no buffer.
    if (PluginLog || USBLog)
        drainLogs();

    if (IExec::threadsListed()) {
        // The programs of the runs that end here are given back once the
        // sends of their ends have left.
        IExec::DisposeAfter disposal;
        // A run that lasts over passes may write with what it reached in an
        // earlier one: its slices count as reaching the drivers.
        if (runsLeft_)
            qv2core::Driver::noteReach();
        runsLeft_ = IExec::runThreads();
        if (runsLeft_)
            qv2core::Driver::noteReach();
        // Secrets the slice wrote into driver settings after it reached the
        // driver are hidden before the host reads them.
        sys->sweepDriverSecretsIfReached();
        sendHere.emplace(System::ioHandler);
        sys->completeMessageRuns(endedReport_);
        sendHere.reset();
    }
    if (sys->getCodeExecuted() && CodeExecuted)
        CodeExecuted();
    if (!RavikSystem::resultsPending.empty())
        collectResults();

    flushSerialIfPending();
    // The system may have been shut down by a handler.
    if (running_ == sys)
        armPump(PumpPeriodMs);
}

namespace {

// The engine message a host message stands for; none when it holds
// something else. Every host send passes here: the engine's own message
// class is told by its exact type, where a search of the class tree through
// its virtual bases costs some hundreds of instructions.
std::shared_ptr<qv2core::Message> engineMessage(Message const& hostMessage)
{
    std::shared_ptr<IOObject> const& object = hostMessage.classData;
    IOObject const* const held = object.get();
    if (held && typeid(*held) == typeid(qv2core::Message))
        return {object, static_cast<qv2core::Message*>(dynamic_cast<void*>(object.get()))};
    return std::dynamic_pointer_cast<qv2core::Message>(object);
}

} // namespace

std::uint32_t QVSys::SendMessage(std::shared_ptr<Message> const& qvm)
{
    std::shared_ptr<RavikSystem> sys = running_;
    std::shared_ptr<qv2core::Message> sending = qvm ? engineMessage(*qvm) : nullptr;
    if (!sending || !sys)
        return 0;
    std::uint32_t const id = sys->sendMessage(sending, nullptr, true, true);
    // Sent from the host's report of a message (the next request of a
    // transfer, sent from its reply), the message leaves now rather than when
    // the report ends: what the host does after sending is not on its way.
    // What this thread held before it goes first, as it would have.
    IOHandler::SendHere::sendHeld();
    return id;
}

std::uint32_t QVSys::SendMessageTo(std::shared_ptr<Message> const& qvm, std::string const& user,
                                   std::string const& project, std::string const& device)
{
    std::shared_ptr<qv2core::Message> message = qvm ? engineMessage(*qvm) : nullptr;
    if (!message)
        return 0;
    (*message)[":receiver.device"] = device;
    (*message)[":receiver.project"] = project;
    (*message)[":receiver.user"] = user;
    return SendMessage(qvm);
}

void QVSys::AddDriver(std::shared_ptr<DriverInterface> const& qvd, std::string const& name)
{
    if (!qvd) {
        putils::MBox("getDriver not found");
        return;
    }
    std::shared_ptr<Driver> handle = qvd->getDriver();
    auto driver = handle ? gClassData<qv2core::Driver>(handle.get()) : nullptr;
    if (!driver) {
        putils::MBox("Is no Driver");
        return;
    }
    if (!qv2core::Driver::isItemName(name)) {
        std::cerr << "AddDriver: not a driver name: " << name << '\n';
        return;
    }
    // A driver of that name that is still running is not replaced.
    if (std::shared_ptr<RavikSystem> sys = running_) {
        std::shared_ptr<qv2core::Driver> existing = sys->driverByName(name);
        if (existing && existing != driver && existing->getEnabled()) {
            std::cerr << "AddDriver: drv." << name << " is running and stays\n";
            return;
        }
    }
    if (auto hostDriver = std::dynamic_pointer_cast<RavikDriver>(driver);
        hostDriver && (!hostDriver->host() || hostDriver->host() == qvd))
        hostDriver->setHost(qvd);
    driver->init(nullptr);
    qvd->Init(nullptr);
    if (System::getCanSave() && !driver->toFile(name + ".drv"))
        std::cerr << "The driver " << name << " could not be saved\n";
    if (std::shared_ptr<RavikSystem> sys = running_) {
        PNewValue drivers = System::globalVals["drv"];
        if (drivers.Type() == V_MAP && drivers.contains(name)) {
            std::shared_ptr<qv2core::Driver> old = sys->driverByName(name);
            if (old && old != driver)
                old->setName(nullptr);
            drivers.erase(name);
        }
        sys->enterDriver(name, driver);
    }
}

void QVSys::Test()
{
    PNewValue script(std::string(":x=1"));
    PNewValue code = script.toExecCode(nullptr, true);
    if (code.Type() == V_BINEXEC)
        code(true, PNewValue());
}

std::shared_ptr<rvk::Object> QVSys::GetConnectionData()
{
    rvk::Host* host = rvk::Host::current();
    std::shared_ptr<rvk::Object> result = host ? host->createInstance("Dictionary") : nullptr;
    auto* table = dynamic_cast<rvk::DictionaryAccess*>(result.get());
    std::shared_ptr<RavikSystem> sys = running_;
    if (!table || !sys)
        return result;
    auto const now = SteadyClock::now();
    sys->forEachRoute([&](std::string const& address, ComEntry const& entry) {
        std::shared_ptr<rvk::Object> d = host->createInstance("Dictionary");
        auto* row = dynamic_cast<rvk::DictionaryAccess*>(d.get());
        if (!row)
            return;
        std::shared_ptr<Gate> gate = entry.gate.lock();
        PNewValue name = sys->getDriverName(gate, "drv");
        row->Value(rvk::Variant("Gate"), gate && name.Type() == V_STRING ? rvk::Variant(static_cast<std::string>(name))
                                                                         : rvk::Variant());
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - entry.lastSeen).count();
        row->Value(rvk::Variant("LastSeen"), rvk::Variant(static_cast<std::int64_t>(seconds)));
        row->Value(rvk::Variant("Hops"), rvk::Variant(static_cast<std::int64_t>(entry.hops)));
        table->Value(rvk::Variant(address), rvk::Variant(d));
    });
    return result;
}

} // namespace qv2core::RI20
