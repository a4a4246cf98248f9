// A progress bar on standard error for long loads and saves.
//
// It is drawn only when standard error is a terminal and the result is not JSON, and only once
// the work has run for half a second, so that short runs and scripts never see it. The clock and
// the sink are parameters so that the drawing rules can be checked without a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "map/map_io.h"

namespace orvane::cli {

// Whether a bar may be drawn at all: not with --json, and only on a terminal.
enum class ProgressMode { Off, Terminal };
ProgressMode ProgressModeFor(bool jsonOutput);

class ProgressBar {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(std::string_view)>;

  static constexpr std::chrono::milliseconds kDelay{500};
  static constexpr std::chrono::milliseconds kRedrawEvery{100};
  static constexpr int kWidth = 30;

  // A bar labelled `label` ("loading", "saving"). With ProgressMode::Off it never draws. The
  // default clock is steady_clock and the default sink writes to standard error.
  ProgressBar(ProgressMode mode, std::string label, Clock clock = {}, Sink sink = {});
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Notes that `done` of `total` units are done; redraws when due. Called by one thread at a
  // time, never concurrently with Finish.
  void Update(std::uint64_t done, std::uint64_t total);

  // Erases the bar if it was drawn, so that what follows starts on a clean line. Idempotent.
  void Finish();

  // A ProgressFn that feeds this bar; valid while the bar lives.
  ProgressFn Callback();

 private:
  void Draw(int percent);

  ProgressMode m_eMode;
  std::string m_strLabel;
  Clock m_fnClock;
  Sink m_fnSink;
  std::chrono::steady_clock::time_point m_tStart;
  std::chrono::steady_clock::time_point m_tLastDraw;
  int m_nLastPercent = -1;
  bool m_bDrawn = false;
};

}  // namespace orvane::cli
