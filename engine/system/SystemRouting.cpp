// The message switch of the system: sending, answering, taking in what gates
// receive, and the routes learned from it.
#include "engine/binding/ParameterList.h"
#include "engine/script/IExec.h"
#include "engine/script/KeptProgram.h"
#include "engine/script/NativeLibrary.h"
#include "engine/system/Gate.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/system/SpareMessage.h"
#include "engine/system/System.h"
#include "engine/system/TextMapCopy.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/Error.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/TextOfValue.h"
#include "engine/value/ValueText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <span>
#include <sstream>
#include <string_view>
#include <vector>

namespace qv2core {
namespace {

using namespace std::chrono_literals;

constexpr auto ResponseKeepTime = 5000ms;
// A route is replaced by a longer one, and no longer trusted for sending,
// once its engine has not been heard on its gate for this long.
constexpr auto RouteLifetime = 30s;

using valuetext::text;

std::string printed(PNewValue const& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// The code in a message entry, taken out of it: the entry is left empty. A
// reference entry (code that lives elsewhere) gives a copy and stays.
PNewValue takeCode(Register& entry)
{
    if (entry.kind() == K_REF)
        return PNewValue(&entry).clone();
    PNewValue code(static_cast<Register const&>(entry));
    entry = Register();
    return code;
}

// Compiled byte code of a script value; the value itself when it already
// is. A handler tree is compiled once: copies of a message, and the same
// message sent again, take the program kept with the tree.
PNewValue compiled(PNewValue code)
{
    if (code.Type() == V_BINEXEC)
        return code;
    return KeptProgram::compile(code, false);
}

// Whether a map key is `name`, a name known when compiled: the length
// first, then the bytes in place, without a call.
template <std::size_t N>
bool sameKey(std::string const& key, char const (&name)[N])
{
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

// The handler entries of a message, found with one look-up: their keys sort
// next to each other ("onReceive" < "onResponse" < "onSend"), with at most
// other keys of that range between them.
struct HandlerEntries {
    Register* onSend = nullptr;
    Register* onResponse = nullptr;
    Register* onReceive = nullptr;

    Register* of(std::string_view name) const
    {
        if (name == "onSend")
            return onSend;
        if (name == "onResponse")
            return onResponse;
        return name == "onReceive" ? onReceive : nullptr;
    }
};

// The map a message's own register holds, references followed; null when
// it holds anything else. Where the kind is checked first, SMap() would
// only resolve the register again.
StrMap* mapOf(Message& message)
{
    Register& own = resolveRegister(message, false);
    return own.kind() == K_MAP ? own.data.map : nullptr;
}

HandlerEntries handlerEntries(Message& message)
{
    HandlerEntries found;
    StrMap* const held = mapOf(message);
    if (!held)
        return found;
    StrMap& map = *held;
    using namespace std::string_view_literals;
    // The keys are told by their length and bytes in place, and the walk
    // ends at the first key past "onSend": keys of that range are few.
    for (auto at = map.lower_bound("onReceive"sv); at != map.end(); ++at) {
        std::string const& key = at->first;
        if (sameKey(key, "onReceive"))
            found.onReceive = &at->second;
        else if (sameKey(key, "onResponse"))
            found.onResponse = &at->second;
        else if (sameKey(key, "onSend")) {
            found.onSend = &at->second;
            break;
        } else if (KeyLess::less("onSend"sv, key))
            break;
    }
    return found;
}

// The keys a send treats apart, told by their length and bytes.
enum class SendKey { Other, OnSend, OnResponse, OnReceive, Sender, Receiver };

// Inlined where it is used: its callers walk every key of a message and
// branch on the answer, which folds into the tests of the length here.
[[gnu::always_inline]] inline SendKey sendKeyOf(std::string const& key)
{
    switch (key.size()) {
    case 6:
        return sameKey(key, "onSend") ? SendKey::OnSend : sameKey(key, "sender") ? SendKey::Sender : SendKey::Other;
    case 8:
        return sameKey(key, "receiver") ? SendKey::Receiver : SendKey::Other;
    case 9:
        return sameKey(key, "onReceive") ? SendKey::OnReceive : SendKey::Other;
    case 10:
        return sameKey(key, "onResponse") ? SendKey::OnResponse : SendKey::Other;
    default:
        return SendKey::Other;
    }
}

// The handler entries of a message that leaves itself (a send that makes
// no copy), found in a walk of all its keys that also tells whether any
// other entry but the sender and the receiver is one its wire form would
// copy (Message::mayNeedWireCopy). Where none is, and the handlers, sender
// and receiver are plain as it leaves, the wire form needs no walk of its
// own. A message whose own register is no map, or that holds such an
// entry, has its handlers found as handlerEntries finds them.
struct OwnEntries {
    HandlerEntries handlers;
    Register* receiver = nullptr;
    bool othersPlain = false;
};

OwnEntries ownEntries(Message& message)
{
    OwnEntries found;
    Register& own = message;
    if (own.kind() != K_MAP) {
        found.handlers = handlerEntries(message);
        return found;
    }
    for (auto& [key, slot] : *own.data.map) {
        switch (sendKeyOf(key)) {
        case SendKey::OnSend:
            found.handlers.onSend = &slot;
            break;
        case SendKey::OnResponse:
            found.handlers.onResponse = &slot;
            break;
        case SendKey::OnReceive:
            found.handlers.onReceive = &slot;
            break;
        case SendKey::Receiver:
            found.receiver = &slot;
            break;
        case SendKey::Sender:
            break;
        case SendKey::Other:
            if (Message::mayNeedWireCopy(slot)) {
                // The wire form walks the map in any case: the handlers
                // are found without a walk of the rest.
                OwnEntries other;
                other.handlers = handlerEntries(message);
                return other;
            }
            break;
        }
    }
    found.othersPlain = true;
    return found;
}

// The compiled programs of the handlers a message holds as trees: those
// the send compiles in any case (onSend, onResponse; onReceive when it is
// compiled before it leaves). An onSend script runs first with the copy as
// its message and may read the other two, so they stay trees beside it.
// References, byte code, data and code that does not compile are left to
// the copy as they are.
class HandlerPrograms {
public:
    std::array<std::string_view, 3> names{};
    std::array<PNewValue, 3> programs;
    std::size_t count = 0;

    std::span<std::string_view const> keys() const { return {names.data(), count}; }

    void putInto(HandlerEntries const& copy)
    {
        for (std::size_t i = 0; i < count; ++i)
            if (Register* entry = copy.of(names[i])) {
                PNewValue target(entry);
                target = std::move(programs[i]);
            }
    }
};

HandlerPrograms handlerPrograms(HandlerEntries const& entries, bool compileOnReceive)
{
    HandlerPrograms handlers;
    for (std::string_view name : {"onSend", "onResponse", "onReceive"}) {
        if (name == "onReceive" && !compileOnReceive)
            continue;
        Register* entry = entries.of(name);
        if (!entry)
            continue;
        PNewValue const held(entry);
        bool const runsFirst = name == "onSend" && held.isExecutable();
        if (entry->kind() == K_EXEC && held.Type() != V_BINEXEC && held.isExecutable()) {
            PNewValue program = KeptProgram::compile(held, false);
            if (program.Type() == V_BINEXEC) {
                handlers.names[handlers.count] = name;
                handlers.programs[handlers.count] = std::move(program);
                ++handlers.count;
            }
        }
        if (runsFirst)
            break;
    }
    return handlers;
}

// A register owning a text.
Register ownedText(std::string text)
{
    Register owned;
    owned.data.text = newText(std::move(text));
    owned.setKind(K_TEXT);
    return owned;
}

using namespace std::string_view_literals;

// The address map of `me`: its three texts, in key order each at the end.
Register addressMap(UserData&& me)
{
    Register address;
    auto* parts = new StrMap;
    address.data.map = parts;
    address.setKind(K_MAP);
    parts->emplace_hint(parts->end(), "device"sv, ownedText(std::move(me.device)));
    parts->emplace_hint(parts->end(), "project"sv, ownedText(std::move(me.project)));
    parts->emplace_hint(parts->end(), "user"sv, ownedText(std::move(me.user)));
    return address;
}

// This engine's address map, built once for every identity it has: each
// send that makes a copy of a message takes a copy of it (copyOfTexts),
// where a map built anew costs a search and a rebalance per part. Guarded
// by the send lock.
class SenderMaps {
public:
    SenderMaps() = default;
    SenderMaps(SenderMaps const&) = delete;
    SenderMaps& operator=(SenderMaps const&) = delete;
    ~SenderMaps() { CleanReg(kept_); }

    // The address map of `me`, as addressMap(me) gives it.
    Register copyFor(UserData const& me)
    {
        if (!holds(me)) {
            CleanReg(kept_);
            kept_ = addressMap(UserData(me));
        }
        auto same = [](std::string const&, std::string const& text) -> std::string const& { return text; };
        Register copy;
        copy.data.map = copyOfTexts(*kept_.data.map, same);
        copy.setKind(K_MAP);
        return copy;
    }

private:
    bool holds(UserData const& me) const
    {
        if (kept_.kind() != K_MAP)
            return false;
        // In key order: device, project, user.
        auto at = kept_.data.map->begin();
        if (!shortbytes::same(*at->second.data.text, me.device))
            return false;
        if (!shortbytes::same(*(++at)->second.data.text, me.project))
            return false;
        return shortbytes::same(*(++at)->second.data.text, me.user);
    }

    Register kept_;
};

// Makes `address`, when it is a map of the three address texts and nothing
// else, hold those of `me` where they stand; false, with nothing changed,
// for any other shape. What it gives equals addressMap(me).
bool rewriteAddress(Register& address, UserData const& me)
{
    if (address.tag != K_MAP || address.data.map->size() != 3)
        return false;
    // In key order: device, project, user.
    auto at = address.data.map->begin();
    Register& device = at->second;
    bool const isDevice = sameKey(at->first, "device");
    Register& project = (++at)->second;
    bool const isProject = sameKey(at->first, "project");
    Register& user = (++at)->second;
    bool const isUser = sameKey(at->first, "user");
    if (!isDevice || !isProject || !isUser || device.tag != K_TEXT || project.tag != K_TEXT || user.tag != K_TEXT)
        return false;
    // A response's sender is its request's receiver: this engine, as a rule.
    shortbytes::assign(*device.data.text, me.device);
    shortbytes::assign(*project.data.text, me.project);
    shortbytes::assign(*user.data.text, me.user);
    return true;
}

// Gives the message this engine's address as its sender, replacing any it
// carried: a sender that is already an address map takes the texts where it
// stands (a response's sender is its request's receiver, moved there);
// otherwise the map is made whole and put in with one look-up, where writes
// by path walk ":sender.<part>" once per part.
void putSender(Message& message, UserData me)
{
    StrMap* const held = mapOf(message);
    if (!held) {
        message.erase("sender");
        message[":sender.user"] = plainText(std::move(me.user));
        message[":sender.project"] = plainText(std::move(me.project));
        message[":sender.device"] = plainText(std::move(me.device));
        return;
    }
    StrMap& map = *held;
    auto old = map.find("sender"sv);
    if (old != map.end()) {
        if (rewriteAddress(old->second, me))
            return;
        DeferredRelease::erase(map, old);
    }
    map.emplace("sender"sv, addressMap(std::move(me)));
}

// Whether the entry holds a script, as PNewValue::isExecutable tells,
// read where the entry stands: no value is made for it.
bool holdsScript(Register const& entry)
{
    Register const& held = resolveRegister(entry, false);
    if (held.kind() == K_EXEC)
        return held.data.exec->isExecutable();
    return held.kind() == K_SHARED && *held.data.shared && (*held.data.shared)->isExecutable();
}

// Whether the map holds an onSend script, which runs with the message
// before it leaves.
bool runsOnSend(StrMap& map)
{
    auto onSend = map.find("onSend"sv);
    return onSend != map.end() && PNewValue(&onSend->second).isExecutable();
}

// runsOnSend for a map in which `past` is the entry of a key that sorts
// after "onSend" ("receiver"): a few steps back from it find the entry, or
// a key before it, where a search would start at the root again.
bool runsOnSendBefore(StrMap& map, StrMap::iterator past)
{
    for (int steps = 0; steps < 4; ++steps) {
        if (past == map.begin())
            return false;
        --past;
        if (sameKey(past->first, "onSend"))
            return PNewValue(&past->second).isExecutable();
        if (KeyLess::less(past->first, "onSend"sv))
            return false;
    }
    return runsOnSend(map);
}

// Turns a request's sender into its response's receiver when the sender is
// a map of texts: the map itself moves, where a copy of it would be made and
// the original released. The request's receiver moves to the sender's place
// for the send to write this engine's texts into, unless an onSend script
// is to see the message first (the sender is then gone). False, with
// nothing changed, for any other sender.
bool senderBecomesReceiver(Message& message, Register*& swappedSender, Register*& swappedReceiver)
{
    StrMap* const held = mapOf(message);
    if (!held)
        return false;
    StrMap& map = *held;
    // "receiver" and "sender" stand close together in key order: one
    // look-up finds the first, a short walk the second.
    auto receiver = map.lower_bound("receiver"sv);
    auto sender = receiver;
    if (receiver != map.end() && sameKey(receiver->first, "receiver"))
        ++sender;
    else
        receiver = map.end();
    while (sender != map.end() && KeyLess::less(sender->first, "sender"sv))
        ++sender;
    if (sender == map.end() || !sameKey(sender->first, "sender") || sender->second.kind() != K_MAP)
        return false;
    for (auto const& [key, part] : *sender->second.data.map)
        if (part.kind() != K_TEXT)
            return false;
    // A receiver that is a map (or none) is replaced where it stands; one
    // that refers elsewhere, perhaps into the sender, takes the copy.
    if (receiver != map.end() && receiver->second.kind() != K_MAP)
        return false;
    // In place, through the entries already found: no look-up by path.
    if (receiver != map.end() && !runsOnSendBefore(map, receiver)) {
        std::swap(receiver->second, sender->second);
        swappedSender = &sender->second;
        swappedReceiver = &receiver->second;
        return true;
    }
    Register const moved = sender->second;
    sender->second = Register();
    if (receiver == map.end()) {
        map.emplace_hint(sender, "receiver"sv, moved);
    } else {
        CleanReg(receiver->second);
        receiver->second.adopt(moved);
    }
    DeferredRelease::erase(map, sender);
    return true;
}

// Compiles the onReceive script the entry holds where it stands, so that it
// travels as byte code; anything else stays as it is.
void compileInPlace(Register* onReceive)
{
    if (PNewValue(onReceive).Type() == V_BINEXEC)
        return;
    debugLine("Precompiling onReceive...");
    if (PNewValue(onReceive).isExecutable()) {
        PNewValue code = compiled(PNewValue(onReceive));
        PNewValue entry(onReceive);
        if (code.Type() == V_BINEXEC)
            entry = std::move(code);
    }
}

// What a send keeps of the message's onResponse entry for the answer.
struct ResponseScript {
    // The message held the key: it asks for a response.
    bool asked = false;
    // The entry held a script: its code, or its program.
    bool executable = false;
    KeptProgram::Compiled script;
};

// The script of an onResponse entry, taken for keeping as a send takes it
// out of the message: a statement tree's kept program as its code alone,
// anything else compiled from a copy of the entry.
KeptProgram::Compiled responseScriptOf(Register& entry)
{
    if (entry.kind() == K_EXEC && KeptProgram::statementOf(entry.data.exec))
        return KeptProgram::keptCode(PNewValue(&entry), false);
    Register taken;
    RegisterCopy(taken, entry);
    KeptProgram::Compiled script;
    script.program = compiled(takeCode(taken));
    CleanReg(taken);
    return script;
}

// Whether the message's own register is a map, which copyToLeave walks.
bool ownsMap(Message& message)
{
    Register& own = message;
    return own.kind() == K_MAP;
}

// The copy a send makes of a message whose own register is a map (ownsMap)
// and that leaves at once, built as it leaves in one pass over the caller's
// map, where a whole copy would be made and then changed: onSend (no
// script) and the sender stay behind, onResponse goes into `response`,
// onReceive goes compiled when `compileOnReceive`, `me` becomes the sender
// and fills in the receiver, whose address `address` takes (left empty when
// the receiver is shaped otherwise: getReceiverString then). The copy has
// the message's id without the flags, its owner and its message code mark,
// and is in its wire form (Message::makeWireForm) once it has its address.
// A message with an onSend script, which runs first with a whole copy,
// gets none: null, with `response` and `address` left empty. The walk finds
// the script, where a look-up before it would cost a search of the map.
//
// It is made in the spare message (spareMessage): where the spare has the
// key an entry goes under, its node takes the entry, a text or a map of
// texts the new texts where they stand; the spare's other keys go.
std::shared_ptr<Message> copyToLeave(Message& source, UserData const& me, bool compileOnReceive,
                                     ResponseScript& response, std::string& address)
{
    std::shared_ptr<Message> copy = spareMessage();
    copy->setId(source.getId());
    copy->owner = source.owner;
    copy->messageCode = source.messageCode;
    Register& own = *copy;
    if (own.tag != K_MAP) {
        CleanReg(own);
        own = Register();
        own.data.map = new StrMap;
        own.setKind(K_MAP);
    }
    StrMap& map = *own.data.map;
    // The copy's keys come in key order: `at` is where the next one goes.
    auto at = map.begin();
    // Inlined where it is used: it runs for every key of the message, and
    // a call's saved registers would cost about as much as its usual work.
    auto slotFor = [&map, &at](std::string const& key) __attribute__((always_inline)) -> Register& {
        // As a rule the spare holds the key where it goes (the message sent
        // before had the same keys): its bytes tell that before any order.
        if (at != map.end() && shortbytes::same(at->first, key))
            return (at++)->second;
        while (at != map.end() && KeyLess::less(at->first, key)) {
            CleanReg(at->second);
            at = map.erase(at);
        }
        if (at != map.end() && shortbytes::same(at->first, key))
            return (at++)->second;
        return map.emplace_hint(at, key, Register())->second;
    };
    static std::string const senderKey = "sender";
    bool senderPut = false;
    auto putSender = [&] {
        Register& slot = slotFor(senderKey);
        if (!rewriteAddress(slot, me)) {
            static SenderMaps senders;
            CleanReg(slot);
            slot = senders.copyFor(me);
        }
        senderPut = true;
    };
    Register& from = source;
    for (auto& [key, element] : *from.data.map) {
        SendKey const role = sendKeyOf(key);
        if (!senderPut && !KeyLess::less(key, senderKey))
            putSender();
        if (role == SendKey::OnSend && holdsScript(element)) {
            response = ResponseScript();
            address.clear();
            return nullptr;
        }
        if (role == SendKey::OnSend || role == SendKey::Sender)
            continue;
        if (role == SendKey::OnResponse) {
            response.asked = true;
            response.executable = holdsScript(element);
            if (response.executable)
                response.script = responseScriptOf(element);
            continue;
        }
        Register& slot = slotFor(key);
        if (role == SendKey::OnReceive && compileOnReceive && element.kind() == K_EXEC) {
            // The element is asked itself: its value's Type() and
            // isExecutable() would only resolve the entry again.
            Value2 const& exec = *element.data.exec;
            if (exec.getvtype() != V_BINEXEC && exec.isExecutable()) {
                PNewValue program = KeptProgram::compile(PNewValue(&element), false);
                if (program.Type() == V_BINEXEC) {
                    CleanReg(slot);
                    slot.adopt(program.invalidate());
                    continue;
                }
            }
        }
        if (role == SendKey::Receiver && Message::copyReceiver(element, me.user, me.project, slot, address))
            continue;
        // A text needs no wire form (an onReceive text is compiled below):
        // the spare's text takes it in its room.
        if (slot.tag == K_TEXT && element.tag == K_TEXT && role != SendKey::OnReceive) {
            shortbytes::assign(*slot.data.text, *element.data.text);
            continue;
        }
        CleanReg(slot);
        slot = Register();
        RegisterCopy(slot, element);
        if (role == SendKey::OnReceive && compileOnReceive)
            compileInPlace(&slot);
        // A receiver shaped otherwise is completed through its paths before
        // the wire form is made of it (makeWireForm, then).
        if (role != SendKey::Receiver)
            copy->wireFormOf(slot);
    }
    if (!senderPut)
        putSender();
    while (at != map.end()) {
        CleanReg(at->second);
        at = map.erase(at);
    }
    return copy;
}

} // namespace

PNewValue System::PendingResponse::forRun()
{
    if (!code)
        return PNewValue(&program);
    return PNewValue(static_cast<Value2*>(programOnCode()));
}

IExec* System::PendingResponse::programOnCode() const
{
    IExec* made = IExec::onCode(*code);
    if (messageCode)
        made->markAsMessageCode();
    return made;
}

// ------------------------------------------------------------------ sending

unsigned int System::sendMessage(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& skipGate, bool copy,
                                 bool newId)
{
    return send(message, skipGate, copy, newId, nullptr, nullptr);
}

unsigned int System::send(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& skipGate, bool copy,
                          bool newId, Register* sender, Register* receiver)
{
    if (!message)
        return 0;
    IdentityCopy const* const identityNow = this->identityNow(false);
    if (!identityNow) {
        std::cerr << "Could not send message because of dAcc_timed locked\n";
        return 0;
    }
    UserData const& me = identityNow->identity;
    // What this send queues on a gate that moves on any thread leaves from
    // this thread as the send returns (or as an outer hold of this thread
    // ends), after the lock below is given back: no hand-over to the I/O
    // handler's thread, which would cost a wake-up per message.
    IOHandler::SendHere sendNow(ioHandler);
    debugLine("Trying lock");
    std::lock_guard sending(msgMutex);

    // One reading of the clock serves the id's draw, the expiry of kept
    // responses and the route.
    TimePoint now = SteadyClock::now();
    if (newId && !message->generateId(now))
        return 0;
    // The receiver is printed only for the debug log.
    bool debugging = debugLog.load(std::memory_order_relaxed);
    // The handler entries of the message that leaves; an entry erased below
    // is not read again. A copy made in one pass has taken them already.
    HandlerEntries entries;
    // What a send that makes no copy found of the message's entries.
    OwnEntries own;
    ResponseScript response;
    // A copy made in one pass has its sender, and found its address as a
    // rule.
    std::string address;
    bool senderPut = false;
    bool wireFormed = false;
    std::shared_ptr<Message> leaving;
    if (copy && !debugging && ownsMap(*message))
        leaving = copyToLeave(*message, me, precompileOnReceive, response, address);
    if (leaving) {
        message = std::move(leaving);
        senderPut = true;
        wireFormed = !address.empty();
    } else if (copy) {
        if (debugging)
            debugLine("message,receiver is " + printed((*message)["receiver"]));
        // Handler trees reach the copy as the programs compiled from them
        // (kept with the trees), not as copies of the trees.
        HandlerPrograms handlers = handlerPrograms(handlerEntries(*message), precompileOnReceive);
        auto duplicate = handlers.count == 0 ? std::make_shared<Message>(*message)
                                             : std::make_shared<Message>(*message, handlers.keys());
        entries = handlerEntries(*duplicate);
        handlers.putInto(entries);
        duplicate->setId(message->getId());
        message = duplicate;
        if (debugging)
            debugLine("copy finished,receiver is " + printed((*message)["receiver"]));
    } else {
        own = ownEntries(*message);
        entries = own.handlers;
    }
    unsigned int id = message->getId();
    // The scripts of a message that code from a message sends (or stored)
    // run here as such code: onSend now, onResponse when the answer comes.
    if (IExec::callerFromMessage)
        message->messageCode = true;

    if (Register* onSend = entries.onSend) {
        if (PNewValue(onSend).isExecutable()) {
            if (PNewValue(onSend).Type() != V_BINEXEC)
                debugLine("compile onSend");
            PNewValue code = compiled(takeCode(*onSend));
            if (message->messageCode)
                IExec::markAsMessageCode(code);
            std::optional<std::uint16_t> handle = startScript(std::move(code), message);
            if (!handle) {
                std::cerr << "Could not start onSend of message " << id << '\n';
                return 0;
            }
            // The message leaves when the run has ended, with this id.
            trackMessageRun(message, *handle, RunPurpose::Send);
            return id;
        }
        message->erase("onSend");
    }

    std::size_t before = pendingResponses.size();
    std::size_t expired = pendingResponses.expire(now);
    if (expired && debugging)
        debugLine("deleting " + std::to_string(expired) + " old onResponse, responseMap size was "
                  + std::to_string(before));

    if (Register* onResponse = entries.onResponse) {
        response.asked = true;
        response.executable = PNewValue(onResponse).isExecutable();
        if (response.executable) {
            if (PNewValue(onResponse).Type() != V_BINEXEC)
                debugLine("compile onResponse");
            response.script.program = compiled(takeCode(*onResponse));
        }
        message->erase("onResponse");
    }
    bool keptResponse = false;
    if (response.executable) {
        // Written where it is kept: no script kept moves twice. The script
        // kept first for the id stays.
        auto [pending, inserted] = pendingResponses.keep(id, now + ResponseKeepTime);
        keptResponse = inserted;
        if (inserted) {
            pending->program = std::move(response.script.program);
            pending->code = std::move(response.script.code);
            pending->messageCode = false;
            if (pending->code) {
                // Kept code, like every program made from it, bears no mark.
                pending->messageCode = message->messageCode;
            } else {
                if (message->messageCode)
                    IExec::markAsMessageCode(pending->program);
                pending->code = IExec::codeShare(pending->program);
                if (pending->code) {
                    pending->messageCode = IExec::isMessageCode(pending->program);
                    pending->program = PNewValue();
                }
            }
        }
    }
    if (response.asked)
        message->setNeedFlag();

    if (Register* onReceive = entries.onReceive; onReceive && precompileOnReceive)
        compileInPlace(onReceive);

    // A message always leaves as this engine's: whatever sender it carried
    // is replaced. A sender rewritten where it stands holds texts only, as
    // does the receiver found: the wire form passes over both.
    Register const* plainSender = nullptr;
    if (!senderPut) {
        // The address is taken before the sender's texts move: an empty part
        // of the receiver takes the sender's, which are this engine's.
        if (receiver && !Message::completeReceiver(*receiver, me.user, me.project, address))
            receiver = nullptr;
        if (sender && rewriteAddress(*sender, me))
            plainSender = sender;
        else
            putSender(*message, me);
    }
    if (address.empty())
        address = message->getReceiverString();
    // The debug lines are built only when they are written: every message
    // passes here.
    if (debugging) {
        debugLine("Add Sender:" + message->getSenderString());
        debugLine("Searching for " + address);
    }

    // Gates get a copy taken now, so that no script changes what they send.
    // A new message has made no hub forwards yet (a copy starts at 0 hops);
    // a response keeps the hops its request came with. A message that only
    // the caller's pointer holds (the copy made above, a response whose
    // script has ended) no script can reach: it goes itself, its payload
    // not copied again, and the caller's pointer is left empty.
    std::shared_ptr<Message> outgoing;
    if (message.use_count() == 1) {
        outgoing = std::move(message);
        // A message found plain but for its handlers, sender and receiver
        // (ownEntries) needs no walk when those are plain now: onSend and
        // onResponse are gone, the sender holds this engine's texts.
        bool const plainNow = own.othersPlain
            && !(entries.onReceive && Message::mayNeedWireCopy(*entries.onReceive))
            && !(own.receiver && own.receiver != receiver && Message::mayNeedWireCopy(*own.receiver));
        if (plainNow)
            outgoing->markWireForm();
        else if (!wireFormed)
            outgoing->makeWireForm(plainSender, receiver);
    } else {
        outgoing = message->wireCopy();
    }
    // A message for this engine itself would come back from no gate: an
    // engine drops whatever arrives with its own address as the sender. It
    // is taken in here, as a gate hands over a message for this engine, and
    // its answer comes the same way.
    if (address == identityNow->address) {
        debugLine("Message for me, taken in at once");
        std::shared_ptr<IOObject> object = std::move(outgoing);
        acceptObject(object);
        return id;
    }
    bool queued = false;
    if (std::shared_ptr<Gate> gate = routeGate(address, now)) {
        if (debugging)
            debugLine("Sending to " + address + " over " + gate->Idf());
        queued = queueOnGate(gate, address, outgoing);
    }
    if (!queued)
        queued = queueOnEveryGate(address, outgoing, skipGate);
    debugLine("Return");
    if (!queued) {
        std::cerr << "Message " << id << " to " << address << " could not be sent\n";
        if (keptResponse)
            pendingResponses.erase(id);
        return 0;
    }
    return id;
}

PNewValue System::sendMessage(PNewValue& params)
{
    auto message = static_cast<std::shared_ptr<Message>>(params["msg"]);
    if (!message)
        return errorValue("msg is no Message");
    runningMessages.erase(message);
    if (params.contains("user")) {
        (*message)[":receiver.user"] = keptCopy(params["user"]);
        (*message)[":receiver.project"] = keptCopy(params["proj"]);
        (*message)[":receiver.device"] = keptCopy(params["device"]);
        if (debugLog.load(std::memory_order_relaxed))
            debugLine("I have set receiver device to " + printed((*message)["receiver"]));
    }
    unsigned int id = sendMessage(message, nullptr, true, true);
    if (id == 0)
        return errorValue("Message could not be sent");
    return PNewValue(id);
}

PNewValue System::sendResponse(PNewValue& params)
{
    return respond(static_cast<std::shared_ptr<Message>>(params["msg"]));
}

PNewValue System::respond(std::shared_ptr<Message> message)
{
    if (!message)
        return errorValue("msg is no Message");
    runningMessages.erase(message);
    if (!message->needResponse())
        return Error::OK;
    Register* sender = nullptr;
    Register* receiver = nullptr;
    if (!senderBecomesReceiver(*message, sender, receiver)) {
        (*message)["receiver"] = keptCopy((*message)["sender"]);
        message->erase("sender");
    }
    debugLine("Sender erased");
    message->clearNeedFlag();
    message->setResponseFlag();
    unsigned int id = send(message, nullptr, false, false, sender, receiver);
    if (id == 0)
        return errorValue("Message could not be sent");
    return PNewValue(id);
}

bool System::queueOnGate(std::shared_ptr<Gate> const& gate, std::string const& address,
                         std::shared_ptr<IOObject> const& object)
{
    // The gate queues it with the I/O handler, or on its own send queue when
    // it has a send thread of its own.
    return gate->sendObject(address, object);
}

std::shared_ptr<Gate> System::routeGate(std::string const& address)
{
    return routeGate(address, SteadyClock::now());
}

std::shared_ptr<Gate> System::routeGate(std::string const& address, TimePoint now)
{
    std::lock_guard lock(routesLock);
    auto found = findRoute(address);
    if (found == routes.end())
        return nullptr;
    std::shared_ptr<Gate> gate = found->second.gate.lock();
    if (!gate) {
        eraseRoute(found);
        return nullptr;
    }
    if (!gate->getEnabled())
        return nullptr;
    if (now - found->second.lastSeen > RouteLifetime) {
        debugLine("Route to " + address + " is stale");
        return nullptr;
    }
    if (!gate->IsReady()) {
        debugLine("Gate not ready");
        return nullptr;
    }
    return gate;
}

bool System::queueOnEveryGate(std::string const& address, std::shared_ptr<IOObject> const& object,
                              std::shared_ptr<Gate> const& skip)
{
    std::set<std::shared_ptr<Gate>> all = getGates();
    if (all.empty())
        debugLine("Found no Gates!!!");
    bool queued = false;
    for (std::shared_ptr<Gate> const& gate : all) {
        if (gate == skip)
            continue;
        if (debugLog.load(std::memory_order_relaxed))
            debugLine("Sending to " + address + " over " + gate->Idf());
        if (!gate->IsReady()) {
            debugLine("Gate not ready");
            continue;
        }
        queued = queueOnGate(gate, address, object) || queued;
    }
    return queued;
}

// ------------------------------------------------------------------ gates

bool System::gateEnabled(std::shared_ptr<Gate> const& gate)
{
    std::lock_guard lock(routesLock);
    return gates.insert(gate).second;
}

std::size_t System::gateDisabled(std::shared_ptr<Gate> const& gate)
{
    std::lock_guard lock(routesLock);
    return gates.erase(gate);
}

std::set<std::shared_ptr<Gate>> System::getGates() const
{
    std::lock_guard lock(routesLock);
    return gates;
}

// ---------------------------------------------------------------- accepting

void System::refreshMessageSettings()
{
    // Runs with every intake that follows a reach of the system. Outside
    // code from a message, settling takes the bound settings as the owner's
    // and finds their entries on the way: each setting is read where it
    // stands, found once.
    std::optional<BoundSettings::Entries> settled = boundSettings.settle();
    BoundSettings::Entries const entries = settled ? *settled : boundSettings.entries();
    auto setting = [&entries](std::size_t key) { return entries[key]; };
    constexpr std::size_t AllowStranger = BoundSettings::indexOf("allowStranger");
    constexpr std::size_t QvHub = BoundSettings::indexOf("qvHub");
    constexpr std::size_t CriticalLimit = BoundSettings::indexOf("criticalLimit");
    constexpr std::size_t MsgCriticalLimit = BoundSettings::indexOf("msgCriticalLimit");
    static_assert(std::max({AllowStranger, QvHub, CriticalLimit, MsgCriticalLimit}) < BoundSettings::Keys.size());
    auto flag = [&setting](std::size_t key) {
        Register* entry = setting(key);
        return entry && static_cast<bool>(PNewValue(entry));
    };
    allowStranger.store(flag(AllowStranger), std::memory_order_relaxed);
    qvHub.store(flag(QvHub), std::memory_order_relaxed);
    // How long a critical block may hold the engine thread, in milliseconds;
    // a missing setting, or one that is not a positive number, keeps the
    // default.
    auto limit = [&setting](std::size_t key, std::chrono::milliseconds fallback) {
        Register* entry = setting(key);
        if (!entry)
            return fallback;
        PNewValue value(entry);
        vtype const type = value.Type();
        if (type < V_UINT8 || type > V_DOUBLE)
            return fallback;
        double const ms = static_cast<double>(value);
        return ms >= 1 && ms < 1e15 ? std::chrono::milliseconds(static_cast<long long>(ms)) : fallback;
    };
    std::chrono::milliseconds const own = limit(CriticalLimit, IExec::DefaultCriticalLimit);
    IExec::criticalLimit.store(own, std::memory_order_relaxed);
    // Code from a message is held at least as short as the engine's own.
    IExec::messageCriticalLimit.store(
        std::min({limit(MsgCriticalLimit, IExec::DefaultMessageCriticalLimit), IExec::MaxMessageCriticalLimit, own}),
        std::memory_order_relaxed);
}

namespace {

// The seen-id key of an id word from a sender: the word above, a digest of
// the sender's address below, so that one engine's id is not taken for
// another's and the keys of one id lie side by side.
// Whether `route` leads over `gate`, told from the two owners without
// locking the route's pointer: a live gate shares its owner with no other
// object, so the owners agree only when the route names that gate. No gate
// matches a route whose gate is gone, or that never had one.
bool sameGate(std::weak_ptr<Gate> const& route, std::shared_ptr<Gate> const& gate)
{
    if (!gate)
        return route.expired();
    return !route.owner_before(gate) && !gate.owner_before(route);
}

[[gnu::always_inline]] inline bool sameText(std::string_view text, std::string const& known)
{
    return text.size() == known.size() && shortbytes::same(text.data(), known.data(), text.size());
}

std::uint64_t seenKey(unsigned int idWord, std::string const& sender)
{
    auto const senderDigest = static_cast<std::uint32_t>(std::hash<std::string>{}(sender));
    return std::uint64_t{idWord} << 32 | senderDigest;
}

} // namespace

bool System::seenBefore(unsigned int idWord, std::string const& sender, SteadyClock::time_point now)
{
    return seenIds.remember(seenKey(idWord, sender), now);
}

void System::dropped(Dropped why, std::string_view line)
{
    droppedCounts[static_cast<std::size_t>(why)].fetch_add(1, std::memory_order_relaxed);
    debugLine(line);
}

std::uint64_t System::droppedCount(Dropped why) const
{
    return droppedCounts[static_cast<std::size_t>(why)].load(std::memory_order_relaxed);
}

void System::acceptMessage(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& gate, std::string const&)
{
    if (!message)
        return;
    MessageAddresses const addresses = message->addresses();
    acceptMessageFrom(message, gate, message->getSenderString(addresses), addresses);
}

void System::acceptMessageFrom(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& gate,
                               std::string const& sender)
{
    if (message)
        acceptMessageFrom(message, gate, sender, message->addresses());
}

void System::acceptMessageFrom(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& gate,
                               std::string const& sender, MessageAddresses const& addresses)
{
    acceptFrom(message, gate, sender, addresses, false);
}

void System::acceptMessageFrom(std::shared_ptr<Message>&& message, std::shared_ptr<Gate> const& gate,
                               std::string const& sender, MessageAddresses const& addresses)
{
    acceptFrom(message, gate, sender, addresses, true);
}

void System::acceptFrom(std::shared_ptr<Message>& message, std::shared_ptr<Gate> const& gate,
                        std::string const& sender, MessageAddresses const& addresses, bool givenUp)
{
    if (!message)
        return;
    IdentityCopy const& identityNow = getIdentity();
    UserData const& me = identityNow.identity;
    std::string const& ownAddressNow = identityNow.address;
    bool hub = qvHub.load(std::memory_order_relaxed);
    auto gateName = [&gate] { return gate ? gate->Idf() : std::string("?"); };

    std::unique_lock lock(routesLock);

    // The address texts are read where they stand when the message holds
    // them plainly, and by path (as scripts read them) otherwise.
    if (me.user != std::string_view("default")) {
        bool const stranger = addresses.sender ? !sameText(addresses.sender->user, me.user)
                                               : text((*message)[":sender.user"]) != me.user;
        if (stranger && !allowStranger.load(std::memory_order_relaxed)) {
            std::string receiverUser = text((*message)[":receiver.user"]);
            if (receiverUser == me.user)
                debugLine("Strange Stuff");
            debugLine("Compared " + receiverUser + " with " + me.user);
            dropped(Dropped::Stranger, "Message from Stranger not allowed. Dropping...");
            message.reset();
            return;
        }
    }
    if (shortbytes::same(sender, ownAddressNow)) {
        dropped(Dropped::OwnEcho, "Message from " + sender + "(myself?) not allowed. Dropping Message:");
        message.reset();
        return;
    }

    // One reading of the clock serves the route and the seen ids.
    SteadyClock::time_point const now = SteadyClock::now();
    auto route = findRoute(sender);
    if (route == routes.end()) {
        lastRoute = routes.emplace(sender, ComEntry(gate, message->hops)).first;
        debugLine("System mapping " + sender + " to " + gateName());
    } else if (route->second.hops > message->hops || now - route->second.lastSeen > RouteLifetime) {
        route->second = ComEntry(gate, message->hops);
        debugLine("Shorter way to " + sender + " over " + gateName());
    } else if (sameGate(route->second.gate, gate)) {
        // Heard again on its route's gate: the route is confirmed. A message
        // on another gate says nothing about this one, which may have died.
        route->second.lastSeen = now;
    }

    if (!message->isResponse() && seenBefore(message->getId(), sender, now)) {
        dropped(Dropped::RepeatedRequest, "Allready processed this Message(" + std::to_string(message->getId())
                                              + ") from " + sender + ",dropping");
        return;
    }

    // The receiver's texts are compared where they stand in the message.
    std::string readUser, readProject, readDevice;
    std::optional<Message::AddressTexts> receiver = addresses.receiver;
    if (!receiver) {
        readUser = text((*message)[":receiver.user"]);
        readProject = text((*message)[":receiver.project"]);
        readDevice = text((*message)[":receiver.device"]);
        receiver = Message::AddressTexts{readUser, readProject, readDevice};
    }
    auto [user, project, device] = *receiver;
    bool wildcard = false;
    for (auto [part, own] : {std::pair{&user, &me.user}, {&project, &me.project}, {&device, &me.device}}) {
        if (part->size() == 1 && part->front() == '*') {
            *part = *own;
            wildcard = true;
        }
    }
    bool forMe = sameText(user, me.user) && sameText(project, me.project) && sameText(device, me.device);
    wildcard = wildcard && hub;
    if (!forMe || wildcard) {
        // Told below; once queued, the message is the engine thread's, so
        // the texts are copied first.
        for (auto [kept, part] : {std::pair{&readUser, user}, {&readProject, project}, {&readDevice, device}})
            if (part.data() != kept->data())
                kept->assign(part);
    }

    std::shared_ptr<Message> forwarding;
    if (wildcard && forMe) {
        // Engines reached through this hub take the message in but do not
        // answer it.
        forwarding = message->wireCopy();
        forwarding->setId(message->getId());
    }
    if (forMe) {
        debugLine("Message for me");
        // A message that is not forwarded as well is the queue's alone once
        // the caller has given it up.
        std::shared_ptr<IOObject> object = givenUp && !wildcard ? std::move(message) : message;
        acceptObject(object);
        debugLine("Message in queue");
        if (!wildcard)
            return;
    }
    if (!hub) {
        dropped(Dropped::NotForMe,
                "Message for " + readUser + "." + readProject + "." + readDevice + " is not for me, dropping");
        return;
    }
    if (forwarding)
        message = forwarding;
    // A response is not checked against the seen ids on intake, so that every
    // copy of it reaches this engine; a hub forwards each only once, or a
    // mesh of hubs with a cycle would pass it round for ever.
    if (message->isResponse() && seenBefore(message->getId() | Message::ResponseBit, sender, now)) {
        dropped(Dropped::ForwardedResponse,
                "Allready forwarded response " + std::to_string(message->getId()) + ",dropping");
        return;
    }
    lock.unlock();

    debugLine("Message (also) for different device testing waypoints:" + readUser + "," + readProject + ","
              + readDevice);
    ++message->hops;
    std::string address = message->getReceiverString();
    if (std::shared_ptr<Gate> routeTo = routeGate(address)) {
        if (queueOnGate(routeTo, address, message))
            return;
    }
    debugLine("Message has random ID " + std::to_string(message->getId()));
    queueOnEveryGate(address, message, gate);
    debugLine("Send finish");
}

bool System::hasRouteTo(std::string const& address)
{
    std::lock_guard lock(routesLock);
    return routes.count(address) != 0;
}

void System::removeRoute(std::string const& address, std::shared_ptr<Gate> const& gate)
{
    std::lock_guard lock(routesLock);
    auto found = findRoute(address);
    if (found != routes.end() && found->second.gate.lock() == gate)
        eraseRoute(found);
}

System::Routes::iterator System::findRoute(std::string const& address)
{
    // Addresses are short: their bytes are compared in place, without a call.
    if (lastRoute != routes.end() && shortbytes::same(lastRoute->first, address))
        return lastRoute;
    auto found = routes.find(address);
    if (found != routes.end())
        lastRoute = found;
    return found;
}

void System::eraseRoute(Routes::iterator route)
{
    if (route == lastRoute)
        lastRoute = routes.end();
    routes.erase(route);
}

bool System::searchMsgID(unsigned int const& id)
{
    std::lock_guard lock(routesLock);
    std::uint64_t const low = std::uint64_t{id} << 32;
    return seenIds.anyBetween(low, low | 0xFFFFFFFFu);
}

std::string System::neighbourOver(std::shared_ptr<Gate> const& gate) const
{
    std::lock_guard lock(routesLock);
    std::string found;
    SteadyClock::time_point heard{};
    for (auto const& [address, entry] : routes) {
        if (entry.hops == 0 && gate && sameGate(entry.gate, gate) && (found.empty() || entry.lastSeen > heard)) {
            found = address;
            heard = entry.lastSeen;
        }
    }
    return found;
}

void System::forEachRoute(std::function<void(std::string const&, ComEntry const&)> const& visit) const
{
    std::lock_guard lock(routesLock);
    for (auto const& [address, entry] : routes)
        visit(address, entry);
}

} // namespace qv2core
