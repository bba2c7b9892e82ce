#pragma once

// The device double inside an engine node (qv_engine_node --double ...): the
// node's system answers as device firmware does. Beside the script methods
// of the desktop engine, drv.sys has the firmware's own methods (pinMap,
// reset, deepSleep, setSpeed, writeFSImage, getFSImage, deviceInfo,
// otaUpload, resetRestartCount), working on state kept in memory. The
// process stays up through a reset or a deep sleep: reset counts one start
// more, and deepSleep makes the double drop every request until the time is
// over. Drivers of the types the firmware offers are recording stubs: each
// call of one of their script methods is appended to their var.calls; those
// of the input/output types answer as IODriverStubs.h tells.
// Every request that arrives and every recorded call also goes to the
// double's journal, which the test reads with the node command "double
// <tag> record" ("journal off" stops taking lines, for timed runs that read
// none; "journal on" takes them again). Fault switches make the double answer a request with an
// error, not answer it, answer it late, or send an unsolicited response
// first, or replace what one of the firmware's own methods answers. Its lib.log writes to the engine's log whether the debug log is on
// or not.

#include "engine/host/RavikSystem.h"
#include "engine/io/TCPServer.h"
#include "engine/system/Driver.h"

#include "tests/support/DoubleFault.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qvtest {

// What the node's command line sets of the double.
struct FirmwareSettings {
    bool active = false;
    std::string env = "ESP32";
    std::string version = "2.0.5";
    long long starts = 0;
    // Size of the file-system image getFSImage hands out at start.
    std::size_t imageBytes = 5000;
    // What deviceInfo reports of the hardware: MAC address, installed
    // internal and external (SPI) RAM, the flash partitions (label to size;
    // none at all with noPartitions) and the free bytes of the user
    // storage. The free heap is drv.sys.var.heapSize.
    std::string macAddress = "24:0A:C4:01:02:03";
    long long intMemory = 327680;
    long long spiMemory = 0;
    long long heapSize = 150000;
    std::vector<std::pair<std::string, long long>> partitions;
    bool noPartitions = false;
    long long freeSpace = 250000;
    // Driver types the firmware can load: type name and driver type id.
    std::vector<std::pair<std::string, unsigned>> offered;
    // Drivers installed and enabled at start: name, type id, pin (-1: none).
    struct Installed {
        std::string name;
        unsigned uid = 0;
        int pin = -1;
    };
    std::vector<Installed> drivers;
    // The name of the real storage driver (type 61458) the double loads,
    // with its one mount "m" on the folder "files" of its save folder;
    // empty for none.
    std::string storage;
    // Fault switches in force from the start, in the form of the "fault"
    // command.
    std::vector<std::string> faults;

    // Takes one flag of the double (its value read through `value`); false
    // when the flag is not one of them or its value is malformed.
    bool take(std::string const& flag, std::function<std::string()> const& value);
};

// The double's record: one line per arrived request and per recorded call,
// fields separated by tabs (journalField escapes them); secrets show as
// "***". A field that holds a message (a carried one) also gives the field
// "<key>.cmd" with that message's command. Past its limit it keeps no more
// lines and ends with "full".
class FirmwareJournal {
public:
    void request(std::string cmd, std::string fault, std::string sender,
                 std::vector<std::pair<std::string, std::string>> fields);
    void call(std::string const& driver, std::string const& method, std::vector<std::string> args);
    // Whether a line added now still changes the record (it is taking lines
    // and has not ended with "full"), for a caller whose fields cost more
    // than the call. In line: a frame's calls ask once each.
    bool takesMore() const
    {
        return !full.load(std::memory_order_relaxed) && !off.load(std::memory_order_relaxed);
    }
    // Off: lines added are dropped, and takesMore says so, until it is on
    // again.
    void taking(bool on);
    // Every line so far joined by line feeds.
    std::string text();
    void clear();

private:
    // A line's fields, escaped and joined only when the journal is read:
    // each request pays for keeping them, not for the line.
    struct Entry {
        std::vector<std::string> fields;
        std::vector<std::pair<std::string, std::string>> named;
    };
    void add(Entry entry);

    std::mutex lock;
    std::vector<Entry> lines;
    // Set with the "full" line: callers ask on every call, without the lock.
    std::atomic<bool> full{false};
    std::atomic<bool> off{false};
};

FirmwareJournal& firmwareJournal();

// A driver of a type the firmware offers: it does what the base driver does
// and records each script method called on it. Besides, var.reads counts
// its updates (so every "Read" brings a changed value), and its script
// method answer(kind,value) answers in the shape the kind names: "map" a
// map holding a map ({"inner": {"value": value}, "value": value}), "array"
// [value, "a", true], "number" the value, "boolean" the value as a Boolean,
// "error" an error whose text is the value; any other kind the kind itself.
// secretIs(key,value) tells whether the driver holds that secret setting
// (which scripts never read back), without showing it.
class RecordingDriver : public qv2core::Driver {
public:
    RecordingDriver(std::string typeName, unsigned uid);

    std::string Idf() const override { return typeName; }
    unsigned int getUID() const override { return uid; }
    void init(qv2core::IOCon* config) override;

    qv2core::PNewValue recordedEnabled(qv2core::PNewValue& params);
    qv2core::PNewValue answer(qv2core::PNewValue& params);
    qv2core::PNewValue secretIs(qv2core::PNewValue& params);
    qv2core::PNewValue update(qv2core::PNewValue& params) override;
    qv2core::PNewValue disable() override;
    qv2core::PNewValue setConfig(qv2core::PNewValue& params) override;
    qv2core::PNewValue saveConfig(qv2core::PNewValue& params) override;
    qv2core::PNewValue addEvent(qv2core::PNewValue& params) override;
    qv2core::PNewValue removeEvent(qv2core::PNewValue& params) override;
    qv2core::PNewValue renameEvent(qv2core::PNewValue& params) override;
    qv2core::PNewValue eventEnabled(qv2core::PNewValue& params) override;
    qv2core::PNewValue loadEvent(qv2core::PNewValue& params) override;
    qv2core::PNewValue testEvent(qv2core::PNewValue& params) override;
    qv2core::PNewValue addMacro2(qv2core::PNewValue& params) override;
    qv2core::PNewValue removeMacro(qv2core::PNewValue& params) override;
    qv2core::PNewValue renameMacro(qv2core::PNewValue& params) override;
    qv2core::PNewValue loadMacro(qv2core::PNewValue& params) override;
    qv2core::PNewValue addMessage(qv2core::PNewValue& params) override;
    qv2core::PNewValue removeMessage(qv2core::PNewValue& params) override;
    qv2core::PNewValue renameMessage(qv2core::PNewValue& params) override;
    qv2core::PNewValue loadMessage(qv2core::PNewValue& params) override;
    qv2core::PNewValue reportTo(qv2core::PNewValue& params) override;

protected:
    // Appends the call to the journal and to var.calls, with the named
    // arguments in this order.
    void record(std::string const& method, qv2core::PNewValue& params, std::vector<char const*> const& names);

private:
    std::string typeName;
    unsigned uid;
};

// The node's system when it is a device double.
class FirmwareSystem : public qv2core::RavikSystem {
public:
    // Largest file-system image and firmware upload the double takes.
    static constexpr std::size_t MaxImageBytes = 4u << 20;
    static constexpr std::size_t MaxUploadBytes = 8u << 20;
    // Most blocks one getFSImage call hands out.
    static constexpr long long MaxBlocksPerRead = 64;
    static constexpr std::size_t BlockBytes = 256;

    explicit FirmwareSystem(FirmwareSettings settings);
    ~FirmwareSystem() override;

    // No standard gates: the node's command line gives the gates.
    void initStdSystem() override {}
    void init(qv2core::IOCon* config) override;
    // After the engine started: the firmware's identity fields, the stub
    // drivers and the fault switches of the command line.
    void setUp();
    // The node command "double <tag> <line>": "record", "forget", "fault
    // <switch>", "fault off", "image" (the file-system image's length and
    // SHA-256), "image <bytes>" (a fresh image of that size), "firmware"
    // (length and SHA-256 of the last whole firmware otaUpload took); the
    // answer text.
    std::string command(std::string const& line);

    void acceptObject(std::shared_ptr<qv2core::IOObject>& object) override;
    std::shared_ptr<qv2core::IOObject> nextObject(std::uint32_t n) override;

    qv2core::PNewValue loadDriver(qv2core::PNewValue& params) override;
    qv2core::PNewValue removeDriver(qv2core::PNewValue& params) override;
    qv2core::PNewValue renameDriver(qv2core::PNewValue& params) override;
    qv2core::PNewValue driverList(qv2core::PNewValue& params) override;
    qv2core::PNewValue factoryReset(qv2core::PNewValue& params) override;
    qv2core::PNewValue setUserData(qv2core::PNewValue& params) override;
    using qv2core::RavikSystem::sendMessage;
    // Records the message's receiver ("<user>.<project>.<device>"), then
    // sends it.
    qv2core::PNewValue sendMessage(qv2core::PNewValue& params) override;

    // The firmware's own script methods.
    qv2core::PNewValue pinMap(qv2core::PNewValue& params);
    qv2core::PNewValue reset(qv2core::PNewValue& params);
    qv2core::PNewValue deepSleep(qv2core::PNewValue& params);
    qv2core::PNewValue setSpeed(qv2core::PNewValue& params);
    qv2core::PNewValue writeFSImage(qv2core::PNewValue& params);
    qv2core::PNewValue getFSImage(qv2core::PNewValue& params);
    qv2core::PNewValue deviceInfo(qv2core::PNewValue& params);
    qv2core::PNewValue otaUpload(qv2core::PNewValue& params);
    qv2core::PNewValue resetRestartCount(qv2core::PNewValue& params);

private:
    using Clock = std::chrono::steady_clock;
    using Method = qv2core::PNewValue (FirmwareSystem::*)(qv2core::PNewValue&);
    struct FirmwareMethod {
        char const* name;
        char const* params;
        Method method;
    };
    static FirmwareMethod const firmwareMethods[];

    // The script method bound under firmwareMethods[I]: it calls that
    // method and lets a "result" switch replace its answer.
    template <std::size_t I>
    qv2core::PNewValue switchedCall(qv2core::PNewValue& params);
    template <std::size_t... I>
    void bindFirmwareMethods(std::index_sequence<I...>);
    // Takes the first switch of `kind` that catches `name`, counting it
    // down; false when none does. With faultLock held.
    bool takeSwitch(std::string const& kind, std::string const& name, DoubleFault& taken);

    // What the fault switches decided for a request at its arrival.
    struct Decision {
        std::string fault;
        bool drop = false;
        unsigned delayMs = 0;
        std::optional<std::string> errorText;
        std::optional<std::string> unsolicitedCmd;
    };
    Decision decide(std::string const& cmd);
    void holdLoop();
    void setUpStorage();
    void recordSysCall(std::string const& method, qv2core::PNewValue& params, std::vector<char const*> const& names);
    std::shared_ptr<RecordingDriver> makeStub(std::string const& name, unsigned uid);
    std::string const* offeredType(unsigned uid) const;

    FirmwareSettings settings;

    // Fault state, used on gate threads and the engine's thread.
    std::mutex faultLock;
    std::vector<DoubleFault> switches;
    // Requests whose answer the engine's thread must change, by the
    // decision taken when they arrived.
    std::vector<std::pair<std::weak_ptr<qv2core::IOObject>, Decision>> marked;
    // Requests held back by "slow" and handed on by the hold thread; they
    // pass intake a second time unchanged.
    std::multimap<Clock::time_point, std::shared_ptr<qv2core::IOObject>> held;
    std::vector<std::weak_ptr<qv2core::IOObject>> released;
    std::atomic<Clock::time_point::rep> asleepUntil{0};
    std::condition_variable holdWake;
    bool stopping = false;
    std::thread holder;

    // Firmware state, used on the engine's thread only.
    std::string image;
    std::string restoring;
    std::string firmware;
    struct Upload {
        long long size = 0;
        long long expectedEnd = 0;
        std::string data;
    };
    std::optional<Upload> upload;
};

// The double's TCP server gate. Log forwarding names its target
// "<user>.<project>.<name>/Log", which is no client of the server: the
// double sends the log to every client of that user and project instead.
class FirmwareTcpServer : public qv2core::TCPServer {
public:
    std::streambuf* registerStream(std::string const& target, std::ostream& stream, unsigned int size) override;
};

// The device double's system for a node with these settings.
std::shared_ptr<qv2core::RavikSystem> makeFirmwareSystem(FirmwareSettings const& settings);

// Makes the stub drivers of these settings (the types offered and the
// drivers installed) known to the class registry, so that a double started
// again on its save folder restores them from their folders as recording
// stubs, with what their configurations hold. Before the engine starts.
void registerFirmwareDrivers(FirmwareSettings const& settings);

} // namespace qvtest
