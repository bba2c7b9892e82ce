#pragma once

// This test executable started again in a role of its own, for tests that
// kill a process with SIGKILL at some moment and look at what it left. The
// child is started with "<flag><descriptor>:<argument>" and, once ready,
// writes one byte on that descriptor; the parent waits for that byte and
// kills it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace qvtest {

struct ChildRole {
    // Where the child reports that it is ready.
    int readyFd = -1;
    QString argument;
};

// The role this process was started in with that flag; none when it was
// started without it.
inline std::optional<ChildRole> startedInRole(char const* flag)
{
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    if (!commandLine.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (QByteArray const& argument : commandLine.readAll().split('\0')) {
        if (!argument.startsWith(flag))
            continue;
        QByteArray const value = argument.mid(qsizetype(std::strlen(flag)));
        qsizetype const colon = value.indexOf(':');
        return ChildRole{value.left(colon).toInt(), QString::fromLocal8Bit(value.mid(colon + 1))};
    }
    return std::nullopt;
}

// The child's report that it is ready.
inline bool reportReady(ChildRole const& role)
{
    bool const written = ::write(role.readyFd, "w", 1) == 1;
    ::close(role.readyFd);
    return written;
}

class KilledChild {
public:
    static constexpr int ReadyFd = 99;

    // Starts the executable again in the role; its output goes into the log
    // file when one is named. It inherits the environment (a test's home
    // among it).
    KilledChild(char const* flag, QString const& argument, QString const& log = QString())
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        readyEnd_ = ends[0];
        std::string self = "/proc/self/exe";
        std::string role = flag + std::to_string(ReadyFd) + ":" + argument.toLocal8Bit().toStdString();
        std::vector<char*> argv{self.data(), role.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], ReadyFd);
        std::string const logPath = log.toLocal8Bit().toStdString();
        if (!log.isEmpty()) {
            posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        int const failed = posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (failed != 0)
            throw std::runtime_error("cannot start the child");
    }
    ~KilledChild()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(readyEnd_);
    }
    KilledChild(KilledChild const&) = delete;
    KilledChild& operator=(KilledChild const&) = delete;

    // Whether the child reported that it is ready (false when it ended
    // first).
    bool waitUntilReady()
    {
        char byte = 0;
        ssize_t got;
        do {
            got = ::read(readyEnd_, &byte, 1);
        } while (got < 0 && errno == EINTR);
        return got == 1;
    }
    // Kills the child; the status it ended with.
    int kill()
    {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return status;
    }
    static bool killedBySignal(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

private:
    pid_t pid_ = 0;
    int readyEnd_ = -1;
};

} // namespace qvtest
