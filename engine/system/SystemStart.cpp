// The engine's start-up and the persistence of the system's own data: the
// system folder "sys.drv" (configuration and protected password) and the
// home data "data.dat" in the save folder.
#include "engine/system/ItemFiles.h"
#include "engine/system/PasswordProtection.h"
#include "engine/system/SecureRandom.h"
#include "engine/system/System.h"
#include "engine/system/TransferMemory.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <vector>

namespace qv2core {
namespace {

void setGlobal(std::string const& name, PNewValue value)
{
    PNewValue slot(&System::globalVals.SMap()[name]);
    slot = std::move(value);
}

// A password nobody knows: the engine stays locked rather than open.
std::string unknownPassword()
{
    unsigned char bytes[24] = {};
    SecureRandom::fill(bytes, sizeof bytes);
    static char const digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

} // namespace

bool System::isOwnStateName(std::string_view name)
{
    auto own = [](std::string_view entry) {
        return entry == PasswordProtection::KeyFile || entry == HomeFile || entry.ends_with(".drv");
    };
    if (own(name))
        return true;
    // A file being written atomically ("<name>.tmp" and six characters) or
    // set aside ("<name>.corrupt", then a number) is what it was named after.
    for (std::string_view mark : {".tmp", ".corrupt"}) {
        if (std::size_t at = name.rfind(mark); at != std::string_view::npos && at > 0) {
            name = name.substr(0, at);
            if (own(name))
                return true;
        }
    }
    return false;
}

namespace {

std::mutex hostNamesLock;
std::vector<std::string> hostNames;

} // namespace

void System::reserveHostName(std::string name)
{
    std::lock_guard guard(hostNamesLock);
    if (!name.empty() && std::find(hostNames.begin(), hostNames.end(), name) == hostNames.end())
        hostNames.push_back(std::move(name));
}

void System::clearHostNames()
{
    std::lock_guard guard(hostNamesLock);
    hostNames.clear();
}

bool System::isHostName(std::string_view name)
{
    std::lock_guard guard(hostNamesLock);
    return std::any_of(hostNames.begin(), hostNames.end(), [name](std::string const& kept) {
        return name.starts_with(kept) && (name.size() == kept.size() || name[kept.size()] == '.');
    });
}

System::HomeRead System::readHome()
{
    DirHelper dir = dh;
    std::ifstream file;
    if (!dir.readFile(HomeFile, file, true))
        return HomeRead::Missing;
    IOCon connection(file);
    PNewValue home;
    home.fromIOCon(connection, false);
    file.close();
    if (connection.readAborted) {
        std::cerr << "The home data " << HomeFile << " is damaged\n";
        ItemFiles::setAside(dir, HomeFile);
        return HomeRead::Damaged;
    }
    debugLine("Read data.dat");
    setGlobal("home", std::move(home));
    return HomeRead::Read;
}

bool System::GlobalSystemStart(int& level)
{
    canSave = false;
    debugLine("Starting System IOHandler");
    keepFreedTransferMemory();
    ioHandler.start();
    dh = DirHelper::Create(savePath);
    debugLine("Savepath is " + savePath);

    std::set<std::string> folders;
    if (!savePath.empty()) {
        std::error_code unknown;
        std::string root = std::filesystem::absolute(savePath, unknown).string();
        if (dh.changeDir(root)) {
            canSave = true;
        } else {
            debugLine("Save Directory not found, creating new");
            DirHelper top("/");
            if (!top.createDir(root, 0700))
                return false;
            debugLine("Directory created");
            canSave = dh.changeDir(root);
        }
        if (canSave) {
            debugLine("Saving enabled");
            // A refused listing is no empty folder: a fresh start would
            // write over the stored system.
            if (!ItemFiles::listPatiently(dh, folders, ".drv", true)) {
                std::cerr << "The save folder " << savePath << " could not be listed: not started\n";
                return false;
            }
        }
    }
    for (auto folder = folders.begin(); folder != folders.end();) {
        std::string stem = folder->substr(0, folder->size() - 4);
        if (*folder == SystemFolder || Driver::isItemName(stem)) {
            ++folder;
            continue;
        }
        std::cerr << "The folder " << *folder << " has no valid driver name: not loaded\n";
        folder = folders.erase(folder);
    }
    std::shared_ptr<System> system = sys;
    // Without the host's system nothing is loaded: its folder would be set
    // aside as a class this engine cannot make.
    if (!system) {
        std::cerr << "No std system set,cannot start QV2.0\n";
        return false;
    }
    if (folders.empty())
        return freshStart(level);

    if (folders.erase(SystemFolder)) {
        debugLine("System found,reloading...");
        std::shared_ptr<System> loaded = std::dynamic_pointer_cast<System>(Driver::loadFromFile(SystemFolder, level));
        if (loaded) {
            sys = loaded;
            system = loaded;
            // A password or secret setting stored in the clear before is
            // sealed at once.
            if (system->passwordWasClear || system->secretsStoredClear())
                system->toFile(SystemFolder);
        } else {
            std::cerr << "An error occured, the system folder was set aside; the system starts afresh\n";
            system->init(nullptr);
            system->toFile(SystemFolder);
        }
    } else {
        system->init(nullptr);
        system->toFile(SystemFolder);
    }

    if (level >= 3) {
        std::cerr << "PROTECED MODE 3 , no drivers loaded\n";
    } else {
        for (std::string const& folder : folders) {
            debugLine("Loading " + folder + " from File, free Mem:" + freeMemStr());
            std::shared_ptr<Driver> driver = Driver::loadFromFile(folder, level);
            if (!driver) {
                std::cerr << "An error occured, driver folder set aside: " << folder << '\n';
                continue;
            }
            system->enterDriver(folder.substr(0, folder.size() - 4), driver);
        }
    }
    system->member("var")["protected"] = static_cast<std::uint8_t>(level & 0xFF);

    if (level == 0) {
        if (system->readHome() != HomeRead::Read && !globalVals.contains("home"))
            setGlobal("home", PNewValue(V_MAP));
    } else {
        debugLine("Protected mode, skipping home, activating auto reset");
        if (!globalVals.contains("home"))
            setGlobal("home", PNewValue(V_MAP));
    }
    system->enable();
    system->updateAddrHelper();
    return true;
}

bool System::freshStart(int level)
{
    std::shared_ptr<System> system = sys;
    if (!system) {
        std::cerr << "No std system set,cannot start QV2.0\n";
        return false;
    }
    debugLine("Initializing standard System");
    system->init(nullptr);
    if (canSave) {
        system->toFile(SystemFolder);
        DirHelper dir = dh;
        dir.createDir("user", 0700);
        if (system->readHome() != HomeRead::Read) {
            PNewValue none;
            system->saveData(none);
        }
    } else {
        std::cerr << "cannot save\n";
    }
    // Only the names: the values hold settings that may be secret.
    if (debugLog.load(std::memory_order_relaxed)) {
        std::string names;
        for (auto const& [key, value] : globalVals.SMap())
            names += (names.empty() ? "" : ",") + std::string(key);
        debugLine("Global names: " + names);
    }
    system->initStdSystem();
    system->member("var")["protected"] = static_cast<std::int32_t>(level);
    system->enable();
    return true;
}

bool System::toFile(std::string const& folderName)
{
    debugLine("Trying to save " + folderName);
    if (!canSave || !DirHelper::isPlainName(folderName))
        return false;
    DirHelper dir = dh;
    if (!dir.changeDir(folderName) && !(dir.createDir(folderName, 0700) && dir.changeDir(folderName)))
        return false;
    std::string sealed;
    if (!PasswordProtection::protect(password, dh, sealed)) {
        std::cerr << "The password could not be protected: the system configuration was not saved\n";
        return false;
    }
    boundSettings.settle();
    std::optional<PNewValue> settings = storedSettings();
    if (!settings)
        return false;
    return dir.writeFile("cfg.dat", [this, &sealed, &settings](std::ostream& stream) {
        IOCon connection(stream);
        connection.write(static_cast<std::uint32_t>(getUID()));
        settings->toIOCon(connection);
        connection.write(sealed);
        return !connection.writeFailed();
    });
}

bool System::fromFile(IOCon& config)
{
    PNewValue stored;
    stored.fromIOCon(config, false);
    std::string field;
    config.read(field);
    if (config.readAborted || stored.Type() != V_MAP)
        return false;
    std::string clear;
    if (PasswordProtection::reveal(field, dh, clear)) {
        passwordWasClear = field == clear;
    } else {
        std::cerr << "The stored password cannot be read (key file " << PasswordProtection::KeyFile
                  << " missing or changed): the engine stays locked until a factory reset\n";
        clear = unknownPassword();
        passwordWasClear = false;
    }
    password = std::move(clear);
    completeIdentity(stored);
    takeStoredSettings(std::move(stored));
    return true;
}

void System::completeIdentity(PNewValue& settings)
{
    UserData const fresh = defaultIdentity();
    std::pair<char const*, std::string const*> const fields[] = {
        {"user", &fresh.user}, {"project", &fresh.project}, {"device", &fresh.device}};
    for (auto const& [key, fallback] : fields) {
        // Only plain text names an engine; an object there could even take
        // the default in as its own.
        if (settings.contains(key)) {
            PNewValue entry = settings[key];
            if (entry.Indirect(false).kind() == K_TEXT && !static_cast<std::string>(entry).empty())
                continue;
            settings.erase(key);
        }
        std::string why =
            std::string("The system folder names no ") + key + ": the default \"" + *fallback + "\" is used";
        std::cerr << why << '\n';
        PNewValue errors = member("Errors");
        if (errors.Type() != V_LIST)
            errors = PNewValue(V_LIST);
        errors.push_back(PNewValue(why));
        settings[key] = *fallback;
    }
}

PNewValue System::saveData(PNewValue&)
{
    if (!canSave)
        return errorValue("No save location");
    debugLine(savePath + "/" + HomeFile);
    PNewValue home = globalVals.contains("home") ? globalVals["home"].clone() : PNewValue();
    DirHelper dir = dh;
    bool written = dir.writeFile(HomeFile, [&home](std::ostream& stream) {
        IOCon connection(stream);
        home.toIOCon(connection);
        return !connection.writeFailed();
    });
    if (!written) {
        std::cerr << "The home data could not be written\n";
        return errorValue("Failed to save home data");
    }
    return Error::OK;
}

PNewValue System::factoryReset(PNewValue& params)
{
    if (!canSave)
        return errorValue("No save location", 3);
    DirHelper dir = dh;
    bool complete = true;
    if (static_cast<bool>(params["withData"])) {
        std::ifstream probe;
        if (dir.readFile(HomeFile, probe, true)) {
            probe.close();
            complete = dir.deleteFile(HomeFile);
        }
    }
    std::set<std::string> folders;
    if (!ItemFiles::listPatiently(dir, folders, "*", true))
        return errorValue("Could not list the save folder", 3);
    for (std::string const& folder : folders)
        complete = dir.deleteDir(folder, true, true) && complete;
    if (!complete)
        return errorValue("Factory reset incomplete", 3);
    return Error::OK;
}

} // namespace qv2core
