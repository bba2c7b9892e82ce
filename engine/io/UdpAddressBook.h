#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qv2core {

// Where the UDP gates send for a peer name: a sender address learned from
// its messages, or a stream name such as "Log" pointed at an address. A
// peer identifier is the sender's IPv4 address (4 bytes, network order) and,
// for datagrams of our own gate, its port (2 more bytes).
//
// The book is shared by the receiving, sending and scripting threads and
// holds at most Capacity names, so peers cannot make it grow without end:
// a new name beyond that replaces the one written longest ago.
class UdpAddressBook {
public:
    static constexpr std::size_t Capacity = 256;

    void learn(std::string const& name, std::string const& peer);
    std::optional<std::string> find(std::string const& name) const;
    std::size_t size() const;

    // Points the stream name of a log target "<device>/<stream>" at the
    // device's address: a device learned from its messages, or a dotted IPv4
    // address listed in `logHosts` (comma-separated) with `port`. The stream
    // name on success; nothing for a target without "/" or with any other
    // device, so that the log goes nowhere it was not asked to go.
    std::optional<std::string> pointLogTarget(std::string const& target, std::string const& logHosts,
                                              std::uint16_t port);

private:
    mutable std::mutex lock;
    std::map<std::string, std::pair<std::string, std::uint64_t>> entries;
    std::uint64_t writes = 0;
};

// A 4-byte peer identifier (network order) from a dotted IPv4 address;
// nothing when the text is not one.
std::optional<std::string> ipv4Peer(std::string const& dotted);
// A 6-byte peer identifier: the address and the port, both network order.
std::string ipv4PortPeer(std::uint32_t address, std::uint16_t port);

} // namespace qv2core
