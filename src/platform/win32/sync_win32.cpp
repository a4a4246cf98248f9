// The slim locks behind sync_win32.h. The classes keep each system object in a pointer-sized
// member, initialised to zero as SRWLOCK_INIT and CONDITION_VARIABLE_INIT are.
#include <windows.h>

#include "platform/win32/sync_win32.h"

namespace orvane::platform::win32 {
namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*));
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*));

PSRWLOCK Lock(void** storage) {
  return reinterpret_cast<PSRWLOCK>(storage);
}

PCONDITION_VARIABLE Condition(void** storage) {
  return reinterpret_cast<PCONDITION_VARIABLE>(storage);
}

}  // namespace

void SlimMutex::lock() {
  AcquireSRWLockExclusive(Lock(&m_pLock));
}

void SlimMutex::unlock() {
  ReleaseSRWLockExclusive(Lock(&m_pLock));
}

bool SlimMutex::try_lock() {
  return TryAcquireSRWLockExclusive(Lock(&m_pLock)) != 0;
}

void SlimCondition::wait(std::unique_lock<SlimMutex>& lock) {
  // An infinite wait on an exclusively held lock fails only on misuse.
  SleepConditionVariableSRW(Condition(&m_pCondition), Lock(&lock.mutex()->m_pLock), INFINITE, 0);
}

void SlimCondition::notify_one() noexcept {
  WakeConditionVariable(Condition(&m_pCondition));
}

void SlimCondition::notify_all() noexcept {
  WakeAllConditionVariable(Condition(&m_pCondition));
}

}  // namespace orvane::platform::win32
