// The driver registry drv of the global namespace and the script methods of
// drv.sys that create, list, remove, rename, find and report drivers.
#include "engine/script/NativeLibrary.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/TextOfValue.h"

#include <fcntl.h>
#include <stdio.h>

#include <iostream>
#include <vector>

namespace qv2core {
namespace {

using valuetext::text;

// A driver the registry makes for `uid`; never a system, which would take
// over the engine root when initialised.
std::shared_ptr<Driver> newDriver(unsigned int uid)
{
    auto driver = std::dynamic_pointer_cast<Driver>(IOObject::sharedByUID(uid));
    if (std::dynamic_pointer_cast<System>(driver))
        return nullptr;
    return driver;
}

StrMap* driverMap()
{
    PNewValue drivers = System::globalVals["drv"];
    if (drivers.Type() != V_MAP)
        return nullptr;
    return &drivers.SMap();
}

PNewValue invalidName()
{
    return errorValue("Invalid name");
}

} // namespace

std::shared_ptr<Driver> System::driverByName(std::string const& name)
{
    if (!Driver::isItemName(name))
        return nullptr;
    debugLine("Searching for :drv." + name);
    StrMap* drivers = driverMap();
    if (!drivers)
        return nullptr;
    auto found = drivers->find(name);
    if (found == drivers->end())
        return nullptr;
    return std::dynamic_pointer_cast<Driver>(PNewValue(&found->second).heldObject());
}

PNewValue System::getDriverName(std::shared_ptr<IOObject> const& object, std::string const& path)
{
    PNewValue map = globalVals.contains(":" + path) ? globalVals[":" + path] : PNewValue();
    if (object && map.Type() == V_MAP) {
        for (auto& [key, slot] : map.SMap()) {
            if (PNewValue(&slot).heldObject() == object)
                return PNewValue(std::string(key));
        }
    }
    return errorValue("No DriverName found");
}

void System::enterDriver(std::string const& name, std::shared_ptr<Driver> const& driver)
{
    StrMap* drivers = driverMap();
    if (!drivers)
        return;
    auto [entry, added] = drivers->try_emplace(name);
    PNewValue slot(&entry->second);
    slot = driver;
    driver->setName(&entry->first);
    // Its settings were never swept by the pump.
    noteReach();
}

PNewValue System::driverList(PNewValue&)
{
    PNewValue result(V_MAP);
    // One miss counter for both probes: the second one stops at the fourth
    // miss in a row only after it found a driver.
    int misses = 0;
    auto probeEnds = [&](unsigned int uid) {
        if (std::shared_ptr<Driver> driver = newDriver(uid)) {
            misses = 0;
            PNewValue(&result.SMap()[driver->Idf()]) = uid;
            return false;
        }
        return ++misses == 4;
    };
    for (unsigned int uid = 0xF000; uid <= 0xFFFE && !probeEnds(uid); ++uid) {
    }
    unsigned int own = getUID();
    for (unsigned int uid = own + 1; uid < own + 4095 && !probeEnds(uid); ++uid) {
    }
    return result;
}

PNewValue System::loadDriver(PNewValue& params)
{
    std::shared_ptr<Driver> driver = newDriver(static_cast<unsigned int>(params["uid"]));
    if (!driver)
        return PNewValue(false);
    std::string name = text(params["name"]);
    bool permanent = static_cast<bool>(params["permanent"]);
    if (name.empty())
        name = driver->Idf();
    if (!Driver::isItemName(name))
        return invalidName();
    debugLine("Trying to load driver with name " + name);
    StrMap* drivers = driverMap();
    if (!drivers || drivers->count(name))
        return errorValue("Name allready in use");
    driver->init(nullptr);
    debugLine("Init ok");
    enterDriver(name, driver);
    if (permanent) {
        if (driver->toFile(name + ".drv"))
            debugLine("saved");
        else
            std::cerr << "The driver " << name << " could not be saved\n";
    }
    return PNewValue(driver);
}

PNewValue System::getDriverConfig(PNewValue& params)
{
    std::shared_ptr<Driver> driver = newDriver(static_cast<unsigned int>(params["uid"]));
    if (!driver)
        return errorValue("Failed to load Driver");
    driver->init(nullptr);
    debugLine("Init ok");
    return PNewValue(driver);
}

PNewValue System::removeDriver(PNewValue& params)
{
    if (!canSave)
        return errorValue("System cannot save");
    std::string name = text(params["name"]);
    if (name == "sys")
        return errorValue("Cannot remove system");
    std::shared_ptr<Driver> driver = driverByName(name);
    if (!driver)
        return errorValue("Driver " + name + " not found");
    driver->setName(nullptr);
    PNewValue off;
    off["boolVal"] = false;
    driver->setMode(off);
    DirHelper dir = dh;
    dir.deleteDir(name + ".drv", true, true);
    debugLine("Removing from global:" + name);
    globalVals["drv"].erase(name);
    return Error::OK;
}

PNewValue System::renameDriver(PNewValue& params)
{
    std::string oldName = text(params["oldName"]);
    if (oldName == "sys")
        return errorValue("System cannot be renamed");
    std::string newName = text(params["newName"]);
    if (!Driver::isItemName(newName))
        return invalidName();
    if (driverByName(newName))
        return errorValue("name in use");
    std::shared_ptr<Driver> driver = driverByName(oldName);
    if (!driver)
        return errorValue("driver does not exist");
    if (canSave) {
        // Never over a folder that is there already.
        std::string from = dh.path() + "/" + oldName + ".drv";
        std::string to = dh.path() + "/" + newName + ".drv";
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            return errorValue("Failed to rename dir", 3);
    }
    driver->setName(nullptr);
    globalVals["drv"].erase(oldName);
    enterDriver(newName, driver);
    driver->relocateMacros();
    return Error::OK;
}

PNewValue System::driversByID(PNewValue& params)
{
    PNewValue result(V_MAP);
    auto wanted = static_cast<unsigned int>(params["driverID"]);
    if (StrMap* drivers = driverMap()) {
        for (auto& [key, slot] : *drivers) {
            std::shared_ptr<IOObject> object = PNewValue(&slot).heldObject();
            if (object && object->getUID() == wanted)
                PNewValue(&result.SMap()[std::string(key)]) = PNewValue(&slot).clone();
        }
    }
    return result;
}

PNewValue System::reportDriversTo(PNewValue& params)
{
    std::shared_ptr<Message> message = Message::createMessage();
    (*message)[":receiver.user"] = plainText(text(params["user"]));
    (*message)[":receiver.project"] = plainText(text(params["project"]));
    (*message)[":receiver.device"] = plainText(text(params["device"]));
    (*message)["cmd"] = "ReportDriversTo";
    PNewValue result(V_MAP);
    Register& names = params["drivers"].Indirect(true);
    if (names.kind() == K_LIST || names.kind() == K_ARRAY) {
        auto report = [&result, this](Register& element) {
            std::string name = text(PNewValue(&element));
            if (std::shared_ptr<Driver> driver = driverByName(name))
                PNewValue(&result.SMap()[name]) = driver->member("var").clone();
        };
        if (names.kind() == K_LIST)
            for (Register& element : *names.data.list)
                report(element);
        else
            for (Register& element : *names.data.array)
                report(element);
    }
    (*message)["result"] = std::move(result);
    // The sender's key travels as data: the receiver's script reads it, so
    // no text of this engine is ever compiled there.
    PNewValue cfg = member("cfg");
    (*message)["reportFrom"] = plainText(text(cfg["project"]) + "_" + text(cfg["device"]));
    (*message)["onReceive"] =
        ":{me.reportTime=lib.time.getTime(0);foreach(e,me.result) dev[me.reportFrom].drv[e.key].var = e.value;}";
    if (hasRouteTo(message->getReceiverString()))
        message->erase("onResponse");
    return PNewValue(sendMessage(message, nullptr, false, true));
}

PNewValue System::enable()
{
    // Every driver other than the system whose settings ask for it, in key
    // order; taken first, as switching a driver on may change drv.
    std::vector<std::shared_ptr<Driver>> starting;
    if (StrMap* drivers = driverMap()) {
        for (auto& [key, slot] : *drivers) {
            auto driver = std::dynamic_pointer_cast<Driver>(PNewValue(&slot).heldObject());
            if (!driver || key == "sys")
                continue;
            PNewValue cfg = driver->member("cfg");
            if (cfg.contains("startEnabled") && static_cast<bool>(cfg["startEnabled"]))
                starting.push_back(driver);
        }
    }
    for (std::shared_ptr<Driver> const& driver : starting) {
        PNewValue on;
        on["boolVal"] = true;
        driver->setMode(on);
    }
    member("var")["enabled"] = true;
    Driver::enable();
    debugLine("System enabled ok");
    return Error::OK;
}

} // namespace qv2core
