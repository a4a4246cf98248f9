// Google Benchmark cases for patches: reading, applying, making and the whole of a player's
// apply (read the file's text, judge and write every change), at 100,000 changes of 4 bytes
// spread over a size-class-2 image (35 MiB, level-like body), and the same changes split between
// two patches, where every changed byte is also tracked for disagreements. Applying includes the
// CRC-32 of the whole image, which every apply computes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "level_body.h"
#include "map/patch_apply.h"
#include "map/patch_file.h"

namespace orvane::bench {
namespace {

constexpr std::size_t kChanges = 100000;

MapImage ImageOf(const std::vector<std::uint8_t>& bytes) {
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(block, bytes.data(), bytes.size());
  MapImage image;
  image.Adopt(block, static_cast<std::uint32_t>(bytes.size()));
  return image;
}

const std::vector<std::uint8_t>& Original() {
  static const std::vector<std::uint8_t> image = MakeLevelLikeImage(2);
  return image;
}

// The original with 100,000 aligned places changed, spread evenly over the body.
const std::vector<std::uint8_t>& Edited() {
  static const std::vector<std::uint8_t> edited = [] {
    std::vector<std::uint8_t> image = Original();
    const std::size_t stride = ((image.size() - kMapHeaderSize) / kChanges) & ~std::size_t{3};
    for (std::size_t i = 0; i < kChanges; ++i) {
      const std::size_t at = kMapHeaderSize + i * stride;
      image[at] ^= 0x5A;
      image[at + 3] ^= 0xA5;
    }
    return image;
  }();
  return edited;
}

const Patch& MadePatch() {
  static const Patch patch = [] {
    Patch made;
    made.title = "bench";
    MakePatch(ImageOf(Original()), ImageOf(Edited()), {}, PatchScope::AllDifferences, &made,
              nullptr);
    for (PatchChange& change : made.changes) {
      change.place = "[Weapons] Carbine";
      change.from = "[Weapons] Sidearm";
      change.to = "[Vehicles] Rover";
    }
    return made;
  }();
  return patch;
}

const std::string& PatchTextOf() {
  static const std::string text = PatchText(MadePatch());
  return text;
}

void BM_PatchRead(benchmark::State& state) {
  const std::string& text = PatchTextOf();
  for (auto _ : state) {
    Patch patch;
    if (ReadPatchText(text, &patch, nullptr) != PatchReadResult::Read ||
        patch.changes.size() != kChanges)
      state.SkipWithError("the patch did not read");
    benchmark::DoNotOptimize(patch.changes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["changes"] = static_cast<double>(kChanges);
}

// Each round applies the patch forward, then the next one reversed, so that every round writes
// all 100,000 changes.
void BM_PatchApply(benchmark::State& state) {
  MapImage image = ImageOf(Original());
  const Patch& patch = MadePatch();
  PatchDirection direction = PatchDirection::Forward;
  PatchRunReport report;
  for (auto _ : state) {
    if (ApplyPatches(image, {&patch}, direction, PatchRun::Apply, &report) !=
            PatchApplyResult::Applied ||
        report.patches[0].written != kChanges)
      state.SkipWithError("the patch did not apply");
    direction =
        direction == PatchDirection::Forward ? PatchDirection::Reverse : PatchDirection::Forward;
  }
  state.counters["changes"] = static_cast<double>(kChanges);
}

// Two patches of 50,000 changes each: the run tracks every byte they set.
void BM_PatchApplyTwo(benchmark::State& state) {
  MapImage image = ImageOf(Original());
  Patch first = MadePatch();
  Patch second = MadePatch();
  first.changes.resize(kChanges / 2);
  second.changes.erase(second.changes.begin(), second.changes.begin() + kChanges / 2);
  PatchDirection direction = PatchDirection::Forward;
  PatchRunReport report;
  for (auto _ : state) {
    if (ApplyPatches(image, {&first, &second}, direction, PatchRun::Apply, &report) !=
        PatchApplyResult::Applied)
      state.SkipWithError("the patches did not apply");
    direction =
        direction == PatchDirection::Forward ? PatchDirection::Reverse : PatchDirection::Forward;
  }
  state.counters["changes"] = static_cast<double>(kChanges);
}

// What a player waits for beyond loading and saving the map: the file's text read, every change
// judged and written.
void BM_PatchReadAndApply(benchmark::State& state) {
  MapImage image = ImageOf(Original());
  const std::string& text = PatchTextOf();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(image.Data(), Original().data(), Original().size());
    state.ResumeTiming();
    Patch patch;
    PatchRunReport report;
    if (ReadPatchText(text, &patch, nullptr) != PatchReadResult::Read ||
        ApplyPatches(image, {&patch}, PatchDirection::Forward, PatchRun::Apply, &report) !=
            PatchApplyResult::Applied)
      state.SkipWithError("the patch did not apply");
  }
  state.counters["changes"] = static_cast<double>(kChanges);
}

void BM_PatchMake(benchmark::State& state) {
  const MapImage original = ImageOf(Original());
  const MapImage edited = ImageOf(Edited());
  for (auto _ : state) {
    Patch patch;
    MakePatch(original, edited, {}, PatchScope::AllDifferences, &patch, nullptr);
    if (patch.changes.size() != kChanges)
      state.SkipWithError("the patch was not made");
    benchmark::DoNotOptimize(patch.changes.data());
  }
  state.counters["changes"] = static_cast<double>(kChanges);
}

BENCHMARK(BM_PatchRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchApplyTwo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchReadAndApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchMake)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane::bench

BENCHMARK_MAIN();
