#pragma once

// The serial-port classes that the USB gate drives by name through the host:
// SerialDevice (the list of the machine's serial devices) and SerialHelper
// (one connection). Both are plain plug-in objects without a toolkit, so the
// engine node and the application share them; a host offers them by
// registering registerSerialClasses' classes.

#include "engine/io/LoopWatch.h"
#include "engine/io/SerialPort.h"
#include "engine/io/SerialPortList.h"
#include "ravik/rvk/Host.h"
#include "ravik/rvk/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv2core {

// One attached serial device. The engine keys connections by
// InputDriverName and files a device's input under Name.
class SerialDevice : public rvk::Object {
public:
    using Info = SerialPortEntry;
    using Lister = std::function<std::vector<Info>()>;

    SerialDevice() = default;
    explicit SerialDevice(Info info) : info(std::move(info)) {}
    std::string className() const override { return "SerialDevice"; }
    std::shared_ptr<rvk::TypeDescription const> describe() const override;

    // The index of the last attached device (-1 for none), listed anew.
    static std::int64_t LastIndex();
    // The device at an index of the last listing; null outside it.
    static std::shared_ptr<SerialDevice> At(std::int64_t index);
    // Replaces how devices are listed (tests list pty pairs, which the
    // system does not enumerate); an empty lister restores the system's.
    static void setLister(Lister lister);
    // The serial ports of this machine (listSerialPorts).
    static std::vector<Info> systemDevices();
    // A device for a node named by its path, listed or not: its path is
    // also its InputDriverName, its last step its Name. Whether the node is
    // a terminal shows when it is opened.
    static std::shared_ptr<SerialDevice> ForPath(std::string const& path);

    Info info;
};

// A serial connection: the device, its line settings and control lines,
// and the event DataReceived, raised on the host's main thread while input
// waits. The host's loop watches the port's descriptor for input and for
// the line's end; until it has taken the watch up (or on a host that cannot
// watch descriptors) host timers poll the port instead, and they also send
// buffered output the line has not taken yet. No thread of its own ever
// calls into the engine. Writes may come from any thread and never wait.
class SerialHelper : public rvk::Object {
public:
    using Handler = std::function<void(SerialHelper&)>;

    SerialHelper() = default;
    ~SerialHelper() override;
    std::string className() const override { return "SerialHelper"; }
    bool isA(std::string_view name) const override;
    std::shared_ptr<rvk::TypeDescription const> describe() const override;

    void SetDevice(std::shared_ptr<SerialDevice> device) { Device = std::move(device); }
    void Reset();
    // Opens the device; false (LastErrorCode and LastErrorMessage set) when
    // it cannot be opened.
    bool Connect();
    void Close();
    std::string ReadAll();
    // Output is buffered and written as the line takes it, so neither call
    // waits for the device; false once the line failed.
    bool Write(std::string const& data);
    bool Flush();
    // Output written but not yet taken by the line.
    std::int64_t BytesLeftToSend() const;
    std::int64_t BytesAvailable() const;
    bool isOpen() const;
    bool hungUp() const;
    // Whether the host's loop watches the port for input now.
    bool inputWatched() const { return inputWatch.watched(); }

    // Attaches or detaches the handler of DataReceived (one at a time).
    void addDataReceived(Handler handler);
    void removeDataReceived();
    bool hasDataReceived() const { return static_cast<bool>(dataReceived); }

    std::shared_ptr<SerialDevice> Device;
    std::int64_t Baud = 9600;
    std::int64_t StopBit = 0;
    std::int64_t Bits = 3;
    bool DTR = true;
    bool XON = false;
    bool RequestToSend = true;
    std::int64_t LastErrorCode = 0;
    std::string LastErrorMessage;

    // How often an open port with a handler is looked at.
    static constexpr int PollMs = 5;

private:
    // Host timers and the watch: only on the host's main thread.
    void arm();
    void disarm();
    void poll();
    // Asks the host's loop to watch the port for input.
    void watchInput();
    void endInputWatch();
    // On the host's loop: input came, or the line reached its end.
    void readable();
    // What input and the line's state look like now: bytes waiting, or
    // whether the far end is gone.
    struct LineState {
        std::size_t waiting = 0;
        bool gone = false;
    };
    LineState lineState();
    // Hands waiting input to the DataReceived handler; true when the
    // handler took all of it.
    bool raiseDataReceived();
    // Sends what the line takes now; portLock held.
    bool sendBuffered();
    // Asks the host's loop to send what the line has not taken yet (any
    // thread).
    void askFlush();

    // Guards the port and the output: writes come from any thread while
    // the host's loop reads.
    mutable std::mutex portLock;
    SerialPort port;
    std::string output;
    Handler dataReceived;
    rvk::Host::TimerId timer = 0;
    rvk::Host* timerHost = nullptr;
    LoopWatch inputWatch;
    // Whether a watch was asked for and not ended (main thread).
    bool inputWatchAsked = false;
    std::atomic<bool> flushAsked{false};
};

// The classes "SerialDevice" and "SerialHelper" with their constructors,
// for a host to offer under those names.
void registerSerialClasses(rvk::Host& host);

} // namespace qv2core
