// qv_engine_node: one headless engine for tests that need several engines
// talking to each other. Each node runs in its own process (the engine keeps
// its root in statics), with test gates over inherited socket-pair ends. The
// engine runs as in the desktop application: the host system (RI20.QVSys)
// started on the save folder inside a host without a toolkit, whose loop
// reads the test gates and the commands and runs the pump when work wakes it
// or its timer fires.
//
//   qv_engine_node --folder <save folder> --user <u> --project <p> --device <d>
//                  [--link <gate name>=<fd>]... [--hub] [--stranger] [--debug]
//                  [--smsg] [--start [--level <n>]] [--parent <pid>] [--udp <port>]
//                  [--mqtt <port>] [--tcp-server <port>] [--tcp-client <host:port>]
//                  [--usb <serial port>]
//
//   --link     a test gate named <gate name> (drv.<gate name>) over the
//              connected socket <fd>, enabled and up at start
//   --hub      cfg.qvHub true (forwards messages for other engines)
//   --stranger cfg.allowStranger true
//   --debug    keeps the engine's debug lines on (off otherwise)
//   --mqtt     an MQTT gate drv.mqtt to the broker on that port of
//              127.0.0.1, enabled at start
//   --udp      a UDP gate drv.udp on that port (loopback only, as every
//              node sees no other network), enabled at start
//   --tcp-server  a TCP server gate drv.tcpServer on that port, enabled
//   --tcp-client  a TCP client gate drv.tcpClient to that server (no
//                 scan), enabled
//   --tcp-bind    the loopback address that server listens on (127.0.0.1)
//   --tcp-keep-alive  cfg.keepAlive of that client in seconds (its default
//                 when not given)
//   --tcp-scan    a TCP client gate drv.tcpClient that finds its server by
//                 scanning the node's network (loopback) on that port, enabled
//   --usb      the USB gate drv.usb, enabled, holding the serial port at
//              that path as the application holds a board's port: the
//              node's serial devices are that port while it exists (its
//              InputDriverName the path, its Name the path's last part),
//              connected at start when it is there; drv.usb.update() and
//              drv.usb.connect("<path>") reach it again after it vanished
//   --double   the node is a device double (DeviceFirmware.h); its own
//              flags: --env <e>, --os-version <v>, --starts <n>,
//              --image-bytes <n>, --offer <type>=<uid>,
//              --stub <name>=<uid>[:<pin>], --fault "<switch>"
//   --smsg     home.smsg holds the standard system messages and dev an
//              empty device mirror, as the desktop application sets them up
//   --start    starts the engine as a host does (System::GlobalSystemStart):
//              the system, its drivers and the home data are restored from
//              the save folder; the identity and switches above are applied
//              only when the folder held no system yet, and then saved
//   --level    the protection level of that start (0 when not given)
//              (drivers of the class UID 0xF0F0, "nodedriver", do nothing of
//              their own: tests load and restore them; so do drivers written
//              in host code of the host driver UID 0xF0F1, "NodeHostDriver")
//   --parent   the node ends when that process is gone
//
// Standard input takes one command per line, standard output gives one line
// per event. Texts in lines are escaped: "\\" for a backslash, "\n" and "\r"
// for line feed and carriage return.
//
//   run <tag> <script>           queues the script on the engine's machine;
//                                answers "result <tag> <text form>"
//   get <tag> <path>             answers "value <tag> <text form>" of the
//                                global value at the ":" path (NIL: none)
//   send <gate> <tag> <path>     sends a copy of the global value at the
//                                path as an object over the gate ("" as
//                                peer); answers "sent <tag> 1" (0: not queued)
//   fault <gate> <tag> chunk <n>    hands received bytes out n at most at a
//                                   time, cut at random (0: off)
//   fault <gate> <tag> delay <ms>   holds received bytes back for ms
//   fault <gate> <tag> corrupt <k>  flips the k-th next received byte (from 0)
//                                   each answers "faulted <tag> 1" once in
//                                   force (0: not understood)
//   trip <tag> <path> <n> [<us>] sends the message at the global path n
//                                times, each once the response of the one
//                                before was reported and, with <us>, no
//                                sooner than <us> microseconds after the
//                                one before left; answers "trips <tag>
//                                <ns>,<ns>,..." with the time of each round
//                                trip in nanoseconds (empty when the path
//                                holds no message or a send failed)
//   debug on|off                 the engine's debug lines
//   double <tag> <line>          a command of the device double (record,
//                                forget, fault ...); answers "double <tag>
//                                <answer>"
//   quiet on|off                 on: no "message" or "log" lines are
//                                written (for timed runs, whose test needs
//                                none and would be woken by each)
//   quit                         stops the engine and ends the process
//
// Events: "ready <address>" once started; "usblog <device> <text>" for the
// serial log of the USB gate (bytes a port carried outside engine objects);
// "object <gate> <class UID> <text form>" for every object other than
// messages and stream data that a gate receives; "message <id> <response
// 0|1> <wants response 0|1> <kind> <hops> <sender address> <text form>" for
// every message the engine reports as the host pump does (at once, or when
// its script has ended); "stream <peer> <text>" for the stream data (such as
// a forwarded log) the engine takes in; "log <line>" and "error <line>" for the engine's log
// and error streams; "bad <line>" for a command that was not understood.
#include "engine/host/QVSys.h"
#include "engine/host/RavikDriver.h"
#include "engine/host/RavikSystem.h"
#include "engine/host/RavikUSBGate.h"
#include "engine/host/pmain.h"
#include "engine/value/Error.h"
#include "engine/script/IExec.h"
#include "engine/drivers/MQTTGate2.h"
#include "engine/io/SerialHelper.h"
#include "engine/io/TCPClient.h"
#include "engine/io/TCPServer.h"
#include "engine/io/UDPGate2.h"
#include "engine/system/Gate.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/system/NetInfo.h"
#include "engine/assembly/RegisterLib.h"
#include "engine/system/StandardMessages.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DirHelper.h"
#include "engine/value/IOObject.h"
#include "engine/value/PNewValue.h"
#include "ravik/rvk/PlainHost.h"

#include "tests/support/DeviceFirmware.h"
#include "tests/support/MachineReset.h"
#include "tests/support/NodeLines.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TestGate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

// The longest wait of the loop while no timer is armed.
constexpr int IdleWaitMs = 100;

std::mutex outputLock;

// Set on the loop's thread while it runs due work: the lines it makes then
// (a script's log, a command's answer) are written once the run is over, so
// that a response the run sends does not wait for the pipe. Other threads
// write theirs at once.
thread_local bool holdingLines = false;
thread_local std::string heldLines;

void writeOut(std::string const& out)
{
    std::lock_guard guard(outputLock);
    std::size_t written = 0;
    while (written < out.size()) {
        ssize_t n = ::write(STDOUT_FILENO, out.data() + written, out.size() - written);
        if (n <= 0)
            return; // the test has gone
        written += static_cast<std::size_t>(n);
    }
}

void emit(std::string const& line)
{
    if (holdingLines) {
        heldLines += line;
        heldLines += '\n';
        return;
    }
    writeOut(line + "\n");
}

// Runs the loop's due work with its lines held, then writes them in order.
void runDueHoldingLines(rvk::PlainHost& host)
{
    holdingLines = true;
    host.runDue();
    holdingLines = false;
    if (!heldLines.empty()) {
        writeOut(heldLines);
        heldLines.clear();
    }
}

// Set by "quiet on": the engine's log lines are dropped.
std::atomic<bool> quietLog{false};

// Turns what is written to a stream into one event line per text line.
class LineEvents : public std::streambuf {
public:
    explicit LineEvents(std::string kind, bool quietable = false) : kind(std::move(kind)), quietable(quietable) {}

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            char ch = traits_type::to_char_type(c);
            xsputn(&ch, 1);
        }
        return 0;
    }
    std::streamsize xsputn(char const* text, std::streamsize count) override
    {
        std::lock_guard guard(lock);
        pending.append(text, static_cast<std::size_t>(count));
        bool const dropped = quietable && quietLog.load(std::memory_order_relaxed);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            if (!dropped)
                emit(kind + " " + escapeLine(pending.substr(0, end)));
        return count;
    }

private:
    std::string kind;
    bool quietable;
    std::string pending;
    std::mutex lock;
};

// The node's system: the host system without standard gates (the node's
// gates come from its command line).
class NodeSystem : public RavikSystem {
public:
    void initStdSystem() override {}
};

// A plain driver class the node's registry knows under UID 0xF0F0, so that
// tests load, save and restore drivers that do nothing of their own.
class NodeDriver : public Driver {
public:
    std::string Idf() const override { return "nodedriver"; }
};

// A driver written in host code as the application writes one (a
// SuperDriver that implements the interface and hands itself over), known
// under the host driver UID 0xF0F1. It does nothing of its own.
class NodeHostDriver : public RI20::SuperDriver, public RI20::DriverInterface {
public:
    static constexpr std::uint32_t UID = 0xF0F1;
    static std::shared_ptr<NodeHostDriver> make()
    {
        auto driver = std::make_shared<NodeHostDriver>();
        driver->Constructor(driver);
        return driver;
    }

    std::shared_ptr<RI20::Driver> getDriver() override
    {
        if (adopted)
            return adopted;
        return std::static_pointer_cast<RI20::Driver>(std::static_pointer_cast<RI20::SuperDriver>(shared_from_this()));
    }
    // A driver loaded from its folder is adopted, as the interface asks.
    void Init(std::shared_ptr<RI20::Driver> const& fromFile) override
    {
        if (fromFile)
            adopted = fromFile;
    }
    std::string Name() override { return "hostdriver"; }
    std::shared_ptr<RI20::Value> Enable(bool) override { return RI20::Value::OK(); }
    std::shared_ptr<RI20::Value> Disable(bool) override { return RI20::Value::OK(); }
    std::shared_ptr<RI20::Value> Update(bool) override { return RI20::Value::OK(); }

private:
    std::shared_ptr<RI20::Driver> adopted;
};

// Only loopback: nothing of the real host shows.
class LoopbackOnly : public NetInfo {
public:
    bool addresses(std::vector<InterfaceAddress>& out) const override
    {
        out = {{htonl(INADDR_LOOPBACK), htonl(0xFF000000u)}};
        return true;
    }
};

struct Options {
    std::string folder, user = "test", project = "mesh", device = "node";
    std::vector<std::pair<std::string, int>> links;
    bool hub = false, stranger = false, debug = false, smsg = false, start = false;
    int level = 0;
    long parent = 0;
    unsigned udpPort = 0;
    unsigned mqttPort = 0;
    unsigned tcpServerPort = 0;
    std::string tcpServer;
    long long tcpKeepAlive = -1;
    unsigned tcpScanPort = 0;
    std::string tcpBind = "127.0.0.1";
    std::string usbPort;
    FirmwareSettings firmware;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (flag == "--folder")
            options.folder = value();
        else if (flag == "--user")
            options.user = value();
        else if (flag == "--project")
            options.project = value();
        else if (flag == "--device")
            options.device = value();
        else if (flag == "--hub")
            options.hub = true;
        else if (flag == "--stranger")
            options.stranger = true;
        else if (flag == "--debug")
            options.debug = true;
        else if (flag == "--mqtt")
            options.mqttPort = static_cast<unsigned>(std::atol(value().c_str()));
        else if (flag == "--udp")
            options.udpPort = static_cast<unsigned>(std::atol(value().c_str()));
        else if (flag == "--tcp-server")
            options.tcpServerPort = static_cast<unsigned>(std::atol(value().c_str()));
        else if (flag == "--tcp-client")
            options.tcpServer = value();
        else if (flag == "--tcp-bind")
            options.tcpBind = value();
        else if (flag == "--tcp-keep-alive")
            options.tcpKeepAlive = std::atoll(value().c_str());
        else if (flag == "--tcp-scan")
            options.tcpScanPort = static_cast<unsigned>(std::atol(value().c_str()));
        else if (flag == "--usb")
            options.usbPort = value();
        else if (flag == "--smsg")
            options.smsg = true;
        else if (flag == "--start")
            options.start = true;
        else if (flag == "--level")
            options.level = std::atoi(value().c_str());
        else if (flag == "--parent")
            options.parent = std::atol(value().c_str());
        else if (flag == "--link") {
            std::string link = value();
            std::size_t at = link.find('=');
            if (at == std::string::npos)
                return false;
            options.links.emplace_back(link.substr(0, at), std::atoi(link.c_str() + at + 1));
        } else if (!options.firmware.take(flag, value))
            return false;
    }
    return !options.folder.empty();
}

class Node {
public:
    explicit Node(Options const& options);
    ~Node();

    // Handles one command line; false on "quit".
    bool command(std::string const& line);
    // Writes the lines of the messages reported since the last call.
    void writeReported();

private:
    // Round trips of one message, timed by the "trip" command.
    struct Trips {
        std::string tag;
        std::shared_ptr<Message> message;
        unsigned long left = 0;
        unsigned int awaitedId = 0;
        std::chrono::steady_clock::time_point sentAt;
        // The least time between two sends; set while a timer holds the next.
        std::chrono::microseconds spacing{0};
        bool paced = false;
        std::string times;
    };

    std::shared_ptr<TestGate> gate(std::string const& name);
    // A message the engine hands to its host.
    void reported(std::shared_ptr<Message> const& message);
    // Sends the next timed round trip, or reports the times when all are in.
    void nextTrip();

    std::shared_ptr<RI20::QVSys> hostSystem;
    std::shared_ptr<RavikSystem> system;
    // Set when the node is a device double.
    std::shared_ptr<FirmwareSystem> firmware;
    std::map<std::string, std::shared_ptr<TestGate>> gates;
    std::shared_ptr<UDPGate2> udp;
    std::shared_ptr<MQTTGate2> mqtt;
    std::shared_ptr<RavikUSBGate> usb;
    std::vector<std::shared_ptr<Gate>> tcpGates;
    // Tags of the runs the "run" command started, by run handle.
    std::map<std::uint16_t, std::string> runs;
    std::optional<Trips> trips;
    std::vector<std::string> reportedLines;
    bool quiet = false;
};

Node::Node(Options const& options)
{
    registerLib();
    IOObject::registerClass<NodeDriver>(0xF0F0);
    if (options.firmware.active)
        registerFirmwareDrivers(options.firmware);
    debugLog.store(options.debug);
    System::netInfo = std::make_shared<LoopbackOnly>();
    System::startNetworkGates = false;

    hostSystem = std::make_shared<RI20::QVSys>(options.firmware.active ? makeFirmwareSystem(options.firmware)
                                                                       : std::make_shared<NodeSystem>());
    hostSystem->DataLocation(std::make_shared<rvk::PlainFolderItem>(options.folder));
    hostSystem->protectionLevel = options.start ? options.level : 0;
    RI20::RegisterDriver("NodeHostDriver", NodeHostDriver::UID);
    hostSystem->requestDriverInstance = [](std::uint32_t uid, std::string const&)
        -> std::shared_ptr<RI20::DriverInterface> {
        return uid == NodeHostDriver::UID ? NodeHostDriver::make() : nullptr;
    };
    hostSystem->MessageReceived = [this](std::shared_ptr<RI20::Message> const& message) {
        if (auto engineMessage = RI20::gClassData<Message>(message.get()))
            reported(engineMessage);
    };
    hostSystem->CodeFinished = [this](std::uint16_t handle, std::shared_ptr<RI20::Value> const& result) {
        auto run = runs.find(handle);
        if (run == runs.end())
            return;
        emit("result " + run->second + " " + escapeLine(static_cast<std::string>(result->value())));
        runs.erase(run);
    };
    // Without --start the identity and switches are the command line's even
    // on a folder a node used before.
    bool const fresh = !options.start || !std::ifstream(options.folder + "/sys.drv/cfg.dat").is_open();
    hostSystem->Init();
    system = std::dynamic_pointer_cast<RavikSystem>(System::sys);
    if (!system || !hostSystem->MessageTimer()) {
        emit("error The engine did not start");
        std::exit(4);
    }
    PNewValue none;
    if (fresh) {
        PNewValue cfg = system->member("cfg");
        cfg["user"] = options.user;
        cfg["project"] = options.project;
        cfg["device"] = options.device;
        cfg["qvHub"] = options.hub;
        cfg["allowStranger"] = options.stranger;
        system->update(none);
        system->updateAddrHelper();
        system->saveConfig(none);
    }
    firmware = std::dynamic_pointer_cast<FirmwareSystem>(system);
    if (firmware)
        firmware->setUp();
    if (options.smsg) {
        System::globalVals[":home.smsg"] = createSMSG();
        System::globalVals["dev"] = PNewValue(V_MAP);
    }

    StrMap& drivers = System::globalVals["drv"].SMap();
    for (auto const& [name, fd] : options.links) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        auto link = std::make_shared<TestGate>(fd);
        auto [entry, added] = drivers.try_emplace(name);
        PNewValue(&entry->second) = link;
        link->setName(&entry->first);
        link->init(nullptr);
        link->onObject = [](std::string const& gate, std::shared_ptr<IOObject> const& object) {
            std::ostringstream text;
            text << *object;
            emit("object " + gate + " " + std::to_string(object->getUID()) + " " + escapeLine(text.str()));
        };
        link->enable();
        gates[name] = link;
    }
    // Enters a driver as drv.<name>, named and initialised.
    auto enter = [&drivers](std::string const& name, std::shared_ptr<Driver> const& driver) {
        auto [entry, added] = drivers.try_emplace(name);
        PNewValue(&entry->second) = driver;
        driver->setName(&entry->first);
        driver->init(nullptr);
    };
    if (options.udpPort != 0) {
        udp = std::make_shared<UDPGate2>();
        enter("udp", udp);
        udp->member("cfg")["port"] = options.udpPort;
        udp->enable();
    }
    if (options.mqttPort != 0) {
        mqtt = std::make_shared<MQTTGate2>();
        enter("mqtt", mqtt);
        mqtt->member("cfg")["port"] = options.mqttPort;
        mqtt->enable();
    }
    if (options.tcpServerPort != 0) {
        std::shared_ptr<TCPServer> server =
            options.firmware.active ? std::make_shared<FirmwareTcpServer>() : std::make_shared<TCPServer>();
        enter("tcpServer", server);
        server->member("cfg")["port"] = options.tcpServerPort;
        server->member("cfg")["bindAddress"] = options.tcpBind;
        server->enable();
        tcpGates.push_back(server);
    }
    if (!options.tcpServer.empty()) {
        auto client = std::make_shared<TCPClient>();
        enter("tcpClient", client);
        client->member("cfg")["server"] = options.tcpServer;
        client->member("cfg")["autoScan"] = false;
        if (options.tcpKeepAlive >= 0)
            client->member("cfg")["keepAlive"] = options.tcpKeepAlive;
        client->enable();
        tcpGates.push_back(client);
    }
    if (options.tcpScanPort != 0 && options.tcpServer.empty()) {
        auto client = std::make_shared<TCPClient>();
        enter("tcpClient", client);
        client->member("cfg")["infoPort"] = options.tcpScanPort;
        client->member("cfg")["autoScan"] = true;
        client->enable();
        tcpGates.push_back(client);
    }
    hostSystem->StreamData = [](std::string const& peer, std::string const& text) {
        emit("stream " + peer + " " + escapeLine(text));
    };
    if (!options.usbPort.empty()) {
        std::string const port = options.usbPort;
        SerialDevice::setLister([port] {
            std::vector<SerialDevice::Info> present;
            if (::access(port.c_str(), F_OK) == 0)
                present.push_back({port, port.substr(port.rfind('/') + 1), port});
            return present;
        });
        hostSystem->USBLog = [](std::string const& device, std::string const& text) {
            emit("usblog " + device + " " + escapeLine(text));
        };
        usb = std::make_shared<RavikUSBGate>();
        enter("usb", usb);
        usb->enable();
        PNewValue params;
        params["port"] = port;
        PNewValue connected = usb->connect(params);
        if (connected != Error::OK)
            emit("error USB port " + port + " not connected: " + escapeLine(static_cast<std::string>(connected)));
    }
    emit("ready " + system->getOwnAddress());
}

Node::~Node()
{
    for (auto& [name, link] : gates)
        link->disable();
    gates.clear();
    if (udp)
        udp->disable();
    if (mqtt)
        mqtt->disable();
    if (usb)
        usb->disable();
    for (auto const& gate : tcpGates)
        gate->disable();
    tcpGates.clear();
    stopAllRuns();
    forgetNotificationsAndResults();
    hostSystem->ShutDown();
    system.reset();
    hostSystem.reset();
}

std::shared_ptr<TestGate> Node::gate(std::string const& name)
{
    auto found = gates.find(name);
    return found == gates.end() ? nullptr : found->second;
}


std::string globalPath(std::string path)
{
    return path.empty() || path[0] != ':' ? ":" + path : path;
}

bool Node::command(std::string const& line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    auto rest = [&words]() {
        std::string text;
        std::getline(words >> std::ws, text);
        return unescapeLine(text);
    };
    if (verb == "quit")
        return false;
    if (verb == "run") {
        std::string tag;
        words >> tag;
        PNewValue program = compileScript(rest());
        if (program.Type() != V_BINEXEC) {
            emit("result " + tag + " " + escapeLine(static_cast<std::string>(program)));
            return true;
        }
        // Started as the application starts its runs: the pump reports the
        // result (CodeFinished).
        auto code = std::make_shared<RI20::Value>();
        code->value() = std::move(program);
        std::shared_ptr<RI20::Value> handle = code->Execute(false, {});
        if (!handle->value().isNumeric()) {
            emit("result " + tag + " " + escapeLine(static_cast<std::string>(handle->value())));
            return true;
        }
        runs[static_cast<std::uint16_t>(static_cast<unsigned long long>(handle->value()))] = tag;
        return true;
    }
    if (verb == "get") {
        std::string tag;
        words >> tag;
        std::string path = globalPath(rest());
        std::string text = System::globalVals.contains(path) ? static_cast<std::string>(System::globalVals[path]) : "NIL";
        emit("value " + tag + " " + escapeLine(text));
        return true;
    }
    if (verb == "send") {
        std::string name, tag;
        words >> name >> tag;
        std::shared_ptr<TestGate> link = gate(name);
        std::string path = globalPath(rest());
        auto value = std::make_shared<PNewValue>();
        if (System::globalVals.contains(path))
            *value = System::globalVals[path].clone();
        bool queued = link && link->sendObject("", value);
        emit("sent " + tag + (queued ? " 1" : " 0"));
        return true;
    }
    if (verb == "fault") {
        std::string name, tag, kind;
        unsigned long long amount = 0;
        words >> name >> tag >> kind >> amount;
        std::shared_ptr<TestGate> link = gate(name);
        if (link && kind == "chunk")
            link->setChunk(amount);
        else if (link && kind == "delay")
            link->setDelay(static_cast<unsigned>(amount));
        else if (link && kind == "corrupt")
            link->corruptAhead(amount);
        else
            link = nullptr;
        emit("faulted " + tag + (link ? " 1" : " 0"));
        return true;
    }
    if (verb == "trip") {
        Trips timed;
        std::string path;
        long long spacingUs = 0;
        words >> timed.tag >> path >> timed.left >> spacingUs;
        timed.spacing = std::chrono::microseconds(std::max(0LL, spacingUs));
        path = globalPath(path);
        if (System::globalVals.contains(path))
            timed.message = static_cast<std::shared_ptr<Message>>(System::globalVals[path]);
        if (!timed.message)
            timed.left = 0;
        trips = std::move(timed);
        nextTrip();
        return true;
    }
    if (verb == "double") {
        std::string tag;
        words >> tag;
        std::string answer = firmware ? firmware->command(rest()) : "not a double";
        emit("double " + tag + " " + escapeLine(answer));
        return true;
    }
    if (verb == "quiet") {
        std::string mode;
        words >> mode;
        quiet = mode == "on";
        quietLog.store(quiet, std::memory_order_relaxed);
        return true;
    }
    if (verb == "debug") {
        std::string mode;
        words >> mode;
        debugLog.store(mode == "on");
        return true;
    }
    emit("bad " + escapeLine(line));
    return true;
}

void Node::reported(std::shared_ptr<Message> const& message)
{
    // A timed trip ends here, before the event line is made and written;
    // the next one leaves at once.
    bool const tripEnded = trips && message->isResponse() && message->getId() == trips->awaitedId;
    if (tripEnded) {
        auto took = std::chrono::steady_clock::now() - trips->sentAt;
        trips->times += (trips->times.empty() ? "" : ",")
                        + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
        trips->awaitedId = 0;
        nextTrip();
    }
    if (quiet)
        return;
    // The line is made now, as the message is now, and written after the
    // pump run, so that the response the run sends does not wait for it.
    std::ostringstream text;
    text << *message;
    reportedLines.push_back("message " + std::to_string(message->getId()) + (message->isResponse() ? " 1" : " 0")
                            + (message->needResponse() ? " 1 " : " 0 ") + std::to_string(message->kind) + " "
                            + std::to_string(message->hops) + " " + message->getSenderString() + " "
                            + escapeLine(text.str()));
}

void Node::writeReported()
{
    for (std::string const& line : reportedLines)
        emit(line);
    reportedLines.clear();
}

void Node::nextTrip()
{
    if (!trips || trips->awaitedId != 0 || trips->paced)
        return;
    auto const due = trips->sentAt + trips->spacing;
    if (trips->left > 0 && trips->spacing.count() > 0 && !trips->times.empty() && std::chrono::steady_clock::now() < due) {
        trips->paced = true;
        auto const wait = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        rvk::Host::current()->startTimer(static_cast<int>(wait.count()), [this] {
            if (!trips)
                return;
            trips->paced = false;
            nextTrip();
        });
        return;
    }
    if (trips->left > 0) {
        --trips->left;
        std::shared_ptr<Message> sending = trips->message;
        trips->sentAt = std::chrono::steady_clock::now();
        trips->awaitedId = hostSystem->SendMessage(std::make_shared<RI20::Message>(std::static_pointer_cast<IOObject>(sending)));
        if (trips->awaitedId != 0)
            return;
        trips->times.clear();
    }
    emit("trips " + trips->tag + " " + trips->times);
    trips.reset();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: qv_engine_node --folder <save folder> [--user u] [--project p] [--device d]"
                     " [--link name=fd]... [--hub] [--stranger] [--debug] [--smsg] [--parent pid]\n";
        return 2;
    }
    // A node never outlives the test that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (options.parent != 0 && ::getppid() != options.parent)
        return 3;
    std::signal(SIGPIPE, SIG_IGN);

    // The node is the plug-in of a host without a toolkit, whose timers and
    // posted work its loop runs; the log streams are then taken over for
    // event lines.
    rvk::PlainHost host;
    RVKPluginMain(&host);
    LineEvents logLines("log", true);
    LineEvents errorLines("error");
    std::streambuf* oldLog = std::clog.rdbuf(&logLines);
    std::streambuf* oldErrors = std::cerr.rdbuf(&errorLines);
    {
        Node node(options);
        std::string input;
        bool running = true;
        // Commands are read by the host's loop like the gates' bytes.
        rvk::Host::WatchId const commands = host.watchReadable(STDIN_FILENO, [&] {
            char bytes[65536];
            ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR)
                return;
            if (n <= 0) {
                running = false; // the test has gone
                return;
            }
            input.append(bytes, static_cast<std::size_t>(n));
            for (std::size_t end; running && (end = input.find('\n')) != std::string::npos;) {
                std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                running = node.command(line);
            }
        });
        while (running) {
            host.waitForWork(std::chrono::milliseconds(IdleWaitMs));
            runDueHoldingLines(host);
            node.writeReported();
        }
        host.unwatch(commands);
    }
    std::clog.rdbuf(oldLog);
    std::cerr.rdbuf(oldErrors);
    return 0;
}
