#include "tests/support/SocatDevice.h"

#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

namespace qvtest {

SocatDevice::SocatDevice(TempDir const& dir, std::string const& name, std::string deviceName)
    : port(dir.file(name)), deviceName(std::move(deviceName)), peerPath(dir.file(name + "-device"))
{
    process = std::make_unique<ChildProcess>(
        std::vector<std::string>{"socat", "pty,rawer,link=" + port, "pty,rawer,link=" + peerPath});
    bool const linked = eventually([this] { return present() && exists(peerPath); });
    std::string error;
    opened = linked && peer.open(peerPath, {}, error);
}

bool SocatDevice::exists(std::string const& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

void SocatDevice::unplug()
{
    peer.close();
    process.reset();
}

std::string SocatDevice::received()
{
    seen += peer.readAll();
    return seen;
}

void SocatDevice::send(std::string const& bytes)
{
    ASSERT_TRUE(peer.write(bytes));
}

} // namespace qvtest
