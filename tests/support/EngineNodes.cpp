/*
 * Runs engine nodes as child processes for tests and talks to them in lines of text over pipes.
 * The set plans nodes and the socket links between them, then spawns them in the order they were
 * added and waits for each to report ready. A reader thread per node splits its output into lines,
 * which are kept under a lock for waiting callers or handed to a sink. Requests carry a number
 * that the answer repeats, so an answer is matched to its question. Nodes and links must be
 * planned before the start that is to use them, and stopping ends the processes before their
 * folders are removed.
 */
#include "tests/support/EngineNodes.h"

#include "tests/support/NodeLines.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

// Passed to posix_spawn, so a node gets the test's own environment.
extern char** environ;

namespace qvtest {

namespace {

// Descriptor numbers the links get in a node; far above what a fresh
// process has open.
constexpr int FirstLinkFd = 200;

// The -1 left behind marks the descriptor as gone, so closing twice does nothing and a number the
// system has since reused is not closed by mistake.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

// ------------------------------------------------------------------ one node

EngineNode::EngineNode(std::string name, std::string address) : name_(std::move(name)), address_(std::move(address))
{
}

// The reader must be joined before its std::thread is destroyed, or the program would terminate;
// stop() sees to that.
EngineNode::~EngineNode()
{
    stop();
}

// Takes over both descriptors, which stop() closes later. They are set before the thread starts
// because readLines() reads output_ without the lock.
void EngineNode::attach(pid_t pid, int input, int output)
{
    pid_ = pid;
    input_ = input;
    output_ = output;
    reader_ = std::thread(&EngineNode::readLines, this);
}

void EngineNode::readLines()
{
    // Holds the unfinished tail of a line between reads: "rea" and then "dy x\n" give the one line
    // "ready x".
    std::string pending;
    char bytes[65536];
    for (;;) {
        ssize_t n = ::read(output_, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(bytes, static_cast<std::size_t>(n));
        std::size_t end;
        // Taken only after the read has returned, so a silent node does not keep waitFor() or
        // saw() from the lines.
        std::unique_lock guard(lock_);
        if (sink_) {
            // The sink is copied and called without the lock, so it may itself call methods that
            // take the lock, such as saw(). Lines passed to it are not stored, so waitFor() does
            // not see them.
            std::function<void(std::string const&)> sink = sink_;
            guard.unlock();
            for (; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                sink(pending.substr(0, end));
            continue;
        }
        bool awaited = false;
        while ((end = pending.find('\n')) != std::string::npos) {
            lines_.push_back(pending.substr(0, end));
            // lines_ and taken_ grow together: the flag at an index tells whether a waitFor() has
            // already claimed the line there.
            taken_.push_back(false);
            pending.erase(0, end + 1);
            for (std::string const& prefix : awaited_)
                awaited = awaited || lines_.back().compare(0, prefix.size(), prefix) == 0;
        }
        // Waiters are woken only if a new line starts with a prefix in awaited_, so a chatty node
        // does not make them rescan for every read.
        if (awaited)
            arrived_.notify_all();
    }
    // The output has closed or failed. Waking everyone lets a waitFor() give up at once instead of
    // sitting out its timeout.
    std::lock_guard guard(lock_);
    ended_ = true;
    arrived_.notify_all();
}

// Takes effect with the next bytes read. Lines stored before stay in lines_ and can still be
// waited for.
void EngineNode::divert(std::function<void(std::string const&)> sink)
{
    std::lock_guard guard(lock_);
    sink_ = std::move(sink);
}

// Returns silently if the input is closed or the node is gone; a caller notices through the
// missing answer. The loop is there because a pipe may take only part of a long line at once.
void EngineNode::command(std::string const& line)
{
    if (input_ < 0)
        return;
    std::string out = line + "\n";
    std::size_t written = 0;
    while (written < out.size()) {
        ssize_t n = ::write(input_, out.data() + written, out.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

// Claims the first unclaimed line that starts with the prefix, whether it came before or during
// the call. Lines that don't match are left for other waiters, so answers may be awaited in
// another order than they arrive.
std::optional<std::string> EngineNode::waitFor(std::string const& prefix, std::chrono::milliseconds timeout)
{
    std::unique_lock guard(lock_);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Lines before this index have been looked at and need no second look, as lines_ only grows.
    std::size_t checked = 0;
    // Listed under the same lock as the first scan, so no line can slip in between the scan and
    // the wait without a wake-up.
    awaited_.push_back(prefix);
    struct Unlisted {
        std::vector<std::string>& awaited;
        std::string const& prefix;
        // Runs on every way out, and before guard unlocks, because it is declared after it. Only
        // one entry is erased, so another waiter with the same prefix stays listed.
        ~Unlisted() { awaited.erase(std::find(awaited.begin(), awaited.end(), prefix)); }
    } unlisted{awaited_, prefix};
    for (;;) {
        for (; checked < lines_.size(); ++checked) {
            if (!taken_[checked] && lines_[checked].compare(0, prefix.size(), prefix) == 0) {
                taken_[checked] = true;
                return lines_[checked];
            }
        }
        if (ended_ || arrived_.wait_until(guard, deadline) == std::cv_status::timeout) {
            // One last look at what came with the wake-up.
            for (; checked < lines_.size(); ++checked)
                if (!taken_[checked] && lines_[checked].compare(0, prefix.size(), prefix) == 0) {
                    taken_[checked] = true;
                    return lines_[checked];
                }
            return std::nullopt;
        }
    }
}

std::optional<NodeMessage> EngineNode::waitForMessage(unsigned int id, std::chrono::milliseconds timeout)
{
    // Id 0 accepts any message. The space after the number keeps id 1 from matching "message 12
    // ...".
    std::string prefix = id == 0 ? "message " : "message " + std::to_string(id) + " ";
    std::optional<std::string> line = waitFor(prefix, timeout);
    if (!line)
        return std::nullopt;
    NodeMessage message;
    // Skips the 8 characters of "message ". Six fields divided by spaces follow, and the rest of
    // the line is the text, which may contain spaces itself.
    std::istringstream words(line->substr(8));
    words >> message.id >> message.response >> message.wantsResponse >> message.kind >> message.hops >> message.sender;
    std::getline(words >> std::ws, message.text);
    message.text = unescapeLine(message.text);
    return message;
}

// Looks at all stored lines, claimed or not, and claims none, so it does not disturb a waitFor().
bool EngineNode::saw(std::string const& text)
{
    std::lock_guard guard(lock_);
    for (std::string const& line : lines_)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> EngineNode::lines()
{
    std::lock_guard guard(lock_);
    return lines_;
}

// Sends the verb, the target if there is one, the tag and the text, then waits for the answer word
// with the same tag. With tag 7, get() on path p sends "get 7 p" and takes "value 7 ..."; the part
// after the prefix is returned. A late answer to a request that timed out has another tag and is
// not mistaken for this one.
std::optional<std::string> EngineNode::request(std::string const& verb, std::string const& target,
                                               std::string const& text, std::string const& answer,
                                               std::chrono::milliseconds timeout)
{
    std::string tag = std::to_string(++tagCount_);
    command(verb + " " + target + (target.empty() ? "" : " ") + tag + " " + escapeLine(text));
    std::string prefix = answer + " " + tag + " ";
    std::optional<std::string> line = waitFor(prefix, timeout);
    if (!line)
        return std::nullopt;
    return unescapeLine(line->substr(prefix.size()));
}

std::optional<std::string> EngineNode::run(std::string const& script, std::chrono::milliseconds timeout)
{
    return request("run", "", script, "result", timeout);
}

std::optional<std::string> EngineNode::get(std::string const& path, std::chrono::milliseconds timeout)
{
    return request("get", "", path, "value", timeout);
}

bool EngineNode::send(std::string const& gate, std::string const& path, std::chrono::milliseconds timeout)
{
    // An empty optional does not equal "1", so a timeout gives false just as a refusal does.
    return request("send", gate, path, "sent", timeout) == "1";
}

bool EngineNode::fault(std::string const& gate, std::string const& kind, unsigned long long amount)
{
    return request("fault", gate, kind + " " + std::to_string(amount), "faulted", 10s) == "1";
}

std::optional<std::vector<long long>> EngineNode::trip(std::string const& path, unsigned long count,
                                                      std::chrono::milliseconds timeout)
{
    std::optional<std::string> times = request("trip", "", path + " " + std::to_string(count), "trips", timeout);
    if (!times)
        return std::nullopt;
    std::vector<long long> ns;
    std::istringstream items(*times);
    for (std::string item; std::getline(items, item, ',');)
        ns.push_back(std::atoll(item.c_str()));
    // A list shorter or longer than asked for counts as failure: for count 2, "120,95" gives {120,
    // 95}, while "120" gives nothing.
    if (ns.size() != count)
        return std::nullopt;
    return ns;
}

// May be called again: with pid_ at -1 and the descriptors closed, nothing is left to do.
void EngineNode::stop()
{
    if (pid_ > 0) {
        command("quit");
        closeFd(input_);
        int status = 0;
        bool ended = false;
        // Polls up to 500 times with 10 ms between, so a node has about 5 seconds to quit before
        // it is killed.
        for (int i = 0; i < 500 && !ended; ++i) {
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            ended = done == pid_ || (done < 0 && errno == ECHILD);
            if (!ended)
                std::this_thread::sleep_for(10ms);
        }
        if (!ended) {
            std::cerr << "Engine node " << name_ << " did not quit, killing it\n";
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        // A normal exit keeps its code, and death by a signal is stored as the negative number:
        // exit 3 gives 3, SIGKILL gives -9.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
        pid_ = -1;
    }
    closeFd(input_);
    // The reader still uses output_, so it is joined before that descriptor is closed.
    if (reader_.joinable())
        reader_.join();
    closeFd(output_);
}

void EngineNode::kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exitCode_ = -SIGKILL;
        pid_ = -1;
    }
    // With pid_ already at -1, this only closes the pipes and joins the reader.
    stop();
}

// ------------------------------------------------------------------ the set

EngineNodes::EngineNodes()
{
    // A node that has ended must not take the test down with it when the
    // test writes to it.
    ::signal(SIGPIPE, SIG_IGN);
    // mkdtemp replaces the X characters in the string itself, so it needs a writable buffer. If it
    // fails, root_ stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-nodes-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data()))
        root_ = made;
}

EngineNodes::~EngineNodes()
{
    stop();
    // Closes link ends that no start() has handed to a node.
    for (auto& [name, plan] : planned_)
        for (auto& [gate, fd] : plan.links)
            closeFd(fd);
    std::error_code ignored;
    if (!root_.empty())
        std::filesystem::remove_all(root_, ignored);
}

std::string EngineNodes::program()
{
    // Another build's node (QV_ENGINE_NODE), to measure or link two builds.
    if (char const* other = std::getenv("QV_ENGINE_NODE"); other && *other)
        return other;
    return QV_ENGINE_NODE_PATH;
}

void EngineNodes::add(std::string const& name, NodeOptions options)
{
    if (options.device.empty())
        options.device = name;
    // Adding a name again replaces its options but keeps its place in the order and its links.
    if (!planned_.count(name))
        order_.push_back(name);
    planned_[name].options = std::move(options);
}

void EngineNodes::link(std::string const& a, std::string const& b)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::cerr << "socketpair failed: " << errno << "\n";
        return;
    }
    // Each side names its gate after the other: linking dev and peer gives dev "to_peer" and peer
    // "to_dev". The ends wait here until start() passes them on.
    planned_[a].links.emplace_back("to_" + b, ends[0]);
    planned_[b].links.emplace_back("to_" + a, ends[1]);
}

void EngineNodes::addDeviceAndPeer(NodeOptions const& device)
{
    add("dev", device);
    add("peer");
    link("dev", "peer");
}

void EngineNodes::linkOverTcp(std::string const& a, std::string const& b)
{
    int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the system picks a free one; getsockname then writes it into
    // address for the connect below.
    socklen_t size = sizeof address;
    int near = -1, far = -1;
    // One thread can do both sides, because the system completes the connection in the listen
    // queue before accept4 is called.
    if (listening >= 0 && ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listening, 1) == 0 && ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
        (near = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) >= 0 &&
        ::connect(near, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        far = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (listening >= 0)
        ::close(listening);
    if (far < 0) {
        std::cerr << "loopback connection failed: " << errno << "\n";
        if (near >= 0)
            ::close(near);
        return;
    }
    // Packets leave at once, as a gate on a stream socket sends them,
    // instead of waiting for the acknowledgement of the one before.
    int one = 1;
    ::setsockopt(near, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(far, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    planned_[a].links.emplace_back("to_" + b, near);
    planned_[b].links.emplace_back("to_" + a, far);
}

bool EngineNodes::start(std::chrono::milliseconds timeout)
{
    std::string node = program();
    for (std::string const& name : order_) {
        Planned& plan = planned_[name];
        NodeOptions const& o = plan.options;
        std::string folder = root_ + "/" + name;
        std::filesystem::create_directories(folder);
        std::vector<std::string> args = {node,        "--folder", folder,    "--user",   o.user,
                                         "--project", o.project,  "--device", o.device, "--parent",
                                         std::to_string(::getpid())};
        if (o.hub)
            args.push_back("--hub");
        if (o.stranger)
            args.push_back("--stranger");
        if (o.debug)
            args.push_back("--debug");
        if (o.smsg)
            args.push_back("--smsg");
        if (o.tcpServerPort != 0) {
            args.push_back("--tcp-server");
            args.push_back(std::to_string(o.tcpServerPort));
            args.push_back("--tcp-bind");
            args.push_back(o.tcpBind);
        }
        if (!o.tcpServer.empty()) {
            args.push_back("--tcp-client");
            args.push_back(o.tcpServer);
            // Zero is passed on as a value; only a negative number leaves the option out.
            if (o.tcpKeepAlive >= 0) {
                args.push_back("--tcp-keep-alive");
                args.push_back(std::to_string(o.tcpKeepAlive));
            }
        }
        if (o.udpPort != 0) {
            args.push_back("--udp");
            args.push_back(std::to_string(o.udpPort));
        }
        if (o.startUp) {
            args.push_back("--start");
            args.push_back("--level");
            args.push_back(std::to_string(o.level));
        }
        if (o.mqttPort != 0) {
            args.push_back("--mqtt");
            args.push_back(std::to_string(o.mqttPort));
        }
        if (o.tcpScanPort != 0) {
            args.push_back("--tcp-scan");
            args.push_back(std::to_string(o.tcpScanPort));
        }
        if (!o.usbPort.empty()) {
            args.push_back("--usb");
            args.push_back(o.usbPort);
        }
        args.insert(args.end(), o.extraArgs.begin(), o.extraArgs.end());

        // Made with O_CLOEXEC so that nodes don't inherit each other's pipes. The copies dup2
        // makes in the child don't have that flag and stay open in the node.
        int toNode[2], fromNode[2];
        if (::pipe2(toNode, O_CLOEXEC) != 0)
            return stop(), false;
        if (::pipe2(fromNode, O_CLOEXEC) != 0) {
            ::close(toNode[0]);
            ::close(toNode[1]);
            return stop(), false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toNode[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromNode[1], STDOUT_FILENO);
        // The links get numbers from 200 upwards, and the node learns them by argument: a first
        // gate to_peer becomes "--link to_peer=200".
        int target = FirstLinkFd;
        for (auto const& [gate, fd] : plan.links) {
            // A link's ends went to the processes of an earlier start: a
            // restart takes the links made anew since.
            if (fd < 0)
                continue;
            posix_spawn_file_actions_adddup2(&actions, fd, target);
            args.push_back("--link");
            args.push_back(gate + "=" + std::to_string(target));
            ++target;
        }
        // These pointers lead into the strings of args, so args must not change from here until
        // the spawn.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        int failed = posix_spawn(&pid, node.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toNode[0]);
        ::close(fromNode[1]);
        // With the test's copies closed, a node can see the end of a link when the other node
        // exits. The descriptors become -1, which a later start() skips.
        for (auto& [gate, fd] : plan.links)
            closeFd(fd);
        if (failed != 0) {
            std::cerr << "Could not start " << node << ": " << failed << "\n";
            ::close(toNode[1]);
            ::close(fromNode[0]);
            return stop(), false;
        }
        std::string address = o.user + "." + o.project + "." + o.device;
        // On a restart this destroys the former EngineNode of that name, whose destructor stops
        // its process and joins its reader.
        auto& started = nodes_[name] = std::make_unique<EngineNode>(name, address);
        started->attach(pid, toNode[1], fromNode[0]);
    }
    // Waiting begins only after all nodes are spawned, so they come up side by side. The timeout
    // applies to each node in turn, not to the whole set.
    for (auto& [name, started] : nodes_) {
        if (!started->waitFor("ready ", timeout)) {
            std::cerr << "Engine node " << name << " did not get ready\n";
            stop();
            return false;
        }
    }
    return true;
}

EngineNode& EngineNodes::operator[](std::string const& name)
{
    // Throws std::out_of_range for a name that has not been started.
    return *nodes_.at(name);
}

void EngineNodes::stop()
{
    // All nodes are told to quit before any is waited for, so they shut down at the same time
    // rather than one after another.
    for (auto& [name, node] : nodes_)
        node->command("quit");
    for (auto& [name, node] : nodes_)
        node->stop();
}

} // namespace qvtest
