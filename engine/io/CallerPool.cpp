#include "engine/io/CallerPool.h"

#include "engine/value/DebugLog.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace qv2core {

CallerPool::CallerPool(std::size_t maxCallers, std::size_t maxPerAddress)
    : maxCallers(maxCallers), maxPerAddress(maxPerAddress)
{
}

CallerPool::~CallerPool()
{
    stop();
}

bool CallerPool::hasRoom()
{
    std::lock_guard guard(lock);
    return !stopping;
}

void CallerPool::uncount(Caller const& caller)
{
    --callers;
    auto from = perAddress.find(caller.address);
    if (from != perAddress.end() && --from->second == 0)
        perAddress.erase(from);
}

bool CallerPool::makeRoom(std::optional<std::uint32_t> address)
{
    auto oldest = std::find_if(callersServed.begin(), callersServed.end(), [&address](Caller const& caller) {
        return !caller.evicted && (!address || caller.address == *address);
    });
    if (oldest == callersServed.end())
        return false;
    debugLine("Caller closed to make room for a newer one");
    uncount(*oldest);
    auto waiting = std::find_if(queued.begin(), queued.end(), [&oldest](Job const& job) { return job.id == oldest->id; });
    if (waiting != queued.end()) {
        // Not started yet: it goes at once.
        waiting->socket.close(false);
        queued.erase(waiting);
        if (oldest->watch >= 0)
            ::close(oldest->watch);
        callersServed.erase(oldest);
        return true;
    }
    // Its worker finds the connection ended and finishes it.
    oldest->evicted = true;
    if (oldest->watch >= 0)
        ::shutdown(oldest->watch, SHUT_RDWR);
    return true;
}

bool CallerPool::submit(IOSocket caller, Serve serve)
{
    std::uint32_t address = caller.peer().sin_addr.s_addr;
    std::lock_guard guard(lock);
    if (stopping)
        return false; // the caller's connection closes here
    auto const there = perAddress.find(address);
    bool const room = there != perAddress.end() && there->second >= maxPerAddress ? makeRoom(address)
                                                                                   : callers < maxCallers || makeRoom(std::nullopt);
    if (!room)
        return false;
    Caller entry;
    entry.id = nextId++;
    entry.address = address;
    entry.watch = caller.getSocketFd() < 0 ? -1 : ::fcntl(caller.getSocketFd(), F_DUPFD_CLOEXEC, 0);
    callersServed.push_back(entry);
    ++callers;
    ++perAddress[address];
    Job job;
    job.socket = std::move(caller);
    job.serve = std::move(serve);
    job.id = entry.id;
    queued.push_back(std::move(job));
    if (idleWorkers < queued.size())
        workers.emplace_back(&CallerPool::work, this);
    jobSignal.notify_one();
    return true;
}

void CallerPool::work()
{
    std::unique_lock guard(lock);
    for (;;) {
        ++idleWorkers;
        jobSignal.wait(guard, [this] { return stopping || !queued.empty(); });
        --idleWorkers;
        if (queued.empty())
            return;
        Job job = std::move(queued.front());
        queued.pop_front();
        guard.unlock();
        job.serve(job.socket);
        job.socket.close(false);
        guard.lock();
        finished(job.id);
    }
}

void CallerPool::finished(std::uint64_t id)
{
    auto found = std::find_if(callersServed.begin(), callersServed.end(),
                              [id](Caller const& caller) { return caller.id == id; });
    if (found == callersServed.end())
        return;
    if (!found->evicted)
        uncount(*found);
    if (found->watch >= 0)
        ::close(found->watch);
    callersServed.erase(found);
}

void CallerPool::stop()
{
    std::vector<std::thread> all;
    {
        std::lock_guard guard(lock);
        stopping = true;
        // The connections themselves end; the descriptors stay the
        // workers' to close.
        for (Caller const& caller : callersServed)
            if (caller.watch >= 0)
                ::shutdown(caller.watch, SHUT_RDWR);
        all.swap(workers);
    }
    jobSignal.notify_all();
    for (std::thread& worker : all)
        worker.join();
    std::lock_guard guard(lock);
    // Callers still queued when the workers ended were never served.
    for (Job& job : queued) {
        job.socket.close(false);
        finished(job.id);
    }
    queued.clear();
    stopping = false;
}

} // namespace qv2core
