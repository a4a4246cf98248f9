// The bar is one line redrawn in place with a carriage return and erased with blanks, so that it
// needs nothing from the terminal but "\r".
#include "cli/progress_bar.h"

#include <utility>

#include "cli/output.h"
#include "platform/platform.h"

namespace orvane::cli {

ProgressMode ProgressModeFor(bool jsonOutput) {
  if (jsonOutput)
    return ProgressMode::Off;
  return platform::Os().StandardStreamKind(platform::StandardStream::Error) ==
                 platform::StreamKind::Terminal
             ? ProgressMode::Terminal
             : ProgressMode::Off;
}

// The start time is read through m_fnClock, so the clock must stay declared before m_tStart in the
// class. The delay counts from construction, not from the first Update.
ProgressBar::ProgressBar(ProgressMode mode, std::string label, Clock clock, Sink sink)
    : m_eMode(mode),
      m_strLabel(std::move(label)),
      m_fnClock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_fnSink(sink ? std::move(sink) : Sink(WriteDiagnosticText)),
      m_tStart(m_fnClock()),
      m_tLastDraw(m_tStart) {}

// Erases the bar on an early return too.
ProgressBar::~ProgressBar() {
  Finish();
}

void ProgressBar::Update(std::uint64_t done, std::uint64_t total) {
  if (m_eMode == ProgressMode::Off)
    return;
  const auto now = m_fnClock();
  if (now - m_tStart < kDelay)
    return;
  // A `done` beyond `total` counts as 100 percent, and so does a zero total, which would otherwise
  // divide by zero.
  const std::uint64_t clamped = done > total ? total : done;
  const int percent = total == 0 ? 100 : static_cast<int>(clamped * 100 / total);
  if (percent == m_nLastPercent)
    return;
  // The first draw and 100 percent skip the redraw interval, so the full bar is shown even right
  // after another draw.
  if (m_bDrawn && percent != 100 && now - m_tLastDraw < kRedrawEvery)
    return;
  m_tLastDraw = now;
  m_nLastPercent = percent;
  Draw(percent);
}

void ProgressBar::Draw(int percent) {
  // Rounds down: 45 percent fills 13 of 30 cells, and only 100 fills them all.
  const int filled = percent * kWidth / 100;
  std::string line = "\rorvane-cli: " + m_strLabel + " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kWidth - filled), ' ');
  line += "] ";
  const std::string number = std::to_string(percent);
  // Pads to three characters to keep the line's width constant; a percent over 999 would wrap the
  // subtraction.
  line.append(3 - number.size(), ' ');
  line += number;
  line += '%';
  m_fnSink(line);
  m_bDrawn = true;
}

void ProgressBar::Finish() {
  if (!m_bDrawn)
    return;
  // Long enough to cover the widest bar this label can draw.
  const std::size_t width = std::string_view("orvane-cli:  [] 100%").size() + m_strLabel.size() +
                            static_cast<std::size_t>(kWidth);
  std::string blank = "\r";
  // For "loading" that is 20 + 7 + 30 = 57 blanks.
  blank.append(width, ' ');
  blank += '\r';
  m_fnSink(blank);
  m_bDrawn = false;
}

// With the bar off the result is an empty function, to be tested before it is called.
ProgressFn ProgressBar::Callback() {
  if (m_eMode == ProgressMode::Off)
    return {};
  return [this](std::uint64_t done, std::uint64_t total) { Update(done, total); };
}

}  // namespace orvane::cli
