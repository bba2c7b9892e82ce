/*
 * Carries engine objects over the host's serial ports. connect opens a port and records it in the
 * gate's connection table and in a process-wide owner table; input then passes from the port's
 * handler through receiveFrom into a bounded queue that getIncData empties. Outgoing packets reach
 * dataOut, which writes them to the ports that targetsOf picks, and writePendingOutput later
 * flushes what a port could not take at once. tableLock guards connections, routes and
 * objectTakers, incomingLock the input queue, and registryLock the process-wide tables.
 * registryLock and tableLock are not held together here, and detach takes both in turn, so it must
 * be called with neither held.
 */
#include "engine/host/RavikUSBGate.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/host/RavikSystem.h"
#include "engine/io/SerialHelper.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "ravik/rvk/Host.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <optional>

namespace qv2core {

namespace {

// Process-wide: the gates the pump writes for, the owner of every open
// connection (a port's input goes to its gate), and the serial log that
// the pump hands to the application.
std::mutex registryLock;
// Weak entries, so that being listed does not keep a gate alive. Callers hold registryLock while
// they use the returned reference.
std::vector<std::weak_ptr<RavikUSBGate>>& liveGates()
{
    static std::vector<std::weak_ptr<RavikUSBGate>> gates;
    return gates;
}
// The key is the bare address of the connection helper. An entry has to go before its helper is
// freed, or a later helper at the same address would be taken for the old gate's; detach sees to
// that. Used under registryLock.
std::map<rvk::Object const*, std::weak_ptr<RavikUSBGate>>& driverConnect()
{
    static std::map<rvk::Object const*, std::weak_ptr<RavikUSBGate>> owners;
    return owners;
}

// Bounds the table of learned senders, which grows with every new sender name. With 256 routes
// known, the 257th sender pushes out the table's first entry; an object for the sender pushed out
// is then matched by its own name in targetsOf.
constexpr std::size_t MaxRoutes = 256;

// Members of host objects, looked up by name as the framework offers them.
std::shared_ptr<rvk::TypeDescription const> typeOfObject(rvk::Object& object)
{
    rvk::Host* host = rvk::Host::current();
    return host ? host->typeOf(object) : object.describe();
}

// The result points into the type description that `held` keeps alive for this thread. The next
// lookup on the same thread replaces `held`, so use the pointer at once and do not store it.
rvk::PropertyDescription const* propertyOf(rvk::Object& object, std::string_view name)
{
    static thread_local std::shared_ptr<rvk::TypeDescription const> held;
    held = typeOfObject(object);
    if (!held)
        return nullptr;
    for (rvk::PropertyDescription const& p : held->properties)
        if (rvk::sameName(p.name, name))
            return &p;
    return nullptr;
}

// An empty result means that the property is missing or cannot be read, which callers can tell
// apart from a property that holds an empty value.
std::optional<rvk::Variant> readProperty(rvk::Object& object, std::string_view name)
{
    rvk::PropertyDescription const* p = propertyOf(object, name);
    if (!p || !p->get)
        return std::nullopt;
    return p->get(object);
}

bool writeProperty(rvk::Object& object, std::string_view name, rvk::Variant const& value)
{
    rvk::PropertyDescription const* p = propertyOf(object, name);
    if (!p || !p->set)
        return false;
    p->set(object, value);
    return true;
}

// The method is looked up on `typeSource` but invoked on `object`. The two differ for a method
// that needs no instance: attachedDevices passes null with its probe as the type source to call
// At. An empty result means that there is no host or no such method, not that the call failed.
std::optional<rvk::Variant> callMethod(rvk::Object* object, rvk::Object& typeSource, std::string_view declaration,
                                       std::vector<rvk::Variant> const& args)
{
    rvk::Host* host = rvk::Host::current();
    rvk::MethodDescription const* method = host ? host->loadObjectMethod(typeSource, declaration) : nullptr;
    if (!method || !method->invoke)
        return std::nullopt;
    return method->invoke(object, args);
}

std::optional<rvk::Variant> call(rvk::Object& object, std::string_view declaration,
                                 std::vector<rvk::Variant> const& args = {})
{
    return callMethod(&object, object, declaration, args);
}

// The attached devices as InputDriverName -> device, through the framework's
// SerialDevice class: LastIndex of a new instance, then At(0..LastIndex).
std::map<std::string, std::shared_ptr<rvk::Object>> attachedDevices()
{
    std::map<std::string, std::shared_ptr<rvk::Object>> devices;
    rvk::Host* host = rvk::Host::current();
    std::shared_ptr<rvk::Object> probe = host ? host->createInstance("SerialDevice") : nullptr;
    if (!probe)
        return devices;
    std::optional<rvk::Variant> last = readProperty(*probe, "LastIndex");
    if (!last)
        return devices;
    // LastIndex is inclusive: 2 gives three devices, 0 to 2, and -1 gives none. Entries that are
    // not objects or have no InputDriverName are left out, and of two devices with the same name
    // emplace keeps the first.
    for (std::int64_t i = 0; i <= last->Int64Value(); ++i) {
        std::optional<rvk::Variant> device =
            callMethod(nullptr, *probe, "At(Index as Integer) As SerialDevice", {rvk::Variant(i)});
        if (!device || !device->IsObject())
            continue;
        std::shared_ptr<rvk::Object> found = device->ObjectValue();
        std::optional<rvk::Variant> name = readProperty(*found, "InputDriverName");
        if (name)
            devices.emplace(name->StringValue(), found);
    }
    return devices;
}

// A port given by its path rather than by a listed name: any terminal
// device, a pty included, whether or not the system lists it.
bool isPortPath(std::string const& port)
{
    // Only an absolute path counts, so a bare name such as "ttyUSB0" has to match a listed device
    // instead. The empty test must come first, as front() on an empty string is undefined.
    struct stat info{};
    return !port.empty() && port.front() == '/' && ::stat(port.c_str(), &info) == 0;
}

// The node behind a port's path with every link followed, so that two names
// of one device (its node and a stable link to it) are known as one.
std::string nodeBehind(std::string const& path)
{
    // realpath needs a buffer of PATH_MAX bytes. When it fails, for instance because the name is
    // no path at all, the name is returned unchanged and connect compares it as plain text.
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string pathOfDevice(rvk::Object& device, std::string const& port)
{
    auto* serial = dynamic_cast<SerialDevice*>(&device);
    return serial && !serial->info.path.empty() ? serial->info.path : port;
}

// This name is the peer name for input and what targetsOf compares routes with; it may differ from
// the port name that keys the connection table. Empty when the helper has no device or the device
// no name.
std::string deviceNameOf(rvk::Object& helper)
{
    std::optional<rvk::Variant> device = readProperty(helper, "Device");
    if (!device || !device->IsObject())
        return {};
    std::optional<rvk::Variant> name = readProperty(*device->ObjectValue(), "Name");
    return name ? name->StringValue() : std::string();
}

} // namespace

// ------------------------------------------------------------------ USBPort

namespace RI20 {

USBPort::USBPort() = default;

USBPort::USBPort(std::shared_ptr<RavikUSBGate> const& gate)
{
    attachTo(gate);
}

std::shared_ptr<USBPort> USBPort::create()
{
    return faceWithNewDriver<USBPort, RavikUSBGate>();
}

void USBPort::SendObject(std::shared_ptr<Obj> const& obj, std::string const& receiver)
{
    // Nothing is sent, and nothing reported, when the face has no gate behind it or the object
    // carries no engine data.
    auto gate = std::dynamic_pointer_cast<RavikUSBGate>(engineDriver());
    if (gate && obj && obj->classData)
        gate->sendObject(receiver, obj->classData);
}

} // namespace RI20

// --------------------------------------------------------------- the gate

RavikUSBGate::RavikUSBGate() = default;

RavikUSBGate::~RavikUSBGate()
{
    // The table is emptied under the lock and the ports are closed after it is released, because
    // detach takes tableLock itself.
    std::map<std::string, ConnectionPtr> left;
    {
        std::lock_guard guard(tableLock);
        left.swap(connections);
    }
    for (auto& [port, connection] : left)
        detach(*connection, true);
}

// A face the gate made itself is held strongly in ownedHost; one handed in through adoptHost is
// held weakly, so the gate does not prolong its life. The result is therefore null once an adopted
// face is gone.
std::shared_ptr<RI20::USBPort> RavikUSBGate::hostObject() const
{
    return ownedHost ? ownedHost : host.lock();
}

void RavikUSBGate::adoptHost(std::shared_ptr<RI20::USBPort> const& face)
{
    ownedHost.reset();
    host = face;
}

void RavikUSBGate::init(IOCon* from)
{
    // Read before the base call, so that nothing MultiGate::init does to initDone can change the
    // answer. A repeated init sets the sizes and runs the base again, but makes no second face and
    // does not register the gate twice.
    bool const first = !initDone;
    ownSendThread = false;
    mainBufferSize = 512;
    peerBufferSize = 512;
    MultiGate::init(from);
    if (!from)
        member("cfg")["startEnabled"] = true;
    if (!first)
        return;
    auto shared = std::dynamic_pointer_cast<RavikUSBGate>(self());
    if (!hostObject() && shared) {
        ownedHost = std::make_shared<RI20::USBPort>(shared);
        host = ownedHost;
        ownedHost->Init(nullptr);
    }
    if (shared) {
        using F = ObjFunction2<RavikUSBGate>;
        F::Create(&RavikUSBGate::connect, shared, "port", "connect");
        F::Create(&RavikUSBGate::disconnect, shared, "port", "disconnect");
        std::lock_guard guard(registryLock);
        auto& gates = liveGates();
        // Gates do not take themselves off the list when they are destroyed; their expired entries
        // are swept out here, when the next gate registers.
        gates.erase(std::remove_if(gates.begin(), gates.end(), [](auto const& g) { return g.expired(); }), gates.end());
        gates.push_back(shared);
    }
}

PNewValue RavikUSBGate::enable()
{
    gateUp();
    return MultiGate::enable();
}

PNewValue RavikUSBGate::disable()
{
    gateDown();
    return MultiGate::disable();
}

std::vector<std::string> RavikUSBGate::connectedPorts() const
{
    std::lock_guard guard(tableLock);
    std::vector<std::string> names;
    for (auto const& [port, connection] : connections)
        names.push_back(port);
    return names;
}

void RavikUSBGate::removeFromList(PNewValue list, std::string const& name)
{
    PNewValue rebuilt(V_LIST);
    bool removed = false;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        std::string entry = static_cast<std::string>(list[static_cast<long long>(i)]);
        logLine("Testing " + entry);
        if (!removed && entry == name) {
            removed = true;
            continue;
        }
        rebuilt.push_back(entry);
    }
    list = rebuilt;
}

// With A and B attached, and B and a port opened by its path connected, "connected" holds B and
// the path while "disconnected" holds only A. A port opened by path is in no list once it is
// closed, unless the system lists it under that name.
void RavikUSBGate::refreshLists(std::map<std::string, std::string> const& present)
{
    PNewValue connectedList(V_LIST);
    PNewValue disconnectedList(V_LIST);
    {
        std::lock_guard guard(tableLock);
        for (auto const& [port, connection] : connections)
            connectedList.push_back(port);
        for (auto const& [port, name] : present)
            if (!connections.count(port))
                disconnectedList.push_back(port);
    }
    member("var")["connected"] = connectedList;
    member("var")["disconnected"] = disconnectedList;
}

PNewValue RavikUSBGate::update(PNewValue& params)
{
    if (!getEnabled())
        return errorValue("USB not enabled");
    std::map<std::string, std::string> present;
    for (auto const& [port, device] : attachedDevices())
        present.emplace(port, std::string());
    // Vanished connections are moved out of the table under the lock and closed after it, since
    // detach locks the table again. The shared pointers kept here hold the helpers alive until
    // then.
    std::vector<ConnectionPtr> vanished;
    {
        std::lock_guard guard(tableLock);
        for (auto it = connections.begin(); it != connections.end();) {
            // A line that hung up stays dead even when a port of its name is
            // back (a board that reset, a cable plugged in again): that port
            // is a new one, to be connected anew.
            auto* serial = dynamic_cast<SerialHelper*>(it->second->helper.get());
            bool const there = present.count(it->first) || (it->second->byPath && isPortPath(it->first));
            if (there && !(serial && serial->hungUp())) {
                ++it;
                continue;
            }
            vanished.push_back(it->second);
            it = connections.erase(it);
        }
    }
    // A port that went away is closed and forgotten everywhere, so neither
    // its input handler nor the pump reaches it again.
    for (ConnectionPtr const& connection : vanished) {
        logLine("USB port " + connection->port + " is gone");
        detach(*connection, true);
    }
    refreshLists(present);
    MultiGate::update(params);
    return Error::OK;
}

// The caller has already taken the connection out of the table. The input handler goes first, so
// that closing cannot call back into the gate; the owner entry goes while the connection still
// holds the helper, so its address cannot yet belong to another one.
void RavikUSBGate::detach(Connection& connection, bool close)
{
    if (auto* serial = dynamic_cast<SerialHelper*>(connection.helper.get()))
        serial->removeDataReceived();
    if (close && connection.helper)
        call(*connection.helper, "Close()");
    {
        std::lock_guard guard(registryLock);
        driverConnect().erase(connection.helper.get());
    }
    std::lock_guard guard(tableLock);
    connection.fullSince.reset();
}

PNewValue RavikUSBGate::connect(PNewValue& params)
{
    if (!getEnabled())
        return errorValue("USB not enabled");
    std::string const port = static_cast<std::string>(params["port"]);
    std::map<std::string, std::shared_ptr<rvk::Object>> devices = attachedDevices();
    logLine("Connecting to " + port);
    {
        std::lock_guard guard(tableLock);
        if (connections.count(port))
            return errorValue("Allready connected.");
    }
    std::shared_ptr<rvk::Object> device;
    bool byPath = false;
    if (auto found = devices.find(port); found != devices.end()) {
        device = found->second;
    } else if (isPortPath(port)) {
        device = SerialDevice::ForPath(port);
        byPath = true;
    } else {
        // Refreshes the port lists before failing, so that a script that asked for an unknown port
        // can read the current ones.
        update(params);
        return errorValue("Port not found");
    }
    // One device opened twice (by its node and by a link to it) would have
    // its input split between the two.
    std::string const node = nodeBehind(pathOfDevice(*device, port));
    {
        std::lock_guard guard(tableLock);
        for (auto const& [name, open] : connections)
            if (open->node == node)
                return errorValue("Allready connected as " + name + ".");
    }
    logLine("Found port, searching for safeConnect");
    rvk::Host* hostNow = rvk::Host::current();
    std::shared_ptr<rvk::Object> helper = hostNow ? hostNow->createInstance("SerialHelper") : nullptr;
    auto* serial = dynamic_cast<SerialHelper*>(helper.get());
    if (!serial) {
        debugLine("FAILED to create SerialConnection");
        return errorValue("FAILED to create SerialHelper");
    }
    // The property is tried first; the setter method is the fallback for a helper that offers no
    // writable "Device".
    if (!writeProperty(*helper, "Device", rvk::Variant(device))) {
        debugLine("failed to set device");
        call(*helper, "setDevice(serialD as SerialDevice)", {rvk::Variant(device)});
    }
    if (!writeProperty(*helper, "Baud", rvk::Variant(std::int64_t{115200})))
        debugLine("failed to set baud");
    writeProperty(*helper, "StopBit", rvk::Variant(std::int64_t{-1}));
    writeProperty(*helper, "DTR", rvk::Variant(false));
    writeProperty(*helper, "Bits", rvk::Variant(std::int64_t{3}));
    writeProperty(*helper, "XON", rvk::Variant(false));
    std::weak_ptr<RavikUSBGate> weakGate = std::dynamic_pointer_cast<RavikUSBGate>(self());
    // The handler captures nothing and finds its gate by the helper's address on each call, so an
    // open port does not keep its gate alive. `owner` is declared outside the locked block on
    // purpose: if it turns out to be the last reference, the gate's destructor runs after
    // registryLock is released, and that destructor needs the lock.
    serial->addDataReceived([](SerialHelper& con) {
        std::shared_ptr<RavikUSBGate> owner;
        {
            std::lock_guard guard(registryLock);
            auto it = driverConnect().find(&con);
            if (it != driverConnect().end())
                owner = it->second.lock();
        }
        if (!owner) {
            logLine("Input driver not found");
            return;
        }
        owner->receiveFrom(con);
    });
    std::shared_ptr<RI20::USBPort> face = hostObject();
    // A safeConnect set on the face replaces the whole opening sequence in the other branch,
    // including both resets. If either way fails, only the handler has to be undone, because
    // neither table knows the port yet.
    if (face && face->safeConnect) {
        if (!face->safeConnect(helper)) {
            serial->removeDataReceived();
            return errorValue("Connect failed");
        }
    } else {
        call(*helper, "Reset()");
        std::optional<rvk::Variant> opened = call(*helper, "Connect()");
        if (!opened || !opened->BooleanValue()) {
            std::string const reason = serial->LastErrorMessage;
            logLine("USB connect to " + port + " failed: " + reason);
            serial->removeDataReceived();
            return errorValue("Connect failed: " + reason);
        }
        writeProperty(*helper, "RequestToSend", rvk::Variant(false));
        call(*helper, "Reset()");
        if (readProperty(*helper, "BytesAvailable"))
            logLine("BytesAvailable loaded");
    }
    auto connection = std::make_shared<Connection>();
    connection->port = port;
    connection->node = node;
    connection->byPath = byPath;
    connection->deviceName = deviceNameOf(*helper);
    connection->helper = helper;
    // The same object as `helper`, already cast. It is a bare pointer that is valid only as long
    // as `helper` holds the object, so the two must change together.
    connection->serial = serial;
    {
        std::lock_guard guard(tableLock);
        connections[port] = connection;
    }
    {
        std::lock_guard guard(registryLock);
        driverConnect()[helper.get()] = weakGate;
    }
    PNewValue var = member("var");
    if (var["connected"].Type() != V_LIST)
        var["connected"] = PNewValue(V_LIST);
    var["connected"].push_back(port);
    if (var["disconnected"].Type() == V_LIST)
        removeFromList(var["disconnected"], port);
    debugLine("returning OK");
    return Error::OK;
}

PNewValue RavikUSBGate::disconnect(PNewValue& params)
{
    if (!getEnabled())
        return errorValue("USB not enabled");
    std::string const port = static_cast<std::string>(params["port"]);
    // The first update drops ports that have gone, so asking for one of them ends in "Not
    // connected". The second, after closing, moves the port over to the disconnected list if it is
    // still attached.
    update(params);
    ConnectionPtr connection;
    {
        std::lock_guard guard(tableLock);
        auto found = connections.find(port);
        if (found == connections.end())
            return errorValue("Not connected to " + port);
        connection = found->second;
        connections.erase(found);
    }
    detach(*connection, true);
    update(params);
    return Error::OK;
}

void RavikUSBGate::receiveFrom(rvk::Object& helper)
{
    // With the engine-transfer switch off the bytes stay in the port.
    if (!qvEnable.load())
        return;
    std::string const name = deviceNameOf(helper);
    std::optional<rvk::Variant> bytes = call(helper, "ReadAll(encoding as TextEncoding = Nil) As String", {rvk::Variant()});
    if (!bytes) {
        debugLine("ReadAll not found");
        return;
    }
    std::string chunk = bytes->StringValue();
    if (chunk.empty())
        return;
    {
        std::lock_guard guard(incomingLock);
        // The chunk is already read from the port, so when it does not fit it is lost as a whole;
        // no part of it is queued. A chunk that fills the queue exactly to MaxPendingInput is
        // still accepted.
        if (incomingBytes + chunk.size() > MaxPendingInput) {
            logLine("USB input from " + name + " dropped: the transfer thread is behind");
            return;
        }
        incomingBytes += chunk.size();
        incoming.emplace_back(name, std::move(chunk));
    }
    // Read on the host's loop: framed here, so that what came reaches the
    // pump without a hand-over.
    System::ioHandler.passNowOver(selfGate());
}

bool RavikUSBGate::getIncData(std::string& peer, std::string& bytes)
{
    std::lock_guard guard(incomingLock);
    if (incoming.empty())
        return false;
    peer = std::move(incoming.front().first);
    bytes = std::move(incoming.front().second);
    incoming.pop_front();
    // `bytes` holds the moved chunk by now, so its size is what receiveFrom added. The two must
    // stay paired, or the limit there would drift away from what is really queued.
    incomingBytes -= bytes.size();
    return true;
}

void RavikUSBGate::dataReceived(std::string const& peer, std::string_view bytes)
{
    // Waits one second at most and then gives up this text, so that a reader holding the log
    // cannot stall reception for good.
    std::unique_lock guard(RavikSystem::usbLogProtect, std::defer_lock);
    if (!guard.try_lock_for(std::chrono::milliseconds(1000))) {
        logLine("Serial log of " + peer + " dropped: the log is busy");
        return;
    }
    std::string& text = RavikSystem::usbLog[peer];
    text.append(bytes);
    // A device that prints while nobody takes the log keeps only its latest
    // output.
    if (text.size() > MaxLogPerDevice)
        text.erase(0, text.size() - MaxLogPerDevice);
}

bool RavikUSBGate::notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object)
{
    // Learns where a sender can be reached: after a message from X arrives on device D, objects
    // for X go to D alone. The latest message wins, so a sender that moves to another port is
    // followed. Updating a known sender never evicts an entry, even in a full table.
    if (auto message = std::dynamic_pointer_cast<Message>(object)) {
        std::string const sender = message->getSenderString();
        logLine("USB is mapping " + sender + " to " + peer);
        std::lock_guard guard(tableLock);
        if (!routes.count(sender) && routes.size() >= MaxRoutes)
            routes.erase(routes.begin());
        routes[sender] = peer;
    }
    return MultiGate::notifyReceived(peer, object);
}

// Call with tableLock held. A peer without a route is itself taken as a device name. With ports A
// and B open and X routed to A, an object for X goes to A; once A is closed nothing matches and it
// goes to B.
std::vector<RavikUSBGate::ConnectionPtr> RavikUSBGate::targetsOf(std::string const& peer) const
{
    // The port the receiver last spoke on; every port while there is none.
    auto route = routes.find(peer);
    std::string const& device = route != routes.end() ? route->second : peer;
    std::vector<ConnectionPtr> targets;
    for (auto const& [port, connection] : connections)
        if (connection->deviceName == device)
            targets.push_back(connection);
    if (targets.empty())
        for (auto const& [port, connection] : connections)
            targets.push_back(connection);
    return targets;
}

bool RavikUSBGate::readyForObject(std::string const& peer)
{
    std::lock_guard guard(tableLock);
    auto const now = std::chrono::steady_clock::now();
    auto const wait = std::chrono::milliseconds(fullPortWaitMs.load());
    // The object waits in the transfer thread's queue while a port it goes
    // to is full, until that port has been full too long; dataOut then
    // drops it for that port.
    for (ConnectionPtr const& target : targetsOf(peer)) {
        if (!target->full())
            continue;
        if (!target->fullSince)
            target->fullSince = now;
        if (now - *target->fullSince < wait)
            return false;
    }
    return true;
}

// A connection without a serial helper never counts as full. Reaching MaxPendingOutput exactly
// already does.
bool RavikUSBGate::Connection::full() const
{
    return serial && static_cast<std::size_t>(serial->BytesLeftToSend()) >= MaxPendingOutput;
}

std::size_t RavikUSBGate::dataOut(std::string const& peer, std::string_view bytes)
{
    if (!getEnabled())
        return 0;
    std::lock_guard guard(tableLock);
    // The ports are chosen once, on an object's first packet, and kept in objectTakers for the
    // packets that follow, so a route learned in between cannot split an object. For three packets
    // with A free and B full at the first, A gets all three and B none, even if B has room by the
    // second.
    if (IOHandler::opensObject(bytes)) {
        objectTakers.clear();
        for (ConnectionPtr const& target : targetsOf(peer)) {
            if (!target->full())
                objectTakers.push_back(target);
            else
                logLine("USB object for " + peer + " dropped on " + target->port +
                        ": the port's output has not been taken for " + std::to_string(fullPortWaitMs.load()) +
                        " ms");
        }
    }
    if (objectTakers.empty())
        return 0;
    logLine("Serial flush size:" + std::to_string(bytes.size()));
    // A port that took the first packet of an object takes all of it, full
    // or not: the receiver can use no part of an object.
    std::string const block(bytes);
    for (ConnectionPtr const& target : objectTakers) {
        // The port may have been closed, or closed and opened again under the same name, since the
        // first packet. A new connection has not seen the start of the object, so the pointers are
        // compared and not just the names.
        auto open = connections.find(target->port);
        if (open == connections.end() || open->second != target || !target->serial)
            continue;
        if (!target->serial->Write(block))
            logLine("Write to " + target->port + " failed");
        else if (target->serial->BytesLeftToSend() > 0)
            outputWaiting.store(true, std::memory_order_release);
    }
    if (IOHandler::closesObject(bytes, TransferSize()))
        objectTakers.clear();
    return bytes.size();
}

std::size_t RavikUSBGate::writePending()
{
    // Flushing happens on a copy of the list without tableLock, so a slow port does not hold up
    // dataOut or update. The copies keep the helpers alive if a port is disconnected meanwhile.
    std::vector<ConnectionPtr> open;
    {
        std::lock_guard guard(tableLock);
        for (auto const& [port, connection] : connections)
            if (connection->serial)
                open.push_back(connection);
    }
    std::size_t holding = 0;
    bool roomAgain = false;
    for (ConnectionPtr const& connection : open) {
        bool const wasFull = connection->full();
        connection->serial->Flush();
        if (connection->serial->BytesLeftToSend() > 0)
            ++holding;
        // True only when a port crosses from full to not full. If A drops below the limit but
        // still holds bytes and B empties, the result is 1 and the transfer thread is woken.
        roomAgain = roomAgain || (wasFull && !connection->full());
    }
    // Objects held back for room can go on.
    if (roomAgain)
        System::ioHandler.wakeUp();
    return holding;
}

std::size_t RavikUSBGate::writePendingOutput()
{
    // The flag is shared by all gates and cleared before the flush, not after it: a packet that
    // dataOut leaves unsent during the flush sets it again, whereas clearing at the end would wipe
    // that out and strand the bytes. It is also set again below while any port still holds output.
    if (!outputWaiting.exchange(false, std::memory_order_acq_rel))
        return 0;
    // The gates are held strongly here, so none can be destroyed during its flush, and
    // registryLock is free while the ports are written.
    std::vector<std::shared_ptr<RavikUSBGate>> gates;
    {
        std::lock_guard guard(registryLock);
        for (auto const& weak : liveGates())
            if (auto gate = weak.lock())
                gates.push_back(gate);
    }
    std::size_t holding = 0;
    for (auto const& gate : gates)
        holding += gate->writePending();
    if (holding > 0)
        outputWaiting.store(true, std::memory_order_release);
    return holding;
}

std::map<std::string, std::string> RavikUSBGate::takeSerialLog()
{
    std::map<std::string, std::string> taken;
    // Unlike dataReceived this waits for the lock without a limit, but holds it just for the swap.
    // The swap leaves the shared log empty, so each text is handed out once.
    std::lock_guard guard(RavikSystem::usbLogProtect);
    taken.swap(RavikSystem::usbLog);
    return taken;
}

} // namespace qv2core
