#include "tests/support/TestCA.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace qvtest {
namespace {

// Runs a command to its end; true on exit status 0.
bool run(std::vector<std::string> const& arguments)
{
    ChildProcess child(arguments);
    return child.started() && child.waitExit(60000) == 0;
}

} // namespace

TestCA::TestCA()
{
    auto f = [this](char const* name) { return dir.file(name); };
    std::ofstream(f("leaf.ext")) << "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n";
    std::ofstream(f("empty.pem")) << "";
    made = run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f("ca.key"), "-out", f("ca.crt"),
                "-days", "2", "-subj", "/CN=Quorvel Test CA"}) &&
           run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f("other-ca.key"), "-out",
                f("other-ca.crt"), "-days", "2", "-subj", "/CN=Unrelated Test CA"}) &&
           run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", f("leaf.key"), "-out", f("leaf.csr"),
                "-subj", "/CN=localhost"}) &&
           run({"openssl", "x509", "-req", "-in", f("leaf.csr"), "-CA", f("ca.crt"), "-CAkey", f("ca.key"),
                "-CAcreateserial", "-out", f("leaf.crt"), "-days", "2", "-extfile", f("leaf.ext")});
}

ChildProcess::ChildProcess(std::vector<std::string> const& arguments)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    std::string outFile = dir.file("output");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    input = pipeEnds[1];
}

ChildProcess::~ChildProcess()
{
    endInput();
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}

void ChildProcess::send(std::string const& text)
{
    if (input >= 0)
        [[maybe_unused]] ssize_t written = ::write(input, text.data(), text.size());
}

void ChildProcess::endInput()
{
    if (input >= 0)
        ::close(input);
    input = -1;
}

int ChildProcess::waitExit(unsigned ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (pid > 0) {
        int status = 0;
        pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

std::string ChildProcess::output() const
{
    std::ifstream in(dir.file("output"));
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool waitForListener(unsigned port, char const* host)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, host, &address.sin_addr);
        bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace qvtest
