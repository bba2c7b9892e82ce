/*
 * Keeps the current services behind a mutex; each caller gets a shared_ptr of its own, which keeps
 * them alive even if they are replaced.
 */
#include "ravik/core/ProgramServices.h"

#include <mutex>

namespace ravik {

namespace {

std::mutex servicesMutex;
std::shared_ptr<ProgramServices const> current;

} // namespace

void SetProgramServices(std::shared_ptr<ProgramServices const> services)
{
    std::lock_guard<std::mutex> const lock(servicesMutex);
    current = std::move(services);
}

std::shared_ptr<ProgramServices const> CurrentProgramServices()
{
    std::lock_guard<std::mutex> const lock(servicesMutex);
    return current;
}

} // namespace ravik
