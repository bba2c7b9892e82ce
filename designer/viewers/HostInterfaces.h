#pragma once

#include <QString>

#include <functional>
#include <vector>

// The desktop's network interfaces as the device information window lists
// them: in the operating system's order, each with its hardware (MAC)
// address and its first IP address (IPv4 when it has one), empty where the
// interface has none. Tests put a list of their own in place of the
// system's.
namespace HostInterfaces {

struct Interface {
    QString mac;
    QString ip;
};

using Source = std::function<std::vector<Interface>()>;

std::vector<Interface> List();
// Replaces the system's list; an empty source restores it.
void SetSource(Source source);

} // namespace HostInterfaces
