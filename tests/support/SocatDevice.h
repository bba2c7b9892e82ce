#pragma once

#include "engine/io/SerialPort.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCA.h"

#include <memory>
#include <string>

namespace qvtest {

// One socat pty pair that stands in for a USB serial device: the gate opens
// `port`, the test plays the device on the other end.
class SocatDevice {
public:
    SocatDevice(TempDir const& dir, std::string const& name, std::string deviceName);

    static bool exists(std::string const& path);
    // Whether the device is attached: its link leads to a live pty.
    bool present() const { return process && exists(port); }
    void unplug();
    // What the device received so far.
    std::string received();
    void clearReceived() { seen.clear(); }
    // Writes to the device's end; a failed write fails the test.
    void send(std::string const& bytes);
    // The device's end itself, for a relay that moves its bytes on its own.
    qv2core::SerialPort& deviceEnd() { return peer; }

    std::string const port;
    std::string const deviceName;
    bool opened = false;

private:
    std::string const peerPath;
    std::unique_ptr<ChildProcess> process;
    qv2core::SerialPort peer;
    std::string seen;
};

} // namespace qvtest
