// The bar's rules on a hand-driven clock, and its terminal gate on a real pseudo-terminal.
#include "cli/progress_bar.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdlib>

#include <string>
#include <vector>

namespace orvane::cli {
namespace {

using namespace std::chrono_literals;

// A bar on a hand-driven clock that records what it would have written.
struct Harness {
  std::chrono::steady_clock::time_point now{};
  std::vector<std::string> writes;
  ProgressBar Make(ProgressMode mode) {
    return ProgressBar(
        mode, "saving", [this] { return now; },
        [this](std::string_view text) { writes.emplace_back(text); });
  }
};

TEST(ProgressBar, OffNeverDraws) {
  Harness h;
  {
    ProgressBar bar = h.Make(ProgressMode::Off);
    EXPECT_FALSE(bar.Callback());  // the load gets no callback at all
    h.now += 10s;
    bar.Update(50, 100);
    bar.Update(100, 100);
    bar.Finish();
  }
  EXPECT_TRUE(h.writes.empty());
}

TEST(ProgressBar, ShortWorkShowsNothing) {
  Harness h;
  {
    ProgressBar bar = h.Make(ProgressMode::Terminal);
    for (int i = 0; i <= 100; i += 10) {
      h.now += 40ms;
      bar.Update(static_cast<std::uint64_t>(i), 100);
    }
  }  // 440 ms in all
  EXPECT_TRUE(h.writes.empty());
}

TEST(ProgressBar, LongWorkDrawsThrottledThenErases) {
  Harness h;
  ProgressBar bar = h.Make(ProgressMode::Terminal);
  h.now += 600ms;
  bar.Update(25, 100);
  ASSERT_EQ(h.writes.size(), 1u);
  EXPECT_EQ(h.writes[0], "\rorvane-cli: saving [#######                       ]  25%");

  h.now += 10ms;
  bar.Update(26, 100);  // too soon after the last draw
  EXPECT_EQ(h.writes.size(), 1u);
  h.now += 200ms;
  bar.Update(26, 100);
  EXPECT_EQ(h.writes.size(), 2u);
  bar.Update(26, 100);  // same percentage: nothing new to show
  EXPECT_EQ(h.writes.size(), 2u);
  h.now += 1ms;
  bar.Update(100, 100);  // the end is always shown
  ASSERT_EQ(h.writes.size(), 3u);
  EXPECT_EQ(h.writes[2], "\rorvane-cli: saving [##############################] 100%");

  bar.Finish();
  ASSERT_EQ(h.writes.size(), 4u);
  const std::string& blank = h.writes[3];
  EXPECT_EQ(blank.front(), '\r');
  EXPECT_EQ(blank.back(), '\r');
  EXPECT_EQ(blank.find_first_not_of(" \r"), std::string::npos);
  EXPECT_GE(blank.size(), h.writes[2].size());  // covers the widest bar
  bar.Finish();
  EXPECT_EQ(h.writes.size(), 4u);
}

TEST(ProgressBar, OddTotalsStayInRange) {
  Harness h;
  ProgressBar bar = h.Make(ProgressMode::Terminal);
  h.now += 1s;
  bar.Update(0, 0);  // nothing to do counts as done
  ASSERT_EQ(h.writes.size(), 1u);
  EXPECT_NE(h.writes[0].find("100%"), std::string::npos);
  ProgressBar over = h.Make(ProgressMode::Terminal);
  h.now += 1s;
  over.Update(7, 3);  // more than the total is shown as all of it
  EXPECT_NE(h.writes.back().find("100%"), std::string::npos);
}

TEST(ProgressBar, DestructionErasesADrawnBar) {
  Harness h;
  {
    ProgressBar bar = h.Make(ProgressMode::Terminal);
    h.now += 1s;
    bar.Update(1, 2);
  }
  ASSERT_EQ(h.writes.size(), 2u);
  EXPECT_EQ(h.writes[1].find_first_not_of(" \r"), std::string::npos);
}

// A pseudo-terminal is a POSIX means.
#ifndef _WIN32
// Puts `fd` in place of standard error for the life of the object.
class StderrSwap {
 public:
  explicit StderrSwap(int fd) : m_nSaved(dup(STDERR_FILENO)) { dup2(fd, STDERR_FILENO); }
  ~StderrSwap() {
    dup2(m_nSaved, STDERR_FILENO);
    close(m_nSaved);
  }
  StderrSwap(const StderrSwap&) = delete;
  StderrSwap& operator=(const StderrSwap&) = delete;

 private:
  int m_nSaved;
};

TEST(ProgressMode, OnlyATerminalWithoutJsonGetsABar) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  {
    StderrSwap swap(terminal);
    EXPECT_EQ(ProgressModeFor(false), ProgressMode::Terminal);
    EXPECT_EQ(ProgressModeFor(true), ProgressMode::Off);
  }
  {
    StderrSwap swap(pipeFds[1]);
    EXPECT_EQ(ProgressModeFor(false), ProgressMode::Off);
  }
  for (const int fd : {master, terminal, pipeFds[0], pipeFds[1]})
    close(fd);
}

#endif  // _WIN32

}  // namespace
}  // namespace orvane::cli
