#pragma once

#include "engine/script/IExec.h"
#include "engine/script/ScriptGlobals.h"
#include "engine/system/BoundSettings.h"
#include "engine/system/ComEntry.h"
#include "engine/system/Driver.h"
#include "engine/system/IOHandler.h"
#include "engine/system/KeptById.h"
#include "engine/system/NetInfo.h"
#include "engine/system/RecentKeys.h"
#include "engine/system/SteadyClock.h"
#include "engine/system/UserData.h"
#include "engine/value/DirHelper.h"
#include "engine/value/NodePool.h"
#include "engine/value/TimedMutex.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace qv2core {

class Gate;
class IOObject;
class Message;
struct MessageAddresses;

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
    // Sends a message: runs or keeps its scripts, fills in this engine as
    // sender and queues it on the gate of the learned route to its receiver,
    // or on every gate but `skipGate`. With `newId` the message first gets a
    // new id; with `copy` a copy of it is what is sent, and `message` is set
    // to that copy. When `message` is then the only holder of the message,
    // the message itself goes on the gates and `message` is left empty. The
    // id, or 0 when nothing could be queued.
    virtual unsigned int sendMessage(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& skipGate,
                                     bool copy, bool newId);
    // Refused to code from a message that would change a bound setting
    // (BoundSettings).
    PNewValue setConfig(PNewValue& params) override;
    // A script reached the system: also where the bound settings are kept.
    void getHelper() override;
    // Switches on every driver whose cfg.startEnabled is true, then the
    // system itself.
    PNewValue enable() override;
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
    // `inMs` milliseconds, marked as message code when the caller is; the due time actually used goes to `due`. False
    // when the entry is not executable, the delay leaves the clock's range
    // or the schedule stays busy.
    virtual bool scheduleHelper(PNewValue& entry, std::uint64_t inMs, TimePoint* due = nullptr);
    // Removes the entry due at `due`, waiting for the schedule at most
    // `wait`. False only when the schedule stayed busy.
    bool unschedule(TimePoint due, std::chrono::milliseconds wait);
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
    // Takes secret settings that scripts wrote into every driver's store
    // (Driver::sweepSecrets).
    void sweepDriverSecrets();
    // The same after a pass of the script machine, for the drivers a script
    // has reached since the last sweep (Driver::ownReachCount); for every
    // driver after a wide reach (Driver::noteReach); skipped while no
    // script has reached a driver (Driver::reachCount).
    void sweepDriverSecretsIfReached();

    // Messages from gates
    // Takes in a message `gate` received: filters strangers and this
    // engine's own echoes (`message` is then emptied), learns the route back
    // to the sender, drops repeated ids, queues messages for this engine and,
    // in hub mode, forwards the others (a forwarded copy is left in
    // `message`). Called on gate threads.
    virtual void acceptMessage(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& gate,
                               std::string const& peer);
    // The same, for a gate that has already made the sender's address text
    // of `message` (`sender`, as getSenderString gives it) to check it: the
    // text is not made again.
    void acceptMessageFrom(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& gate,
                           std::string const& sender);
    // The same with the message's addresses found already
    // (Message::addresses), which are not looked up again.
    void acceptMessageFrom(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& gate,
                           std::string const& sender, MessageAddresses const& addresses);
    // The same for a gate that gives the message up: one queued for this
    // engine goes into the queue as it stands, not shared with the caller.
    void acceptMessageFrom(std::shared_ptr<Message>&& message, std::shared_ptr<Gate> const& gate,
                           std::string const& sender, MessageAddresses const& addresses);
    // Routes learned from received messages, by sender address.
    bool hasRouteTo(std::string const& address);
    // Forgets the route to `address` when it leads over `gate`.
    void removeRoute(std::string const& address, std::shared_ptr<Gate> const& gate);
    // The engine last heard over `gate` with no hub between (a message of
    // its own, 0 hops): the far end of a link whose peer has no name. Empty
    // when none was heard.
    std::string neighbourOver(std::shared_ptr<Gate> const& gate) const;
    // Visits every learned route (peer address and entry) under the route
    // lock.
    void forEachRoute(std::function<void(std::string const&, ComEntry const&)> const& visit) const;
    // Whether a request with this id was taken in lately (from any sender).
    bool searchMsgID(unsigned int const& id);
    // Why the message switch let go of a message a gate handed over without
    // taking it in or passing it on.
    enum class Dropped : std::uint8_t {
        Stranger,          // another user's, and strangers are not allowed
        OwnEcho,           // this engine's own address as its sender
        RepeatedRequest,   // a request id taken in lately from the same sender
        NotForMe,          // for another engine, and this one is no hub
        ForwardedResponse, // a response this hub has passed on already
    };
    static constexpr std::size_t DroppedKinds = 5;
    // How many messages were let go of for `why` since the engine started.
    std::uint64_t droppedCount(Dropped why) const;

    // Intake: objects for this engine wait in one queue for the thread that
    // drives the engine. acceptObject takes `object` into the queue, which
    // leaves it empty.
    virtual void acceptObject(std::shared_ptr<IOObject>& object);
    virtual std::shared_ptr<IOObject> nextObject(std::uint32_t n);
    std::size_t messagesAvailable() const { return incomingCount.load(std::memory_order_acquire); }
    // Forgets every queued object. For a shut-down: a driver queued for its
    // update (the system itself included) would otherwise keep the system
    // alive through its own queue.
    void dropQueuedObjects();
    // The next object, after starting the script it brings: a request's
    // "onReceive", a response's stored response script, a system call.
    virtual std::shared_ptr<IOObject> getObject(std::uint32_t n);

    // The message steps of the pump, for whoever drives the engine. Takes the
    // objects queued now (not those that arrive meanwhile): messages to be
    // reported at once go to `report`, every other object to `other`.
    using MessageReport = std::function<void(std::shared_ptr<Message> const&)>;
    using ObjectReport = std::function<void(std::shared_ptr<IOObject> const&)>;
    void takeIncoming(MessageReport const& report, ObjectReport const& other);
    // After a pass of the script machine, completes the messages whose
    // script run has ended: sends those whose "onSend" ran, reports
    // responses whose response script ran, reports and answers requests
    // whose "onReceive" ran.
    void completeMessageRuns(MessageReport const& report);

    // The gates that are up; they announce themselves going up and down.
    bool gateEnabled(std::shared_ptr<Gate> const& gate);
    std::size_t gateDisabled(std::shared_ptr<Gate> const& gate);
    std::set<std::shared_ptr<Gate>> getGates() const;

    // Identity
    // The identity a fresh system starts with. A stored system whose
    // settings lack a user, project or device text takes the missing part
    // from here: an engine never goes without a name.
    virtual UserData defaultIdentity() const;
    bool getUserData(UserData& out);
    void updateAddrHelper();
    std::string const& getPwd() const { return password; }
    std::string getOwnAddress();
    // updateAddrHelper() then getOwnAddress(), for every send: the address
    // is built anew only when the identity has changed.
    std::string refreshedOwnAddress();
    // Moves on with every change of the identity of any system, and with
    // every system made or ended: an address refreshedOwnAddress() gave
    // after the count was read stays the own address while the count stays.
    static std::uint64_t identityChangeCount() { return identityChanges.load(std::memory_order_acquire); }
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

    // Start-up: opens (or creates) the save folder and restores the system,
    // every driver folder and the home data, or builds a fresh standard
    // system when the folder holds no driver folder. False when the save
    // folder can neither be made nor listed, or no system is installed.
    // `level` above 0 protects a start: no home data; from 2 no event
    // starts; from 3 no driver but the system is loaded.
    static bool GlobalSystemStart(int& level);
    // Writes the system folder: the class UID, cfg and the password sealed
    // (PasswordProtection). Other files of the folder stay.
    bool toFile(std::string const& folderName) override;
    // Reads cfg and the password field of the system folder's cfg.dat.
    bool fromFile(IOCon& config) override;
    // Reads the save folder's data.dat into the global "home"; a damaged
    // file is set aside and "home" left as it was.
    enum class HomeRead { Missing, Read, Damaged };
    HomeRead readHome();

    // The driver registered as drv.<name>; none for any other value or a
    // name that is no driver name.
    std::shared_ptr<Driver> driverByName(std::string const& name);
    // The key under which `object` is stored in the global map at `path`,
    // or error 2 "No DriverName found".
    PNewValue getDriverName(std::shared_ptr<IOObject> const& object, std::string const& path);
    // Registers `driver` as drv.<name> (a valid driver name) and names it.
    void enterDriver(std::string const& name, std::shared_ptr<Driver> const& driver);

    // Saving
    static bool getCanSave() { return canSave; }
    static DirHelper getDirHelper() { return dh; }

    // The engine's one system; empty while none runs.
    static inline std::shared_ptr<System> sys;
    // The global namespace every script sees as its root names.
    static inline PNewValue& globalVals = ScriptGlobals::globalVals;
    // The save folder; empty until a host chooses one.
    static inline std::string& savePath = ScriptGlobals::savePath;
    // The home data in the save folder.
    static constexpr char const* HomeFile = "data.dat";
    // Whether an entry directly in the save folder holds the engine's own
    // state: the engine key, the home data, a driver folder ("<name>.drv",
    // the system folder among them), or a temporary or set-aside form of
    // one of them. Only the engine's own code reads or writes these.
    static bool isOwnStateName(std::string_view name);
    // Names directly in the save folder that the host keeps for itself (its
    // preferences, for one): reserved as the engine's own state is, each
    // with every entry whose name continues it after a "." (the host's
    // temporary and set-aside copies). Set by the host, never by scripts.
    static void reserveHostName(std::string name);
    static void clearHostNames();
    static bool isHostName(std::string_view name);
    // The transfer thread of every gate without a send thread of its own.
    static inline IOHandler ioHandler;
    // The scripts' random numbers (lib.math.random); seeded once from the
    // operating system. Message ids and chain words come from SecureRandom.
    static inline std::mt19937_64& generator = ScriptGlobals::generator;
    // Whether the save folder is usable, and a helper on it.
    static inline bool canSave = false;
    static inline DirHelper& dh = ScriptGlobals::saveFolder;
    // Free-memory query; none on this platform unless a host sets one.
    static inline std::uint64_t (*getMem)() = nullptr;
    // Whether the standard system a fresh engine builds switches its network
    // gates on at start; tests clear it so that no engine under test opens
    // a network gate of its own.
    static inline bool startNetworkGates = true;
    // Where the host's addresses come from.
    static inline std::shared_ptr<NetInfo const> netInfo = std::make_shared<NetInfo>();

protected:
    // Hands an object to a gate for the engine at `address`; false when it
    // was not queued.
    virtual bool queueOnGate(std::shared_ptr<Gate> const& gate, std::string const& address,
                             std::shared_ptr<IOObject> const& object);

    // Why a message's script runs: its "onSend" before it leaves, its
    // "onReceive" on arrival, the stored response script for a response.
    enum class RunPurpose { Send, Receive, Response };
    struct MessageRun {
        std::uint16_t handle = 0;
        RunPurpose purpose = RunPurpose::Receive;
    };
    void trackMessageRun(std::shared_ptr<Message> const& message, std::uint16_t handle, RunPurpose purpose);
    // A request's onReceive run is tracked to answer at its end; one that
    // could not start is answered with the error at once.
    void trackReceiveRun(std::shared_ptr<Message> const& message, std::optional<std::uint16_t> handle);
    // Message scripts running in the script machine, one per message, in
    // the order they started: runs that end in one pass are completed in
    // that order. Used on the thread that drives the engine only. A node
    // runs a few at a time, and the pump looks at each of them after every
    // slice: a list serves that better than a tree.
    class MessageRuns {
    public:
        using Entry = std::pair<std::shared_ptr<Message>, MessageRun>;
        std::vector<Entry>::iterator begin() { return entries.begin(); }
        std::vector<Entry>::iterator end() { return entries.end(); }
        std::size_t size() const { return entries.size(); }
        bool empty() const { return entries.empty(); }
        // `run` becomes the run of `message`, the one started last.
        void track(std::shared_ptr<Message> const& message, MessageRun run);
        // Forgets the run of `message`; how many it had (0 or 1). The list
        // is mostly empty when asked: that answer is told inline.
        std::size_t erase(std::shared_ptr<Message> const& message)
        {
            return entries.empty() ? 0 : eraseListed(message);
        }
        // Hands every entry whose run `ended` tells has ended to `take`, in
        // order, and forgets it; the others keep their order.
        template <class Ended, class Take>
        void takeEnded(Ended&& ended, Take&& take)
        {
            auto kept = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (ended(it->second)) {
                    take(std::move(*it));
                    continue;
                }
                if (kept != it)
                    *kept = std::move(*it);
                ++kept;
            }
            entries.erase(kept, entries.end());
        }

    private:
        std::size_t eraseListed(std::shared_ptr<Message> const& message);
        std::vector<Entry> entries;
    };
    MessageRuns runningMessages;
    // The runs completeMessageRuns found ended, kept for the room.
    struct FinishedRun {
        std::shared_ptr<Message> message;
        RunPurpose purpose;
    };
    std::vector<FinishedRun> finishedRuns;
    // A response script waiting for its responses. A program that belongs
    // to no macro is held as its code alone, and each response runs a new
    // program on it, marked as the send was: a busy node keeps tens of
    // thousands of these, and a program object apiece made them some
    // kilobytes each. Any other code is held as its program, which every
    // response runs.
    struct PendingResponse {
        PNewValue program;
        std::optional<IExec::CodeShare> code;
        bool messageCode = false;
        // What a response runs.
        PNewValue forRun();
        // For a script held as its code: the new program a response runs.
        IExec* programOnCode() const;
    };
    // Response scripts waiting for their response, by message id, until
    // their keep time ends; used on that thread only. Every send keeps one
    // and drops the oldest, every response looks one up: ids are drawn at
    // random, and a hashed node map of that many cost each of these a walk
    // of cold nodes.
    KeptById<PendingResponse, TimePoint> pendingResponses;
    bool precompileOnReceive = true;
    // Guards the intake queue; always taken with a time-out.
    TimedMutex incomingLock;

    // The schedule: due time to entry, guarded by scheduleLock. The count
    // lets the emptiness test go without the lock.
    TimedMutex scheduleLock;
    std::map<TimePoint, PNewValue> scheduleMap;
    // Due times of entries stored by code that arrived in a message: they
    // run with that mark, so what they call is refused the same.
    std::set<TimePoint> scheduledFromMessage;
    std::atomic<std::size_t> scheduleCount{0};
    std::set<std::uint16_t> scheduledRuns;

private:
    // acceptMessageFrom; with `givenUp` the caller's pointer may be taken.
    void acceptFrom(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& gate, std::string const& sender,
                    MessageAddresses const& addresses, bool givenUp);
    // sendResponse for the message itself; a message the caller hands over
    // as its only holder is sent without a copy.
    PNewValue respond(std::shared_ptr<Message> message);
    // sendMessage, told the entries of the message that a response has
    // found: `sender` holds its request's receiver, to take this engine's
    // texts, and `receiver` the address it goes to, a map of texts only
    // (both null: none found).
    unsigned int send(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& skipGate, bool copy, bool newId,
                      Register* sender, Register* receiver);

    // The message switch: routes, gates and seen ids under routesLock.
    mutable std::mutex routesLock;
    using Routes = std::map<std::string, ComEntry>;
    Routes routes;
    // The route found last, or routes.end(): a message taken in and the
    // answer or next request sent find the same one as a rule.
    Routes::iterator lastRoute = routes.end();
    // The route to `address`, or routes.end(); called with routesLock held.
    Routes::iterator findRoute(std::string const& address);
    void eraseRoute(Routes::iterator route);
    std::set<std::shared_ptr<Gate>> gates;
    // Ids of requests taken in and of responses a hub passed on, each with
    // its sender (seenKey).
    RecentKeys seenIds;
    std::array<std::atomic<std::uint64_t>, DroppedKinds> droppedCounts{};
    // Serialises every send of the process.
    static inline std::mutex msgMutex;
    // The settings of the message switch, copied from cfg on the engine's
    // thread so that gate threads read them safely.
    std::atomic<bool> allowStranger{false};
    std::atomic<bool> qvHub{false};

    // Intake queue under incomingLock; its length readable without it.
    std::deque<std::shared_ptr<IOObject>> incoming;
    std::atomic<std::size_t> incomingCount{0};

    // Copies the settings above from cfg, and the time bounds of critical
    // blocks ("criticalLimit" for the engine's own code, "msgCriticalLimit"
    // for code from a message, in milliseconds, the latter cut to
    // IExec::MaxMessageCriticalLimit and to the former) into the script
    // machine; what code from a message wrote there is put back first.
    void refreshMessageSettings();
    // The settings that bound code from messages, kept from such code.
    BoundSettings boundSettings{*this};
    // Every driver's secrets, or only those of the drivers reached since
    // their last sweep.
    void sweepSecretsOf(bool onlyReached);
    // The reach counts (Driver::reachCount, Driver::wideReachCount) at the
    // last pump sweep, and the wide one and the system's own
    // (ownReachCount) at the last reading of the settings with an intake.
    std::uint64_t sweptAtReach = ~std::uint64_t{0};
    std::uint64_t sweptAtWideReach = ~std::uint64_t{0};
    std::uint64_t settingsReadAtWideReach = ~std::uint64_t{0};
    std::uint64_t settingsReadAtOwnReach = ~std::uint64_t{0};
    // The drivers the last secrets sweep found, in the order of the "drv"
    // map: an entry that holds the same object as before is not cast again.
    // `reachesSwept` is the driver's own reach count as its last sweep
    // began.
    struct SweptDriver {
        std::weak_ptr<PNewValue> held;
        PNewValue const* object = nullptr;
        Driver* driver = nullptr;
        std::uint64_t reachesSwept = 0;
    };
    std::vector<SweptDriver> sweptDrivers;
    // The identity and the own address as they stood together under one
    // lock: a copy that never changes, made anew only when either changed.
    struct IdentityCopy {
        UserData identity;
        std::string address;
    };
    // The copy that holds now; it lives as long as the system.
    IdentityCopy const& getIdentity();
    // The same; when not `wait`, null when no copy was made yet and the
    // driver lock has not come within the identity's lock timeout.
    IdentityCopy const* identityNow(bool wait);
    // Called with the driver lock held.
    void setOwnAddress(std::string address);
    // Makes the copy that getIdentity gives anew when the identity or the
    // own address differ from it; called with the driver lock held.
    void publishIdentity();
    // Whether the id word (the response flag counts) came from `sender`
    // within the last two periods; remembers it. Called with routesLock held.
    bool seenBefore(unsigned int idWord, std::string const& sender, SteadyClock::time_point now);
    // Counts the drop and writes its debug line.
    void dropped(Dropped why, std::string_view line);
    // The gate of the usable route to `address`, or none. A route whose gate
    // is gone is forgotten; one that is stale or leads over a gate that is
    // disabled or not ready is passed over.
    std::shared_ptr<Gate> routeGate(std::string const& address);
    // The same with the time of the send.
    std::shared_ptr<Gate> routeGate(std::string const& address, TimePoint now);
    // Queues `object` for `address` on every gate but `skip`; whether any
    // took it.
    bool queueOnEveryGate(std::string const& address, std::shared_ptr<IOObject> const& object,
                          std::shared_ptr<Gate> const& skip);
    // Starts a message script with the message as "me"; its run handle,
    // whose end IExec::dropResult tells, or none when it could not start.
    std::optional<std::uint16_t> startScript(PNewValue code, std::shared_ptr<Message> const& message);
    // Starts the script `object` brings (see getObject); the object as a
    // message, or empty when it is none.
    std::shared_ptr<Message> startObject(std::shared_ptr<IOObject> const& object);
    // The same for an object known to be a message; `message` itself.
    std::shared_ptr<Message> startMessage(std::shared_ptr<Message> const& message);
    // Answers a request that brought nothing to run with an error value.
    void answerWithError(std::shared_ptr<Message> const& message, std::string const& why);

    // getSheduledExec; `started` tells whether an entry was started.
    long long startDueEntry(bool& started);

    static bool freshStart(int level);
    // Gives stored settings that lack a user, project or device text the
    // default of that part, each with an error line and an entry in
    // "Errors".
    void completeIdentity(PNewValue& settings);

    std::string password;
    // The password was stored in the clear by an older writer.
    bool passwordWasClear = false;
    std::atomic<bool> codeExecuted{false};
    std::string token;
    // Guarded by the driver lock (accessMutex).
    std::string ownAddress;
    UserData identity;
    static inline std::atomic<std::uint64_t> identityChanges{1};
    // Every identity copy made, under the driver lock, and the one that
    // holds now, read without it by every message sent and taken in: a copy
    // given out is never freed under its reader.
    std::vector<std::unique_ptr<IdentityCopy const>> identityCopies;
    std::atomic<IdentityCopy const*> identityCopy{nullptr};
};

} // namespace qv2core
