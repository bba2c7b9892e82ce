/*
 * A thread polls the device's input every 10 ms, cuts it into requests at the line feeds and
 * answers them in order, while the test steers it through atomic flags.
 */
#include "tests/support/FakeBoard.h"

#include <chrono>

namespace qvtest {

FakeBoard::FakeBoard(SocatDevice& device, Chip chip)
    : device_(device), chip_(std::move(chip))
{
    // Requests an earlier board got are not this board's.
    device_.received();
    device_.clearReceived();
    thread_ = std::thread([this] { serve(); });
}

FakeBoard::~FakeBoard()
{
    stop_ = true;
    thread_.join();
}

void FakeBoard::serve()
{
    // The received text is read whole at each poll, so this marks the end of the last request
    // handled; an unfinished line stays for a later poll.
    std::size_t used = 0;
    while (!stop_) {
        std::string const seen = device_.received();
        std::size_t end = seen.find('\n', used);
        while (end != std::string::npos && !stop_) {
            answer(seen.substr(used, end - used));
            used = end + 1;
            end = seen.find('\n', used);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void FakeBoard::answer(std::string const& request)
{
    if (silent_)
        return;
    if (request == "QV?CHIP") {
        device_.send("QV!CHIP " + chip_.family + '|' + chip_.type + '|' + chip_.features + '|' + chip_.flashSize
                     + '\n');
        ++answered_;
    } else if (request == "QV?STEP") {
        waiting_ = true;
        // Testing stop_ too lets the destructor's join return while writes are still held.
        while (hold_ && !stop_)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        waiting_ = false;
        device_.send("QV!GO\n");
    }
}

} // namespace qvtest
