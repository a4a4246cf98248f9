// How many processors a Linux control group's CPU quota leaves this process.
//
// The quota is read from files (cgroup v2's cpu.max, v1's cpu.cfs_quota_us and cpu.cfs_period_us)
// found through /proc/self/cgroup, on every level from the process's own group up to the root,
// since a parent's quota caps its children. The reading goes through a function given by the
// caller, so that the rules can be tried on made-up trees.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform::posix {

// The whole text of the file at a path, or nullopt when it cannot be read.
using ReadTextFile = std::function<std::optional<std::string>(const std::string& path)>;

// The processors a quota of `quota` microseconds of CPU time per `period` allows, rounded up (at
// least 1); 0 when it sets no limit (a quota of "max" or -1) or the text is not a quota.
unsigned ProcessorsOfCpuMax(std::string_view cpuMax);  // v2: "QUOTA PERIOD" or "max PERIOD"
unsigned ProcessorsOfCfsQuota(std::string_view quota, std::string_view period);  // v1

// The smallest limit of every group the process is in (read from `root`/proc/self/cgroup and
// under `root`/sys/fs/cgroup), or 0 when none sets one. `root` is "" on a real system.
unsigned CgroupProcessorLimit(const ReadTextFile& read, const std::string& root = "");

}  // namespace orvane::platform::posix
