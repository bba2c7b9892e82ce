#pragma once

// The device double for tests: a second engine in a child process
// (qv_engine_node --double, see DeviceFirmware.h) that answers as a device's
// firmware: its own identity, a TCP server gate on a free port of 127.0.0.75
// (or a TCP client gate to a given server), the firmware's script methods on
// drv.sys, stub drivers that record the calls made to them, a journal of
// every request and call, and fault switches. The engine that talks to it
// must have the same user (the TCP server admits only its own user).
//
// Needs no toolkit: engine tests and application tests use it alike.

#include "tests/support/DoubleFault.h"
#include "tests/support/EngineNodes.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// The loopback address a serving double listens on: the first host that an
// engine scanning its network for a server tries (it skips its own,
// 127.0.0.1).
inline constexpr char const* DoubleBindAddress = "127.0.0.75";

struct DoubleOptions {
    std::string user = "test";
    std::string project = "test";
    std::string device = "dev1";
    // drv.sys.env, drv.sys.version and drv.sys.var.starts as a scan reports
    // them.
    std::string env = "ESP32";
    std::string version = "2.0.5";
    long long starts = 0;
    // Bytes of the file-system image that a backup reads.
    std::size_t imageBytes = 5000;
    // What drv.sys.deviceInfo() reports besides the identity: MAC address,
    // installed internal and external SPI RAM, the flash partitions (label
    // to size; marked labels such as "qvapp_1(*)" allowed), the free bytes
    // of the user storage; noPartitions leaves the partition map out. The
    // free heap is drv.sys.var.heapSize.
    std::string macAddress = "24:0A:C4:01:02:03";
    long long intMemory = 327680;
    long long spiMemory = 0;
    long long heapSize = 150000;
    std::vector<std::pair<std::string, long long>> partitions = {
        {"nvs", 24576}, {"otadata", 8192}, {"phy_init", 4096}, {"qvapp_0", 1966080}, {"qvapp_1", 1966080},
        {"storage", 1000000}};
    bool noPartitions = false;
    long long freeSpace = 250000;
    // Driver types the double can load (drv.sys.driverList): type name and
    // driver type id.
    std::vector<std::pair<std::string, unsigned>> offered = {{"dio", 8194}, {"adc", 8198}, {"neopixel", 8199}};
    // Drivers installed and enabled at start: name, type id and the pin it
    // holds in the pin map (-1: none).
    struct Driver {
        std::string name;
        unsigned uid = 0;
        int pin = -1;
    };
    std::vector<Driver> drivers = {{"led", 8194, 2}, {"adc1", 8198, 34}};
    // The name of a real storage driver (type 61458) to load, its one mount
    // "m" on the folder storageFolder() of the save folder; empty for none.
    std::string storage;
    // Fault switches in force from the start (see DoubleFault).
    std::vector<std::string> faults;
    // Empty: the double serves TCP on a free port of 127.0.0.75. Otherwise
    // it is a TCP client of the server at this "127.0.0.1:<port>".
    std::string connectTo;
    // Not empty: the double's USB gate drv.usb also holds the serial port
    // at this path (one end of a socat pty pair), as a board on a cable.
    std::string serialPort;
    bool allowStranger = false;
    bool debug = false;
};

// A request as it arrived at the double: its "cmd", what the fault switches
// did with it ("", "silent", "slow+error", "asleep", ...), its sender's
// address and its other fields as text (scripts and addresses left out,
// "data" as its length).
struct RecordedRequest {
    std::string cmd;
    std::string fault;
    std::string sender;
    std::map<std::string, std::string> fields;
};

// A script method called on the double: "sys" or the stub driver's name,
// the method and its arguments as text.
struct RecordedCall {
    std::string driver;
    std::string method;
    std::vector<std::string> args;

    // "<driver>.<method>(<arg>,<arg>)"
    std::string text() const;
};

class DeviceDouble {
public:
    explicit DeviceDouble(DoubleOptions options = {});
    ~DeviceDouble();
    DeviceDouble(DeviceDouble const&) = delete;
    DeviceDouble& operator=(DeviceDouble const&) = delete;

    // Starts the child process and waits until it is ready and, as a
    // server, accepts connections; false when it did not in time.
    bool start(std::chrono::milliseconds timeout = 20s);
    void stop();
    // A power cycle: stops the double and starts it again on the same save
    // folder and port. What its folder holds comes back (the system, the
    // stub drivers with their configurations, the home data); what it kept
    // in memory does not (the journal, fault switches set since the start,
    // the file-system image); drv.sys.var.starts counts one start more.
    bool restart(std::chrono::milliseconds timeout = 20s);
    // The double's save folder (it stays the same across restarts).
    std::string saveFolder() const;
    // The host folder of the storage driver's mount "m".
    std::string storageFolder() const { return saveFolder() + "/files"; }
    // Once stopped: the process's exit code (0 for a clean end), or minus
    // the signal that ended it; nothing while it runs or when it never
    // started.
    std::optional<int> exitCode();

    // The TCP server's port (0 for a client double) and "127.0.0.75:<port>".
    unsigned port() const { return port_; }
    std::string linkAddress() const;
    // "<project>_<device>", the key of the double in a device mirror.
    std::string deviceKey() const;
    // "<user>.<project>.<device>"
    std::string address() const;
    DoubleOptions const& options() const { return options_; }

    // What the double recorded since the start or the last forget, in
    // order; empty when it does not answer.
    std::vector<RecordedRequest> requests();
    // The "cmd" of each recorded request.
    std::vector<std::string> commands();
    std::vector<RecordedCall> calls();
    // RecordedCall::text of each recorded call.
    std::vector<std::string> callTexts();
    bool forget();
    // Off: the double records nothing more (for timed runs, which read no
    // record) until it is on again.
    bool journalTaking(bool on);

    // The file-system image as "<length> <SHA-256 in lower-case hex>", and
    // a fresh deterministic image of the given size in its place.
    std::optional<std::string> imageDigest();
    bool setImage(std::size_t bytes);
    // The last whole firmware an OTA upload gave the double, in the same
    // form ("0 <digest of nothing>" before any).
    std::optional<std::string> firmwareDigest();

    // Switches a fault on (they add up); clearFaults switches every one off.
    bool setFault(DoubleFault const& fault);
    bool clearFaults();

    // Scripts and values of the double's engine, and its process.
    std::optional<std::string> run(std::string const& script) { return node().run(script); }
    std::optional<std::string> get(std::string const& path) { return node().get(path); }
    EngineNode& node();

private:
    std::optional<std::string> ask(std::string const& line);
    std::vector<std::vector<std::string>> journal();

    bool launch(std::chrono::milliseconds timeout);

    DoubleOptions options_;
    unsigned port_ = 0;
    long long restarts_ = 0;
    unsigned asked_ = 0;
    EngineNodes nodes_;
};

} // namespace qvtest
