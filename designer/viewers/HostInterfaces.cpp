/*
 * Lists the computer's network interfaces from Qt, or from a replacement function when one is set.
 * List asks anew on each call and keeps no result.
 */
#include "designer/viewers/HostInterfaces.h"

#include <QNetworkInterface>

namespace HostInterfaces {

namespace {

std::vector<Interface> systemList()
{
    std::vector<Interface> list;
    for (QNetworkInterface const& network : QNetworkInterface::allInterfaces()) {
        Interface entry;
        entry.mac = network.hardwareAddress();
        QList<QNetworkAddressEntry> const addresses = network.addressEntries();
        // The first IPv4 address wins, even when others stand before it.
        for (QNetworkAddressEntry const& address : addresses) {
            if (address.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                entry.ip = address.ip().toString();
                break;
            }
        }
        // Without an IPv4 address the first of another kind stands in.
        if (entry.ip.isEmpty() && !addresses.isEmpty())
            entry.ip = addresses.front().ip().toString();
        list.push_back(entry);
    }
    return list;
}

Source& source()
{
    static Source current;
    return current;
}

} // namespace

std::vector<Interface> List()
{
    return source() ? source()() : systemList();
}

void SetSource(Source replacement)
{
    source() = std::move(replacement);
}

} // namespace HostInterfaces
