/*
 * Runs a driver: its settings, variables and events live in the object's own member map, its
 * methods are bound as script functions, and its state is kept in a folder with the file cfg.dat.
 * Loading goes from loadFromFile through init, fromFile and takeStoredSettings, and after that to
 * the macros, messages and events. Secret settings have their values in secretValues while "cfg"
 * shows a marker; sweepSecrets moves them there, and storedSettings puts them back into the copy
 * that is saved. secretLock guards the kept values, and a numbered record of the last sweep lets
 * an unchanged driver skip the next one.
 */
#include "engine/system/Driver.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/binding/ParameterList.h"
#include "engine/script/NativeLibrary.h"
#include "engine/system/Event.h"
#include "engine/system/ItemFiles.h"
#include "engine/system/Message.h"
#include "engine/system/PasswordProtection.h"
#include "engine/system/SealedSettings.h"
#include "engine/system/SecretRedaction.h"
#include "engine/system/System.h"
#include "engine/value/AtomicFile.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/Error.h"
#include "engine/value/ValueText.h"
#include "engine/value/IOCon.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace qv2core {
namespace {

// Calls visit with the key and the event of each entry, in the map's order, and with a null event
// where the entry holds something else, so visitors test the pointer. A value that is no map
// counts as no events. The loop walks the live map, so visit must not remove the entry it is
// called for.
template <class Visit>
void forEachEvent(PNewValue events, Visit visit)
{
    if (events.Type() != V_MAP)
        return;
    Register& map = events.Indirect(true);
    if (map.kind() != K_MAP)
        return;
    for (auto& [key, entry] : *map.data.map)
        visit(key, std::dynamic_pointer_cast<Event>(PNewValue(&entry).heldObject()));
}

} // namespace

std::string const Driver::emptyName;

// invalidate gives the register out of the temporary value, and from then on the member map owns
// what it holds. The entries made here exist before init runs, so fromFile can assign to "cfg" at
// once.
Driver::Driver()
{
    ConstMap& members = CMap();
    members["cfg"] = PNewValue(V_MAP).invalidate();
    members["var"] = PNewValue(V_MAP).invalidate();
    members["evt"] = PNewValue(V_MAP).invalidate();
    members["env"] = PNewValue(V_STRING).invalidate();
    members["driverID"] = PNewValue(0).invalidate();
}

Driver::~Driver() = default;

// Gives a value that refers to the entry itself, so assigning to the result changes the member. A
// missing key is added with an empty register; use findMember to ask whether a member exists
// without creating it.
PNewValue Driver::member(std::string_view key)
{
    Register& own = *this;
    if (own.kind() == K_MAP)
        return PNewValue(&(*own.data.map)[std::string(key)]);
    ConstMap& members = CMap();
    auto found = members.find(key);
    if (found == members.end())
        found = members.emplace(std::string(key), Register()).first;
    return PNewValue(&found->second);
}

std::shared_ptr<Driver> Driver::self()
{
    // The owner's count with this object's address: nothing to look up.
    std::shared_ptr owner = weak_from_this().lock();
    // Null as long as no shared_ptr owns the driver, which is the case during construction.
    if (!owner)
        return nullptr;
    return std::shared_ptr<Driver>(std::move(owner), this);
}

PNewValue Driver::notAvailable()
{
    return errorValue("Not available");
}

bool Driver::fromFile(IOCon& config)
{
    debugLine("Loading from file...");
    PNewValue stored;
    stored.fromIOCon(config, false);
    // A damaged file must not become the configuration.
    if (config.readAborted || stored.Type() != V_MAP)
        return false;
    takeStoredSettings(std::move(stored));
    return true;
}

// Builds what goes to disk: a copy of "cfg" in which the markers are replaced by the kept values,
// then sealed. The sweep comes first, so that a secret written a moment ago is among the kept
// ones. If sealing fails there is no result, so the clear values do not reach the file.
std::optional<PNewValue> Driver::storedSettings()
{
    sweepSecrets();
    PNewValue stored = member("cfg").clone();
    {
        // Held for the copying alone; sealing works on the private copy and needs no lock.
        std::lock_guard guard(secretLock);
        if (stored.Type() == V_MAP)
            for (auto const& [key, value] : secretValues)
                PNewValue(&stored.SMap()[key]) = value.clone();
    }
    if (!SealedSettings::seal(stored, System::getDirHelper())) {
        std::cerr << "The secret settings of " << (getName().empty() ? Idf() : getName())
                  << " could not be sealed: they are not saved\n";
        return std::nullopt;
    }
    return stored;
}

// The reverse of storedSettings: opens the sealed values in place, reports those that cannot be
// read, and makes the result the driver's "cfg". At that moment "cfg" holds clear values, which
// the sweep at the end moves to secretValues.
void Driver::takeStoredSettings(PNewValue settings)
{
    SealedSettings::Opened opened = SealedSettings::open(settings, System::getDirHelper());
    for (std::string const& key : opened.unreadable)
        std::cerr << "The secret setting " << key << " of a " << Idf() << " driver cannot be read (key file "
                  << PasswordProtection::KeyFile << " missing or changed): it is left empty\n";
    secretsWereClear = opened.clearFound;
    member("cfg") = std::move(settings);
    sweepSecrets();
}

// Reads the record of the last sweep without a lock. An odd number means that a sweep is under
// way; a number that differs after the fields were read means that one ran in between. With 4
// before and 4 after, the fields belong together; with 4 and then 5 or 6 they are dropped. False
// merely costs a sweep, so each doubt is answered with false.
[[gnu::always_inline]] inline bool Driver::unchangedSinceQuietSweep(void const* members, std::uint64_t gone) const
{
    std::uint64_t const seq = quietSeq.load(std::memory_order_acquire);
    if (seq & 1)
        return false;
    Register* const settingsEntry = quietSweep.settingsEntry.load(std::memory_order_relaxed);
    void const* const sweptMembers = quietSweep.members.load(std::memory_order_relaxed);
    StrMap const* const sweptSettings = quietSweep.settings.load(std::memory_order_relaxed);
    std::size_t const size = quietSweep.size.load(std::memory_order_relaxed);
    std::uint64_t const sweptGone = quietSweep.gone.load(std::memory_order_relaxed);
    // Keeps the field reads above before the second read of the number; otherwise a change made
    // meanwhile could go unnoticed.
    std::atomic_thread_fence(std::memory_order_acquire);
    // A sweep that ran meanwhile may have left any mix of its fields.
    if (quietSeq.load(std::memory_order_relaxed) != seq)
        return false;
    // A null entry says that the last sweep was not quiet. The member map and the count of gone
    // entries are compared before settingsEntry is followed, because the pointer is good only
    // while its entry still stands.
    if (!settingsEntry || sweptMembers != members || sweptGone != gone)
        return false;
    Register& settings = resolveRegister(*settingsEntry, true);
    // A new key shows in the size. One key removed and another added would leave the size at, say,
    // 5, which is why the gone count is compared as well. Changed values of known keys do not
    // matter: a quiet sweep found no secret names among them.
    return settings.kind() == K_MAP && settings.data.map == sweptSettings && settings.data.map->size() == size;
}

void Driver::getHelper()
{
    // The driver's own count moves first: whoever sees the shared count
    // move sees this one too.
    ownReaches.fetch_add(1, std::memory_order_relaxed);
    reaches.fetch_add(1, std::memory_order_release);
    // Whatever a script is about to read of the driver shows its secrets
    // hidden, also those it wrote a moment ago.
    sweepSecrets();
}

void Driver::sweepSecrets()
{
    Register& own = *this;
    // Serves as an identity to compare, telling whether the driver still has the member map that
    // was swept.
    void const* const members = own.kind() == K_CMAP  ? static_cast<void const*>(own.data.cmap)
                                : own.kind() == K_MAP ? static_cast<void const*>(own.data.map)
                                                      : nullptr;
    // Read before the sweep starts, so an entry that goes while it runs makes the next check fail
    // and sweep again.
    std::uint64_t const gone = mapEntriesGone.load(std::memory_order_relaxed);
    // Every reach of the driver checks; the sweep itself is rare.
    if (!unchangedSinceQuietSweep(members, gone))
        sweepSecretsNow(members, gone);
}

// Takes the values of write-only settings out of "cfg" into secretValues and leaves the marker in
// their place. Raising the number to odd here and to even in publishSweep frames the change, for
// instance 4, 5, 6, so each way out has to pass through publishSweep.
void Driver::sweepSecretsNow(void const* members, std::uint64_t gone)
{
    Register* settingsEntry = findMember("cfg");
    PNewValue cfg = settingsEntry ? PNewValue(settingsEntry) : member("cfg");
    Register& settings = cfg.Indirect(true);
    std::lock_guard guard(secretLock);
    // Checks from now on take the lock until this sweep is published.
    quietSeq.store(quietSeq.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // Lets no reader see the new fields without also being able to see the odd number stored
    // before them.
    std::atomic_thread_fence(std::memory_order_release);
    lastSweep = {};
    // Without a settings map there are no secrets to keep. lastSweep stays empty, so the published
    // record is not quiet and the next check sweeps again.
    if (settings.kind() != K_MAP) {
        secretValues.clear();
        publishSweep();
        return;
    }
    lastSweep = {members, settingsEntry, settings.data.map, settings.data.map->size(), gone, false};
    // A secret whose key was removed from the settings is forgotten; erase returns the next entry,
    // which keeps the walk valid.
    for (auto kept = secretValues.begin(); kept != secretValues.end();)
        kept = settings.data.map->contains(kept->first) ? std::next(kept) : secretValues.erase(kept);
    std::size_t at = 0;
    for (auto& [key, slot] : *settings.data.map) {
        // settingNames remembers, by position in the map, each key and whether it is write-only,
        // so the name is judged again only where the key at that position has changed. With a and
        // c remembered and a, b, c in the map, position 1 becomes b and c is added at position 2.
        if (at == settingNames.size())
            settingNames.emplace_back(key, isWriteOnlySetting(key));
        else if (settingNames[at].first != key)
            settingNames[at] = {key, isWriteOnlySetting(key)};
        if (!settingNames[at++].second)
            continue;
        lastSweep.secretNames = true;
        PNewValue entry(&slot);
        bool text = entry.Type() == V_STRING;
        // The marker means that the value is kept already; storing it would overwrite the real
        // secret with the marker.
        if (text && static_cast<std::string>(entry) == HiddenSecret)
            continue;
        // An emptied setting is a wish to clear it, so the kept value goes too and the entry stays
        // empty.
        if (entry.Type() == V_NONE || (text && static_cast<std::string>(entry).empty())) {
            secretValues.erase(key);
            continue;
        }
        // The copy has to come first: entry refers to the slot in the map, which the next line
        // overwrites.
        secretValues[key] = entry.clone();
        entry = std::string(HiddenSecret);
    }
    publishSweep();
}

// Called with secretLock held and the number odd. The sweep counts as quiet when there was a
// settings map, no write-only name stood in it and no secret is kept; otherwise the entry is
// published as null, which makes later checks fail.
void Driver::publishSweep()
{
    bool const quiet = lastSweep.settingsEntry && !lastSweep.secretNames && secretValues.empty();
    quietSweep.members.store(lastSweep.members, std::memory_order_relaxed);
    quietSweep.settingsEntry.store(quiet ? lastSweep.settingsEntry : nullptr, std::memory_order_relaxed);
    quietSweep.settings.store(lastSweep.settings, std::memory_order_relaxed);
    quietSweep.size.store(lastSweep.size, std::memory_order_relaxed);
    quietSweep.gone.store(lastSweep.gone, std::memory_order_relaxed);
    // Stored last and with release order, so whoever reads the even number also sees the fields
    // written before it.
    quietSeq.store(quietSeq.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Gives the real value of a setting for the engine's own use: the kept secret if there is one,
// otherwise what "cfg" holds. A missing or empty setting gives an empty text.
std::string Driver::secretSetting(std::string_view key)
{
    sweepSecrets();
    std::lock_guard guard(secretLock);
    if (auto found = secretValues.find(key); found != secretValues.end())
        return static_cast<std::string>(found->second);
    PNewValue cfg = member("cfg");
    std::string name(key);
    if (cfg.Type() != V_MAP || !cfg.contains(name) || cfg[name].Type() == V_NONE)
        return {};
    std::string value = static_cast<std::string>(cfg[name]);
    // A marker with no kept value behind it counts as empty, so the marker is not handed out as if
    // it were the secret.
    return value == HiddenSecret ? std::string() : value;
}

// Prepares the driver once, with settings from config or, when that is null, with the defaults.
// Needs an owning shared_ptr to exist already, since the bound functions are created with it.
void Driver::init(IOCon* config)
{
    if (initDone)
        return;
    // Set before the work begins, so a failed attempt is not repeated by a second call.
    initDone = true;
    std::shared_ptr<Driver> shared = self();

    member("var")["enabled"] = false;
    member("msg") = PNewValue(V_MAP);
    if (config) {
        if (!fromFile(*config)) {
            // init returns nothing; this member is how loadFromFile learns of the failure. The
            // script functions below are then not bound.
            member("Error") = PNewValue(Error::Create(2, "Failed to initialize driver"));
            return;
        }
        if (!member("cfg").contains("startEnabled"))
            member("cfg")["startEnabled"] = false;
    } else {
        member("cfg")["startEnabled"] = false;
    }
    member("driverID") = static_cast<unsigned int>(getUID());

    using F = ObjFunction2<Driver>;
    // The first text lists the parameter names and must match the names the method looks up in
    // params; the second is the name scripts call. So "enabled" leads to setMode, which reads
    // "boolVal".
    F::Create(&Driver::setMode, shared, "boolVal", "enabled");
    F::Create(&Driver::addMacro2, shared, "*macro,name,keepMem,keepOriginal", "addMacro");
    F::Create(&Driver::loadMacro, shared, "name,asBinary", "loadMacro");
    F::Create(&Driver::removeMacro, shared, "name", "removeMacro");
    F::Create(&Driver::renameMacro, shared, "oldName,newName", "renameMacro");
    F::Create(&Driver::addEvent, shared, "*event,name", "addEvent");
    F::Create(&Driver::loadEvent, shared, "name", "loadEvent");
    F::Create(&Driver::eventEnabled, shared, "name,value", "eventEnabled");
    F::Create(&Driver::testEvent, shared, "name", "testEvent");
    F::Create(&Driver::renameEvent, shared, "oldName,newName", "renameEvent");
    F::Create(&Driver::removeEvent, shared, "name", "removeEvent");
    F::Create(&Driver::setConfig, shared, "cfgMap", "setConfig");
    F::Create(&Driver::saveConfig, shared, "", "saveConfig");
    F::Create(&Driver::update, shared, "", "update");
    F::Create(&Driver::reportTo, shared, "user,proj,device", "reportTo");
    F::Create(&Driver::addMessage, shared, "name,*onSend,*onReceive,*onResponse,keepOriginal,keepMem,destination",
              "addMessage");
    F::Create(&Driver::loadMessage, shared, "name,asBinary", "loadMessage");
    F::Create(&Driver::removeMessage, shared, "name", "removeMessage");
    F::Create(&Driver::renameMessage, shared, "oldName,newName", "renameMessage");
}

PNewValue Driver::setMode(PNewValue& params)
{
    bool on = static_cast<bool>(params["boolVal"]);
    debugLine(std::string("Set Mode with ") + (on ? "1" : "0") + ", enabled is " + (enabledFlag ? "1" : "0"));
    if (on && enabledFlag) {
        debugLine("already enabled");
        return Error::OK;
    }
    if (!on && !enabledFlag)
        return Error::OK;
    // Requests that change nothing have returned above, so an enabled driver reaching this line
    // was asked to stop, and a disabled one goes on to start.
    if (enabledFlag)
        return disable();
    debugLine("Enabling the driver");
    PNewValue result = enable();
    if (result != Error::OK)
        member("var")["enabled"] = false;
    return result;
}

// Starts the events that are marked to start with the driver and switches the others off
// explicitly. "enabled" in "var" reads false while this goes on and turns true once the events
// have been handled.
PNewValue Driver::enable()
{
    sweepSecrets();
    member("var")["enabled"] = false;
    int started = 0;
    forEachEvent(member("evt"), [&started](std::string const&, std::shared_ptr<Event> const& event) {
        if (!event) {
            std::cerr << "Not an event in events\n";
            return;
        }
        if (event->getStartEnabled()) {
            event->eventEnabled(1);
            ++started;
        } else {
            event->eventEnabled(0);
        }
    });
    member("var")["enabled"] = true;
    enabledFlag = true;
    debugLine("Driver enabled, started " + std::to_string(started) + " events");
    // The local shared_ptr keeps the system alive for the length of the call; without a system the
    // step is left out.
    if (std::shared_ptr<System> system = System::sys)
        system->driverNeedUpdate(self());
    return Error::OK;
}

PNewValue Driver::disable()
{
    // A fresh map drops whatever was collected in "var" while the driver ran, so a restart begins
    // with "enabled" alone.
    member("var") = PNewValue(V_MAP);
    member("var")["enabled"] = false;
    enabledFlag = false;
    forEachEvent(member("evt"), [](std::string const&, std::shared_ptr<Event> const& event) {
        if (event)
            event->eventEnabled(0);
    });
    return Error::OK;
}

PNewValue Driver::update(PNewValue&)
{
    sweepSecrets();
    forEachEvent(member("evt"), [](std::string const&, std::shared_ptr<Event> const& event) {
        if (event)
            event->testEvent();
    });
    return member("var");
}

// Replaces the settings as a whole: keys missing from cfgMap do not stay. A running driver is
// stopped first and started again afterwards, so its events start under the new settings, and
// "var" is emptied on the way.
PNewValue Driver::setConfig(PNewValue& params)
{
    PNewValue cfgMap = params["cfgMap"];
    if (cfgMap.Type() != V_MAP)
        return errorValue("cfgMap is not a map");
    PNewValue settings = keptCopy(cfgMap);
    // Needs the old settings beside the new ones, so it has to run before "cfg" is replaced.
    keepHiddenSecrets(settings, member("cfg"));
    bool wasEnabled = enabledFlag;
    if (wasEnabled)
        disable();
    member("cfg") = std::move(settings);
    sweepSecrets();
    // The result is not passed on: OK tells the script that the settings were taken over, not that
    // they were saved.
    saveConfig(params);
    if (wasEnabled)
        enable();
    return Error::OK;
}

PNewValue Driver::saveConfig(PNewValue&)
{
    // A driver without a name has no folder to go to. One named "lamp" is saved in "lamp.drv".
    if (!System::getCanSave() || getName().empty())
        return Error::ERRROR;
    if (!toFile(getName() + ".drv")) {
        std::cerr << "Could not save the configuration of " << getName() << '\n';
        return Error::ERRROR;
    }
    return Error::OK;
}

bool Driver::toFile(std::string const& folder)
{
    if (!System::getCanSave() || !DirHelper::isPlainName(folder))
        return false;
    // The file keeps the secrets that "cfg" shows hidden, sealed.
    std::optional<PNewValue> stored = storedSettings();
    // Decided before a folder is made, so settings that cannot be sealed leave the disk as it was.
    if (!stored)
        return false;
    DirHelper dir = System::getDirHelper();
    // An existing folder is entered directly; otherwise it is created and then entered.
    if (!dir.changeDir(folder) && !(dir.createDir(folder, 0777) && dir.changeDir(folder)))
        return false;
    return dir.writeFile("cfg.dat", [this, &stored](std::ostream& stream) {
        IOCon connection(stream);
        connection.write(static_cast<std::uint32_t>(getUID()));
        writeClassData(connection);
        stored->toIOCon(connection);
        return !connection.writeFailed();
    });
}

// Accepts 1 to 64 ASCII letters, digits, "_" and "-", so "pump_2" passes while "a.b" and "a/b" do
// not. The ranges are written out, which makes the answer independent of the locale.
bool Driver::isItemName(std::string_view name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

namespace {

// Whether the configuration bytes after the class UID read as a whole: the
// settings map and, for the system, the password field. Tried before the
// stored object is touched, so a damaged system file never half-initialises
// the running system.
bool soundSystemConfig(std::string const& bytes)
{
    std::istringstream in(bytes, std::ios::binary);
    IOCon connection(in);
    std::uint32_t uid = 0;
    connection.read(uid);
    PNewValue settings;
    settings.fromIOCon(connection, false);
    std::string password;
    connection.read(password);
    return !connection.readAborted && settings.Type() == V_MAP;
}

} // namespace

// Restores one driver from its folder, or gives null. Apart from the refusal at the start, a
// failure also moves the folder aside through setAside, so it is not met again under its old name.
std::shared_ptr<Driver> Driver::loadFromFile(std::string const& folder, int const& level)
{
    if (!System::getCanSave() || !DirHelper::isPlainName(folder))
        return nullptr;
    DirHelper dir = System::getDirHelper();
    AtomicFile::removeLeftovers(dir.path() + "/" + folder);
    std::ifstream config;
    if (!dir.readFile(folder + "/cfg.dat", config, true)) {
        std::cerr << "Config missing or corrupt\n";
        setAside(folder);
        return nullptr;
    }
    // Read whole into memory because the system's configuration is parsed twice, once as a trial
    // and once for real, each time from a stream of its own.
    std::string bytes((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    config.close();
    std::istringstream stream(bytes, std::ios::binary);
    IOCon connection(stream);
    std::uint32_t uid = 0;
    connection.read(uid);
    debugLine("uid is " + std::to_string(uid));
    // The number at the head of the file picks the class; the result is null when it leads to no
    // object that is a driver.
    auto driver = std::dynamic_pointer_cast<Driver>(IOObject::sharedByUID(uid));
    bool isSystem = folder == SystemFolder;
    if (isSystem && !std::dynamic_pointer_cast<System>(driver)) {
        // The system the host supplied is the one restored, when the folder
        // was written by a system of its class.
        std::shared_ptr<System> running = System::sys;
        driver = running && running->getUID() == uid ? running : nullptr;
    }
    if (!driver || connection.readAborted) {
        std::cerr << folder << " holds a driver class this engine does not have (" << uid << ")\n";
        setAside(folder);
        return nullptr;
    }
    // Has to come before init, which works only once per object: the running system could not be
    // initialised again after a failed try.
    if (isSystem && !soundSystemConfig(bytes)) {
        std::cerr << "Config missing or corrupt\n";
        setAside(folder);
        return nullptr;
    }
    debugLine("Calling init");
    driver->init(&connection);
    // Asked with findMember because member would create the entry and so report an error that did
    // not happen.
    if (driver->findMember("Error")) {
        std::cerr << "Config missing or corrupt\n";
        setAside(folder);
        return nullptr;
    }
    // The items are loaded only after init has succeeded, when the settings are in place and the
    // driver's functions are bound.
    driver->loadMacros(folder);
    driver->loadMessages(folder);
    driver->loadEvents(folder, level);
    debugLine("Driver finished loading from file , free mem: " + System::freeMemStr());
    return driver;
}

void Driver::setAside(std::string const& folder)
{
    if (std::shared_ptr<System> system = System::sys) {
        // Refers to the system's own member, so the entry appended below lands there. On first use
        // the member is still empty and is turned into a list.
        PNewValue errors = system->member("Errors");
        if (errors.Type() != V_LIST)
            errors = PNewValue(V_LIST);
        errors.push_back(PNewValue(folder + " is corrupted,deleting"));
    }
    // The folder is kept for whoever can repair it, under a name that is no
    // driver folder.
    ItemFiles::setAside(System::getDirHelper(), folder);
}

// Null when there is no such member, and nothing is added, unlike member.
Register* Driver::findMember(std::string_view key)
{
    return findInMap(*this, key);
}

// Removes a member if it exists and does nothing otherwise. The entry is taken out of the map
// before its content is released, so code that runs during the release no longer finds it.
void Driver::eraseMember(std::string_view key)
{
    Register& own = *this;
    Register gone;
    if (own.kind() == K_CMAP) {
        auto found = own.data.cmap->find(key);
        if (found == own.data.cmap->end())
            return;
        // While releases are being deferred, the whole entry is handed over and the direct release
        // at the end is not reached; doing both would release the content twice.
        if (DeferredRelease::active())
            return DeferredRelease::erase(*own.data.cmap, found);
        // Copies the register, not what it refers to; once the entry is erased, gone is what the
        // release below works from.
        gone = found->second;
        own.data.cmap->erase(found);
    } else if (own.kind() == K_MAP) {
        auto found = own.data.map->find(key);
        if (found == own.data.map->end())
            return;
        if (DeferredRelease::active())
            return DeferredRelease::erase(*own.data.map, found);
        gone = found->second;
        own.data.map->erase(found);
    }
    // Released after the entry is gone: the entry's key may be a text that
    // lives in what the member holds. (A parked entry keeps both.)
    CleanReg(gone);
}

// Replaces a member, taking over the value. The object is opened for the change and left closed
// afterwards.
void Driver::storeMember(std::string_view key, PNewValue value)
{
    Register& own = *this;
    own.setClosed(false);
    // emplace leaves an existing entry as it is, so the old member has to go first or the new
    // value would not be stored.
    eraseMember(key);
    // From here on the register is owned by this function until a map takes it; if the object is
    // no map, it is released below so that it does not leak.
    Register stored = value.invalidate();
    if (own.kind() == K_CMAP)
        own.data.cmap->emplace(key, stored);
    else if (own.kind() == K_MAP)
        own.data.map->emplace(std::string(key), stored);
    else
        CleanReg(stored);
    own.setClosed(true);
}

// Sends a copy of this driver's variables to another engine, where the script in "onReceive"
// stores them under the sender's key and the driver's name. Since "var" is cloned, later changes
// here do not alter the message. The result is that of sendMessage, or 0 when there is no system.
PNewValue Driver::reportTo(PNewValue& params)
{
    debugLine("REPORT");
    std::shared_ptr<System> system = System::sys;
    std::shared_ptr<Message> message = Message::createMessage();
    (*message)[":receiver.user"] = static_cast<std::string>(params["user"]);
    (*message)[":receiver.project"] = static_cast<std::string>(params["proj"]);
    (*message)[":receiver.device"] = static_cast<std::string>(params["device"]);
    std::string receiver = message->getReceiverString();
    debugLine("REPORT to " + receiver);
    if (!system)
        return PNewValue(0u);
    // With a known route the message carries no "onResponse"; without one it is set to true.
    if (system->hasRouteTo(receiver))
        message->erase(":onResponse");
    else
        (*message)["onResponse"] = true;

    // The sender's key and the driver's name travel as data: the receiver's
    // script reads them, so no text of this engine is compiled there.
    PNewValue systemCfg = system->member("cfg");
    // Project and device joined by "_": "home" and "pump" become "home_pump", the key under which
    // the receiver's script looks in dev.
    std::string deviceKey = static_cast<std::string>(systemCfg["project"]) + "_"
        + static_cast<std::string>(systemCfg["device"]);
    (*message)[":result.var"] = member("var").clone();
    (*message)[":result.driver"] = plainText(getName());
    (*message)["reportFrom"] = plainText(deviceKey);
    (*message)["onReceive"] = ":{me.result.var.reportTime=lib.time.getTime(0);"
                              "dev[me.reportFrom].drv[me.result.driver].var = me.result.var;}";
    (*message)["cmd"] = "ReportTo";
    return PNewValue(system->sendMessage(message, nullptr, false, true));
}


} // namespace qv2core
