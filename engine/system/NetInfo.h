#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qv2core {

// One IPv4 address of the host, in network byte order, with its netmask when
// the interface has one.
struct InterfaceAddress {
    std::uint32_t address = 0;
    std::optional<std::uint32_t> netmask;
};

// Where the engine learns the host's addresses. The system asks it on every
// call; tests install a provider of their own, so no test sees or targets a
// real interface.
class NetInfo {
public:
    virtual ~NetInfo() = default;

    // The IPv4 addresses in the order the host lists them; false when the
    // list cannot be had.
    virtual bool addresses(std::vector<InterfaceAddress>& out) const;
};

} // namespace qv2core
