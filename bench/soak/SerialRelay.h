#pragma once

// A USB serial cable between the hub's port and a board's port, with
// faults. Each port is one end of a socat pty pair of its own; the relay
// carries bytes between the pairs' other ends, impaired as the fault proxy
// impairs TCP (StreamFaults). Pulling the cable ends the hub's pair, so
// that its port vanishes as a board's port does while the board resets,
// and bytes the board writes meanwhile are lost; plugging it in starts the
// pair again under the same name.

#include "bench/soak/StreamFaults.h"
#include "tests/support/SocatDevice.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace qvsoak {

class SerialRelay {
public:
    SerialRelay();
    ~SerialRelay();
    SerialRelay(SerialRelay const&) = delete;
    SerialRelay& operator=(SerialRelay const&) = delete;

    // Whether both pairs started.
    bool ready() const { return ready_; }
    // The port the hub's USB gate holds, and the board's.
    std::string const& hubPort() const { return hubPort_; }
    std::string const& boardPort() const { return boardPort_; }

    StreamFaults& faults() { return faults_; }
    // The hub's port vanishes until plug(); false when it did not go.
    bool pull();
    // The hub's port is there again; false when its pair did not start.
    bool plug();

    std::uint64_t corrupted() const { return faults_.corrupted; }

private:
    void loop();
    // Moves what one end has into the flow towards the other.
    static void take(qv2core::SerialPort& from, StreamFlow* into);
    static void give(StreamFlow& flow, qv2core::SerialPort& to);

    qvtest::TempDir dir_;
    std::string hubPort_;
    std::string boardPort_;
    StreamFaults faults_;
    std::mt19937 random_{std::random_device{}()};
    // The hub's pair is replaced by pull and plug while the relay runs.
    std::mutex hubLock_;
    std::unique_ptr<qvtest::SocatDevice> hub_;
    std::unique_ptr<qvtest::SocatDevice> board_;
    StreamFlow toHub_{faults_, random_};
    StreamFlow toBoard_{faults_, random_};
    bool ready_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace qvsoak
