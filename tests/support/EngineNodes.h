#pragma once

// Starting engine nodes (qv_engine_node, see EngineNode.cpp) as processes,
// wiring their test gates together, talking to them and stopping them. Every
// wait has a time-out; every node is stopped when its EngineNodes goes, and
// dies with the test process in any case.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace qvtest {

using namespace std::chrono_literals;

// A message a node's engine reported to its host ("message" event).
struct NodeMessage {
    unsigned int id = 0;
    bool response = false;
    bool wantsResponse = false;
    int kind = 0;
    int hops = 0;
    std::string sender;
    // The message's text form.
    std::string text;
};

// One running node: its command input and the event lines it printed.
class EngineNode {
public:
    EngineNode(std::string name, std::string address);
    ~EngineNode();
    EngineNode(EngineNode const&) = delete;
    EngineNode& operator=(EngineNode const&) = delete;

    std::string const& name() const { return name_; }
    // user.project.device
    std::string const& address() const { return address_; }

    // Runs a script on the node's engine (queued on its machine, so the
    // node keeps working meanwhile); the run's result in text form, or
    // nothing when the run did not end within the time-out.
    std::optional<std::string> run(std::string const& script, std::chrono::milliseconds timeout = 10s);
    // The text form of a global value (a ":" path such as "home.count").
    std::optional<std::string> get(std::string const& path, std::chrono::milliseconds timeout = 10s);
    // Sends a global value (a ":" path) as an object over a gate; whether
    // the node queued it.
    bool send(std::string const& gate, std::string const& path, std::chrono::milliseconds timeout = 10s);
    // Impairs what a gate of the node receives ("chunk", "delay", "corrupt");
    // true once it is in force.
    bool fault(std::string const& gate, std::string const& kind, unsigned long long amount);
    // Times of `count` round trips of the message at a global path, each
    // sent once the response of the one before was reported, in
    // nanoseconds; nothing when they did not all come back in time.
    std::optional<std::vector<long long>> trip(std::string const& path, unsigned long count,
                                               std::chrono::milliseconds timeout = 60s);
    void command(std::string const& line);

    // The first event line (after those already taken) that starts with
    // `prefix`, taken; nothing when none came within the time-out.
    std::optional<std::string> waitFor(std::string const& prefix, std::chrono::milliseconds timeout = 10s);
    // The next message the engine reported (with that id, unless 0), taken.
    std::optional<NodeMessage> waitForMessage(unsigned int id = 0, std::chrono::milliseconds timeout = 10s);
    // Whether any line seen so far contains `text` (lines are kept).
    bool saw(std::string const& text);
    // Every event line so far.
    std::vector<std::string> lines();

    // Stops the process: "quit", then a kill when it does not end in time.
    void stop();
    // Ends the process at once (SIGKILL), as a power cut would.
    void kill();
    bool running() const { return pid_ > 0; }
    // The node's process id while it runs.
    pid_t pid() const { return pid_; }
    // From now on every event line goes to `sink`, called on the reader
    // thread, instead of being kept: a long run would otherwise keep every
    // line it ever saw. The waits above then see no new lines.
    void divert(std::function<void(std::string const&)> sink);
    // Once stopped: the exit code, or minus the signal that ended it (a node
    // that had to be killed, or one a sanitizer ended, shows here).
    std::optional<int> exitCode() const { return exitCode_; }

private:
    friend class EngineNodes;
    void attach(pid_t pid, int input, int output);
    // Sends "<verb> [<target>] <tag> <text>" and waits for "<answer> <tag>
    // <reply>"; the reply.
    std::optional<std::string> request(std::string const& verb, std::string const& target, std::string const& text,
                                       std::string const& answer, std::chrono::milliseconds timeout);
    void readLines();

    std::string name_;
    std::string address_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::string> lines_;
    std::vector<bool> taken_;
    // The prefixes waitFor calls wait for: other lines wake nobody.
    std::vector<std::string> awaited_;
    bool ended_ = false;
    unsigned tagCount_ = 0;
    std::function<void(std::string const&)> sink_;
    std::optional<int> exitCode_;
};

struct NodeOptions {
    std::string user = "test";
    std::string project = "mesh";
    std::string device; // the node's name when empty
    bool hub = false;
    bool stranger = false;
    bool debug = false;
    // The standard system messages in home.smsg and an empty dev map.
    bool smsg = false;
    // A UDP gate "udp" on this port (0: none).
    unsigned udpPort = 0;
    // Starts as a host does, restoring what the node's save folder holds
    // (the folder stays the node's across stop and start); the identity
    // above is applied only to a fresh folder. `level` is the protection
    // level of that start.
    bool startUp = false;
    int level = 0;
    // An MQTT gate "mqtt" to the broker on this port of 127.0.0.1 (0: none).
    unsigned mqttPort = 0;
    // A TCP server gate "tcpServer" on this port (0: none).
    unsigned tcpServerPort = 0;
    // A TCP client gate "tcpClient" to this "host:port" (empty: none), with
    // this keep-alive in seconds (negative: the gate's default).
    std::string tcpServer;
    long long tcpKeepAlive = -1;
    // A TCP client gate "tcpClient" that finds its server by scanning the
    // node's loopback network on this port (0: none; only without
    // tcpServer).
    unsigned tcpScanPort = 0;
    // The loopback address the TCP server gate listens on.
    std::string tcpBind = "127.0.0.1";
    // The USB gate "usb" holding the serial port at this path (a socat pty)
    // as the application holds a board's port (empty: none).
    std::string usbPort;
    // More flags for the node program, after those above (the device
    // double's, for one).
    std::vector<std::string> extraArgs;
};

// A set of nodes on private save folders, linked by socket pairs.
class EngineNodes {
public:
    EngineNodes();
    ~EngineNodes();
    EngineNodes(EngineNodes const&) = delete;
    EngineNodes& operator=(EngineNodes const&) = delete;

    // Before start: a node, and a link between two nodes (a test gate named
    // "to_<b>" on node a and "to_<a>" on node b). A link goes to the
    // processes of one start: made again, it joins them after a restart.
    void add(std::string const& name, NodeOptions options = {});
    void link(std::string const& a, std::string const& b);
    // A device "dev" (with `device` as its options) and a peer "peer" of
    // the default options, linked.
    void addDeviceAndPeer(NodeOptions const& device = {});
    // The same link over a TCP connection on 127.0.0.1.
    void linkOverTcp(std::string const& a, std::string const& b);
    // Starts every node and waits for each to be ready; false (and every
    // node stopped) when one did not start in time.
    bool start(std::chrono::milliseconds timeout = 20s);
    EngineNode& operator[](std::string const& name);
    // The node's save folder.
    std::string folder(std::string const& name) const { return root_ + "/" + name; }
    // Whether the node was started.
    bool started(std::string const& name) const { return nodes_.count(name) != 0; }
    void stop();

    // The node program: this build's, or the one the environment variable
    // QV_ENGINE_NODE names.
    static std::string program();

private:
    struct Planned {
        NodeOptions options;
        std::vector<std::pair<std::string, int>> links;
    };

    std::string root_;
    std::vector<std::string> order_;
    std::map<std::string, Planned> planned_;
    std::map<std::string, std::unique_ptr<EngineNode>> nodes_;
};

} // namespace qvtest
