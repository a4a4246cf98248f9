// The processors the process may use: the cgroup quota rules on made-up trees (the machines we
// test on have none), and the affinity mask on the real system, narrowed for one thread.
#include <gtest/gtest.h>
#include <sched.h>

#include <map>
#include <thread>

#include "platform/platform.h"
#include "platform/posix/cpu_limit.h"

namespace orvane::platform::posix {
namespace {

// Checks how a processor count follows from quota texts, from a tree of cgroup files and from a
// thread's affinity mask. A quota is divided by its period and rounded up, so 150000 over 100000
// gives 2 and 50000 gives 1. A result of 0 means no limit, and malformed text, a zero quota or a
// zero period give it too. The tree test supplies file contents through a callback, while the last
// test asks the running system.
TEST(CpuQuota, TextRules) {
  const struct {
    const char* cpuMax;
    unsigned processors;
  } v2[] = {
      {"max 100000\n", 0},    {"100000 100000\n", 1}, {"150000 100000", 2}, {"50000 100000", 1},
      {"1600000 100000", 16}, {"0 100000", 0},        {"garbage", 0},       {"100000", 0},
      {"100000 0", 0},        {"-1 100000", 0},       {"1e5 100000", 0},    {"", 0},
  };
  for (const auto& c : v2)
    EXPECT_EQ(ProcessorsOfCpuMax(c.cpuMax), c.processors) << c.cpuMax;
  const struct {
    const char* quota;
    const char* period;
    unsigned processors;
  } v1[] = {
      {"-1\n", "100000\n", 0}, {"200000\n", "100000\n", 2}, {"250000", "100000", 3},
      {"x", "100000", 0},      {"100000", "", 0},
  };
  for (const auto& c : v1)
    EXPECT_EQ(ProcessorsOfCfsQuota(c.quota, c.period), c.processors) << c.quota;
}

TEST(CpuQuota, TightestLimitOfTheGroupAndItsParents) {
  using Tree = std::map<std::string, std::string>;
  // The tightest limit on the way up to the mount's root wins: 800000 over 100000 allows the group
  // 8, but its parent's 200000 brings that down to 2. An unlimited v1 group under a root of 150000
  // over 100000 also gets 2. A cpu.max under the memory controller's path does not count.
  const struct {
    const char* what;
    Tree files;
    unsigned limit;
  } cases[] = {
      {"no cgroup file", {}, 0},
      {"v2, no limit anywhere",
       {{"/proc/self/cgroup", "0::/user.slice/app\n"},
        {"/sys/fs/cgroup/user.slice/app/cpu.max", "max 100000\n"}},
       0},
      {"v2, the group's own",
       {{"/proc/self/cgroup", "0::/user.slice/app\n"},
        {"/sys/fs/cgroup/user.slice/app/cpu.max", "300000 100000\n"},
        {"/sys/fs/cgroup/user.slice/cpu.max", "max 100000\n"}},
       3},
      {"v2, a parent's is tighter",
       {{"/proc/self/cgroup", "0::/user.slice/app/\n"},
        {"/sys/fs/cgroup/user.slice/app/cpu.max", "800000 100000\n"},
        {"/sys/fs/cgroup/user.slice/cpu.max", "200000 100000\n"}},
       2},
      {"v2 beside v1, under unified",
       {{"/proc/self/cgroup", "1:cpu:/\n0::/job\n"},
        {"/sys/fs/cgroup/unified/job/cpu.max", "100000 100000\n"}},
       1},
      {"v1, cpu and cpuacct mounted together",
       {{"/proc/self/cgroup", "4:memory:/m\n2:cpu,cpuacct:/docker/abc\n0::/\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "400000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
       4},
      {"v1, unlimited group under a limited root",
       {{"/proc/self/cgroup", "1:cpu:/a\n"},
        {"/sys/fs/cgroup/cpu/a/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu/a/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "150000\n"},
        {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       2},
      {"only other controllers",
       {{"/proc/self/cgroup", "4:memory:/m\n3:cpuset:/\n"},
        {"/sys/fs/cgroup/memory/m/cpu.max", "100000 100000\n"}},
       0},
      {"lines not of the form", {{"/proc/self/cgroup", "junk\n\n::\n"}}, 0},
  };
  for (const auto& c : cases) {
    const Tree& files = c.files;
    // Stands in for reading a file: a path that is not in the map gives nullopt, so a group can
    // lack its limit file.
    const auto read = [&files](const std::string& path) -> std::optional<std::string> {
      const auto found = files.find(path);
      if (found == files.end())
        return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(CgroupProcessorLimit(read), c.limit) << c.what;
  }
}

// The affinity is the calling thread's, so a thread of its own narrows it without touching the
// rest of the test process.
TEST(UsableProcessors, FollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  const unsigned allowed = static_cast<unsigned>(CPU_COUNT(&all));
  const unsigned usable = NativeOs().UsableProcessors();
  EXPECT_GE(usable, 1u);
  // A cgroup quota may lower the count below the mask, so equality cannot be asked for.
  EXPECT_LE(usable, allowed);
  // Processor 0 may be outside the mask, so the first allowed one is searched for.
  std::size_t first = 0;
  while (!CPU_ISSET(first, &all))
    ++first;
  // Stays 0 if the mask cannot be set, which makes the final check fail.
  unsigned narrowed = 0;
  // The join must come before narrowed is read, as the thread writes it through a reference.
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0)
      narrowed = NativeOs().UsableProcessors();
  }).join();
  EXPECT_EQ(narrowed, 1u);
}

}  // namespace
}  // namespace orvane::platform::posix
