#include "engine/system/Message.h"

#include "engine/value/ClassStruct2.h"
#include "engine/binding/ParameterList.h"
#include "engine/value/Error.h"
#include "engine/script/IExec.h"
#include "engine/script/NativeLibrary.h"
#include "engine/system/Driver.h"
#include "engine/value/IOCon.h"
#include "engine/system/MessageCodeMark.h"
#include "engine/system/SecretRedaction.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/system/SecureRandom.h"
#include "engine/value/TextOfValue.h"

#include <array>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string_view>

namespace qv2core {
namespace {

using valuetext::text;

bool isPlainName(std::string const& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

// Makes every part of `r` a copy of its own: see Message::wireCopy. `path`
// holds the messages being copied further up, so a message that contains
// itself ends the recursion (its inner occurrence becomes empty).
void copyForWire(Register& r, std::set<PNewValue const*>& path);

std::shared_ptr<Message> messageForWire(Message const& source, std::set<PNewValue const*>& path)
{
    auto copy = std::make_shared<Message>(source);
    copy->hops = source.hops;
    path.insert(&source);
    copyForWire(copy->Indirect(false), path);
    path.erase(&source);
    return copy;
}

void copyForWire(Register& r, std::set<PNewValue const*>& path)
{
    auto replace = [&r](PNewValue value) {
        CleanReg(r);
        r.adopt(value.invalidate());
    };
    switch (r.kind()) {
    // What lives elsewhere (a reference, a position in another container)
    // becomes a copy of what it designates.
    case K_REF:
    case K_MAPIT:
    case K_CMAPIT:
    case K_ARRAYIT:
    case K_LISTIT: {
        PNewValue copy = PNewValue(&r).clone();
        copyForWire(copy.Indirect(false), path);
        replace(std::move(copy));
        break;
    }
    case K_MAP:
        for (auto& [key, slot] : *r.data.map)
            copyForWire(slot, path);
        break;
    case K_CMAP:
        for (auto& [key, slot] : *r.data.cmap)
            copyForWire(slot, path);
        break;
    case K_ARRAY:
        for (auto& element : *r.data.array)
            copyForWire(element, path);
        break;
    case K_LIST:
        for (auto& element : *r.data.list)
            copyForWire(element, path);
        break;
    case K_SHARED: {
        SharedPtr object = *r.data.shared;
        if (auto driver = std::dynamic_pointer_cast<Driver>(object)) {
            PNewValue settings = redactSecrets(*driver);
            copyForWire(settings.Indirect(false), path);
            replace(std::move(settings));
        } else if (auto message = std::dynamic_pointer_cast<Message>(object)) {
            if (path.count(message.get()))
                replace(PNewValue());
            else
                replace(PNewValue(messageForWire(*message, path)));
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

std::atomic<std::uint32_t> Message::messageCount{0};

Message::Message()
{
    messageCount.fetch_add(1, std::memory_order_relaxed);
}

Message::Message(Message const& other)
    : std::enable_shared_from_this<SharedObject>(), IOObject(), PNewValue(other), idWord(other.idWord),
      owner(other.owner), messageCode(other.messageCode)
{
    messageCount.fetch_add(1, std::memory_order_relaxed);
    debugLine("Message cpy constr");
}

Message::~Message()
{
    messageCount.fetch_sub(1, std::memory_order_relaxed);
}

std::shared_ptr<Message> Message::createMessage()
{
    auto message = std::make_shared<Message>();
    (*message)[":receiver.device"] = "newDevice";
    (*message)[":receiver.project"] = "";
    (*message)[":receiver.user"] = "";
    message->SMap()["onSend"];
    message->SMap()["onReceive"];
    message->SMap()["onResponse"];
    return message;
}

PNewValue Message::createMessage(PNewValue&)
{
    std::shared_ptr<Message> message = createMessage();
    message->erase("onSend");
    message->erase("onReceive");
    message->erase("onResponse");
    return PNewValue(message);
}

void Message::markAsMessageCode()
{
    messageCode = true;
    if (Indirect(false).kind() != K_MAP)
        return;
    for (char const* script : {"onSend", "onReceive", "onResponse"}) {
        auto found = SMap().find(script);
        if (found != SMap().end())
            IExec::markAsMessageCode(PNewValue(&found->second));
    }
}

bool Message::generateId()
{
    // The low 30 bits of a uniform word are uniform; 0 is drawn again.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::uint32_t word = 0;
        if (!SecureRandom::fill(&word, sizeof word))
            break;
        if (word & IdMask) {
            idWord = word & IdMask;
            return true;
        }
    }
    std::cerr << "Could not draw a message id\n";
    return false;
}

namespace {

// "<user>.<project>.<device>" of the address map `field` of `message` when
// it is a map whose three parts are texts (and, with `complete`, user and
// project are not empty): read where they stand. Nothing otherwise, and
// the callers then take the general path, which also fills in or creates
// what is missing.
std::optional<std::string> plainAddress(Register const& message, std::string_view field, bool complete)
{
    auto entry = [](Register const& map, std::string_view key) -> std::string const* {
        if (map.kind() != K_MAP)
            return nullptr;
        auto found = map.data.map->find(key);
        return found != map.data.map->end() && found->second.kind() == K_TEXT ? found->second.data.text : nullptr;
    };
    if (message.kind() != K_MAP)
        return std::nullopt;
    auto address = message.data.map->find(field);
    if (address == message.data.map->end())
        return std::nullopt;
    std::string const* user = entry(address->second, "user");
    std::string const* project = entry(address->second, "project");
    std::string const* device = entry(address->second, "device");
    if (!user || !project || !device || (complete && (user->empty() || project->empty())))
        return std::nullopt;
    std::string text;
    text.reserve(user->size() + project->size() + device->size() + 2);
    return text.append(*user).append(1, '.').append(*project).append(1, '.').append(*device);
}

// Fills an empty receiver user or project in from the sender, where both
// are maps of texts (as a message made by this engine has them); false,
// with nothing changed, when they are anything else.
bool fillReceiverFromSender(Register& message)
{
    if (message.kind() != K_MAP)
        return false;
    auto receiver = message.data.map->find(std::string_view("receiver"));
    auto sender = message.data.map->find(std::string_view("sender"));
    if (receiver == message.data.map->end() || sender == message.data.map->end() || receiver->second.kind() != K_MAP
        || sender->second.kind() != K_MAP)
        return false;
    StrMap& to = *receiver->second.data.map;
    StrMap const& from = *sender->second.data.map;
    Register* empty[2] = {};
    std::string const* filling[2] = {};
    int const count = 2;
    char const* const parts[count] = {"project", "user"};
    for (int i = 0; i < count; ++i) {
        auto part = to.find(std::string_view(parts[i]));
        if (part == to.end() || part->second.kind() != K_TEXT)
            return false;
        if (!part->second.data.text->empty())
            continue;
        auto source = from.find(std::string_view(parts[i]));
        if (source == from.end() || source->second.kind() != K_TEXT)
            return false;
        empty[i] = &part->second;
        filling[i] = source->second.data.text;
    }
    for (int i = 0; i < count; ++i) {
        if (!empty[i])
            continue;
        PNewValue slot(empty[i]);
        slot = plainText(*filling[i]);
    }
    return true;
}

} // namespace

std::string Message::getSenderString()
{
    if (std::optional<std::string> plain = plainAddress(Indirect(false), "sender", false))
        return std::move(*plain);
    return text((*this)[":sender.user"]) + "." + text((*this)[":sender.project"]) + "."
        + text((*this)[":sender.device"]);
}

std::string Message::getReceiverString()
{
    Register& self = Indirect(false);
    if (fillReceiverFromSender(self))
        if (std::optional<std::string> plain = plainAddress(self, "receiver", true))
            return std::move(*plain);
    PNewValue receiver = (*this)["receiver"];
    for (char const* part : {"project", "user"}) {
        if (text(receiver[part]).empty())
            receiver[part] = plainText(text((*this)[std::string(":sender.") + part]));
    }
    return text(receiver["user"]) + "." + text(receiver["project"]) + "." + text(receiver["device"]);
}

std::shared_ptr<Message> Message::wireCopy() const
{
    std::set<PNewValue const*> path;
    return messageForWire(*this, path);
}

void Message::makeWireForm()
{
    std::set<PNewValue const*> path{this};
    copyForWire(*this, path);
    kind = 0;
    keepMem = true;
}

PNewValue Message::execute(bool const&, PNewValue const&, PNewValue& args)
{
    debugLine("Message::execute");
    std::size_t count = args.Size();
    if (count > 3)
        return errorValue("max 3 params for message");
    debugLine("got " + std::to_string(count) + " params");

    std::shared_ptr<System> system = System::sys;
    if (!system)
        return PNewValue(0u);

    // A stored message that its driver keeps only on file is read for the
    // time of the send.
    std::string unloadedName;
    if (Type() == V_STRING) {
        unloadedName = text(*this);
        std::shared_ptr<Driver> driver = owner.lock();
        if (!driver)
            return errorValue("no driver for this unloaded message");
        DirHelper dir = System::getDirHelper();
        std::ifstream file;
        if (!isPlainName(unloadedName) || !isPlainName(driver->getName()) || !dir.changeDir(driver->getName() + ".drv")
            || !dir.readFile(unloadedName + ".bms", file, true))
            return errorValue("failed to load message");
        IOCon connection(file);
        fromIOCon(connection, false);
        if (connection.readAborted) {
            static_cast<PNewValue&>(*this) = plainText(unloadedName);
            return errorValue("failed to load message");
        }
        if (MessageCodeMark::follows(file))
            markAsMessageCode();
    }

    std::array<std::string, 3> previous;
    std::array<char const*, 3> const parts = {":receiver.user", ":receiver.project", ":receiver.device"};
    if (count > 0) {
        for (std::size_t i = 0; i < parts.size(); ++i)
            previous[i] = text((*this)[parts[i]]);
        PNewValue cfg = (*system)["cfg"];
        auto argument = [&args, count](std::size_t fromEnd) { return keptCopy(args[static_cast<long long>(count - fromEnd)]); };
        (*this)[parts[0]] = count == 3 ? argument(3) : plainText(text(cfg["user"]));
        (*this)[parts[1]] = count >= 2 ? argument(2) : plainText(text(cfg["project"]));
        (*this)[parts[2]] = argument(1);
    }

    auto self = std::dynamic_pointer_cast<Message>(weak_from_this().lock());
    unsigned int id = 0;
    if (self) {
        std::shared_ptr<Message> sending = self;
        id = system->sendMessage(sending, nullptr, true, true);
    }

    if (!unloadedName.empty()) {
        static_cast<PNewValue&>(*this) = plainText(unloadedName);
    } else if (count > 0) {
        for (std::size_t i = 0; i < parts.size(); ++i)
            (*this)[parts[i]] = plainText(previous[i]);
    }
    return PNewValue(id);
}

BaseSerialize* Message::getSerializer(bool const& flag)
{
    BaseSerialize* body = PNewValue::getSerializer(flag);
    return new ClassStruct2<Message, BaseSerialize*, unsigned int, unsigned char>(flag, body, idWord, hops);
}

void Message::toIOCon(IOCon& connection) const
{
    PNewValue::toIOCon(connection);
    connection.write(idWord).write(hops).write(keepMem);
}

void Message::fromIOCon(IOCon& connection, bool flag)
{
    PNewValue::fromIOCon(connection, flag);
    connection.read(idWord).read(hops).read(keepMem);
}

} // namespace qv2core
