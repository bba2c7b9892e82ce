#include "bench/soak/SerialRelay.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace qvsoak {

namespace {

constexpr char const* HubName = "hub-usb";
constexpr char const* BoardName = "board-usb";
// Bytes a flow holds for an end that does not read (the hub's port while
// the hub is down); more are lost, as a UART loses what nobody takes.
constexpr std::size_t MaxWaiting = 256 * 1024;

} // namespace

SerialRelay::SerialRelay()
    : hubPort_(dir_.file(HubName)), boardPort_(dir_.file(BoardName))
{
    hub_ = std::make_unique<qvtest::SocatDevice>(dir_, HubName, "board");
    board_ = std::make_unique<qvtest::SocatDevice>(dir_, BoardName, "hub");
    ready_ = hub_->opened && board_->opened;
    if (ready_)
        thread_ = std::thread(&SerialRelay::loop, this);
}

SerialRelay::~SerialRelay()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool SerialRelay::pull()
{
    std::unique_ptr<qvtest::SocatDevice> gone;
    {
        std::lock_guard guard(hubLock_);
        gone = std::move(hub_);
        // What was on the cable is lost with it.
        toHub_.clear();
        toBoard_.clear();
    }
    if (gone)
        gone->unplug();
    return !qvtest::SocatDevice::exists(hubPort_);
}

bool SerialRelay::plug()
{
    auto fresh = std::make_unique<qvtest::SocatDevice>(dir_, HubName, "board");
    if (!fresh->opened)
        return false;
    std::lock_guard guard(hubLock_);
    hub_ = std::move(fresh);
    return true;
}

void SerialRelay::take(qv2core::SerialPort& from, StreamFlow* into)
{
    std::string bytes = from.readAll();
    if (bytes.empty() || !into || into->waitingBytes() > MaxWaiting)
        return;
    into->take(std::move(bytes));
}

void SerialRelay::give(StreamFlow& flow, qv2core::SerialPort& to)
{
    flow.give([&to](std::string_view bytes) -> long {
        long n = to.writeSome(bytes);
        // A pty whose reader is gone takes nothing; the bytes wait.
        return n < 0 ? 0 : n;
    });
}

void SerialRelay::loop()
{
    using Clock = StreamFlow::Clock;
    while (!stopping_) {
        std::vector<pollfd> wait;
        Clock::time_point next = Clock::now() + std::chrono::milliseconds(5);
        {
            std::lock_guard guard(hubLock_);
            qv2core::SerialPort& board = board_->deviceEnd();
            if (hub_) {
                qv2core::SerialPort& hub = hub_->deviceEnd();
                take(hub, &toBoard_);
                take(board, &toHub_);
                give(toHub_, hub);
                wait.push_back({hub.fd(), POLLIN, 0});
            } else {
                // The cable is out: what the board writes goes nowhere.
                take(board, nullptr);
            }
            give(toBoard_, board);
            wait.push_back({board.fd(), POLLIN, 0});
            next = std::min({next, toHub_.nextDue(), toBoard_.nextDue()});
        }
        // A pull meanwhile closes the hub's end: the wait then ends at once.
        auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        ::poll(wait.data(), wait.size(), static_cast<int>(std::max<long long>(timeout, 0)));
    }
}

} // namespace qvsoak
