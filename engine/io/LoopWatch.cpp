#include "engine/io/LoopWatch.h"

#include "ravik/rvk/Host.h"

#include <vector>

namespace qv2core {

// `id` and `ended` are touched only on the loop's thread, in the order the
// posts were made.
struct LoopWatch::State {
    rvk::Host* host = nullptr;
    rvk::Host::WatchId id = 0;
    bool ended = false;
    std::atomic<bool> watched{false};
};

namespace {

// Read at every read of a watched descriptor: the library is loaded with the
// program, so its thread variables are reached without a look-up call.
thread_local bool runsWatches __attribute__((tls_model("initial-exec"))) = false;
// How deep the loop's thread is in calls of `readable`, and what waits for
// the outermost one to return.
thread_local int readDepth __attribute__((tls_model("initial-exec"))) = 0;
thread_local std::vector<std::function<void()>> afterRead __attribute__((tls_model("initial-exec")));

// Calls `readable`, then, once the outermost read has returned, what was
// held for its end (and what that holds in turn), in the order held.
void runRead(std::function<void()>& readable)
{
    ++readDepth;
    try {
        readable();
    } catch (...) {
        --readDepth;
        throw;
    }
    if (--readDepth > 0)
        return;
    while (!afterRead.empty()) {
        std::vector<std::function<void()>> due;
        due.swap(afterRead);
        for (std::function<void()>& action : due)
            action();
    }
}

} // namespace

bool LoopWatch::afterThisRead(std::function<void()> action)
{
    if (readDepth == 0 || !action)
        return false;
    afterRead.push_back(std::move(action));
    return true;
}

bool LoopWatch::onLoopThread()
{
    return runsWatches;
}

bool LoopWatch::watched() const
{
    return state && state->watched.load();
}

bool LoopWatch::start(int fd, std::function<void()> readable)
{
    end();
    rvk::Host* host = rvk::Host::current();
    if (!host || fd < 0)
        return false;
    auto made = std::make_shared<State>();
    made->host = host;
    bool const posted = host->post([made, fd, readable = std::move(readable)]() mutable {
        if (made->ended)
            return;
        runsWatches = true;
        made->id = made->host->watchReadable(fd, [readable = std::move(readable)]() mutable { runRead(readable); });
        made->watched.store(made->id != 0);
    });
    if (!posted)
        return false;
    state = std::move(made);
    return true;
}

void LoopWatch::end()
{
    if (!state)
        return;
    std::shared_ptr<State> ending = std::move(state);
    ending->watched.store(false);
    // A host that has gone took its watches with it.
    if (rvk::Host::current() != ending->host)
        return;
    ending->host->post([ending] {
        ending->ended = true;
        if (ending->id != 0)
            ending->host->unwatch(ending->id);
        ending->id = 0;
    });
}

} // namespace qv2core
