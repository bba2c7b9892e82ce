#pragma once

#include <string>
#include <vector>

namespace qv2core {

// One serial port of the machine: the name the engine keys its connection
// by, the name it files the port's input under, and the device node to
// open.
struct SerialPortEntry {
    std::string inputDriverName;
    std::string name;
    std::string path;
};

// Where the machine's terminal devices are described: the kernel's tty
// class, the device nodes, and the stable links udev makes for USB serial
// adapters. Tests point them at folders of their own.
struct SerialPortRoots {
    std::string ttyClass = "/sys/class/tty";
    std::string devices = "/dev";
    std::string stableLinks = "/dev/serial/by-id";
};

// Every serial port the machine has: each tty that has a driver behind it
// (a "device" entry in its class folder; built-in UARTs whose driver found
// no hardware are left out), by its node, then each stable link, by the
// link. Only nodes that are character devices count. Each group is sorted
// by path.
std::vector<SerialPortEntry> listSerialPorts(SerialPortRoots const& roots = {});

// The last step of a path: the name a port opened by its path files its
// input under.
std::string serialPortName(std::string const& path);

} // namespace qv2core
