// A driver's events: the script methods that add, load, switch, test,
// rename and remove them, and the event list of the driver's folder. An
// event is the entry evt.<name> of the driver; "events.dat" holds the whole
// list without code and "<name>.evn" the code of one event as it was given.
#include "engine/script/IExec.h"
#include "engine/system/Driver.h"
#include "engine/system/Event.h"
#include "engine/system/ItemFiles.h"
#include "engine/system/MessageCodeMark.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DirHelper.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"

#include <fstream>
#include <iostream>
#include <set>
#include <vector>

namespace qv2core {
namespace {

constexpr char const* EventListFile = "events.dat";

std::shared_ptr<Event> heldEvent(PNewValue value)
{
    return std::dynamic_pointer_cast<Event>(value.heldObject());
}

} // namespace

std::shared_ptr<Event> Driver::eventMember(std::string const& name)
{
    PNewValue events = member("evt");
    if (events.Type() != V_MAP || !events.contains(name))
        return nullptr;
    return heldEvent(events[name]);
}

bool Driver::saveEvents()
{
    std::string folder = itemFolder();
    return !folder.empty() && saveEventsIn(folder);
}

bool Driver::saveEventsIn(std::string const& folder)
{
    PNewValue events = member("evt");
    debugLine("Saving events:" + static_cast<std::string>(events));
    std::string bytes;
    DirHelper dir = System::getDirHelper();
    if (!ItemFiles::streamBytes(events, bytes) || !dir.changeDir(folder)
        || !ItemFiles::replaceTogether(dir, {{EventListFile, bytes}})) {
        debugLine("Failed to save " + folder + "/events.dat");
        return false;
    }
    return true;
}

PNewValue Driver::addEvent(PNewValue& params)
{
    PNewValue given = params["event"];
    std::string name = static_cast<std::string>(params["name"]);
    std::shared_ptr<Event> event = heldEvent(given);
    if (!event)
        return errorValue("No or incorrect event");
    if (!isItemName(name))
        return errorValue("Invalid name");
    PNewValue& description = *event;
    PNewValue code = description["code"];
    if (code.Type() == V_STRING) {
        std::string text = static_cast<std::string>(code);
        code = PNewValue(":" + text);
        if (!code.isExecutable()) {
            code = PNewValue(text);
            return errorValue("Code not executable");
        }
    }
    PNewValue program = Event::runnableCode(code);
    if (program.Type() != V_BINEXEC)
        return errorValue("Code not executable");
    bool const messageCode = IExec::callerFromMessage || IExec::isMessageCode(program);
    if (messageCode)
        IExec::markAsMessageCode(program);

    std::string folder = itemFolder();
    std::string bytes;
    DirHelper dir = System::getDirHelper();
    if (folder.empty() || !ItemFiles::streamBytes(code, bytes))
        return errorValue("Failed to save event");
    MessageCodeMark::append(bytes, messageCode);
    if (!dir.changeDir(folder) || !ItemFiles::replaceTogether(dir, {{name + ".evn", bytes}}))
        return errorValue("Failed to save event");

    event->compiledCode = std::move(program);
    description.erase("code");
    event->driver = self();
    if (std::shared_ptr<Event> old = eventMember(name); old && old != event)
        old->eventEnabled(0);
    PNewValue events = member("evt");
    events.erase(name);
    events[name] = PNewValue(event);
    saveEvents();
    event->eventEnabled(event->getStartEnabled() ? 1 : 0);
    return Error::OK;
}

PNewValue Driver::loadEvent(PNewValue& params)
{
    std::string name = static_cast<std::string>(params["name"]);
    std::string folder = itemFolder();
    DirHelper dir = System::getDirHelper();
    std::ifstream file;
    if (folder.empty() || !isItemName(name) || !dir.readFile(folder + "/" + name + ".evn", file, true))
        return errorValue("Event not found");
    IOCon connection(file);
    PNewValue code;
    code.fromIOCon(connection, false);
    if (connection.readAborted)
        return errorValue("Event not found");
    return code;
}

PNewValue Driver::eventEnabled(PNewValue& params)
{
    auto mode = static_cast<unsigned char>(params["value"]);
    std::string name = static_cast<std::string>(params["name"]);
    debugLine("ENABLING " + name + " with " + std::to_string(mode));
    PNewValue events = member("evt");
    if (events.Type() != V_MAP || !events.contains(name))
        return errorValue("Event not found");
    std::shared_ptr<Event> event = heldEvent(events[name]);
    if (!event)
        return errorValue("not an Event", 3);
    event->eventEnabled(mode);
    return Error::OK;
}

PNewValue Driver::testEvent(PNewValue& params)
{
    std::shared_ptr<Event> event = eventMember(static_cast<std::string>(params["name"]));
    if (!event)
        return errorValue("Event not found");
    // A run by hand: the event neither waits for it nor collects its result.
    PNewValue code(static_cast<Register*>(&event->compiledCode));
    code(false, PNewValue(self()));
    return Error::OK;
}

PNewValue Driver::renameEvent(PNewValue& params)
{
    std::string oldName = static_cast<std::string>(params["oldName"]);
    std::string newName = static_cast<std::string>(params["newName"]);
    PNewValue events = member("evt");
    if (events.Type() == V_MAP && events.contains(newName))
        return errorValue("Name in use");
    if (!isItemName(oldName) || !isItemName(newName))
        return errorValue("Invalid name");
    debugLine("Trying to rename " + oldName + ".evn" + " to " + newName + ".evn");
    // The code is copied to its new name, the list saved, and only then the
    // old file removed: wherever the engine stops, the saved list names a
    // code file that is there, and the other file is a stray the loader
    // removes.
    std::string folder = itemFolder();
    DirHelper dir = System::getDirHelper();
    if (folder.empty() || !dir.changeDir(folder) || !ItemFiles::copyFile(dir, oldName + ".evn", newName + ".evn"))
        return errorValue("Failed to rename event", 3);
    // The same event object moves, still on or off as it was.
    auto move = [&events, this](std::string const& from, std::string const& to) {
        std::shared_ptr<Event> event = eventMember(from);
        PNewValue other = !event && events.contains(from) ? events[from].clone() : PNewValue();
        events.erase(from);
        if (event)
            events[to] = PNewValue(event);
        else
            events[to] = std::move(other);
    };
    move(oldName, newName);
    if (!saveEvents()) {
        move(newName, oldName);
        dir.deleteFile(newName + ".evn");
        return errorValue("Failed to rename event", 3);
    }
    dir.deleteFile(oldName + ".evn");
    return Error::OK;
}

PNewValue Driver::removeEvent(PNewValue& params)
{
    std::string name = static_cast<std::string>(params["name"]);
    PNewValue events = member("evt");
    if (!isItemName(name) || events.Type() != V_MAP || !events.contains(name))
        return errorValue("Event not found");
    if (std::string folder = itemFolder(); !folder.empty()) {
        DirHelper dir = System::getDirHelper();
        dir.deleteFile(folder + "/" + name + ".evn");
    }
    events.erase(name);
    saveEvents();
    return Error::OK;
}

void Driver::loadEvents(std::string const& folder, int level)
{
    debugLine("Searching for events...");
    DirHelper items = System::getDirHelper();
    bool const entered = items.changeDir(folder);
    PNewValue events(V_MAP);
    // Only a list read whole tells which code files are strays.
    bool listRead = false;
    std::ifstream file;
    if (entered && items.readFile(EventListFile, file, true)) {
        IOCon connection(file);
        PNewValue stored;
        stored.fromIOCon(connection, false);
        file.close();
        if (!connection.readAborted && stored.Type() == V_MAP) {
            events = std::move(stored);
            listRead = true;
        } else {
            std::cerr << folder << "/" << EventListFile << " is damaged: its events are not loaded\n";
            ItemFiles::setAside(items, EventListFile);
        }
    }
    // The code files of a list set aside wait with it for whoever repairs it.
    std::ifstream setAsideList;
    bool const repairPending = entered && items.readFile(std::string(EventListFile) + ".corrupt", setAsideList, true);
    member("evt") = std::move(events);
    PNewValue list = member("evt");

    std::set<std::string> remaining;
    bool const listed = entered && ItemFiles::listPatiently(items, remaining, ".evn", false);
    if (!remaining.empty())
        debugLine("Found " + std::to_string(remaining.size()) + " event files");

    std::vector<std::string> missing;
    std::weak_ptr<Driver> owner = self();
    for (auto& [key, entry] : list.SMap()) {
        std::string name(key);
        std::string fileName = name + ".evn";
        remaining.erase(fileName);
        std::shared_ptr<Event> event = heldEvent(PNewValue(&entry));
        if (!event)
            continue;
        event->driver = owner;
        // Nothing runs until the driver switches it on.
        PNewValue& description = *event;
        description["enabled"] = false;
        if (level > 1)
            event->setStartEnabled(false);
        std::ifstream code;
        if (!isItemName(name) || !entered || !items.readFile(fileName, code, true)) {
            missing.push_back(name);
            continue;
        }
        IOCon connection(code);
        PNewValue stored;
        stored.fromIOCon(connection, false);
        bool const messageCode = !connection.readAborted && MessageCodeMark::follows(code);
        code.close();
        PNewValue program = connection.readAborted ? PNewValue() : Event::runnableCode(stored);
        if (messageCode)
            IExec::markAsMessageCode(program);
        if (program.Type() != V_BINEXEC) {
            std::cerr << folder << "/" << fileName << " is damaged: the event " << name << " is not loaded\n";
            ItemFiles::setAside(items, fileName);
            missing.push_back(name);
            continue;
        }
        event->compiledCode = std::move(program);
    }
    if (!missing.empty()) {
        debugLine("Removing " + std::to_string(missing.size()) + " uncoded events");
        for (std::string const& name : missing)
            list.erase(name);
        saveEventsIn(folder);
    }
    if (!remaining.empty() && listed && listRead && !repairPending) {
        debugLine("Removing " + std::to_string(remaining.size()) + " unresolved events");
        for (std::string const& name : remaining)
            items.deleteFile(name);
    }
}

} // namespace qv2core
