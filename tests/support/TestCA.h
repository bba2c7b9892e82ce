#pragma once

#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace qvtest {

// Certificates made at test time with the openssl command: an authority
// with an RSA leaf for the name "localhost", and a second, unrelated
// authority that trusts nothing of the first.
class TestCA {
public:
    TestCA();

    bool ok() const { return made; }
    std::string caFile() const { return dir.file("ca.crt"); }
    std::string otherCaFile() const { return dir.file("other-ca.crt"); }
    std::string certFile() const { return dir.file("leaf.crt"); }
    std::string keyFile() const { return dir.file("leaf.key"); }
    // A file that holds no certificate.
    std::string emptyFile() const { return dir.file("empty.pem"); }

private:
    TempDir dir;
    bool made = false;
};

// A child process (an independent peer such as openssl s_server), its
// standard input on a pipe and its output in a file; killed and reaped when
// the object goes.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> const& arguments);
    ~ChildProcess();
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    bool started() const { return pid > 0; }
    // Writes to the child's standard input.
    void send(std::string const& text);
    // Closes the child's standard input.
    void endInput();
    // Waits for the child to end by itself; its exit status (-1: killed or
    // still running after `ms`).
    int waitExit(unsigned ms);
    std::string output() const;

private:
    TempDir dir;
    pid_t pid = -1;
    int input = -1;
};

// Waits (up to 10 s) until something accepts TCP connections on the port of
// the loopback address `host`.
bool waitForListener(unsigned port, char const* host = "127.0.0.1");

} // namespace qvtest
