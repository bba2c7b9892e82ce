/*
 * Lists serial ports and drives one of them from the host's loop, and describes both classes to
 * the host. Incoming bytes reach the handler by one of two routes: a loop watch that calls
 * readable(), or a timer that calls poll() as long as the loop does not watch the descriptor.
 * Outgoing bytes gather in output, and what the port does not take at once is sent by the same
 * timer. portLock guards port and output and is released before the handler or the host is called.
 * A port is opened by Connect, and a handler may be added before or after that.
 */
#include "engine/io/SerialHelper.h"

#include <poll.h>

#include <mutex>

namespace qv2core {

namespace {

// Guards both the lister and the last listing.
std::mutex listerLock;
// Kept as a function-local static so that it exists on first use, even during the start-up of
// other static objects.
SerialDevice::Lister& currentLister()
{
    static SerialDevice::Lister lister;
    return lister;
}
// The snapshot that LastIndex takes and At reads, so an index keeps its meaning until the next
// LastIndex.
std::vector<std::shared_ptr<SerialDevice>>& lastListing()
{
    static std::vector<std::shared_ptr<SerialDevice>> listing;
    return listing;
}

rvk::PropertyDescription serialProperty(std::string name, std::string type, std::function<rvk::Variant(rvk::Object&)> get,
                                        std::function<void(rvk::Object&, rvk::Variant const&)> set = nullptr)
{
    rvk::PropertyDescription p;
    p.name = std::move(name);
    p.typeName = std::move(type);
    // SerialDevice is the one object type among these properties; the other type names count as
    // primitive.
    p.isPrimitive = p.typeName != "SerialDevice";
    p.get = std::move(get);
    p.set = std::move(set);
    return p;
}

rvk::MethodDescription serialMethod(std::string name, std::vector<std::string> parameters, std::string result,
                                    std::function<rvk::Variant(rvk::Object*, std::vector<rvk::Variant> const&)> invoke,
                                    bool shared = false)
{
    rvk::MethodDescription m;
    m.name = std::move(name);
    m.parameterTypes = std::move(parameters);
    m.returnType = std::move(result);
    m.invoke = std::move(invoke);
    m.isShared = shared;
    return m;
}

// The cast is unchecked: the object must really be a SerialHelper, as it is when reached through
// this class's own description.
SerialHelper& helperOf(rvk::Object& o)
{
    return static_cast<SerialHelper&>(o);
}

} // namespace

// ------------------------------------------------------------- SerialDevice

std::vector<SerialDevice::Info> SerialDevice::systemDevices()
{
    return listSerialPorts();
}

// Does not look the path up among the listed ports; a path that cannot be opened shows only when
// Connect fails.
std::shared_ptr<SerialDevice> SerialDevice::ForPath(std::string const& path)
{
    return std::make_shared<SerialDevice>(Info{path, serialPortName(path), path});
}

void SerialDevice::setLister(Lister lister)
{
    std::lock_guard guard(listerLock);
    currentLister() = std::move(lister);
}

std::int64_t SerialDevice::LastIndex()
{
    Lister lister;
    {
        // The lister is copied under the lock and called outside it, because a lister that itself
        // called At or setLister would otherwise wait for a lock its own thread holds.
        std::lock_guard guard(listerLock);
        lister = currentLister();
    }
    std::vector<Info> infos = lister ? lister() : systemDevices();
    std::vector<std::shared_ptr<SerialDevice>> listing;
    for (Info& info : infos)
        listing.push_back(std::make_shared<SerialDevice>(std::move(info)));
    std::lock_guard guard(listerLock);
    lastListing() = std::move(listing);
    // Three ports give 2 and none gives -1, so a loop from 0 to the result runs the right number
    // of times.
    return static_cast<std::int64_t>(lastListing().size()) - 1;
}

std::shared_ptr<SerialDevice> SerialDevice::At(std::int64_t index)
{
    std::lock_guard guard(listerLock);
    auto const& listing = lastListing();
    // Before the first LastIndex the listing is empty, so each index gives null. Devices handed
    // out earlier outlive a new listing through their shared pointers.
    if (index < 0 || index >= static_cast<std::int64_t>(listing.size()))
        return nullptr;
    return listing[static_cast<std::size_t>(index)];
}

std::shared_ptr<rvk::TypeDescription const> SerialDevice::describe() const
{
    static auto const type = [] {
        auto t = std::make_shared<rvk::TypeDescription>();
        t->name = "SerialDevice";
        auto device = [](rvk::Object& o) -> SerialDevice& { return static_cast<SerialDevice&>(o); };
        t->properties.push_back(serialProperty("InputDriverName", "String", [device](rvk::Object& o) {
            return rvk::Variant(device(o).info.inputDriverName);
        }));
        t->properties.push_back(
            serialProperty("Name", "String", [device](rvk::Object& o) { return rvk::Variant(device(o).info.name); }));
        // Reading this property scans the ports again and replaces the listing that At uses.
        t->properties.push_back(
            serialProperty("LastIndex", "Integer", [](rvk::Object&) { return rvk::Variant(SerialDevice::LastIndex()); }));
        t->methods.push_back(serialMethod("At", {"Integer"}, "SerialDevice",
                                          [](rvk::Object*, std::vector<rvk::Variant> const& args) {
                                              return args.empty() ? rvk::Variant()
                                                                  : rvk::Variant(SerialDevice::At(args[0].Int64Value()));
                                          },
                                          true));
        return t;
    }();
    return type;
}

// ------------------------------------------------------------- SerialHelper

SerialHelper::~SerialHelper()
{
    // Only the timer needs stopping here; the destructor of inputWatch ends the watch.
    disarm();
}

bool SerialHelper::isA(std::string_view name) const
{
    return rvk::sameName(name, "SerialHelper") || rvk::sameName(name, "SerialConnection");
}

std::int64_t SerialHelper::BytesLeftToSend() const
{
    std::lock_guard guard(portLock);
    return static_cast<std::int64_t>(output.size());
}

std::int64_t SerialHelper::BytesAvailable() const
{
    std::lock_guard guard(portLock);
    return static_cast<std::int64_t>(port.bytesAvailable());
}

bool SerialHelper::isOpen() const
{
    std::lock_guard guard(portLock);
    return port.isOpen();
}

bool SerialHelper::hungUp() const
{
    std::lock_guard guard(portLock);
    return port.hungUp();
}

void SerialHelper::Reset()
{
    std::lock_guard guard(portLock);
    if (!port.isOpen())
        return;
    // Drops what waits in either direction, as the framework's reset does.
    port.readAll();
}

bool SerialHelper::Connect()
{
    LastErrorCode = 0;
    LastErrorMessage.clear();
    if (!Device) {
        LastErrorCode = 105;
        LastErrorMessage = "No Serial Device has been assigned.";
        return false;
    }
    SerialPort::Settings settings;
    settings.baud = static_cast<int>(Baud);
    settings.bits = static_cast<int>(Bits);
    // Only 2 selects two stop bits; 1, 3 or anything else gives one.
    settings.stopBits = StopBit == 2 ? 2 : 1;
    settings.xon = XON;
    std::string error;
    {
        std::lock_guard guard(portLock);
        if (!port.open(Device->info.path, settings, error)) {
            // The code is chosen by the exact text of the port's error, so rewording "Access
            // denied." there would turn 100 into 101 here.
            LastErrorCode = error == "Access denied." ? 100 : error == "Invalid options." ? 102 : 101;
            LastErrorMessage = error;
            return false;
        }
        port.setDTR(DTR);
        port.setRTS(RequestToSend);
    }
    // A watch left from an earlier connection would hold the old descriptor, so it ends first. The
    // timer then covers the input until the loop has taken up the new watch. These calls stand
    // outside the guarded block because arm and watchInput take portLock themselves.
    endInputWatch();
    arm();
    watchInput();
    return true;
}

void SerialHelper::Close()
{
    // Timer and watch are ended before the descriptor closes, so that neither goes on for a closed
    // port. Bytes still in output are dropped unsent.
    disarm();
    endInputWatch();
    std::lock_guard guard(portLock);
    output.clear();
    port.close();
}

std::string SerialHelper::ReadAll()
{
    std::lock_guard guard(portLock);
    return port.readAll();
}

// True means that no write failed, not that everything has left. With 100 bytes of which the port
// takes 60, the other 40 stay in output, the result is true and askFlush arranges the rest. On a
// closed port nothing is buffered.
bool SerialHelper::Write(std::string const& data)
{
    bool sent;
    bool left;
    {
        std::lock_guard guard(portLock);
        if (!port.isOpen())
            return false;
        output += data;
        sent = sendBuffered();
        left = !output.empty();
    }
    if (left)
        askFlush();
    return sent;
}

bool SerialHelper::Flush()
{
    bool sent;
    bool left;
    {
        std::lock_guard guard(portLock);
        sent = sendBuffered();
        left = !output.empty();
    }
    if (left)
        askFlush();
    return sent;
}

// The caller holds portLock. A negative count is a failed write and discards the whole buffer, so
// stale bytes do not go out later; zero means the port takes no more for now, and the remainder
// keeps its order for the next attempt.
bool SerialHelper::sendBuffered()
{
    while (!output.empty()) {
        long const put = port.writeSome(output);
        if (put < 0) {
            output.clear();
            return false;
        }
        if (put == 0)
            break;
        output.erase(0, static_cast<std::size_t>(put));
    }
    return true;
}

void SerialHelper::askFlush()
{
    // Lets many writes share one post: while a request is pending, further calls return here. The
    // posted action clears the flag before it arms the timer, so a later write can ask again.
    if (flushAsked.exchange(true))
        return;
    rvk::Host* host = rvk::Host::current();
    // A weak pointer, so a queued action does not keep a dropped helper alive; it then simply does
    // nothing.
    std::weak_ptr<rvk::Object> weak = weak_from_this();
    bool const posted = host && host->post([weak] {
        if (auto self = std::static_pointer_cast<SerialHelper>(weak.lock())) {
            self->flushAsked.store(false);
            self->arm();
        }
    });
    // Without a loop to post to, the pump's flush sends it.
    if (!posted)
        flushAsked.store(false);
}

void SerialHelper::addDataReceived(Handler handler)
{
    // Replaces an earlier handler. With the port still closed both calls below return without
    // effect, and Connect makes them again.
    dataReceived = std::move(handler);
    arm();
    watchInput();
}

void SerialHelper::removeDataReceived()
{
    dataReceived = nullptr;
    endInputWatch();
    disarm();
}

void SerialHelper::watchInput()
{
    // One request at a time: a second start would end the watch already running and begin anew.
    if (inputWatchAsked || !dataReceived)
        return;
    int fd;
    {
        std::lock_guard guard(portLock);
        if (!port.isOpen() || port.hungUp())
            return;
        fd = port.fd();
    }
    std::weak_ptr<rvk::Object> weak = weak_from_this();
    // A refused request leaves the flag false, so poll can try again on a later tick while the
    // timer carries the input.
    inputWatchAsked = inputWatch.start(fd, [weak] {
        if (auto self = std::static_pointer_cast<SerialHelper>(weak.lock()))
            self->readable();
    });
}

void SerialHelper::endInputWatch()
{
    inputWatch.end();
    // Cleared so that watchInput may start a new watch; left set, input would stay on the timer
    // for good.
    inputWatchAsked = false;
}

// Starts at most one timer, and only if there is work for it. With a watched descriptor and empty
// output none is started; with 40 bytes left to send one is, watched or not.
void SerialHelper::arm()
{
    if (timer != 0)
        return;
    {
        std::lock_guard guard(portLock);
        if (!port.isOpen() || port.hungUp())
            return;
        // Input the host's loop watches needs no timer.
        bool const pollInput = dataReceived && !inputWatch.watched();
        if (!pollInput && output.empty())
            return;
    }
    rvk::Host* host = rvk::Host::current();
    if (!host)
        return;
    std::weak_ptr<rvk::Object> weak = weak_from_this();
    // Remembered because disarm must stop the timer on the host that started it, whichever host is
    // current by then.
    timerHost = host;
    timer = host->startTimer(PollMs, [weak] {
        if (auto self = std::static_pointer_cast<SerialHelper>(weak.lock())) {
            // Zeroed before poll() so that its arm() can start the next tick. If it stayed set,
            // arm() would return at once and polling would end after one round.
            self->timer = 0;
            self->poll();
        }
    });
}

void SerialHelper::disarm()
{
    if (timer != 0 && timerHost)
        timerHost->stopTimer(timer);
    timer = 0;
}

SerialHelper::LineState SerialHelper::lineState()
{
    std::lock_guard guard(portLock);
    LineState state;
    // A closed port counts as gone, so callers stop looking at it.
    if (!port.isOpen())
        return {0, true};
    // A timeout of zero only takes the present state. The call is qualified because the member
    // poll() would hide the system one.
    pollfd wait{port.fd(), POLLIN, 0};
    ::poll(&wait, 1, 0);
    state.waiting = port.bytesAvailable();
    // Unread bytes come before the end of the line: with 5 bytes waiting and POLLHUP set, gone
    // stays false until they are taken. After that, a hang-up or error counts only if the port
    // itself reports it following a read, while POLLNVAL counts outright.
    if (state.waiting == 0 && (wait.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // The far end is gone: nothing will arrive any more.
        port.readAll();
        state.gone = port.hungUp() || (wait.revents & POLLNVAL);
    }
    return state;
}

// Returns true when nothing is left unread or the port was closed, which tells the caller that
// watching the descriptor makes sense again or no longer matters. The caller must have checked
// that a handler is set.
bool SerialHelper::raiseDataReceived()
{
    // The handler may close the port or drop the last reference.
    auto keep = shared_from_this();
    // A copy, so a handler that removes or replaces itself does not destroy the function being
    // run. portLock is not held during the call, since the handler will usually call ReadAll,
    // which takes it.
    Handler handler = dataReceived;
    handler(*this);
    std::lock_guard guard(portLock);
    return !port.isOpen() || port.bytesAvailable() == 0;
}

void SerialHelper::readable()
{
    if (!dataReceived) {
        // The handler was removed before this call came in, so nobody would take the bytes.
        endInputWatch();
        return;
    }
    LineState const state = lineState();
    if (state.gone) {
        // Stop looking instead of being called for the end again and again.
        endInputWatch();
        return;
    }
    if (state.waiting == 0 || raiseDataReceived())
        return;
    // The handler left the input in the port (transfer is off): the loop
    // would call again at once, so a timer looks at it instead, and watches
    // again once it is taken.
    endInputWatch();
    // Must follow endInputWatch: while the descriptor still counted as watched, arm would leave
    // the input out and, with empty output, start no timer.
    arm();
}

void SerialHelper::poll()
{
    {
        std::lock_guard guard(portLock);
        if (!port.isOpen())
            return;
        if (!output.empty())
            sendBuffered();
    }
    // With no handler, or with the loop reading the input, this tick was only for output; arm goes
    // on just as long as some is left.
    if (!dataReceived || inputWatch.watched()) {
        arm();
        return;
    }
    LineState const state = lineState();
    if (state.gone)
        return;
    // Once the port holds nothing unread, the host's loop may watch it.
    if (state.waiting == 0 || raiseDataReceived())
        watchInput();
    // The watch just asked for may not be taken up yet, so the timer goes on; a later tick finds
    // it watched and lets the timer lapse once output is empty.
    arm();
}

std::shared_ptr<rvk::TypeDescription const> SerialHelper::describe() const
{
    static auto const type = [] {
        auto t = std::make_shared<rvk::TypeDescription>();
        t->name = "SerialHelper";
        // The stored accessors capture the member pointer by value, so they stay valid after this
        // builder returns. Connect copies these settings into the port, so a change takes effect
        // at the next Connect.
        auto intProperty = [&](std::string name, std::int64_t SerialHelper::*member) {
            t->properties.push_back(serialProperty(
                name, "Integer", [member](rvk::Object& o) { return rvk::Variant(helperOf(o).*member); },
                [member](rvk::Object& o, rvk::Variant const& v) { helperOf(o).*member = v.Int64Value(); }));
        };
        auto boolProperty = [&](std::string name, bool SerialHelper::*member) {
            t->properties.push_back(serialProperty(
                name, "Boolean", [member](rvk::Object& o) { return rvk::Variant(helperOf(o).*member); },
                [member](rvk::Object& o, rvk::Variant const& v) { helperOf(o).*member = v.BooleanValue(); }));
        };
        t->properties.push_back(serialProperty(
            "Device", "SerialDevice", [](rvk::Object& o) { return rvk::Variant(helperOf(o).Device); },
            [](rvk::Object& o, rvk::Variant const& v) { helperOf(o).Device = v.ObjectValue<SerialDevice>(); }));
        intProperty("Baud", &SerialHelper::Baud);
        intProperty("StopBit", &SerialHelper::StopBit);
        intProperty("Bits", &SerialHelper::Bits);
        boolProperty("DTR", &SerialHelper::DTR);
        boolProperty("XON", &SerialHelper::XON);
        t->properties.push_back(serialProperty(
            "RequestToSend", "Boolean", [](rvk::Object& o) { return rvk::Variant(helperOf(o).RequestToSend); },
            [](rvk::Object& o, rvk::Variant const& v) {
                // Unlike the settings above, this one also goes to the port at once, under
                // portLock because other threads may be writing.
                SerialHelper& helper = helperOf(o);
                helper.RequestToSend = v.BooleanValue();
                std::lock_guard guard(helper.portLock);
                helper.port.setRTS(v.BooleanValue());
            }));
        t->properties.push_back(serialProperty("BytesAvailable", "Integer", [](rvk::Object& o) {
            return rvk::Variant(helperOf(o).BytesAvailable());
        }));
        t->properties.push_back(serialProperty("BytesLeftToSend", "Integer", [](rvk::Object& o) {
            return rvk::Variant(helperOf(o).BytesLeftToSend());
        }));
        t->properties.push_back(serialProperty("LastErrorCode", "Integer",
                                               [](rvk::Object& o) { return rvk::Variant(helperOf(o).LastErrorCode); }));
        using Args = std::vector<rvk::Variant> const&;
        t->methods.push_back(serialMethod("SetDevice", {"SerialDevice"}, "", [](rvk::Object* o, Args args) {
            helperOf(*o).SetDevice(args.empty() ? nullptr : args[0].ObjectValue<SerialDevice>());
            return rvk::Variant();
        }));
        t->methods.push_back(serialMethod("Reset", {}, "", [](rvk::Object* o, Args) {
            helperOf(*o).Reset();
            return rvk::Variant();
        }));
        // The framework raises an I/O exception when the port does not open;
        // across the plug-in interface the outcome is the result instead.
        t->methods.push_back(serialMethod("Connect", {}, "Boolean",
                                          [](rvk::Object* o, Args) { return rvk::Variant(helperOf(*o).Connect()); }));
        t->methods.push_back(serialMethod("Close", {}, "", [](rvk::Object* o, Args) {
            helperOf(*o).Close();
            return rvk::Variant();
        }));
        t->methods.push_back(serialMethod("ReadAll", {"TextEncoding"}, "String",
                                          [](rvk::Object* o, Args) { return rvk::Variant(helperOf(*o).ReadAll()); }));
        t->methods.push_back(serialMethod("Write", {"String"}, "", [](rvk::Object* o, Args args) {
            // A call without arguments gives false before args[0] is touched.
            return rvk::Variant(!args.empty() && helperOf(*o).Write(args[0].StringValue()));
        }));
        t->methods.push_back(
            serialMethod("Flush", {}, "", [](rvk::Object* o, Args) { return rvk::Variant(helperOf(*o).Flush()); }));
        return t;
    }();
    return type;
}

void registerSerialClasses(rvk::Host& host)
{
    host.addClass("SerialDevice", [] { return std::make_shared<SerialDevice>(); });
    // The helper must be owned by a shared pointer: its timer, watch and flush callbacks reach it
    // through weak_from_this, which would be empty otherwise.
    host.addClass("SerialHelper", [] { return std::make_shared<SerialHelper>(); });
}

} // namespace qv2core
