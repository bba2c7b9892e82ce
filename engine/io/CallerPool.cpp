#include "engine/io/CallerPool.h"

#include "engine/value/DebugLog.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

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
    return !stopping && callers < maxCallers;
}

bool CallerPool::waitForRoom(int ms)
{
    std::unique_lock guard(lock);
    return roomSignal.wait_for(guard, std::chrono::milliseconds(ms),
                               [this] { return !stopping && callers < maxCallers; });
}

bool CallerPool::submit(IOSocket caller, Serve serve)
{
    std::uint32_t address = caller.peer().sin_addr.s_addr;
    std::lock_guard guard(lock);
    std::size_t& fromThere = perAddress[address];
    if (stopping || callers >= maxCallers || fromThere >= maxPerAddress) {
        if (fromThere == 0)
            perAddress.erase(address);
        debugLine("Caller refused: too many connections from its address");
        return false; // the caller's connection closes here
    }
    Job job;
    job.address = address;
    job.watch = caller.getSocketFd() < 0 ? -1 : ::fcntl(caller.getSocketFd(), F_DUPFD_CLOEXEC, 0);
    job.socket = std::move(caller);
    job.serve = std::move(serve);
    ++callers;
    ++fromThere;
    if (job.watch >= 0)
        watched.push_back(job.watch);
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
        finished(job);
    }
}

void CallerPool::finished(Job const& job)
{
    --callers;
    auto from = perAddress.find(job.address);
    if (from != perAddress.end() && --from->second == 0)
        perAddress.erase(from);
    if (job.watch >= 0) {
        watched.erase(std::remove(watched.begin(), watched.end(), job.watch), watched.end());
        ::close(job.watch);
    }
    roomSignal.notify_all();
}

void CallerPool::stop()
{
    std::vector<std::thread> all;
    {
        std::lock_guard guard(lock);
        stopping = true;
        // The connections themselves end; the descriptors stay the
        // workers' to close.
        for (int fd : watched)
            ::shutdown(fd, SHUT_RDWR);
        all.swap(workers);
    }
    jobSignal.notify_all();
    roomSignal.notify_all();
    for (std::thread& worker : all)
        worker.join();
    std::lock_guard guard(lock);
    stopping = false;
}

} // namespace qv2core
