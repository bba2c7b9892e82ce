/*
 * Runs a mosquitto process for one test, with its configuration, passwords and log in a temporary
 * folder. Both full constructors take the same path: choose a port, write the configuration for
 * it, launch, and try again with a new port up to five times. A launch counts as done once a TCP
 * connection to the port succeeds. The shared state is `pid_`, positive while a child process is
 * held and -1 otherwise, and stopping and restarting both go by it. A restart reuses the port and
 * the configuration file, so clients find the broker at the same address.
 */
#include "tests/support/MosquittoBroker.h"

#include "tests/support/FreePort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qvtest {

namespace {

using Clock = std::chrono::steady_clock;

// A completed TCP connection is the whole test: nothing is sent, and the socket is closed at once.
bool accepts(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool const ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Runs a program found on PATH with `args` (no shell), its output to
// `outputFile`; the process id, or -1.
pid_t spawn(std::vector<std::string> const& args, std::string const& outputFile)
{
    // The pointers lead into the strings of `args`, which outlive the spawn call, and the list has
    // to end with a null pointer.
    std::vector<char*> argv;
    for (std::string const& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Appending keeps the text of earlier launches, so an error built from output() covers failed
    // attempts too.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // The actions run in the order they were added: descriptor 1 is already the file when it is
    // copied to 2.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so any value but 0 means that no process was
    // started.
    int const failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Waits for `pid` to end, at most `limit`; true when it ended.
bool reap(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr)
{
    auto const deadline = Clock::now() + limit;
    int ignored = 0;
    for (;;) {
        pid_t const done = ::waitpid(pid, status ? status : &ignored, WNOHANG);
        // With WNOHANG, waitpid gives 0 while the child still runs. An error other than an
        // interruption, such as no such child, also ends the wait, and `status` is then left as it
        // was.
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string currentUser()
{
    // getpwuid gives null for a user id without an account entry, as can happen in containers.
    passwd const* entry = ::getpwuid(::geteuid());
    return entry ? entry->pw_name : "root";
}

} // namespace

MosquittoBroker::MosquittoBroker() : MosquittoBroker(Account{}) {}

MosquittoBroker::MosquittoBroker(Bridge const& bridge) : bridgePort_(bridge.port)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = static_cast<int>(freeLoopbackPort());
        writeConfig();
        if (launch())
            return;
    }
    throw std::runtime_error("mosquitto did not start:\n" + output());
}

MosquittoBroker::MosquittoBroker(Account const& account)
{
    // The default constructor passes an empty Account and so skips this block, and the
    // configuration then names no password file.
    if (!account.user.empty()) {
        withPasswords_ = true;
        pid_t const pid = spawn({"mosquitto_passwd", "-c", "-b", dir_.file("passwords"), account.user,
                                 account.password},
                                dir_.file("passwd.out"));
        int status = 0;
        // The order matters: `status` is read only after reap() has reported the end of the
        // process.
        if (pid < 0 || !reap(pid, std::chrono::seconds(10), &status) || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            throw std::runtime_error("mosquitto_passwd failed (is mosquitto installed?)");
    }
    // The port is free when chosen, but another process may take it before
    // the broker binds it: then the broker ends at once and another port is
    // tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = static_cast<int>(freeLoopbackPort());
        writeConfig();
        if (launch())
            return;
    }
    throw std::runtime_error("mosquitto did not start:\n" + output());
}

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

void MosquittoBroker::writeConfig()
{
    std::ofstream config(dir_.file("mosquitto.conf"), std::ios::trunc);
    config << "listener " << port_ << " " << host() << "\n"
           << "persistence false\n"
           << "allow_anonymous true\n"
           // Started as root, the broker would switch to its own account and
           // no longer read this private folder.
           << "user " << currentUser() << "\n"
           << "log_dest stderr\n"
           << "log_type error\nlog_type warning\nlog_type notice\n";
    if (withPasswords_)
        config << "password_file " << dir_.file("passwords") << "\n";
    // Port 0 stands for "no bridge"; only the Bridge constructor sets another value.
    if (bridgePort_ != 0)
        config << "connection bridge\n"
               << "address " << host() << ":" << bridgePort_ << "\n"
               << "topic # both 0\n"
               << "cleansession true\n"
               << "try_private false\n"
               << "restart_timeout 1\n";
    if (!config)
        throw std::runtime_error("cannot write the broker configuration");
}

bool MosquittoBroker::launch()
{
    pid_ = spawn({"mosquitto", "-c", dir_.file("mosquitto.conf")}, dir_.file("broker.out"));
    if (pid_ < 0)
        throw std::runtime_error("cannot run mosquitto (is it installed?)");
    auto const deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        int status = 0;
        // This waitpid has already collected the child, so its id must be forgotten: the system
        // may give it to another process, which stop() would then signal.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (accepts(port_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child still runs but never answered, so it is ended before the caller tries again.
    stop();
    return false;
}

void MosquittoBroker::stop()
{
    // Makes a second stop(), or the destructor after a stop(), do nothing. It also keeps -1 away
    // from kill(), which would signal every process this user may signal.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // SIGTERM leaves the broker five seconds to close down; SIGKILL cannot be caught or ignored.
    if (!reap(pid_, std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        reap(pid_, std::chrono::seconds(5));
    }
    pid_ = -1;
}

void MosquittoBroker::start()
{
    // running() looks only at `pid_`, so a broker that ended by itself needs a stop() before
    // start() launches it again.
    if (running())
        return;
    // The port was released a moment ago; a restart may find it still
    // held by a closing socket for a short while.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (launch())
            return;
    throw std::runtime_error("mosquitto did not restart:\n" + output());
}

std::string MosquittoBroker::output() const
{
    std::ifstream file(dir_.file("broker.out"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace qvtest
