#pragma once

#include "engine/value/PNewValue.h"
#include "engine/value/TimedMutex.h"

#include <atomic>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv2core {

class Event;
class Macro2;
class Message;

// Base of every configurable unit of the engine: the system object, every
// gate and every device or service driver. A driver is a value whose own
// register is a constant-key map: "cfg" (settings, saved in the driver's
// folder), "var" (run-time state), "evt" (events), "env", "driverID", and
// after init "msg", the script methods and the macros. Once its methods are
// bound the map is closed to new keys, so scripts change what is there but
// add nothing.
//
// A driver has no binary form of its own: its body is the value form of its
// map. Drivers are always held by shared pointers.
class Driver : public PNewValue {
public:
    Driver();
    ~Driver() override;

    // set-up
    // Reads the stored configuration (one value) into "cfg".
    virtual bool fromFile(IOCon& config);
    // Once per driver: defaults, the stored configuration when `config` is
    // given, and the script methods.
    virtual void init(IOCon* config);
    // The type name: the factory's key and a new driver's default name.
    virtual std::string Idf() const = 0;
    // The periodic work: tests the events; returns a reference to "var".
    virtual PNewValue update(PNewValue& params);
    // macros
    virtual PNewValue removeMacro(PNewValue& params);
    virtual PNewValue loadMacro(PNewValue& params);
    virtual PNewValue addMacro2(PNewValue& params);
    virtual PNewValue renameMacro(PNewValue& params);
    // events
    virtual PNewValue addEvent(PNewValue& params);
    virtual PNewValue renameEvent(PNewValue& params);
    virtual PNewValue loadEvent(PNewValue& params);
    virtual PNewValue testEvent(PNewValue& params);
    // configuration
    virtual PNewValue setConfig(PNewValue& params);
    virtual PNewValue saveConfig(PNewValue& params);
    // events
    virtual PNewValue eventEnabled(PNewValue& params);
    virtual PNewValue removeEvent(PNewValue& params);
    // reporting
    virtual PNewValue reportTo(PNewValue& params);
    // switching
    virtual PNewValue enable();
    virtual PNewValue disable();
    // messages
    virtual PNewValue addMessage(PNewValue& params);
    virtual PNewValue loadMessage(PNewValue& params);
    virtual PNewValue renameMessage(PNewValue& params);
    virtual PNewValue removeMessage(PNewValue& params);

    // Writes the folder `folder` (a plain name, "<name>.drv") of the save
    // folder: creates it when missing and replaces its "cfg.dat" with the
    // class UID, the class's own data and the configuration. Other files of
    // the folder stay.
    bool toFile(std::string const& folder) override;

    // Rebuilds the driver stored in `folder` ("<name>.drv") of the save
    // folder: its class and configuration from "cfg.dat", then its macros,
    // stored messages and events. The system folder restores the running
    // system when it was written by a system of its class. Null when the
    // folder holds no driver this engine can make (missing or damaged
    // "cfg.dat", unknown class, failed initialisation): such a folder is
    // set aside and reported. The caller names and registers the driver.
    static std::shared_ptr<Driver> loadFromFile(std::string const& folder, int const& level);
    // Replaces "events.dat" of the driver's folder with the event list "evt"
    // (the events without their code). False when it cannot be written.
    bool saveEvents();

    // Driver, macro and message names: 1 to 64 of A-Z, a-z, 0-9, "_" and
    // "-". Such a name is one key of a value path and one file name, and
    // needs no quoting anywhere.
    static bool isItemName(std::string_view name);
    // The folder of the system itself.
    static constexpr char const* SystemFolder = "sys.drv";
    // Renames a folder of the save folder that cannot be loaded to a name
    // that is no driver folder, and lists it in the system's "Errors".
    static void setAside(std::string const& folder);

    // Points the macros that load their code from the driver's folder at
    // the folder of the driver's present name (after the driver and its
    // folder were renamed).
    void relocateMacros();

    // The script method "enabled": switches to the state "boolVal" asks for.
    PNewValue setMode(PNewValue& params);

    // The key of the driver's entry in the global "drv" map, or the empty
    // text while it has none. Whoever replaces or erases that entry clears
    // or moves the name first.
    std::string const& getName() const { return namePtr ? *namePtr : emptyName; }
    void setName(std::string const* name) { namePtr = name; }
    bool getEnabled() const { return enabledFlag; }

    // A reference to a member of the driver's own map; the key must be a
    // text that lives as long as the driver (the driver map keeps views).
    // Engine code only: a missing member is added even to a closed map.
    PNewValue member(std::string_view key);

    static std::string const emptyName;

    // Secret settings (isWriteOnlySetting) are kept out of "cfg": scripts,
    // printing and peers see "***" there, engine code reads the value here.
    // A setting written since the last sweep is taken in first; an empty or
    // missing one has no secret.
    std::string secretSetting(std::string_view key);
    // Takes secret settings written into "cfg" into the driver's own store
    // and leaves "***" in their place. Runs where settings come in (loading,
    // setConfig), before saving, at enable and update, whenever a script
    // reaches the driver (getHelper), and after every script pass of the
    // system in which a script reached a driver.
    void sweepSecrets();
    void getHelper() override;
    // Counts the times a script reached a driver (getHelper) and the wide
    // reaches (noteReach). A script writes into a driver's settings only
    // through the driver object, so while the count stands still no script
    // has written any driver's settings: the pump's sweep and its reading
    // of the system's settings are skipped then.
    static std::uint64_t reachCount() { return reaches.load(std::memory_order_acquire); }
    // A reach that may stand for any driver: a driver entered into "drv",
    // a run that holds what it reached in an earlier pass. The pump's next
    // sweep takes in every driver then.
    static void noteReach()
    {
        wideReaches.fetch_add(1, std::memory_order_relaxed);
        reaches.fetch_add(1, std::memory_order_release);
    }
    static std::uint64_t wideReachCount() { return wideReaches.load(std::memory_order_relaxed); }
    // How often a script reached this driver (getHelper). Between two wide
    // reaches, a driver whose count is the one a sweep saw has not been
    // reached since: no script wrote its settings. Read after reachCount,
    // it is at least as new as the count.
    std::uint64_t ownReachCount() const { return ownReaches.load(std::memory_order_relaxed); }

    // The settings as "cfg.dat" stores them: "cfg" with the secrets it hides
    // put back, each sealed with the engine key; nothing (and an error line)
    // when a secret cannot be sealed. Every writer of a driver's "cfg.dat"
    // writes these.
    std::optional<PNewValue> storedSettings();
    // Makes settings read from "cfg.dat" the driver's "cfg": sealed secrets
    // are opened (one that does not open is left empty, with an error line)
    // and, like every secret, kept out of "cfg". Every reader of a driver's
    // "cfg.dat" hands its settings here.
    void takeStoredSettings(PNewValue settings);
    // Whether the settings last taken held a secret in the clear (a file
    // written before sealing existed); the next save seals it.
    bool secretsStoredClear() const { return secretsWereClear; }

    // The driver's own lock, for state shared with threads of its own (the
    // system guards its identity with it). No base operation takes it.
    TimedMutex accessMutex;

protected:
    // The event list of `folder`; above level 1 no event starts with the
    // driver. Drivers that keep their events elsewhere read them here.
    virtual void loadEvents(std::string const& folder, int level);
    // Replaces "events.dat" of `folder` with the event list "evt".
    bool saveEventsIn(std::string const& folder);
    // What a class stores in "cfg.dat" between its class UID and the
    // settings; its fromFile reads it back first.
    virtual void writeClassData(IOCon&) const {}
    // Shared pointer to this driver (empty when it is not held by one).
    std::shared_ptr<Driver> self();
    // The answer of a script method whose work this engine does not do yet.
    static PNewValue notAvailable();

    bool initDone = false;
    // Read by the threads of gates and transfers while scripts switch it.
    std::atomic<bool> enabledFlag{false};

private:
    // Top-level members by their exact key. The map keeps views of its keys,
    // so a stored key must live as long as its entry (a macro's key is the
    // macro's own name).
    Register* findMember(std::string_view key);
    void eraseMember(std::string_view key);
    void storeMember(std::string_view key, PNewValue value);
    std::shared_ptr<Macro2> macroMember(std::string_view key);
    // The stored message msg.<name>, or none.
    std::shared_ptr<Message> storedMessage(std::string const& name);
    void storeMacro(std::shared_ptr<Macro2> const& macro);
    // The folder of the driver's item files, "<name>.drv" in the save
    // folder; empty when there is no save folder or the name is no plain
    // name.
    std::string itemFolder() const;
    // Installs every macro file of `folder`.
    void loadMacros(std::string const& folder);
    // Installs every stored message of `folder`.
    void loadMessages(std::string const& folder);
    // The event evt.<name>, or none.
    std::shared_ptr<Event> eventMember(std::string const& name);

    std::string const* namePtr = nullptr;
    // Values of the secret settings, by key; guarded by secretLock.
    std::mutex secretLock;
    std::map<std::string, PNewValue, std::less<>> secretValues;
    // Each setting name of cfg at the last sweep, in the map's order, and
    // whether it names a secret: the names rarely change between sweeps,
    // which run after every slice of the script machine. Guarded by
    // secretLock.
    std::vector<std::pair<std::string, bool>> settingNames;
    // What the last sweep found, so that the next one can tell nothing is
    // left to take: the driver's own map and its "cfg" entry (null when
    // there is none), the settings map and its size, mapEntriesGone before
    // the sweep, and whether a setting names a secret. While no map entry
    // has gone anywhere, the same map of the same size holds the same
    // names; without a secret among them nothing is taken or cleared.
    // Guarded by secretLock.
    struct SweptSettings {
        void const* members = nullptr;
        Register* settingsEntry = nullptr;
        StrMap const* settings = nullptr;
        std::size_t size = 0;
        std::uint64_t gone = 0;
        bool secretNames = false;
    } lastSweep;
    // The last sweep as the lock-free check of the next one reads it: set
    // only when that sweep found no secret name and kept no secret value,
    // else settingsEntry is null and the check takes the lock. Written under
    // secretLock between two steps of quietSeq, which is odd meanwhile; a
    // check that sees it odd or moved reads nothing it saw.
    struct QuietSweep {
        std::atomic<void const*> members{nullptr};
        std::atomic<Register*> settingsEntry{nullptr};
        std::atomic<StrMap const*> settings{nullptr};
        std::atomic<std::size_t> size{0};
        std::atomic<std::uint64_t> gone{0};
    } quietSweep;
    std::atomic<std::uint64_t> quietSeq{0};
    // sweepSecrets past its check of the last quiet sweep.
    [[gnu::noinline]] void sweepSecretsNow(void const* members, std::uint64_t gone);
    // Publishes lastSweep to quietSweep; the caller holds secretLock.
    void publishSweep();
    // Whether the settings are those of the last quiet sweep, read without
    // the lock.
    bool unchangedSinceQuietSweep(void const* members, std::uint64_t gone) const;
    bool secretsWereClear = false;
    std::atomic<std::uint64_t> ownReaches{0};
    static inline std::atomic<std::uint64_t> reaches{0};
    static inline std::atomic<std::uint64_t> wideReaches{0};
};

} // namespace qv2core
