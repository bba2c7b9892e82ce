#pragma once

#include "tests/support/SocatDevice.h"

#include <atomic>
#include <string>
#include <thread>

namespace qvtest {

// The board at the device end of a socat pty, as the esptool stand-in
// (qv_esptool_standin) talks to it: it answers the request for its chip
// with the chip given here, and lets a write go on past its middle when
// asked, at once or, while writes are held, when the test releases them.
// It serves from its own thread; the test leaves the SocatDevice alone
// while the board lives.
class FakeBoard {
public:
    struct Chip {
        std::string family = "ESP32";
        std::string type = "ESP32-D0WD-V3 (revision v3.1)";
        std::string features = "Wi-Fi, BT, Dual Core + LP Core, 240MHz, Vref calibration in eFuse";
        std::string flashSize = "4MB";
    };

    FakeBoard(SocatDevice& device, Chip chip);
    ~FakeBoard();
    FakeBoard(FakeBoard const&) = delete;
    FakeBoard& operator=(FakeBoard const&) = delete;

    // A silent board answers nothing.
    void silent(bool on) { silent_ = on; }
    // While held, a write waits at its middle until release.
    void holdWrites(bool on) { hold_ = on; }
    void release() { hold_ = false; }
    // Whether a write waits at its middle now.
    bool waiting() const { return waiting_; }
    // Chip requests answered so far.
    int answered() const { return answered_; }

private:
    void serve();
    void answer(std::string const& request);

    SocatDevice& device_;
    Chip const chip_;
    std::atomic<bool> silent_{false};
    std::atomic<bool> hold_{false};
    std::atomic<bool> waiting_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

} // namespace qvtest
