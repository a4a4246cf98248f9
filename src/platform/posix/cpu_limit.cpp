// The cgroup CPU quota, read by text rules only; see cpu_limit.h.
#include "platform/posix/cpu_limit.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace orvane::platform::posix {
namespace {

// The result is a view into the caller's text, so it must not outlive it; text of nothing but
// blanks gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A whole decimal number and nothing else, or nullopt.
std::optional<std::int64_t> Number(std::string_view text) {
  // from_chars skips no leading blanks and stops at a trailing newline, so either would fail the
  // whole-text check below.
  text = Trim(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

// 0 means no limit, which is also what a quota of -1 gives.
unsigned Ratio(std::int64_t quota, std::int64_t period) {
  if (quota <= 0 || period <= 0)
    return 0;
  // Rounds up, so a part of a processor counts as one: 150000 over 100000 gives 249999 / 100000 =
  // 2.
  const std::int64_t processors = (quota + period - 1) / period;
  // The cap keeps the 64-bit count within unsigned, so the cast cannot cut a huge quota down to a
  // small one.
  return static_cast<unsigned>(std::min<std::int64_t>(processors, 1 << 20));
}

// Empty parts are kept: "" gives one empty part, and a final newline gives an empty last line. The
// parts view `text`.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos)
      return parts;
    start = at + 1;
  }
}

// `path` and each of its parents up to "/", each without a trailing slash ("" for the root).
std::vector<std::string> SelfAndParents(std::string_view path) {
  // "/a/b" gives "/a/b", "/a" and ""; "/" alone gives just "".
  std::vector<std::string> levels;
  std::string current(Trim(path));
  while (!current.empty() && current.back() == '/')
    current.pop_back();
  for (;;) {
    levels.push_back(current);
    const auto slash = current.find_last_of('/');
    if (current.empty() || slash == std::string::npos)
      break;
    current.resize(slash);
  }
  // A path with no leading slash, such as "a/b", ends the loop at "a", so the root is added here.
  if (levels.back() != "")
    levels.push_back("");
  return levels;
}

// The smaller of two limits, 0 being none.
unsigned Tighter(unsigned a, unsigned b) {
  // A plain minimum would let a level without a quota (0) erase the limit found at another.
  if (a == 0)
    return b;
  if (b == 0)
    return a;
  return std::min(a, b);
}

}  // namespace

unsigned ProcessorsOfCpuMax(std::string_view cpuMax) {
  const std::vector<std::string_view> fields = Split(Trim(cpuMax), ' ');
  // "max 100000" sets no quota, and text of any other shape than two fields is taken the same way.
  if (fields.size() != 2 || Trim(fields[0]) == "max")
    return 0;
  const auto quota = Number(fields[0]);
  const auto period = Number(fields[1]);
  return quota && period ? Ratio(*quota, *period) : 0;
}

unsigned ProcessorsOfCfsQuota(std::string_view quota, std::string_view period) {
  const auto q = Number(quota);
  const auto p = Number(period);
  return q && p ? Ratio(*q, *p) : 0;
}

// A quota on any group above the process binds it too, so the tightest of all levels read wins; 0
// when none sets one.
unsigned CgroupProcessorLimit(const ReadTextFile& read, const std::string& root) {
  const std::optional<std::string> groups = read(root + "/proc/self/cgroup");
  if (!groups)
    return 0;
  const std::string mount = root + "/sys/fs/cgroup";
  unsigned limit = 0;
  for (const std::string_view line : Split(*groups, '\n')) {
    // "ID:CONTROLLERS:PATH"; the path may itself hold colons.
    const auto first = line.find(':');
    // Passing npos on avoids searching from npos + 1, which wraps to 0.
    const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos)
      continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    // "4:cpu,cpuacct:/a:b" gives the controllers "cpu,cpuacct" and the path "/a:b".
    const std::string_view path = line.substr(second + 1);
    if (line.substr(0, first) == "0" && controllers.empty()) {
      // v2: the unified tree, mounted at the mount point itself or, beside v1, under "unified".
      for (const std::string& level : SelfAndParents(path)) {
        for (const std::string& base : {mount, mount + "/unified"}) {
          if (const auto text = read(base + level + "/cpu.max"))
            limit = Tighter(limit, ProcessorsOfCpuMax(*text));
        }
      }
      continue;
    }
    const std::vector<std::string_view> names = Split(controllers, ',');
    // Whole names are compared, so "cpuset" or "cpuacct" alone does not pass for "cpu".
    if (std::find(names.begin(), names.end(), "cpu") == names.end())
      continue;
    // v1: the cpu controller's tree, mounted under its controllers' names (or "cpu" alone).
    std::vector<std::string> bases = {mount + "/" + std::string(controllers)};
    if (controllers != "cpu")
      bases.push_back(mount + "/cpu");
    for (const std::string& level : SelfAndParents(path)) {
      for (const std::string& base : bases) {
        const auto quota = read(base + level + "/cpu.cfs_quota_us");
        const auto period = read(base + level + "/cpu.cfs_period_us");
        // A quota means nothing without its period, so a level lacking either file is passed over.
        if (quota && period)
          limit = Tighter(limit, ProcessorsOfCfsQuota(*quota, *period));
      }
    }
  }
  return limit;
}

}  // namespace orvane::platform::posix
