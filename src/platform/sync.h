// The lock and condition variable the core's threads share: the system's slim locks on Windows
// (platform/win32/sync_win32.h says why the library's own are slow there), the standard library's
// elsewhere. Both meet what std::unique_lock and std::lock_guard ask of a lock.
#pragma once

#ifdef _WIN32
#include "platform/win32/sync_win32.h"
#else
#include <condition_variable>
#include <mutex>
#endif

namespace orvane::platform {

#ifdef _WIN32
using Mutex = win32::SlimMutex;
using Condition = win32::SlimCondition;
#else
using Mutex = std::mutex;
using Condition = std::condition_variable;
#endif

}  // namespace orvane::platform
