#pragma once

#include "engine/host/HostDriverFace.h"
#include "engine/system/MultiGate.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rvk {
class Object;
}

namespace qv2core {

class RavikUSBGate;
class SerialHelper;

namespace RI20 {

// The host face of a USB gate. Made by host code, it makes and owns a new
// gate; made by a gate's init, the gate owns it.
class USBPort : public HostDriverFace {
public:
    USBPort();
    // The face of an existing gate (the gate keeps it).
    explicit USBPort(std::shared_ptr<RavikUSBGate> const& gate);
    std::string className() const override { return "RI20.USBPort"; }
    std::string Name() override { return "USB"; }
    // Hands the engine object to the gate for the receiver; the result is
    // dropped.
    void SendObject(std::shared_ptr<Obj> const& obj, std::string const& receiver);

    // A host object with a new gate of its own.
    static std::shared_ptr<USBPort> create();

    // Host code's handler of the event safeConnect: when attached, it opens
    // the configured connection itself and answers whether it succeeded.
    std::function<bool(std::shared_ptr<rvk::Object> const& con)> safeConnect;

protected:
    std::vector<std::string_view> lineage() const override { return {"RI20.USBPort", "RI20.Obj"}; }
};

} // namespace RI20

// The engine gate to the devices on the computer's serial ports: each open
// port is one peer, driven through a host SerialHelper. The I/O handler
// frames objects onto the ports' byte streams; the gate only moves bytes
// between it and the ports:
//  - input read on DataReceived (raised by the host's loop as it comes) is
//    queued for getIncData, tagged with the device's Name, and framed at
//    once on the loop's thread; bytes outside framed objects become the
//    serial log;
//  - output goes straight to the ports, from whichever thread sends, and
//    never waits: what a line does not take waits in its connection and
//    leaves as the line takes it. An object for an engine goes to the port
//    that engine last spoke on, else to every port. Objects go whole or not
//    at all: a port with MaxPendingOutput or more waiting takes no new
//    object, and once it has stayed full for fullPortWaitMs (a device that
//    reads nothing) new objects for it are dropped whole, with a log line.
class RavikUSBGate : public MultiGate {
public:
    RavikUSBGate();
    ~RavikUSBGate() override;

    std::string Idf() const override { return "usb"; }
    void init(IOCon* from) override;
    PNewValue update(PNewValue& params) override;
    PNewValue enable() override;
    PNewValue disable() override;
    void performSend(Entry&) override {}
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override;
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override;
    void dataReceived(std::string const& peer, std::string_view bytes) override;
    bool getIncData(std::string& peer, std::string& bytes) override;
    // False while a port the peer's objects go to is full and has not been
    // full for fullPortWaitMs yet.
    bool readyForObject(std::string const& peer) override;
    // Every packet may go to every port: packets of two objects must never
    // interleave on one of them.
    std::string linkOf(std::string const&) const override { return "usb"; }
    // Writes never wait, so the pump's thread sends its own objects.
    bool movesOnAnyThread() const override { return true; }

    // Script methods, parameter "port": the port's InputDriverName, or the
    // path of any terminal device (a pty included) the system does not
    // list.
    virtual PNewValue connect(PNewValue& params);
    virtual PNewValue disconnect(PNewValue& params);

    // The gate's host face; made by init when the gate has none.
    std::shared_ptr<RI20::USBPort> hostObject() const;
    void adoptHost(std::shared_ptr<RI20::USBPort> const& face);

    // The pump's side, on the host's main thread: sends what the lines of
    // every gate have not taken yet (the host's loop does so too, as room
    // comes); the number of ports that still hold output.
    static std::size_t writePendingOutput();
    // Whether a line was left holding output since the last such flush.
    static bool outputPending() { return outputWaiting.load(std::memory_order_acquire); }
    // The serial log text per device name, taken (the lock is held only
    // while the map is swapped out). The pump hands the same texts to the
    // application as USBLog.
    static std::map<std::string, std::string> takeSerialLog();

    // Bounds: output waiting per port before it takes no new object (an
    // object it took goes in whole beyond it); input waiting for the I/O
    // handler; serial log per device.
    static constexpr std::size_t MaxPendingOutput = 64 * 1024;
    static constexpr std::size_t MaxPendingInput = 1 << 20;
    static constexpr std::size_t MaxLogPerDevice = 64 * 1024;
    // How long objects wait for a full port before they are dropped.
    static constexpr unsigned DefaultFullPortWaitMs = 5000;
    void setFullPortWaitMs(unsigned ms) { fullPortWaitMs.store(ms); }

    // The names of the open ports (test and pane use).
    std::vector<std::string> connectedPorts() const;

private:
    struct Connection {
        std::string port;
        // The node the port's path leads to, every link followed.
        std::string node;
        // Opened by its path, not listed: present while the path is.
        bool byPath = false;
        std::string deviceName;
        std::shared_ptr<rvk::Object> helper;
        // The helper itself, which holds the output the line has not taken.
        SerialHelper* serial = nullptr;
        // Since when the output has been full, while it is.
        std::optional<std::chrono::steady_clock::time_point> fullSince;
        bool full() const;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    // The ports an object for `peer` goes to; tableLock held.
    std::vector<ConnectionPtr> targetsOf(std::string const& peer) const;

    void receiveFrom(rvk::Object& helper);
    void detach(Connection& connection, bool close);
    void refreshLists(std::map<std::string, std::string> const& present);
    std::size_t writePending();
    static void removeFromList(PNewValue list, std::string const& name);

    // Guards the connection table, the output queues and the routes; the
    // transfer thread reads them in dataOut while scripts change them.
    mutable std::mutex tableLock;
    std::map<std::string, ConnectionPtr> connections;
    // The ports taking the object whose packets dataOut is being handed:
    // fixed at its first packet, so that a route learnt or a port opened
    // meanwhile never gets part of an object.
    std::vector<ConnectionPtr> objectTakers;
    std::atomic<unsigned> fullPortWaitMs{DefaultFullPortWaitMs};
    // Sender address (user/project/device) -> the device Name it spoke from.
    std::map<std::string, std::string> routes;

    std::mutex incomingLock;
    std::deque<std::pair<std::string, std::string>> incoming;
    std::size_t incomingBytes = 0;

    std::shared_ptr<RI20::USBPort> ownedHost;
    std::weak_ptr<RI20::USBPort> host;

    static inline std::atomic<bool> outputWaiting{false};
};

} // namespace qv2core
