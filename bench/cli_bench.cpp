// Google Benchmark case for `set`: resolving EDITs against one long catalogue section, the part
// of the command whose cost grew with EDITs times lines. Lines and EDITs grow together (one EDIT
// per five lines), so a linear cost shows as a constant time per line in the complexity fit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_model.h"
#include "cli/edit_arg.h"
#include "map/map_image.h"

namespace orvane::bench {
namespace {

void BM_ResolveEdits(benchmark::State& state) {
  const auto lines = static_cast<std::uint32_t>(state.range(0));
  std::string catalogueText = "[Items]\n";
  char value[32];
  for (std::uint32_t i = 0; i < lines; ++i) {
    std::snprintf(value, sizeof value, "0x%08X, 0x%08X", kMapHeaderSize + 4 * i, i + 1);
    catalogueText += "Item" + std::to_string(i) + "=" + value + "\n";
  }
  std::vector<cli::EditArg> edits;
  for (std::uint32_t j = 0; j < lines / 5; ++j) {
    const std::string text = "[Items] Item" + std::to_string(j * 7919 % lines) + "=[Items] Item" +
                             std::to_string(j * 104729 % lines);
    edits.push_back(*cli::ParseEdit(text));
  }
  const std::uint32_t size = kMapHeaderSize + 4 * lines;
  auto* block = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (block == nullptr)
    std::abort();
  MapImage image;
  image.Adopt(block, size);

  for (auto _ : state) {
    // The command's own cost: the catalogue parsed and indexed once, then every EDIT.
    const std::shared_ptr<const CatalogueModel> catalogue = CatalogueModel::Build(catalogueText);
    std::uint32_t sum = 0;
    for (const cli::EditArg& edit : edits) {
      const std::optional<MapEdit> resolved = cli::ResolveEdit(edit, *catalogue, image);
      if (!resolved)
        std::abort();
      sum += resolved->after;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ResolveEdits)->RangeMultiplier(4)->Range(1000, 256000)->Complexity();

}  // namespace
}  // namespace orvane::bench

BENCHMARK_MAIN();
