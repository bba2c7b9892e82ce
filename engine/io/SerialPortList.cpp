/*
 * Finds serial ports by reading folders, without opening a device. The tty class gives the names,
 * and a name counts when it has a driver entry, its hardware was found and its node is a character
 * device; the links are then added by the same node test. An adapter can therefore be listed
 * twice, by node and by link.
 */
#include "engine/io/SerialPortList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace qv2core {

namespace {

bool isCharacterDevice(std::string const& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool exists(std::string const& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

std::vector<std::string> entriesOf(std::string const& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    // readdir gives names in no fixed order; sorting keeps the indices of a listing stable while
    // the devices stay the same.
    std::sort(names.begin(), names.end());
    return names;
}

// The 8250 driver registers its ports whether or not a UART answers; one
// that found none reports the type 0 (unknown).
bool driverFoundNoHardware(std::string const& classEntry)
{
    // A missing or unreadable type file fails the extraction and gives false, so such a port stays
    // in the list.
    std::ifstream type(classEntry + "/type");
    int number = -1;
    return type >> number && number == 0;
}

} // namespace

std::string serialPortName(std::string const& path)
{
    // "/dev/ttyUSB0" gives "ttyUSB0"; a path without a slash is its own name.
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<SerialPortEntry> listSerialPorts(SerialPortRoots const& roots)
{
    std::vector<SerialPortEntry> found;
    for (std::string const& name : entriesOf(roots.ttyClass)) {
        std::string const entry = roots.ttyClass + "/" + name;
        if (!exists(entry + "/device") || driverFoundNoHardware(entry))
            continue;
        std::string const node = roots.devices + "/" + name;
        if (isCharacterDevice(node))
            found.push_back({node, name, node});
    }
    for (std::string const& name : entriesOf(roots.stableLinks)) {
        std::string const link = roots.stableLinks + "/" + name;
        // stat follows the link, so its target is judged and a dangling link is left out.
        if (isCharacterDevice(link))
            found.push_back({link, name, link});
    }
    return found;
}

} // namespace qv2core
