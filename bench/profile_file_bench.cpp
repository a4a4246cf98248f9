// Google Benchmark cases for the catalogue reader: the three reads on a generated catalogue of
// 10,000 entries in 200 sections, with the file unchanged (every read reads the file and, finding
// the bytes it parsed, keeps the parse) and after a change on disk (one byte of a comment
// changed before each read forces a parse), and labelling every place of a map against it.
// Files go to $ORVANE_BENCH_DIR (default /tmp).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue_check.h"
#include "catalogue/entry_value.h"
#include "catalogue/item_report.h"
#include "catalogue/profile_file.h"
#include "map/map_image.h"

namespace orvane::bench {
namespace {

constexpr int kSections = 200;
constexpr int kPerSection = 50;
constexpr int kEntries = kSections * kPerSection;
constexpr std::uint32_t kFirstOffset = kMapHeaderSize;
constexpr std::uint32_t kFirstIdentifier = 0x00A10000;

std::string SectionName(int s) {
  static const char* const kStems[] = {"Weapons", "Vehicles", "Equipment", "Projectiles", "Misc"};
  return std::string(kStems[s % 5]).append(" ").append(std::to_string(s));
}

std::string KeyName(int i) {
  return "Item number " + std::to_string(i);
}

// Removes the scratch directory when the process ends.
struct ScratchDir {
  std::string path;
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The catalogue, written once per process: entry i sits at offset 2048 + 4 i with identifier
// kFirstIdentifier + i, in the canonical form.
const std::string& CataloguePathOnDisk() {
  static const std::string path = [] {
    const char* dir = std::getenv("ORVANE_BENCH_DIR");
    std::string pattern = std::string(dir != nullptr ? dir : "/tmp").append("/orvane-cat-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr)
      std::abort();
    static const ScratchDir scratch{pattern};
    const std::string file = std::string(pattern).append("/bench.ini");
    std::string text = ";0\n";  // the comment Change() rewrites
    char value[32];
    for (int s = 0; s < kSections; ++s) {
      text.append("[").append(SectionName(s)).append("]\n");
      for (int k = 0; k < kPerSection; ++k) {
        const int i = s * kPerSection + k;
        std::snprintf(value, sizeof value, "0x%08X, 0x%08X",
                      kFirstOffset + 4u * static_cast<unsigned>(i),
                      kFirstIdentifier + static_cast<unsigned>(i));
        text.append(KeyName(i)).append("=").append(value).append("\n");
      }
    }
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size())
      std::abort();
    std::fclose(out);
    return file;
  }();
  return path;
}

// A map whose places each hold the identifier of another entry.
const MapImage& Map() {
  static const MapImage image = [] {
    MapImage map;
    const std::uint32_t size = kFirstOffset + 4u * kEntries + 4096;
    map.Adopt(static_cast<std::uint8_t*>(std::calloc(size, 1)), size);
    for (int i = 0; i < kEntries; ++i) {
      const auto held = static_cast<std::uint32_t>((i * 7919) % kEntries);
      map.WriteMapDword(kFirstOffset + 4u * static_cast<std::uint32_t>(i), kFirstIdentifier + held);
    }
    return map;
  }();
  return image;
}

// Changes one byte of the file's first line, a comment, so that the next read must parse it
// again; its size and time alone would no longer make it.
void Change(const std::string& path) {
  static char digit = '0';
  digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0 || pwrite(fd, &digit, 1, 1) != 1)
    std::abort();
  close(fd);
}

enum class Disk { Unchanged, Changed };

void Prepare(CProfileFile& profile) {
  profile.SetPath(CataloguePathOnDisk());
  if (profile.ListSections().size() != kSections)
    std::abort();
}

void BeforeRead(benchmark::State& state, Disk disk) {
  if (disk == Disk::Unchanged)
    return;
  state.PauseTiming();
  Change(CataloguePathOnDisk());
  state.ResumeTiming();
}

void BM_ListSections(benchmark::State& state, Disk disk) {
  CProfileFile profile;
  Prepare(profile);
  for (auto _ : state) {
    BeforeRead(state, disk);
    benchmark::DoNotOptimize(profile.ListSections().size());
  }
}

void BM_ListSectionLines(benchmark::State& state, Disk disk) {
  CProfileFile profile;
  Prepare(profile);
  std::vector<std::string> names = profile.ListSections();
  std::size_t next = 0;
  for (auto _ : state) {
    BeforeRead(state, disk);
    benchmark::DoNotOptimize(profile.ListSectionLines(names[next]).size());
    next = (next + 1) % names.size();
  }
}

void BM_LookupValue(benchmark::State& state, Disk disk) {
  CProfileFile profile;
  Prepare(profile);
  int i = 0;
  for (auto _ : state) {
    BeforeRead(state, disk);
    benchmark::DoNotOptimize(profile.LookupValue(KeyName(i), SectionName(i / kPerSection)));
    i = (i + 7919) % kEntries;
  }
}

BENCHMARK_CAPTURE(BM_ListSections, unchanged, Disk::Unchanged);
BENCHMARK_CAPTURE(BM_ListSections, changed, Disk::Changed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListSectionLines, unchanged, Disk::Unchanged);
BENCHMARK_CAPTURE(BM_ListSectionLines, changed, Disk::Changed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookupValue, unchanged, Disk::Unchanged);
BENCHMARK_CAPTURE(BM_LookupValue, changed, Disk::Changed)->Unit(benchmark::kMillisecond);

// Every place of the map against the whole catalogue, as the command-line item listing does.
void BM_ReportItems(benchmark::State& state, Disk disk) {
  CProfileFile profile;
  Prepare(profile);
  const MapImage& map = Map();
  for (auto _ : state) {
    BeforeRead(state, disk);
    const std::vector<ItemReport> rows = ReportItems(profile, map);
    if (rows.size() != kEntries || rows.back().status != ItemStatus::Ok)
      std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK_CAPTURE(BM_ReportItems, unchanged, Disk::Unchanged)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportItems, changed, Disk::Changed)->Unit(benchmark::kMillisecond);

// The editor's way of labelling a freshly filled tree: one lookup and one carrier query per
// place, all of them one operation that reads the file once (a Hold, as the fill holds one).
void BM_LabelEveryPlace(benchmark::State& state) {
  CProfileFile profile;
  Prepare(profile);
  const MapImage& map = Map();
  for (auto _ : state) {
    const CProfileFile::Hold hold(profile);
    std::size_t labelled = 0;
    for (int i = 0; i < kEntries; ++i) {
      const EntryValue value =
          ScanEntryValue(profile.LookupValue(KeyName(i), SectionName(i / kPerSection)));
      if (!value.Usable() || !map.HoldsDword(value.offset))
        continue;
      labelled += EntriesCarrying(profile, map.ReadMapDword(value.offset)).size();
    }
    if (labelled != kEntries)
      std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LabelEveryPlace)->Unit(benchmark::kMillisecond);

// check against a map where every item names one place: the findings stay one per offset, so
// the time grows with the catalogue (compare the two sizes), never with its square.
void BM_CheckOnePlaceForAll(benchmark::State& state) {
  const auto items = static_cast<int>(state.range(0));
  const MapImage& map = Map();
  char value[32];
  std::snprintf(value, sizeof value, "=0x00001000, 0x%08X\n",
                static_cast<unsigned>(map.ReadMapDword(0x1000)));  // what the place holds
  std::string text = "[Weapons]\n";
  for (int i = 0; i < items; ++i)
    text.append("Item").append(std::to_string(i)).append(value);
  for (auto _ : state) {
    const std::vector<CatalogueFinding> findings = CheckCatalogue(text, &map);
    if (findings.size() != 1)
      std::abort();
  }
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_CheckOnePlaceForAll)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane::bench

BENCHMARK_MAIN();
