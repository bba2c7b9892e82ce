#pragma once

// Stub drivers of the device double for the Wi-Fi and GPS panes.
//
// The Wi-Fi stub (8195): scan(passive) answers the networks in view as a
// map {name: level}: "Kitchen" -67, "Attic" -80 and "a\"b\\c" -45;
// connect(ssid, password) answers true; disconnect() answers OK. Each call
// is journalled with the password as "****"; the last connect is read back
// by lastConnect(), which answers "<ssid>\n<password>".
//
// The GPS stub (8234) reports var.latitude and var.longitude, 0 until a
// test's script sets them.

#include "tests/support/DeviceFirmware.h"

#include <memory>
#include <string>

namespace qvtest {

class WifiStub : public RecordingDriver {
public:
    WifiStub(std::string typeName, unsigned uid) : RecordingDriver(std::move(typeName), uid) {}
    void init(qv2core::IOCon* config) override;

    qv2core::PNewValue scan(qv2core::PNewValue& params);
    qv2core::PNewValue connect(qv2core::PNewValue& params);
    qv2core::PNewValue disconnect(qv2core::PNewValue& params);
    qv2core::PNewValue lastConnect(qv2core::PNewValue& params);

private:
    qv2core::PNewValue networks;
    std::string ssid;
    std::string password;
};

class GpsStub : public RecordingDriver {
public:
    GpsStub(std::string typeName, unsigned uid) : RecordingDriver(std::move(typeName), uid) {}
    void init(qv2core::IOCon* config) override;
};

// A stub of the Wi-Fi or GPS kind for the type id; nullptr for others.
std::shared_ptr<RecordingDriver> makeConnectivityStub(std::string const& typeName, unsigned uid);

} // namespace qvtest
