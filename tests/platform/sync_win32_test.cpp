// The slim mutex and condition hold what the streamed split relies on: one holder at a time,
// a waiter woken by each notification it waits for, and none lost between the test of its
// condition and its wait. A queue passed between threads shows all three: a lost wake-up hangs
// the test, a second holder loses or repeats an item.
#include "platform/win32/sync_win32.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>
#include <vector>

namespace orvane::platform::win32 {
namespace {

TEST(SyncWin32Test, QueueBetweenThreadsLosesAndRepeatsNothing) {
  constexpr int kProducers = 4;
  constexpr int kConsumers = 4;
  constexpr int kEach = 20000;
  SlimMutex mutex;
  SlimCondition queued;
  SlimCondition room;
  std::deque<int> items;
  int producersLeft = kProducers;
  std::vector<int> seen(kProducers * kEach, 0);
  long long unguarded = 0;  // changed only under the lock: a second holder would lose counts

  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        std::unique_lock<SlimMutex> lock(mutex);
        room.wait(lock, [&] { return items.size() < 8; });
        items.push_back(p * kEach + i);
        ++unguarded;
        lock.unlock();
        queued.notify_one();
      }
      const std::lock_guard<SlimMutex> lock(mutex);
      if (--producersLeft == 0)
        queued.notify_all();
    });
  }
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&] {
      for (;;) {
        std::unique_lock<SlimMutex> lock(mutex);
        queued.wait(lock, [&] { return !items.empty() || producersLeft == 0; });
        if (items.empty())
          return;
        ++seen[static_cast<std::size_t>(items.front())];
        items.pop_front();
        ++unguarded;
        lock.unlock();
        room.notify_all();
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();

  EXPECT_EQ(unguarded, 2LL * kProducers * kEach);
  for (std::size_t i = 0; i < seen.size(); ++i)
    ASSERT_EQ(seen[i], 1) << "item " << i;
  // Held here, it is refused to another thread.
  ASSERT_TRUE(mutex.try_lock());
  bool taken = true;
  std::thread([&] { taken = mutex.try_lock(); }).join();
  EXPECT_FALSE(taken);
  mutex.unlock();
}

}  // namespace
}  // namespace orvane::platform::win32
