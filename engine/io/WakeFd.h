#pragma once

namespace qv2core {

// A descriptor that turns readable when signalled, so that a thread waiting
// in poll over sockets can be woken by another thread.
class WakeFd {
public:
    WakeFd();
    ~WakeFd();
    WakeFd(WakeFd const&) = delete;
    WakeFd& operator=(WakeFd const&) = delete;

    int fd() const { return fd_; }
    void signal();
    // Takes the signals made so far.
    void drain();

private:
    int fd_;
};

} // namespace qv2core
