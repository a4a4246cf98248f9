// image-pages: what the image's pages cost, with and without transparent huge pages. Each round
// allocates a block of the largest image (calloc, as a load does), asks or refuses huge pages
// (MADV_HUGEPAGE / MADV_NOHUGEPAGE) and faults every page in, once by MADV_POPULATE_WRITE (what
// a load's helper does) and once by writing one byte a page (what the expansion does without
// it); the contenders run side by side in each round. With `fragmented` the rounds run while
// the process holds every other 4 KiB page of a 1 GiB region, so that free memory lies in
// scattered pages and a huge page must be made by compaction: memory that has been used a while.
//   image-pages [ROUNDS] [fragmented]
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "map/map_image.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The bytes in free blocks of at least `hugePage` bytes in /proc/buddyinfo's text (lines "Node
// 0, zone Normal c0 c1 ... c10": ck free blocks of 2^k pages).
std::uint64_t FreeHugePageBytes(std::string_view buddyinfo, std::uint64_t pageSize,
                                std::uint64_t hugePage) {
  if (pageSize == 0 || hugePage < pageSize)
    return 0;
  std::uint64_t total = 0;
  while (!buddyinfo.empty()) {
    const std::size_t end = buddyinfo.find('\n');
    std::string_view line = buddyinfo.substr(0, end);
    buddyinfo = end == std::string_view::npos ? std::string_view{} : buddyinfo.substr(end + 1);
    // The counts follow the zone's name: the third field after "zone".
    const std::size_t zone = line.find("zone");
    if (zone == std::string_view::npos)
      continue;
    line.remove_prefix(zone + 4);
    while (!line.empty() && line.front() == ' ')
      line.remove_prefix(1);
    const std::size_t name = line.find(' ');
    if (name == std::string_view::npos)
      continue;
    line.remove_prefix(name);
    std::uint64_t blockBytes = pageSize;
    for (unsigned order = 0; order < 64; ++order, blockBytes *= 2) {
      while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
      if (line.empty())
        break;
      std::uint64_t count = 0;
      const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), count);
      if (error != std::errc())
        break;
      line.remove_prefix(static_cast<std::size_t>(next - line.data()));
      if (blockBytes >= hugePage)
        total += count * blockBytes;
    }
  }
  return total;
}

// A gate that was tried: huge pages only when the free 2 MiB blocks cover the image twice.
bool HugePagesFree(std::size_t length) {
  std::FILE* file = std::fopen("/proc/buddyinfo", "r");
  if (file == nullptr)
    return false;
  std::string text(65536, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  return FreeHugePageBytes(text, 4096, 2 * 1024 * 1024) >= 2 * length;
}

double ThreadCpu() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Cost {
  double wall;
  double cpu;  // the thread's own, kernel included: compaction shows here, waiting does not
};

Cost Trial(bool huge, bool populate, bool gated) {
  const std::size_t length = orvane::kExpandedSizes[0];
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpu();
  auto* block = static_cast<unsigned char*>(std::calloc(length, 1));
  if (block == nullptr) {
    std::fputs("image-pages: no memory\n", stderr);
    std::exit(1);
  }
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + length) / page * page;
  if (gated)
    huge = HugePagesFree(end - begin);
  madvise(reinterpret_cast<void*>(begin), end - begin, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  if (populate) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  } else {
    for (std::size_t i = 0; i < length; i += page)
      block[i] = 1;
  }
  const Cost cost{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  ThreadCpu() - cpuStart};
  std::free(block);
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const bool fragmented = argc > 2 && std::string(argv[2]) == "fragmented";
  void* held = nullptr;
  const std::size_t region = std::size_t{1} << 30;
  if (fragmented) {
    held = mmap(nullptr, region, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (held == MAP_FAILED) {
      std::perror("mmap");
      return 1;
    }
    madvise(held, region, MADV_NOHUGEPAGE);
    std::memset(held, 1, region);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t at = 0; at < region; at += 2 * page)
      madvise(static_cast<char*>(held) + at, page, MADV_DONTNEED);
  }
  const struct {
    bool huge, populate, gated;
    const char* name;
  } cases[] = {{true, true, false, "huge pages, populated"},
               {false, true, false, "4 KiB pages, populated"},
               {false, true, true, "huge pages when free ones cover it twice, populated"},
               {true, false, false, "huge pages, written a page at a time"},
               {false, false, false, "4 KiB pages, written a page at a time"}};
  std::vector<std::vector<double>> times(std::size(cases));
  std::vector<std::vector<double>> cpu(std::size(cases));
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      const std::size_t c = (k + static_cast<std::size_t>(r)) % std::size(cases);
      const Cost cost = Trial(cases[c].huge, cases[c].populate, cases[c].gated);
      times[c].push_back(cost.wall);
      cpu[c].push_back(cost.cpu);
    }
  }
  std::printf(
      "%s memory, %d rounds, %u MiB image\n\n| pages | median s | min s | max s | "
      "CPU median s | CPU max s |\n|---|---|---|---|---|---|\n",
      fragmented ? "fragmented" : "as found", rounds, orvane::kExpandedSizes[0] >> 20);
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    std::printf("| %s | %.3f | %.3f | %.3f | %.3f | %.3f |\n", cases[c].name, Median(times[c]),
                *std::min_element(times[c].begin(), times[c].end()),
                *std::max_element(times[c].begin(), times[c].end()), Median(cpu[c]),
                *std::max_element(cpu[c].begin(), cpu[c].end()));
  }
  if (held != nullptr)
    munmap(held, region);
  return 0;
}
