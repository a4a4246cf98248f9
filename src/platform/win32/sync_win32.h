// A mutex and a condition variable on the system's slim locks, for work shared between threads.
//
// This toolchain's std::mutex and std::condition_variable are built on events and semaphores,
// which Wine serves through its server process: every contended lock, every wait and every
// wake-up is a round trip to that one process, and a reader handing pieces to a dozen workers
// spent a third of its time there. SRW locks and condition variables wait on an address, which
// Wine serves within the process, as Windows does. Both classes meet what std::unique_lock and
// std::lock_guard ask of a lock. No <windows.h> here: the core includes this header.
#pragma once

#include <mutex>

namespace orvane::platform::win32 {

class SlimMutex {
 public:
  SlimMutex() = default;
  SlimMutex(const SlimMutex&) = delete;
  SlimMutex& operator=(const SlimMutex&) = delete;

  void lock();
  void unlock();
  bool try_lock();

 private:
  friend class SlimCondition;
  void* m_pLock = nullptr;  // an SRWLOCK: all zeros is its unlocked state
};

class SlimCondition {
 public:
  SlimCondition() = default;
  SlimCondition(const SlimCondition&) = delete;
  SlimCondition& operator=(const SlimCondition&) = delete;

  // Releases the lock held by `lock`, waits for a notification (or a spurious wake-up), and
  // takes the lock again before it returns.
  void wait(std::unique_lock<SlimMutex>& lock);
  template <typename Predicate>
  void wait(std::unique_lock<SlimMutex>& lock, Predicate ready) {
    while (!ready())
      wait(lock);
  }
  void notify_one() noexcept;
  void notify_all() noexcept;

 private:
  void* m_pCondition = nullptr;  // a CONDITION_VARIABLE: all zeros is its initial state
};

}  // namespace orvane::platform::win32
