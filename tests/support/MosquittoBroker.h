#pragma once

#include "tests/support/TempDir.h"

#include <string>
#include <sys/types.h>

namespace qvtest {

// A mosquitto broker of the test's own: listening on 127.0.0.1 only, on a
// free port, with a temporary configuration (no persistence, anonymous
// clients allowed) and, when a user is given, a password file made with
// mosquitto_passwd, so that this user must log in with this password, or,
// with a bridge, a connection to the other broker on 127.0.0.1. The
// constructor returns once the broker accepts connections; the destructor
// stops it. Failures throw std::runtime_error with the broker's output.
class MosquittoBroker {
public:
    struct Account {
        std::string user;
        std::string password;
    };

    // A broker joined to another one by mosquitto's own bridge: every topic
    // goes both ways between the two.
    struct Bridge {
        int port;
    };

    MosquittoBroker();
    explicit MosquittoBroker(Account const& account);
    explicit MosquittoBroker(Bridge const& bridge);
    ~MosquittoBroker();
    MosquittoBroker(MosquittoBroker const&) = delete;
    MosquittoBroker& operator=(MosquittoBroker const&) = delete;

    static char const* host() { return "127.0.0.1"; }
    int port() const { return port_; }

    // Stops the broker; start() brings it back on the same port (for
    // reconnection cases).
    void stop();
    void start();
    bool running() const { return pid_ > 0; }

    // What the broker wrote to its output so far.
    std::string output() const;

private:
    void writeConfig();
    bool launch();

    TempDir dir_;
    bool withPasswords_ = false;
    int bridgePort_ = 0;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace qvtest
