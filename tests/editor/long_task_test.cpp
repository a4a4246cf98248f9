// The long task with a clock of the test's own: the work moves the time on, so whether the
// progress dialog shows depends on what the work says it took, never on how fast the machine
// (or a sanitizer, or Wine) runs it. The worker thread is real.
#include "editor/long_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

namespace orvane::editor {
namespace {

using std::chrono::milliseconds;

class TestClock final : public IClock {
 public:
  milliseconds Now() override { return milliseconds(m_nNow.load()); }
  void Set(milliseconds at) { m_nNow.store(at.count()); }

 private:
  std::atomic<milliseconds::rep> m_nNow{1000};
};

// Records what the runner asks of the window; the worker can wait for the window's next looks.
class RecordingWindow final : public ILongTaskWindow {
 public:
  explicit RecordingWindow(TestClock& clock) : m_rClock(clock) {}

  void Wait(milliseconds most) override {
    {
      const std::lock_guard<std::mutex> lock(m_oMutex);
      m_vWaits.push_back(most);
      if (m_fnOnWait)
        m_fnOnWait();
    }
    m_oChanged.notify_all();
    // A real window blocks here; the test only lets the worker run.
    std::this_thread::yield();
  }
  bool ShowProgress(std::string_view title) override {
    const std::lock_guard<std::mutex> lock(m_oMutex);
    m_vShownTitles.emplace_back(title);
    m_vShownAt.push_back(m_rClock.Now());
    return m_vShowAnswers.empty() ? true : Pop(m_vShowAnswers);
  }
  void SetProgress(int percent) override {
    {
      const std::lock_guard<std::mutex> lock(m_oMutex);
      m_vPercents.push_back(percent);
    }
    m_oChanged.notify_all();
  }
  void HideProgress() override {
    const std::lock_guard<std::mutex> lock(m_oMutex);
    ++m_nHides;
  }

  // From the worker: blocks until the window has begun `more` further waits.
  void AwaitWaits(std::size_t more) {
    std::unique_lock<std::mutex> lock(m_oMutex);
    const std::size_t target = m_vWaits.size() + more;
    m_oChanged.wait(lock, [&] { return m_vWaits.size() >= target; });
  }
  // From the worker: blocks until the window has shown `percent`.
  void AwaitPercent(int percent) {
    std::unique_lock<std::mutex> lock(m_oMutex);
    m_oChanged.wait(lock, [&] {
      for (const int p : m_vPercents)
        if (p == percent)
          return true;
      return false;
    });
  }
  std::size_t Shows() {
    const std::lock_guard<std::mutex> lock(m_oMutex);
    return m_vShownTitles.size();
  }

  std::vector<milliseconds> m_vWaits;
  std::vector<std::string> m_vShownTitles;
  std::vector<milliseconds> m_vShownAt;
  std::vector<bool> m_vShowAnswers;
  std::vector<int> m_vPercents;
  int m_nHides = 0;
  std::function<void()> m_fnOnWait;  // runs on the window's thread, inside a wait

 private:
  static bool Pop(std::vector<bool>& answers) {
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  TestClock& m_rClock;
  std::mutex m_oMutex;
  std::condition_variable m_oChanged;
};

class LongTaskTest : public ::testing::Test {
 protected:
  TestClock m_oClock;
  RecordingWindow m_oWindow{m_oClock};
  LongTaskRunner m_oRunner{m_oClock};
};

TEST_F(LongTaskTest, ShortWorkShowsNoDialog) {
  bool ran = false;
  m_oRunner.Run(m_oWindow, "Saving Map", [&](const ProgressFn& progress) {
    progress(50, 100);
    m_oClock.Set(milliseconds(1000 + 499));
    ran = true;
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(m_oWindow.Shows(), 0u);
  EXPECT_TRUE(m_oWindow.m_vPercents.empty());
  EXPECT_EQ(m_oWindow.m_nHides, 0);
  EXPECT_FALSE(m_oRunner.Busy());
}

TEST_F(LongTaskTest, ProgressShowsOnceTheDelayHasPassedAndFollowsTheWork) {
  bool shownBeforeDelay = true;
  m_oRunner.Run(m_oWindow, "Saving Map", [&](const ProgressFn& progress) {
    progress(1, 4);
    m_oClock.Set(milliseconds(1000 + 499));
    // Two more looks: the second begins after one that read 499 ms.
    m_oWindow.AwaitWaits(2);
    shownBeforeDelay = m_oWindow.Shows() != 0;
    m_oClock.Set(milliseconds(1000 + 500));
    m_oWindow.AwaitPercent(25);
    progress(3, 4);
    m_oWindow.AwaitPercent(75);
  });
  EXPECT_FALSE(shownBeforeDelay);
  EXPECT_EQ(m_oWindow.m_vShownTitles, (std::vector<std::string>{"Saving Map"}));
  EXPECT_EQ(m_oWindow.m_vShownAt, (std::vector<milliseconds>{milliseconds(1500)}));
  EXPECT_EQ(m_oWindow.m_vPercents.front(), 25);
  EXPECT_EQ(m_oWindow.m_vPercents.back(), 75);
  EXPECT_EQ(m_oWindow.m_nHides, 1);
  // Every look waits the poll's time, and the last one, after the end, does not wait at all.
  ASSERT_GE(m_oWindow.m_vWaits.size(), 2u);
  EXPECT_EQ(m_oWindow.m_vWaits.back(), milliseconds(0));
  for (std::size_t i = 0; i + 1 < m_oWindow.m_vWaits.size(); ++i)
    EXPECT_EQ(m_oWindow.m_vWaits[i], kProgressPoll);
}

TEST_F(LongTaskTest, ADialogThatCannotShowIsAskedForAgain) {
  m_oWindow.m_vShowAnswers = {false, true};
  m_oRunner.Run(m_oWindow, "Opening Map", [&](const ProgressFn& progress) {
    progress(1, 2);
    m_oClock.Set(milliseconds(2000));
    m_oWindow.AwaitPercent(50);
  });
  EXPECT_EQ(m_oWindow.Shows(), 2u);
  EXPECT_EQ(m_oWindow.m_nHides, 1);
}

TEST_F(LongTaskTest, TheWorksExceptionReachesTheCallerAndTheWindowIsFreed) {
  for (const bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "after the dialog showed" : "before any dialog");
    const int hides = m_oWindow.m_nHides;
    bool caught = false;
    try {
      m_oRunner.Run(m_oWindow, "Saving Map", [&](const ProgressFn& progress) {
        if (slow) {
          progress(1, 2);
          m_oClock.Set(m_oClock.Now() + milliseconds(600));
          m_oWindow.AwaitPercent(50);
        }
        throw std::runtime_error("out of room");
      });
    } catch (const std::runtime_error& e) {
      caught = std::string(e.what()) == "out of room";
    }
    EXPECT_TRUE(caught);
    EXPECT_FALSE(m_oRunner.Busy());
    EXPECT_EQ(m_oWindow.m_nHides, hides + (slow ? 1 : 0));
  }
}

TEST_F(LongTaskTest, WithoutAThreadTheWorkRunsHereAndTheWindowIsNotLeftBusy) {
  LongTaskRunner noThreads(m_oClock, [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  std::thread::id ranOn;
  noThreads.Run(m_oWindow, "Saving Map", [&](const ProgressFn&) {
    ranOn = std::this_thread::get_id();
    m_oClock.Set(milliseconds(5000));
  });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(noThreads.Busy());
  EXPECT_TRUE(m_oWindow.m_vWaits.empty());
  EXPECT_EQ(m_oWindow.Shows(), 0u);
  // The work's failure still reaches the caller, and the next work runs.
  EXPECT_THROW(noThreads.Run(m_oWindow, "Saving Map",
                             [](const ProgressFn&) { throw std::runtime_error("full"); }),
               std::runtime_error);
  EXPECT_FALSE(noThreads.Busy());
  bool ranAgain = false;
  noThreads.Run(m_oWindow, "Saving Map", [&](const ProgressFn&) { ranAgain = true; });
  EXPECT_TRUE(ranAgain);
}

TEST_F(LongTaskTest, BusyWhileRunningAndWorkStartedMeanwhileRunsAtOnce) {
  std::vector<bool> busyInWaits;
  bool nestedRan = false;
  std::thread::id nestedOn;
  bool once = true;
  m_oWindow.m_fnOnWait = [&] {
    busyInWaits.push_back(m_oRunner.Busy());
    if (once) {
      once = false;
      m_oRunner.Run(m_oWindow, "Reading Catalogue", [&](const ProgressFn& progress) {
        EXPECT_FALSE(progress);
        nestedRan = true;
        nestedOn = std::this_thread::get_id();
      });
    }
  };
  m_oRunner.Run(m_oWindow, "Opening Map", [&](const ProgressFn&) { m_oWindow.AwaitWaits(2); });
  EXPECT_TRUE(nestedRan);
  EXPECT_EQ(nestedOn, std::this_thread::get_id());
  ASSERT_FALSE(busyInWaits.empty());
  for (const bool busy : busyInWaits)
    EXPECT_TRUE(busy);
  EXPECT_FALSE(m_oRunner.Busy());
  EXPECT_EQ(m_oWindow.Shows(), 0u);
}

TEST(ProgressPercent, RoundsDownAndSaysAllDoneOnlyAtTheEnd) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::vector<std::tuple<std::uint64_t, std::uint64_t, int>> cases = {
      {0, 0, 0},                         // the total not known yet
      {5, 0, 0},                         //
      {0, 100, 0},                       //
      {1, 4, 25},                        //
      {1, 3, 33},                        // rounded down
      {2, 3, 66},                        //
      {4, 4, 100},                       //
      {7, 4, 100},                       // past the total
      {999'999'999, 1'000'000'000, 99},  //
      {kMax - 1, kMax, 99},              // a double says 100 here, done * 100 overflows
      {kMax / 2, kMax, 49},              // done * 100 overflows
      {kMax, kMax, 100},                 //
      {36'700'159, 36'700'160, 99},      // a whole image but its last byte
  };
  for (const auto& [done, total, percent] : cases)
    EXPECT_EQ(ProgressPercent(done, total), percent) << done << " of " << total;
}

}  // namespace
}  // namespace orvane::editor
