#include "engine/script/ScriptHost.h"

#include <atomic>

namespace qv2core {
namespace {

std::atomic<ScriptHost*> host{nullptr};

} // namespace

void ScriptHost::install(ScriptHost& given)
{
    host.store(&given, std::memory_order_release);
}

ScriptHost* ScriptHost::installed()
{
    return host.load(std::memory_order_acquire);
}

} // namespace qv2core
