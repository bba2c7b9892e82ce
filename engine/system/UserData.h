#pragma once

#include <string>

namespace qv2core {

// An engine's identity: engines are addressed by user, project and device.
struct UserData {
    std::string user;
    std::string project;
    std::string device;

    // The three joined by ".": the engine's address.
    std::string address() const { return user + "." + project + "." + device; }
};

} // namespace qv2core
