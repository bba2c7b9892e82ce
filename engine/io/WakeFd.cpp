#include "engine/io/WakeFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace qv2core {

WakeFd::WakeFd() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeFd::~WakeFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeFd::signal()
{
    std::uint64_t one = 1;
    // A full counter fails the write: a signal is pending anyway.
    [[maybe_unused]] ssize_t written = ::write(fd_, &one, sizeof one);
}

void WakeFd::drain()
{
    std::uint64_t count;
    [[maybe_unused]] ssize_t taken = ::read(fd_, &count, sizeof count);
}

} // namespace qv2core
