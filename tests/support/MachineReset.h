#pragma once

// Leaving the script machine empty between tests (and fuzz runs): no queued
// run, no pending notification, no uncollected result.

#include "engine/script/IExec.h"

#include <mutex>

namespace qvtest {

// Stops every queued run (and the call chains they wait in).
inline void stopAllRuns()
{
    for (;;) {
        qv2core::IExec* left = nullptr;
        {
            std::lock_guard lock(qv2core::IExec::execAccess);
            if (qv2core::IExec::virtThreads.empty())
                return;
            left = qv2core::IExec::virtThreads.front();
        }
        left->killCode();
    }
}

inline void forgetNotificationsAndResults()
{
    {
        std::lock_guard lock(qv2core::IExec::notifyAccess);
        for (auto& entry : qv2core::IExec::notifyMap)
            qv2core::CleanReg(entry.second);
        qv2core::IExec::notifyMap.clear();
    }
    std::lock_guard lock(qv2core::IExec::resultAccess);
    qv2core::IExec::results.clear();
}

} // namespace qvtest
