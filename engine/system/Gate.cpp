#include "engine/system/Gate.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/system/GateRecords.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/system/OStreamBuffer.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <chrono>
#include <iostream>
#include <map>

namespace qv2core {
namespace {

using namespace std::chrono_literals;

// The own send thread waits this long for an entry per pass.
constexpr auto SendWait = 10000ms;

// What each stream wrote to before its text was first forwarded through a
// gate; ending the forwarding puts it back. Used under logStreamLock.
std::map<std::ostream*, std::streambuf*>& unforwardedBuffers()
{
    static std::map<std::ostream*, std::streambuf*> buffers;
    return buffers;
}

} // namespace

Gate::Gate() : Thread(true, 0) {}

Gate::~Gate()
{
    stopAndWait();
}

void Gate::init(IOCon* from)
{
    bool first = !initDone;
    Driver::init(from);
    if (!first)
        return;
    PNewValue cfg = member("cfg");
    if (!from)
        cfg["qvEnable"] = true;
    if (!cfg.contains("qvEnable")) {
        cfg["qvEnable"] = true;
        PNewValue none;
        saveConfig(none);
    }
    ObjFunction2<Gate>::Create(&Gate::logTo, selfGate(), "device,bufferSize", "logTo");
}

PNewValue Gate::enable()
{
    PNewValue result = Driver::enable();
    if (result != Error::OK)
        return result;
    qvEnable.store(static_cast<bool>(member("cfg")["qvEnable"]));
    debugLine("Gate enabled");
    if (ownSendThread)
        start();
    return Error::OK;
}

PNewValue Gate::disable()
{
    PNewValue result = Driver::disable();
    if (result != Error::OK)
        return result;
    debugLine(Idf() + ":Gate disabled");
    if (ownSendThread)
        stop();
    gateDown();
    return Error::OK;
}

void Gate::gateUp()
{
    if (!qvEnable.load())
        return;
    std::shared_ptr<Gate> gate = selfGate();
    if (std::shared_ptr<System> system = System::sys)
        system->gateEnabled(gate);
    if (!ownSendThread)
        System::ioHandler.addGate(gate);
    debugLine("GATE UP NOW");
}

void Gate::gateDown()
{
    if (!qvEnable.load())
        return;
    std::shared_ptr<Gate> gate = selfGate();
    if (std::shared_ptr<System> system = System::sys)
        system->gateDisabled(gate);
    if (!ownSendThread)
        System::ioHandler.removeGate(gate);
}

bool Gate::refusedAsTooLarge(std::shared_ptr<IOObject> const& object) const
{
    // No reader would take it; none of it goes out, so the peer never sees
    // part of an object.
    if (!object || object->withinReaderLimits())
        return false;
    std::cerr << "Object beyond the transfer limits not sent on gate " << getName() << "\n";
    return true;
}

bool Gate::sendObject(std::string const& peer, std::shared_ptr<IOObject> const& object)
{
    if (ownSendThread) {
        if (refusedAsTooLarge(object) || !sendQueue.pushBack(Entry(peer, object), 0))
            return false;
        notify(0);
        return true;
    }
    debugLine("Using new gate version");
    if (!ready.load()) {
        std::cerr << "Gate not ready at the moment\n";
        return false;
    }
    return System::ioHandler.sendObjectOverGate(*this, peer, object, false);
}

bool Gate::handOverObject(std::string const& peer, std::shared_ptr<IOObject> const& object)
{
    // The own queue never waits; a gate that is not ready takes nothing.
    if (ownSendThread || !ready.load())
        return sendObject(peer, object);
    return System::ioHandler.handOver(selfGate(), peer, object);
}

bool Gate::sendPriorityObject(std::string const& peer, std::shared_ptr<IOObject> const& object)
{
    if (refusedAsTooLarge(object) || !sendQueue.pushFront(Entry(peer, object), 0))
        return false;
    notify(0);
    return true;
}

void Gate::run()
{
    // Queuing notifies this thread and a stop ends the wait, so neither
    // waits out the pass.
    Entry entry;
    if (sendQueue.getNext(entry, 0)) {
        OStreamBuffer::SendingGuard forwardedLog(entry.second.get());
        performSend(entry);
        return;
    }
    notifyWait(static_cast<unsigned>(SendWait.count()));
}

bool Gate::notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object)
{
    std::shared_ptr<System> system = System::sys;
    unsigned int uid = object ? object->getUID() : 0;
    if (uid == MESSAGE) {
        // Almost every object of the message class is a plain message, found
        // without a search of the class tree.
        Message const* const plain = Message::exactly(*object);
        std::shared_ptr<Message> message = plain ? std::shared_ptr<Message>(object, const_cast<Message*>(plain))
                                                 : std::dynamic_pointer_cast<Message>(object);
        if (message && system) {
            system->acceptMessage(message, selfGate(), peer);
            debugLine("Gate notify received complete");
            return true;
        }
    } else if (uid == StreamDataUID && system) {
        // Stream data travels one hop, so a link whose peer has no name (a
        // TCP client's server) names its source by the engine at its far
        // end.
        std::static_pointer_cast<StreamData>(object)->idf = peer.empty() ? system->neighbourOver(selfGate()) : peer;
        system->acceptObject(object);
        return true;
    }
    std::cerr << "Gate " << getName() << " dropped a received object of class " << uid << "\n";
    return false;
}

bool Gate::commandReceived(std::string const& peer, std::shared_ptr<GateCommand> const& command)
{
    if (!command)
        return false;
    if (command->command == GateCommand::ProbeAnswer)
        return true;
    if (command->command != GateCommand::Probe)
        return false;
    auto answer = std::make_shared<GateCommand>();
    answer->command = GateCommand::ProbeAnswer;
    sendObject(peer, answer);
    return true;
}

void Gate::objectReceived(std::string const& peer, std::shared_ptr<IOObject> object)
{
    if (object->getUID() == GateCommandUID) {
        auto command = std::static_pointer_cast<GateCommand>(object);
        if (commandReceived(peer, command))
            return;
    }
    notifyReceived(peer, object);
}

void Gate::dataReceived(std::string const&, std::string_view bytes)
{
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("Received some data:" + std::string(bytes));
}

std::streambuf* Gate::registerStream(std::string const& peer, std::ostream& stream, unsigned int size)
{
    // No piece of text fits a size of 0.
    if (size == 0)
        return nullptr;
    // No writer may be inside the buffer that is replaced and deleted.
    std::lock_guard guard(logStreamLock());
    std::streambuf* previous = stream.rdbuf();
    auto* installed = new OStreamBuffer(stream, selfGate(), peer, size);
    stream.rdbuf(installed);
    stream.clear();
    if (dynamic_cast<OStreamBuffer*>(previous))
        delete previous;
    else
        unforwardedBuffers()[&stream] = previous;
    return installed;
}

bool Gate::endStreamForwarding(std::ostream& stream)
{
    std::lock_guard guard(logStreamLock());
    auto* forwarding = dynamic_cast<OStreamBuffer*>(stream.rdbuf());
    if (!forwarding)
        return false;
    auto& buffers = unforwardedBuffers();
    auto const own = buffers.find(&stream);
    stream.rdbuf(own != buffers.end() ? own->second : nullptr);
    if (own != buffers.end())
        buffers.erase(own);
    // A forwarding that failed left the stream refusing text.
    stream.clear();
    delete forwarding;
    return true;
}

PNewValue Gate::logTo(PNewValue& params)
{
    if (!getEnabled())
        return Error::ERRROR;
    PNewValue device = params["device"];
    std::string name = device.Type() == V_NONE ? std::string() : static_cast<std::string>(device);
    if (name.empty())
        return Error::ERRROR;
    auto size = static_cast<std::uint16_t>(params["bufferSize"]);
    // Size 0 is how a peer switches its forwarding off: the log goes back to
    // where it went before, whichever gate forwarded it.
    if (size == 0) {
        endStreamForwarding(std::clog);
        return Error::OK;
    }
    if (registerStream(name + "/Log", std::clog, size))
        return Error::OK;
    return PNewValue(Error::Create(2, "Register log failed, contact your developer of choice"));
}

} // namespace qv2core
