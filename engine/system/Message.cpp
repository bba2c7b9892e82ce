#include "engine/system/Message.h"

#include "engine/value/ClassStruct2.h"
#include "engine/binding/ParameterList.h"
#include "engine/value/Error.h"
#include "engine/script/IExec.h"
#include "engine/script/NativeLibrary.h"
#include "engine/system/Driver.h"
#include "engine/value/IOCon.h"
#include "engine/system/MessageCodeMark.h"
#include "engine/system/RecentIds.h"
#include "engine/system/SecretRedaction.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/system/SecureRandom.h"
#include "engine/system/SpareReadMap.h"
#include "engine/system/TextMapCopy.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/TextOfValue.h"
#include "engine/value/WholeValue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace qv2core {
namespace {

using valuetext::text;

// The ids this process drew lately. A receiver finds an id it took in for up
// to SeenIdPeriods + 1 periods after it came (its periods turn as messages
// arrive); one period more covers the way there.
class DrawnIds {
public:
    // Whether `id` may be drawn at `now`; it is then kept.
    bool take(unsigned int id, SteadyClock::time_point now)
    {
        std::lock_guard guard(lock);
        return !ids.remember(id, now);
    }

private:
    std::mutex lock;
    RecentIds ids{Message::SeenIdPeriod, Message::SeenIdPeriods + 3};
};

DrawnIds& drawnIds()
{
    static DrawnIds drawn;
    return drawn;
}

// Words of the secure source drawn a block at a time: one call of the
// shared generator, with its lock, serves a block of ids. A word handed out
// is not kept.
class WordStock {
public:
    bool take(std::uint32_t& word)
    {
        if (left_ == 0) {
            if (!SecureRandom::fill(words_.data(), sizeof words_))
                return false;
            left_ = words_.size();
        }
        word = std::exchange(words_[--left_], 0);
        return true;
    }

private:
    std::array<std::uint32_t, 16> words_{};
    std::size_t left_ = 0;
};

bool secureWord(std::uint32_t& word)
{
    thread_local WordStock stock __attribute__((tls_model("initial-exec")));
    return stock.take(word);
}

bool isPlainName(std::string const& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

// The messages being copied further up, innermost first: a message that
// contains itself ends the recursion of copyForWire (its inner occurrence
// becomes empty). Links live on the stack of the copy, so that a message
// with nothing inside to copy costs no allocation.
struct WirePath {
    PNewValue const* message;
    WirePath const* outer;

    bool holds(PNewValue const* other) const
    {
        for (WirePath const* at = this; at; at = at->outer)
            if (at->message == other)
                return true;
        return false;
    }
};

// Makes every part of `r` a copy of its own: see Message::wireCopy.
void copyForWire(Register& r, WirePath const& path);

std::shared_ptr<Message> messageForWire(Message const& source, WirePath const* outer)
{
    auto copy = std::make_shared<Message>(source);
    copy->hops = source.hops;
    WirePath const path{&source, outer};
    copyForWire(copy->Indirect(false), path);
    return copy;
}

void copyForWire(Register& r, WirePath const& path)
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
            if (Message::mayNeedWireCopy(slot))
                copyForWire(slot, path);
        break;
    case K_CMAP:
        for (auto& [key, slot] : *r.data.cmap)
            if (Message::mayNeedWireCopy(slot))
                copyForWire(slot, path);
        break;
    case K_ARRAY:
        for (auto& element : *r.data.array)
            if (Message::mayNeedWireCopy(element))
                copyForWire(element, path);
        break;
    case K_LIST:
        for (auto& element : *r.data.list)
            if (Message::mayNeedWireCopy(element))
                copyForWire(element, path);
        break;
    case K_SHARED: {
        SharedPtr object = *r.data.shared;
        if (auto driver = std::dynamic_pointer_cast<Driver>(object)) {
            PNewValue settings = redactSecrets(*driver);
            copyForWire(settings.Indirect(false), path);
            replace(std::move(settings));
        } else if (auto message = std::dynamic_pointer_cast<Message>(object)) {
            if (path.holds(message.get()))
                replace(PNewValue());
            else
                replace(PNewValue(messageForWire(*message, &path)));
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

std::atomic<std::uint32_t> Message::messageCount{0};

Message const* Message::exactly(IOObject const& object)
{
    if (typeid(object) != typeid(Message))
        return nullptr;
    // The complete object, found through the vtable without a search of
    // the class tree, is the message.
    return static_cast<Message const*>(dynamic_cast<void const*>(&object));
}

char* Message::writeWhole(char* at, char* limit) const
{
    static_assert(sizeof idWord == 4 && sizeof hops == 1);
    char* const end = writeWholeValue(*this, at, limit);
    if (!end || limit - end < 5)
        return nullptr;
    std::memcpy(end, &idWord, 4);
    std::memcpy(end + 4, &hops, 1);
    return end + 5;
}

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

Message::Message(Message const& other, std::span<std::string_view const> leftOut)
    : std::enable_shared_from_this<SharedObject>(), IOObject(), PNewValue(), idWord(other.idWord),
      owner(other.owner), messageCode(other.messageCode)
{
    messageCount.fetch_add(1, std::memory_order_relaxed);
    // The message's own register (its `kind` member hides the register's).
    Register& source = const_cast<Message&>(other);
    if (source.kind() != K_MAP) {
        RegisterCopy(*this, source);
        return;
    }
    auto* map = new StrMap;
    for (auto& [key, element] : *source.data.map) {
        Register& copy = map->emplace_hint(map->end(), key, Register())->second;
        if (std::find(leftOut.begin(), leftOut.end(), std::string_view(key)) == leftOut.end())
            RegisterCopy(copy, element);
    }
    data.map = map;
    setKind(K_MAP);
}

Message::~Message()
{
    messageCount.fetch_sub(1, std::memory_order_relaxed);
    parkReadMap(*this);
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
    return generateId(&secureWord, SteadyClock::now());
}

bool Message::generateId(std::chrono::steady_clock::time_point now)
{
    return generateId(&secureWord, now);
}

bool Message::generateId(WordSource draw)
{
    return generateId(draw, SteadyClock::now());
}

bool Message::generateId(WordSource draw, std::chrono::steady_clock::time_point now)
{
    // The low 30 bits of a uniform word are uniform; 0, and an id drawn
    // lately, are drawn again.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::uint32_t word = 0;
        if (!draw(word))
            break;
        if ((word & IdMask) && drawnIds().take(word & IdMask, now)) {
            idWord = word & IdMask;
            return true;
        }
    }
    std::cerr << "Could not draw a message id\n";
    return false;
}

namespace {

// Whether a map key is `name`, a name known when compiled: the bytes are
// compared in place, without a call.
template <std::size_t N>
[[gnu::always_inline]] inline bool isKey(std::string const& key, char const (&name)[N])
{
    return key.size() == N - 1 && shortbytes::same(key.data(), name, N - 1);
}

// The map entry `key` of `map` when `map` is a map; null otherwise.
Register* entryOf(Register& map, std::string_view key)
{
    if (map.kind() != K_MAP)
        return nullptr;
    auto found = map.data.map->find(key);
    return found == map.data.map->end() ? nullptr : &found->second;
}

// The text held by the entry `key` of `map`; null when it holds anything
// else or is missing.
Register* textEntryOf(Register& map, std::string_view key)
{
    Register* entry = entryOf(map, key);
    return entry && entry->kind() == K_TEXT ? entry : nullptr;
}

// Makes `text` "<user>.<project>.<device>", written at its full length at
// once.
void joinInto(std::string& text, std::string_view user, std::string_view project, std::string_view device)
{
    text.assign(user.size() + project.size() + device.size() + 2, '.');
    char* at = text.data();
    shortbytes::copy(at, user.data(), user.size());
    at += user.size() + 1;
    shortbytes::copy(at, project.data(), project.size());
    at += project.size() + 1;
    shortbytes::copy(at, device.data(), device.size());
}

std::string joined(std::string_view user, std::string_view project, std::string_view device)
{
    std::string text;
    joinInto(text, user, project, device);
    return text;
}

// Address maps of up to this many entries are walked, larger ones searched.
constexpr std::size_t SmallAddress = 8;

// The three text parts of the address `key` ("sender", "receiver") when it
// is a map holding them; nothing otherwise.
struct AddressParts {
    Register* user;
    Register* project;
    Register* device;
};
// partsOf for an address map shaped other than as a rule.
[[gnu::noinline]] std::optional<AddressParts> partsOfOther(Register& address)
{
    AddressParts parts{nullptr, nullptr, nullptr};
    StrMap& map = *address.data.map;
    if (map.size() <= SmallAddress) {
        // An address map holds the three parts and seldom anything else:
        // one walk finds them, where a look-up each would search it thrice.
        for (auto& [name, part] : map) {
            Register** slot = isKey(name, "user")    ? &parts.user
                : isKey(name, "project")             ? &parts.project
                : isKey(name, "device")              ? &parts.device
                                                     : nullptr;
            if (slot)
                *slot = part.kind() == K_TEXT ? &part : nullptr;
        }
    } else {
        parts = {textEntryOf(address, "user"), textEntryOf(address, "project"), textEntryOf(address, "device")};
    }
    if (!parts.user || !parts.project || !parts.device)
        return std::nullopt;
    return parts;
}

// Inlined where it is used: the common shape is told in a few steps, fewer
// than a call's saved registers cost.
[[gnu::always_inline]] inline std::optional<AddressParts> partsOf(Register* address)
{
    if (!address || address->kind() != K_MAP)
        return std::nullopt;
    StrMap& map = *address->data.map;
    if (map.size() == 3) {
        // As a rule the map holds the three parts and nothing else, in key
        // order device, project, user: each is checked where it stands.
        auto at = map.begin();
        bool const isDevice = isKey(at->first, "device");
        Register& device = at->second;
        bool const isProject = isKey((++at)->first, "project");
        Register& project = at->second;
        bool const isUser = isKey((++at)->first, "user");
        Register& user = at->second;
        if (isDevice && isProject && isUser) {
            if (device.kind() != K_TEXT || project.kind() != K_TEXT || user.kind() != K_TEXT)
                return std::nullopt;
            return AddressParts{&user, &project, &device};
        }
    }
    return partsOfOther(*address);
}

std::optional<AddressParts> textParts(Register& message, std::string_view key)
{
    return partsOf(entryOf(message, key));
}

std::optional<Message::AddressTexts> textsOf(std::optional<AddressParts> const& parts)
{
    if (!parts)
        return std::nullopt;
    return Message::AddressTexts{*parts->user->data.text, *parts->project->data.text, *parts->device->data.text};
}

// An address part as getReceiverString completes it: an empty part takes
// the sender's.
std::string const& filledIn(std::string const& own, std::string const& sender)
{
    return own.empty() ? sender : own;
}

// The address the receiver `parts` name, its empty user or project first
// filled in from the sender's texts `user` and `project` (null: the sender
// holds none) where it stands. False, with nothing changed, when a part to
// fill has nothing to come from.
bool completed(AddressParts const& parts, std::string const* user, std::string const* project, std::string& address)
{
    std::string& toUser = *parts.user->data.text;
    std::string& toProject = *parts.project->data.text;
    if ((toUser.empty() && !user) || (toProject.empty() && !project))
        return false;
    // Each register owns its text, so the empty one takes the sender's
    // characters where it stands.
    if (toProject.empty())
        toProject = *project;
    if (toUser.empty())
        toUser = *user;
    joinInto(address, toUser, toProject, *parts.device->data.text);
    return true;
}

// getReceiverString when receiver and sender are maps of texts, read where
// they stand; false, with nothing changed, when they are shaped otherwise
// (the general path then does it).
bool plainReceiver(Register& message, std::string& address)
{
    std::optional<AddressParts> const receiver = textParts(message, "receiver");
    if (!receiver)
        return false;
    std::string const* user = nullptr;
    std::string const* project = nullptr;
    if (receiver->user->data.text->empty() || receiver->project->data.text->empty()) {
        if (Register* sender = entryOf(message, "sender")) {
            if (Register* part = textEntryOf(*sender, "user"))
                user = part->data.text;
            if (Register* part = textEntryOf(*sender, "project"))
                project = part->data.text;
        }
    }
    return completed(*receiver, user, project, address);
}

} // namespace

std::string Message::getSenderString()
{
    if (std::optional<AddressParts> const sender = textParts(Indirect(false), "sender"))
        return joined(*sender->user->data.text, *sender->project->data.text, *sender->device->data.text);
    return text((*this)[":sender.user"]) + "." + text((*this)[":sender.project"]) + "."
        + text((*this)[":sender.device"]);
}

std::string Message::getSenderString(MessageAddresses const& found)
{
    if (!found.sender)
        return getSenderString();
    auto const& [user, project, device] = *found.sender;
    return joined(user, project, device);
}

bool Message::completeReceiver(Register& receiver, std::string const& user, std::string const& project,
                               std::string& address)
{
    std::optional<AddressParts> const parts = partsOf(&receiver);
    return parts && completed(*parts, &user, &project, address);
}

bool Message::copyReceiver(Register const& receiver, std::string const& user, std::string const& project,
                           Register& copy, std::string& address)
{
    if (receiver.kind() != K_MAP)
        return false;
    StrMap const& source = *receiver.data.map;
    // As a rule the receiver holds device, project and user in key order,
    // and `copy` (a spare's receiver from a send before) the same keys:
    // each part is checked where it stands, without a search of the keys.
    if (source.size() == 3 && copy.tag == K_MAP && copy.data.map->size() == 3) {
        auto from = source.begin();
        auto to = copy.data.map->begin();
        bool shaped = isKey(from->first, "device") && isKey(to->first, "device");
        Register const& fromDevice = from->second;
        Register& toDevice = to->second;
        shaped = shaped && isKey((++from)->first, "project") && isKey((++to)->first, "project");
        Register const& fromProject = from->second;
        Register& toProject = to->second;
        shaped = shaped && isKey((++from)->first, "user") && isKey((++to)->first, "user");
        Register const& fromUser = from->second;
        Register& toUser = to->second;
        if (shaped && fromDevice.tag == K_TEXT && fromProject.tag == K_TEXT && fromUser.tag == K_TEXT
            && toDevice.tag == K_TEXT && toProject.tag == K_TEXT && toUser.tag == K_TEXT) {
            std::string const& filledUser = filledIn(*fromUser.data.text, user);
            std::string const& filledProject = filledIn(*fromProject.data.text, project);
            shortbytes::assign(*toDevice.data.text, *fromDevice.data.text);
            shortbytes::assign(*toProject.data.text, filledProject);
            shortbytes::assign(*toUser.data.text, filledUser);
            joinInto(address, filledUser, filledProject, *fromDevice.data.text);
            return true;
        }
    }
    // One walk finds the parts, makes sure that everything else is a text
    // too and, while `copy` holds texts under the same keys, writes the
    // completed texts into it: a copy of a receiver so shaped is walked once.
    std::string const* parts[3] = {nullptr, nullptr, nullptr};
    bool inPlace = copy.tag == K_MAP && copy.data.map->size() == source.size();
    StrMap::iterator to = inPlace ? copy.data.map->begin() : StrMap::iterator();
    for (auto const& [key, element] : source) {
        if (element.tag != K_TEXT)
            return false;
        std::string const& text = *element.data.text;
        int const part = isKey(key, "user") ? 0 : isKey(key, "project") ? 1 : isKey(key, "device") ? 2 : -1;
        if (part >= 0)
            parts[part] = &text;
        if (!inPlace)
            continue;
        if (to->second.tag != K_TEXT || !shortbytes::same(to->first, key)) {
            inPlace = false;
            continue;
        }
        shortbytes::assign(*to->second.data.text,
                           part == 0 ? filledIn(text, user) : part == 1 ? filledIn(text, project) : text);
        ++to;
    }
    if (!parts[0] || !parts[1] || !parts[2])
        return false;
    std::string const& toUser = filledIn(*parts[0], user);
    std::string const& toProject = filledIn(*parts[1], project);
    if (!inPlace) {
        auto completedText = [&](std::string const&, std::string const& text) -> std::string const& {
            return &text == parts[0] ? toUser : &text == parts[1] ? toProject : text;
        };
        CleanReg(copy);
        copy = Register();
        copy.data.map = copyOfTexts(source, completedText);
        copy.setKind(K_MAP);
    }
    joinInto(address, toUser, toProject, *parts[2]);
    return true;
}

std::string Message::AddressTexts::joined() const
{
    return qv2core::joined(user, project, device);
}

std::optional<Message::AddressTexts> Message::addressTexts(std::string_view key)
{
    return textsOf(textParts(Indirect(false), key));
}

MessageAddresses Message::addresses()
{
    Register& message = Indirect(false);
    if (message.kind() != K_MAP)
        return {};
    using namespace std::string_view_literals;
    StrMap& map = *message.data.map;
    // "receiver" and "sender" stand close together in key order, and as a
    // rule "sender" is the last key, with "receiver" just before it or one
    // key ("result") between: a step or two back from the end finds both.
    Register* receiver = nullptr;
    Register* sender = nullptr;
    if (map.size() >= 2) {
        auto last = std::prev(map.end());
        if (isKey(last->first, "sender")) {
            auto before = std::prev(last);
            if (!isKey(before->first, "receiver") && before != map.begin() && isKey(before->first, "result"))
                --before;
            if (isKey(before->first, "receiver"))
                return {textsOf(partsOf(&last->second)), textsOf(partsOf(&before->second))};
        }
    }
    auto at = map.lower_bound("receiver"sv);
    if (at != map.end() && isKey(at->first, "receiver"))
        receiver = &(at++)->second;
    while (at != map.end() && KeyLess::less(at->first, "sender"sv))
        ++at;
    if (at != map.end() && isKey(at->first, "sender"))
        sender = &at->second;
    return {textsOf(partsOf(sender)), textsOf(partsOf(receiver))};
}

std::string Message::getReceiverString()
{
    std::string address;
    if (plainReceiver(Indirect(false), address))
        return address;
    PNewValue receiver = (*this)["receiver"];
    for (char const* part : {"project", "user"}) {
        if (text(receiver[part]).empty())
            receiver[part] = plainText(text((*this)[std::string(":sender.") + part]));
    }
    return text(receiver["user"]) + "." + text(receiver["project"]) + "." + text(receiver["device"]);
}

std::shared_ptr<Message> Message::wireCopy() const
{
    return messageForWire(*this, nullptr);
}

void Message::wireFormOf(Register& element) const
{
    if (Message::mayNeedWireCopy(element))
        copyForWire(element, WirePath{this, nullptr});
}

void Message::makeWireForm()
{
    makeWireForm(nullptr, nullptr);
}

void Message::makeWireForm(Register const* plain, Register const* alsoPlain)
{
    WirePath const path{this, nullptr};
    Register& own = *this;
    if (own.kind() == K_MAP) {
        for (auto& [key, slot] : *own.data.map)
            if (Message::mayNeedWireCopy(slot) && &slot != plain && &slot != alsoPlain)
                copyForWire(slot, path);
    } else {
        copyForWire(own, path);
    }
    markWireForm();
}

void Message::markWireForm()
{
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
    // IOHandler::wholePacket writes these bytes itself for a message that
    // fits the packets it cuts as the message is queued: a change here
    // changes both.
    BaseSerialize* body = PNewValue::getSerializer(flag);
    return new ClassStruct2<Message, BaseSerialize*, unsigned int, unsigned char>(flag, body, idWord, hops);
}

BaseSerialize* Message::readFromBuffer(bool flag, char const* buffer, unsigned long size, unsigned long& used,
                                       bool& failed)
{
    // The value, then the id word and the hop count, as the fields of
    // getSerializer's serialiser. A new message is read into the map of one
    // let go of before, when one is kept.
    bool inPlace = false;
    if (tag == K_EMPTY)
        if (StrMap* spare = takeReadMap()) {
            data.map = spare;
            tag = K_MAP;
            inPlace = true;
        }
    BaseSerialize* body = readValueFrom(*this, flag, buffer, size, used, failed, inPlace);
    if (failed)
        return nullptr; // the fields behind a failed one stay unread
    constexpr unsigned long Header = sizeof idWord + sizeof hops;
    if (!body && used <= size && size - used >= Header) {
        std::memcpy(&idWord, buffer + used, sizeof idWord);
        hops = static_cast<unsigned char>(buffer[used + sizeof idWord]);
        used += Header;
        return nullptr;
    }
    // A value read whole leaves no serialiser of its own: the field is then
    // passed over.
    auto* rest = new ClassStruct2<Message, BaseSerialize*, unsigned int, unsigned char>(flag, body, idWord, hops);
    if (rest->fromBuffer(buffer, size, used))
        return rest;
    failed = rest->hasFailed();
    delete rest;
    return nullptr;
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
