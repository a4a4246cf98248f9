// Long work behind a window (see long_task.h). The worker and the window's thread share only
// atomics and the exception, which is written before `finished` and read after it, so the work's
// progress calls never touch a window.
#include "editor/long_task.h"

#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

namespace orvane::editor {

std::chrono::milliseconds SteadyClock::Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

ThreadStarter SystemThreads() {
  return [](std::function<void()> body) { return std::thread(std::move(body)); };
}

int ProgressPercent(std::uint64_t done, std::uint64_t total) {
  if (total == 0)
    return 0;
  if (done >= total)
    return 100;
  // Whole numbers: a double would round 99.99... up to 100 before the end. Totals past 2^56
  // (no map comes near) are scaled down first so that done * 100 cannot overflow.
  while (total > (std::uint64_t{1} << 56)) {
    total >>= 1;
    done >>= 1;
  }
  const auto percent = static_cast<int>(done * 100 / total);
  return percent > 99 ? 99 : percent;
}

namespace {

struct TaskState {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> finished{false};
  std::exception_ptr error;

  int Percent() const {
    return ProgressPercent(done.load(std::memory_order_relaxed),
                           total.load(std::memory_order_relaxed));
  }
};

// Clears the busy mark on every way out, an exception's included.
class BusyMark {
 public:
  explicit BusyMark(std::atomic<bool>& busy) : m_bBusy(busy) { m_bBusy = true; }
  ~BusyMark() { m_bBusy = false; }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;

 private:
  std::atomic<bool>& m_bBusy;
};

}  // namespace

LongTaskRunner::LongTaskRunner(IClock& clock, ThreadStarter threads)
    : m_pClock(&clock), m_fnThreads(std::move(threads)) {}

void LongTaskRunner::Run(ILongTaskWindow& window, std::string_view title,
                         const std::function<void(const ProgressFn&)>& work) {
  if (m_bBusy) {
    work(ProgressFn{});
    return;
  }
  const BusyMark busy(m_bBusy);
  auto state = std::make_shared<TaskState>();
  // The work's time counts from before it starts: it may be well under way at the first look.
  const std::chrono::milliseconds start = m_pClock->Now();
  std::thread worker;
  try {
    worker = m_fnThreads([&work, state] {
      const ProgressFn progress = [state](std::uint64_t done, std::uint64_t total) {
        state->total.store(total, std::memory_order_relaxed);
        state->done.store(done, std::memory_order_relaxed);
      };
      try {
        work(progress);
      } catch (...) {
        state->error = std::current_exception();
      }
      state->finished.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    work(ProgressFn{});
    return;
  }

  bool shown = false;
  for (;;) {
    window.Wait(kProgressPoll);
    if (state->finished.load(std::memory_order_acquire)) {
      // Once more after the end: what arrived while the work ran is handled as arriving then,
      // so a command queued meanwhile does not run after it.
      window.Wait(std::chrono::milliseconds{0});
      break;
    }
    if (!shown && m_pClock->Now() - start >= kProgressDelay &&
        !state->finished.load(std::memory_order_acquire))
      shown = window.ShowProgress(title);
    if (shown)
      window.SetProgress(state->Percent());
  }
  worker.join();
  if (shown)
    window.HideProgress();
  if (state->error)
    std::rethrow_exception(state->error);
}

}  // namespace orvane::editor
