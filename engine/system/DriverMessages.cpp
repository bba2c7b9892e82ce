// A driver's stored messages: the script methods that add, load, rename and
// remove them, and their installation from the driver's folder. A stored
// message is the entry msg.<name> of the driver; its files in the driver
// folder are "<name>.bms" (handlers compiled) and, when the source is kept,
// "<name>.oms" (handlers as given).
#include "engine/value/Error.h"
#include "engine/script/IExec.h"
#include "engine/script/NativeLibrary.h"
#include "engine/system/Driver.h"
#include "engine/value/IOCon.h"
#include "engine/system/ItemFiles.h"
#include "engine/system/MessageCodeMark.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DirHelper.h"
#include "engine/value/TextOfValue.h"

#include <fstream>
#include <iostream>
#include <set>

namespace qv2core {
namespace {

char const* const Handlers[] = {"onSend", "onReceive", "onResponse"};

using valuetext::text;

Register* entryOf(PNewValue& map, std::string const& key)
{
    if (map.Type() != V_MAP)
        return nullptr;
    StrMap& entries = map.SMap();
    auto found = entries.find(key);
    return found == entries.end() ? nullptr : &found->second;
}

// Reads the message file `file` of `folder` into `message`; false when it
// cannot be opened or is damaged.
bool readMessage(std::string const& folder, std::string const& file, Message& message)
{
    DirHelper dir = System::getDirHelper();
    std::ifstream stream;
    if (folder.empty() || !dir.readFile(folder + "/" + file, stream, true))
        return false;
    IOCon connection(stream);
    message.fromIOCon(connection, false);
    if (connection.readAborted)
        return false;
    if (MessageCodeMark::follows(stream))
        message.markAsMessageCode();
    return true;
}

bool isByteCode(Register* handler)
{
    return handler && PNewValue(handler).Type() == V_BINEXEC;
}

} // namespace

std::shared_ptr<Message> Driver::storedMessage(std::string const& name)
{
    if (!isItemName(name))
        return nullptr;
    PNewValue messages = member("msg");
    Register* entry = entryOf(messages, name);
    return entry ? std::dynamic_pointer_cast<Message>(PNewValue(entry).heldObject()) : nullptr;
}

PNewValue Driver::addMessage(PNewValue& params)
{
    std::shared_ptr<Message> message = Message::createMessage();
    StrMap& content = message->SMap();
    bool failed = false;
    bool messageCode = IExec::callerFromMessage;
    for (char const* handler : Handlers) {
        PNewValue given = params[handler];
        messageCode = messageCode || IExec::isMessageCode(given);
        Register& slot = content[handler];
        if (given.Type() == V_STRING) {
            std::string source = text(given);
            given = std::string();
            if (source.empty()) {
                content.erase(handler);
                continue;
            }
            PNewValue code(&slot);
            code = ":" + source;
            failed = failed || code.Type() == V_ERROR;
        } else if (given.isExecutable()) {
            // The code moves into the message; the caller's variable is left
            // empty.
            Register& held = given.Indirect(false);
            PNewValue code(static_cast<Register const&>(held));
            held = Register();
            PNewValue target(&slot);
            target = std::move(code);
        } else if (std::string(handler) == "onResponse") {
            message->setNeedFlag();
        } else {
            content.erase(handler);
        }
    }
    message->messageCode = messageCode;
    if (failed)
        return PNewValue(message);

    std::string name = text(params["name"]);
    bool keepOriginal = static_cast<bool>(params["keepOriginal"]);
    bool keepMem = static_cast<bool>(params["keepMem"]);
    if (!isItemName(name))
        return errorValue("Invalid name");
    std::string folder = itemFolder();

    ItemFiles::Change source{name + ".oms", std::nullopt};
    if (keepOriginal) {
        auto noSource = [](Register* handler) {
            return !handler || PNewValue(handler).Type() == V_NONE || isByteCode(handler);
        };
        if (isByteCode(entryOf(*message, "onSend")) && noSource(entryOf(*message, "onReceive"))
            && noSource(entryOf(*message, "onResponse")))
            return errorValue("Original code missing");
        source.content.emplace();
        if (folder.empty() || !ItemFiles::streamBytes(*message, *source.content))
            return errorValue("failed to save message");
        MessageCodeMark::append(*source.content, messageCode);
    }
    for (char const* handler : Handlers) {
        Register* code = entryOf(*message, handler);
        if (!code || !PNewValue(code).isExecutable() || PNewValue(code).Type() == V_BINEXEC)
            continue;
        PNewValue compiled = PNewValue(code).toExecCode(nullptr, true);
        if (compiled.Type() != V_BINEXEC)
            return PNewValue(message);
        PNewValue target(code);
        target = std::move(compiled);
    }
    message->keepMem = keepMem;
    if (messageCode)
        message->markAsMessageCode();
    ItemFiles::Change binary{name + ".bms", std::string()};
    if (folder.empty() || !ItemFiles::streamBytes(*message, *binary.content))
        return errorValue("failed to save message");
    MessageCodeMark::append(*binary.content, messageCode);
    DirHelper dir = System::getDirHelper();
    if (!dir.changeDir(folder) || !ItemFiles::replaceTogether(dir, {source, binary}))
        return errorValue("failed to save message");

    message->owner = self();
    if (!keepMem)
        static_cast<PNewValue&>(*message) = plainText(name);
    member("msg")[name] = message;
    return Error::OK;
}

PNewValue Driver::loadMessage(PNewValue& params)
{
    std::string name = text(params["name"]);
    PNewValue messages = member("msg");
    if (!isItemName(name) || !entryOf(messages, name))
        return errorValue("Message not found");
    std::string folder = itemFolder();
    if (static_cast<bool>(params["asBinary"])) {
        std::shared_ptr<Message> stored = storedMessage(name);
        if (!stored)
            return errorValue("not a message");
        if (stored->Type() == V_MAP)
            return PNewValue(stored);
        auto loaded = std::make_shared<Message>();
        if (!readMessage(folder, name + ".bms", *loaded))
            return errorValue("binary message not found");
        loaded->owner = self();
        return PNewValue(loaded);
    }
    auto original = std::make_shared<Message>();
    if (!readMessage(folder, name + ".oms", *original))
        return errorValue("Non binary not found");
    return PNewValue(original);
}

PNewValue Driver::renameMessage(PNewValue& params)
{
    std::string oldName = text(params["oldName"]);
    std::string newName = text(params["newName"]);
    PNewValue messages = member("msg");
    if (isItemName(newName) && entryOf(messages, newName))
        return errorValue("Name in use");
    std::shared_ptr<Message> message = storedMessage(oldName);
    if (!message)
        return errorValue("not a message");
    if (!isItemName(newName))
        return errorValue("Invalid name");

    std::string folder = itemFolder();
    DirHelper dir = System::getDirHelper();
    bool sourceMoved = false;
    if (folder.empty() || !dir.changeDir(folder)
        || !ItemFiles::renamePair(dir, oldName + ".oms", newName + ".oms", oldName + ".bms", newName + ".bms",
                                  sourceMoved)) {
        debugLine("No executable message found");
        return errorValue("Failed to rename message", 3);
    }
    if (!sourceMoved)
        debugLine("No non binary message found");
    messages.erase(oldName);
    if (message->Type() == V_STRING)
        static_cast<PNewValue&>(*message) = plainText(newName);
    messages[newName] = message;
    return Error::OK;
}

PNewValue Driver::removeMessage(PNewValue& params)
{
    std::string name = text(params["name"]);
    PNewValue messages = member("msg");
    if (!isItemName(name) || !entryOf(messages, name))
        return errorValue("Message not found");
    std::string folder = itemFolder();
    if (!folder.empty()) {
        DirHelper dir = System::getDirHelper();
        dir.deleteFile(folder + "/" + name + ".bms");
        dir.deleteFile(folder + "/" + name + ".oms");
    }
    messages.erase(name);
    return Error::OK;
}

void Driver::loadMessages(std::string const& folder)
{
    debugLine("Searching for messages...");
    DirHelper dir = System::getDirHelper();
    if (!dir.changeDir(folder))
        return;
    std::set<std::string> files;
    if (!ItemFiles::listPatiently(dir, files, ".bms", false)) {
        std::cerr << "The folder " << folder << " could not be listed: its messages are not installed\n";
        return;
    }
    std::shared_ptr<Driver> owner = self();
    PNewValue messages = member("msg");
    if (messages.Type() != V_MAP)
        messages = PNewValue(V_MAP);
    for (std::string const& file : files) {
        std::string base = file.substr(0, file.size() - 4);
        if (!isItemName(base)) {
            std::cerr << "Message file " << folder << "/" << file << " has no valid name: not installed\n";
            continue;
        }
        auto message = std::make_shared<Message>();
        if (!readMessage(folder, file, *message)) {
            // Nothing of a damaged file is taken; the message is read from
            // its file again when it is sent, and the file stays as it is.
            std::cerr << "Message file " << folder << "/" << file << " is damaged\n";
            message = std::make_shared<Message>();
            message->keepMem = false;
        }
        message->owner = owner;
        if (!message->keepMem)
            static_cast<PNewValue&>(*message) = plainText(base);
        messages[base] = message;
    }
}

} // namespace qv2core
