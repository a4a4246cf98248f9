// Long work behind a window: the work on a worker thread, its progress, the delay before a
// progress dialog shows, and the work's exception handed back to the caller.
//
// Every window runs long work the same way and only the waiting and the dialog are its own, so
// the rest lives here once: the window implements ILongTaskWindow and calls RunLongTask. The
// clock and the thread's start are injected, so the half-second delay and a thread that cannot
// be started are tested without waiting and without exhausting the system.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <thread>

#include "map/progress.h"

namespace orvane::editor {

// How long work runs before its progress dialog shows, and how often the window looks at it.
inline constexpr std::chrono::milliseconds kProgressDelay{500};
inline constexpr std::chrono::milliseconds kProgressPoll{20};

// The time as the long task reads it; only differences count.
class IClock {
 public:
  virtual ~IClock() = default;
  virtual std::chrono::milliseconds Now() = 0;
};

// The steady clock of the system.
class SteadyClock final : public IClock {
 public:
  std::chrono::milliseconds Now() override;
};

// Starts `body` on a new thread; throws std::system_error when no thread can be started.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
ThreadStarter SystemThreads();

// The percentage of `done` of `total`, rounded down: 0 while the total is not known, 100 only
// once the work is all done (never before, however large the numbers).
int ProgressPercent(std::uint64_t done, std::uint64_t total);

// What a window does while its work runs. Called on the window's thread only.
class ILongTaskWindow {
 public:
  virtual ~ILongTaskWindow() = default;
  // Waits up to `most` for events (0: not at all) and handles what arrived. Until a progress
  // dialog shows, the user's input starts nothing (held back or dropped); then the dialog is
  // modal.
  virtual void Wait(std::chrono::milliseconds most) = 0;
  // Shows the progress dialog titled `title`; false when it could not be shown (asked again at
  // the next look).
  virtual bool ShowProgress(std::string_view title) = 0;
  virtual void SetProgress(int percent) = 0;
  // Takes the dialog away; called once after the work ended, only when it was shown.
  virtual void HideProgress() = 0;
};

// Runs long work for one window; Busy() is true while it runs, and the window starts no command
// then.
class LongTaskRunner {
 public:
  // `clock` must outlive the runner (or its next SetClock).
  explicit LongTaskRunner(IClock& clock, ThreadStarter threads = SystemThreads());
  // The clock from the next work on; for tests that drive a window's own runner.
  void SetClock(IClock& clock) { m_pClock = &clock; }

  // Runs `work` to completion and only then returns; an exception of `work` is raised again
  // here. The work runs on a worker thread while `window` waits, its progress dialog shown once
  // the work has run for kProgressDelay. Work started while other work runs (from inside it)
  // runs at once on the calling thread, since it already sits behind the first one's dialog.
  // When no thread can be started, the work runs on the calling thread, with no dialog: late
  // rather than not at all, and the window is never left busy.
  void Run(ILongTaskWindow& window, std::string_view title,
           const std::function<void(const ProgressFn&)>& work);

  // Read from any thread.
  bool Busy() const { return m_bBusy.load(); }

 private:
  IClock* m_pClock;
  ThreadStarter m_fnThreads;
  std::atomic<bool> m_bBusy{false};
};

}  // namespace orvane::editor
