/*
 * Walks the linked list that getifaddrs allocates, copies out its IPv4 entries and frees it before
 * returning.
 */
#include "engine/system/NetInfo.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qv2core {

bool NetInfo::addresses(std::vector<InterfaceAddress>& out) const
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry may carry no address at all, so the null test must precede the family read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        InterfaceAddress address;
        address.address = reinterpret_cast<sockaddr_in const*>(entry->ifa_addr)->sin_addr.s_addr;
        if (entry->ifa_netmask)
            address.netmask = reinterpret_cast<sockaddr_in const*>(entry->ifa_netmask)->sin_addr.s_addr;
        // Appends only: what `out` held before the call stays.
        out.push_back(address);
    }
    ::freeifaddrs(list);
    return true;
}

} // namespace qv2core
