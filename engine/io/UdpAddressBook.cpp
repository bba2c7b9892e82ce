/*
 * Maps names to packed address bytes under one mutex, and builds those bytes from dotted text.
 * pointLogTarget resolves a device by parsing it or through find, then stores the result with
 * learn under the stream's name, where a later find gets it. It holds no lock itself, since find
 * and learn each take the non-recursive mutex.
 */
#include "engine/io/UdpAddressBook.h"

#include <arpa/inet.h>

#include <sstream>

namespace qv2core {

void UdpAddressBook::learn(std::string const& name, std::string const& peer)
{
    std::lock_guard guard(lock);
    auto found = entries.find(name);
    if (found == entries.end() && entries.size() >= Capacity) {
        auto oldest = entries.begin();
        // Linear scan for the smallest write count; a name already in the book never evicts
        // another.
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->second.second < oldest->second.second)
                oldest = it;
        entries.erase(oldest);
    }
    // Rewriting a name renews its count; find does not, so a name only looked up still ages.
    entries[name] = {peer, ++writes};
}

std::optional<std::string> UdpAddressBook::find(std::string const& name) const
{
    std::lock_guard guard(lock);
    auto found = entries.find(name);
    if (found == entries.end())
        return std::nullopt;
    return found->second.first;
}

std::size_t UdpAddressBook::size() const
{
    std::lock_guard guard(lock);
    return entries.size();
}

std::optional<std::string> UdpAddressBook::pointLogTarget(std::string const& target, std::string const& logHosts,
                                                          std::uint16_t port)
{
    std::size_t slash = target.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    // The first slash splits: "a/b/c" gives device "a" and stream "b/c".
    std::string device = target.substr(0, slash);
    std::string stream = target.substr(slash + 1);
    std::optional<std::string> peer;
    if (std::optional<std::string> address = ipv4Peer(device)) {
        std::istringstream hosts(logHosts);
        for (std::string host; std::getline(hosts, host, ',');) {
            // A blank item ends up empty, as npos erases everything and npos + 1 wraps to 0;
            // ipv4Peer then rejects it.
            host.erase(0, host.find_first_not_of(' '));
            host.erase(host.find_last_not_of(' ') + 1);
            if (ipv4Peer(host) == address) {
                std::uint32_t raw;
                address->copy(reinterpret_cast<char*>(&raw), 4);
                // The address bytes are already in network order, so only the port is converted.
                peer = ipv4PortPeer(raw, htons(port));
            }
        }
    } else {
        peer = find(device);
    }
    if (!peer)
        return std::nullopt;
    learn(stream, *peer);
    return stream;
}

std::optional<std::string> ipv4Peer(std::string const& dotted)
{
    in_addr address{};
    if (dotted.empty() || ::inet_pton(AF_INET, dotted.c_str(), &address) != 1)
        return std::nullopt;
    return std::string(reinterpret_cast<char const*>(&address.s_addr), 4);
}

std::string ipv4PortPeer(std::uint32_t address, std::uint16_t port)
{
    std::string peer(reinterpret_cast<char const*>(&address), 4);
    peer.append(reinterpret_cast<char const*>(&port), 2);
    return peer;
}

} // namespace qv2core
