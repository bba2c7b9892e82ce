// Intake: the queue of objects received for this engine, the scripts they
// start when the engine's thread takes them, and the completion of message
// runs.
#include "engine/script/IExec.h"
#include "engine/system/GateRecords.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/Error.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <typeinfo>
#include <vector>

namespace qv2core {
namespace {

using namespace std::chrono_literals;

constexpr auto IncomingLockTimeout = 500ms;

// Why byte code from a peer must not run, or the empty text when it may.
std::string byteCodeFault(PNewValue const& code)
{
    Register const& held = code.Indirect(false);
    auto* program = held.kind() == K_EXEC ? IExec::programOf(held.data.exec) : nullptr;
    if (!program)
        return "no compiled code";
    return program->verifiedFault();
}

// Code that arrived from a peer, ready to start: byte code that passed the
// verifier, or a parsed script compiled here. Empty, with `why` set, when it
// must not run.
PNewValue receivedCode(Register& entry, std::string& why)
{
    PNewValue code;
    if (PNewValue(&entry).Type() == V_BINEXEC) {
        debugLine("Binary exec on receive");
        if (entry.kind() == K_REF) {
            code = PNewValue(&entry).clone();
        } else {
            code = PNewValue(static_cast<Register const&>(entry));
            entry = Register();
        }
    } else {
        code = PNewValue(&entry).toExecCode(nullptr, false);
    }
    why = code.Type() == V_BINEXEC ? byteCodeFault(code) : "it does not compile";
    if (!why.empty())
        return PNewValue();
    return code;
}

} // namespace

void System::acceptObject(std::shared_ptr<IOObject>& object)
{
    std::unique_lock lock(incomingLock, std::defer_lock);
    if (!lock.try_lock_for(IncomingLockTimeout)) {
        std::cerr << "Timeout for acceptObject\n";
        return;
    }
    incoming.push_back(std::move(object));
    incomingCount.store(incoming.size(), std::memory_order_release);
}

void System::dropQueuedObjects()
{
    std::deque<std::shared_ptr<IOObject>> dropped;
    {
        std::lock_guard lock(incomingLock);
        dropped.swap(incoming);
        incomingCount.store(0, std::memory_order_release);
    }
    // Released outside the lock: a dropped object may be the last holder of
    // something whose release queues again.
}

std::shared_ptr<IOObject> System::nextObject(std::uint32_t)
{
    if (incomingCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    std::unique_lock lock(incomingLock, std::defer_lock);
    if (!lock.try_lock_for(IncomingLockTimeout)) {
        std::cerr << "Timeout for acceptObject\n";
        return nullptr;
    }
    if (incoming.empty())
        return nullptr;
    std::shared_ptr<IOObject> object = std::move(incoming.front());
    incoming.pop_front();
    incomingCount.store(incoming.size(), std::memory_order_release);
    return object;
}

std::optional<std::uint16_t> System::startScript(PNewValue code, std::shared_ptr<Message> const& message)
{
    // A program the value holds itself goes to its run, as running the
    // value would give it up, without the value's argument list. Its
    // caller waits only for its end.
    if (IExec* program = code.kind() == K_EXEC ? IExec::programOf(code.data.exec) : nullptr) {
        code.setKind(K_EMPTY);
        return IExec::queueGivenUp(program, message, std::exchange(IExec::nextRunFromMessage, false),
                                   IExec::Wanted::End);
    }
    PNewValue handle = code(false, PNewValue(message));
    if (!handle.isNumeric())
        return std::nullopt;
    return static_cast<std::uint16_t>(handle);
}

void System::answerWithError(std::shared_ptr<Message> const& message, std::string const& why)
{
    (*message)["result"] = errorValue(why);
    PNewValue params;
    params["msg"] = message;
    sendResponse(params);
}

std::shared_ptr<IOObject> System::getObject(std::uint32_t n)
{
    std::shared_ptr<IOObject> object = nextObject(n);
    if (object)
        startObject(object);
    return object;
}

std::shared_ptr<Message> System::startObject(std::shared_ptr<IOObject> const& object)
{
    // Nearly every object is a message of the message class itself (what
    // gates rebuild): its exact type tells it, and rules out a system call.
    // The whole object is then that message, found without a search of the
    // class tree.
    IOObject const& taken = *object;
    if (typeid(taken) == typeid(Message))
        return startMessage(std::shared_ptr<Message>(object, static_cast<Message*>(dynamic_cast<void*>(object.get()))));
    // The class UID (kept per thread) rules out a system call before the
    // cast, which costs more for the messages that fail it.
    if (auto call = object->getUID() == SYSCALL ? std::dynamic_pointer_cast<SysCall>(object) : nullptr) {
        setCodeExecuted();
        std::string why;
        if (call->function.Type() == V_BINEXEC && !(why = byteCodeFault(call->function)).empty()) {
            std::cerr << "Refusing the byte code of a system call: " << why << '\n';
            return nullptr;
        }
        IExec::nextRunFromMessage = true;
        call->function(false, PNewValue(), call->arguments);
        IExec::nextRunFromMessage = false;
        return nullptr;
    }

    auto message = std::dynamic_pointer_cast<Message>(object);
    return message ? startMessage(message) : nullptr;
}

std::shared_ptr<Message> System::startMessage(std::shared_ptr<Message> const& message)
{
    Register* onReceive = nullptr;
    StrMap* map = nullptr;
    StrMap::iterator onReceiveEntry;
    if (Register& held = message->Indirect(false); held.kind() == K_MAP) {
        map = held.data.map;
        onReceiveEntry = map->find(std::string_view("onReceive"));
        if (onReceiveEntry != map->end())
            onReceive = &onReceiveEntry->second;
    }
    // Byte code the entry holds itself, as a gate rebuilds it: taken out,
    // verified, and given to its run.
    if (IExec* program = onReceive && onReceive->kind() == K_EXEC ? IExec::programOf(onReceive->data.exec) : nullptr) {
        debugLine("Binary exec on receive");
        *onReceive = Register();
        // The entry holds nothing now: unless a run may still refer to it
        // (releases deferred), it simply goes.
        if (DeferredRelease::active())
            DeferredRelease::erase(*map, onReceiveEntry);
        else
            map->erase(onReceiveEntry);
        if (std::string const& fault = program->givenUpFault(); !fault.empty()) {
            std::cerr << "Refusing onReceive of message " << message->getId() << " from "
                      << message->getSenderString() << ": " << fault << '\n';
            program->destroy();
            if (message->needResponse() && !message->isResponse())
                answerWithError(message, "onReceive refused");
            return message;
        }
        // Only a request waits for the end of its handler, to answer.
        std::optional<std::uint16_t> handle = IExec::queueGivenUp(
            program, message, true, message->needResponse() ? IExec::Wanted::End : IExec::Wanted::Nothing);
        trackReceiveRun(message, handle);
        return message;
    }
    if (onReceive) {
        bool executable = PNewValue(onReceive).isExecutable();
        std::string refused;
        PNewValue code = executable ? receivedCode(*onReceive, refused) : PNewValue();
        // Taking the code out changes no other entry: the one found above
        // goes without a second search.
        DeferredRelease::erase(*map, onReceiveEntry);
        if (code.Type() != V_BINEXEC) {
            if (!executable)
                debugLine("onReceive not executable");
            else
                std::cerr << "Refusing onReceive of message " << message->getId() << " from "
                          << message->getSenderString() << ": " << refused << '\n';
            // A request that brought nothing to run still gets its answer.
            if (message->needResponse() && !message->isResponse())
                answerWithError(message, executable ? "onReceive refused" : "onReceive not executable");
            return message;
        }
        IExec::nextRunFromMessage = true;
        std::optional<std::uint16_t> handle = startScript(std::move(code), message);
        IExec::nextRunFromMessage = false;
        trackReceiveRun(message, handle);
        return message;
    }

    if (message->isResponse()) {
        PendingResponse* kept = pendingResponses.find(message->getId());
        if (!kept) {
            debugLine("no onResponse stored to msg with id " + std::to_string(message->getId()));
            message->kind = 2;
            return message;
        }
        if (debugLog.load(std::memory_order_relaxed))
            debugLine("Got a response from " + message->getSenderString());
        // The stored code stays for further copies of the response.
        std::optional<std::uint16_t> handle =
            kept->code ? IExec::queueGivenUp(kept->programOnCode(), message, false, IExec::Wanted::End)
                       : startScript(kept->forRun(), message);
        if (handle)
            trackMessageRun(message, *handle, RunPurpose::Response);
        message->kind = 1;
        return message;
    }

    debugLine("A Strange Message");
    if (message->needResponse())
        answerWithError(message, "onReceive not executable");
    return message;
}

void System::takeIncoming(MessageReport const& report, ObjectReport const& other)
{
    // Scripts change the settings only through the system object: read
    // again when one reached the system since, or after a wide reach (a run
    // may hold the system it reached in an earlier pass). Engine code that
    // changes them reads them itself (setConfig, update).
    std::uint64_t const wide = wideReachCount();
    std::uint64_t const own = ownReachCount();
    if (wide != settingsReadAtWideReach || own != settingsReadAtOwnReach) {
        settingsReadAtWideReach = wide;
        settingsReadAtOwnReach = own;
        refreshMessageSettings();
    }
    std::size_t count = messagesAvailable();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<IOObject> object = nextObject(0);
        if (!object)
            continue;
        std::shared_ptr<Message> message = startObject(object);
        if (!message) {
            other(object);
            continue;
        }
        if (message->kind == 2 || (!message->isResponse() && !message->needResponse()))
            report(message);
    }
}

void System::MessageRuns::track(std::shared_ptr<Message> const& message, MessageRun run)
{
    erase(message);
    entries.emplace_back(message, run);
}

std::size_t System::MessageRuns::eraseListed(std::shared_ptr<Message> const& message)
{
    auto found = std::find_if(entries.begin(), entries.end(), [&](Entry const& entry) { return entry.first == message; });
    if (found == entries.end())
        return 0;
    entries.erase(found);
    return 1;
}

void System::trackMessageRun(std::shared_ptr<Message> const& message, std::uint16_t handle, RunPurpose purpose)
{
    runningMessages.track(message, MessageRun{handle, purpose});
}

void System::trackReceiveRun(std::shared_ptr<Message> const& message, std::optional<std::uint16_t> handle)
{
    if (!message->needResponse())
        return;
    if (handle)
        trackMessageRun(message, *handle, RunPurpose::Receive);
    else
        answerWithError(message, "onReceive could not start");
}

void System::completeMessageRuns(MessageReport const& report)
{
    if (runningMessages.empty())
        return;
    // The list of a pass before keeps its room; a report that enters here
    // again finds it taken and makes its own. The ended runs leave the list
    // of runs before their messages go on: it hands its shares over, and no
    // look-up finds them again.
    std::vector<FinishedRun> finished = std::move(finishedRuns);
    runningMessages.takeEnded([](MessageRun const& run) { return IExec::dropResult(run.handle); },
                              [&](MessageRuns::Entry&& entry) {
                                  finished.push_back({std::move(entry.first), entry.second.purpose});
                              });
    for (auto& [message, purpose] : finished) {
        switch (purpose) {
        case RunPurpose::Send: {
            std::shared_ptr<Message> sending = message;
            if (sendMessage(sending, nullptr, false, false) == 0)
                std::cerr << "Message " << message->getId() << " was not sent after its onSend\n";
            break;
        }
        case RunPurpose::Response:
            report(message);
            break;
        case RunPurpose::Receive: {
            report(message);
            if (debugLog.load(std::memory_order_relaxed))
                debugLine("Sending response to " + message->getSenderString());
            respond(std::move(message));
            break;
        }
        }
    }
    finished.clear();
    finishedRuns = std::move(finished);
}

} // namespace qv2core
