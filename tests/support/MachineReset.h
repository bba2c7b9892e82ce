#pragma once

// Leaving the script machine empty between tests (and fuzz runs): no queued
// run, no pending notification, no uncollected result.

#include "engine/script/IExec.h"

#include <map>
#include <mutex>
#include <string>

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
    std::map<std::string, qv2core::Register> notifications;
    qv2core::IExec::ResultMap results;
    {
        std::lock_guard lock(qv2core::IExec::notifyAccess);
        notifications.swap(qv2core::IExec::notifyMap);
    }
    {
        std::lock_guard lock(qv2core::IExec::resultAccess);
        results.swap(qv2core::IExec::results);
    }
    // Released outside the locks, as the machine does.
    for (auto& entry : notifications)
        qv2core::CleanReg(entry.second);
}

} // namespace qvtest
