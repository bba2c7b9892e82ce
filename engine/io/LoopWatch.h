#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace qv2core {

// A socket read by the host's main loop: once the loop has taken the watch
// up, the host calls `readable` on its own thread whenever the descriptor
// has bytes (or has reached its end), so that what arrives is framed and
// handed to the pump without a thread in between. Watches start and end
// through posts to the loop, so any thread may start or end one, and
// `watched()` tells whether the loop reads the descriptor now: until it
// does (a host without a loop, or one that does not run it), the owner's
// own thread keeps watching the descriptor itself.
class LoopWatch {
public:
    LoopWatch() = default;
    ~LoopWatch() { end(); }
    LoopWatch(LoopWatch const&) = delete;
    LoopWatch& operator=(LoopWatch const&) = delete;

    // Ends a previous watch and asks the loop to watch `fd`. False when the
    // host cannot take the request.
    bool start(int fd, std::function<void()> readable);
    // Asks the loop to stop calling; at once, the descriptor counts as not
    // watched. The loop calls nothing of this watch after it takes the end up.
    void end();
    bool watched() const;
    // Whether the calling thread is a loop that runs watches: it reads
    // the watched descriptors itself, so its passes need not look at them.
    // Other threads (the I/O handler's) still read them, so that what
    // arrives moves on while the loop is busy with a long run.
    static bool onLoopThread();
    // On the loop's thread while it runs a watch's `readable`: holds `action`
    // to run as soon as that call has returned, ahead of what the loop has
    // queued, and returns true. Anywhere else it returns false and the
    // caller posts the action as before. What a read takes in is then dealt
    // with in the same turn of the loop, without a wake-up of the loop by
    // its own thread.
    static bool afterThisRead(std::function<void()> action);

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace qv2core
