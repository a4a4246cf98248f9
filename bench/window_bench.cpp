// The Qt window with big catalogues: opening a map until the window is ready (tree filled,
// labelled and painted), and one keystroke of the filter. The window is the real one on the
// offscreen platform; only the file dialogs are absent. Catalogues are spread over 16 sections,
// and one case puts every entry in one section, where per-item work that scans its section would
// show as quadratic.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ui/qt/editor_window.h"
#include "ui_editor_window.h"

namespace {

class NoDialogs final : public orvane::ui::IUserDialogs {
 public:
  std::optional<QString> OpenFileName(QWidget*, const orvane::ui::FileRequest&) override {
    return std::nullopt;
  }
  std::optional<orvane::ui::FileAnswer> SaveFileName(QWidget*,
                                                     const orvane::ui::FileRequest&) override {
    return std::nullopt;
  }
  void Message(QWidget*, const QString& text) override {
    std::fprintf(stderr, "window_bench: unexpected message: %s\n", qPrintable(text));
  }
  orvane::editor::IPrompts::UnsavedChoice AskSaveChanges(QWidget*, const QString&) override {
    return orvane::editor::IPrompts::UnsavedChoice::Discard;
  }
  std::optional<QString> CatalogueFileName(QWidget*) override { return std::nullopt; }
};

// A plain map holding each entry's own identifier at its place, and its catalogue of `entries`
// lines in `sections` sections.
struct Fixture {
  Fixture(int entries, int sections) {
    dir = std::filesystem::temp_directory_path() /
          ("orvane-window-bench-" + std::to_string(entries) + "-" + std::to_string(sections));
    std::filesystem::create_directories(dir);
    const std::uint32_t size = 2048u + 8u * static_cast<std::uint32_t>(entries) + 8u;
    std::vector<char> map(size, 0);
    const char magic[] = {'d', 'a', 'e', 'h'};
    std::copy(magic, magic + 4, map.begin());
    for (int i = 0; i < 4; ++i)
      map[8 + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
    const std::string name = "bench";
    std::copy(name.begin(), name.end(), map.begin() + 32);
    map[96] = 2;
    std::ofstream ini(dir / "bench.ini", std::ios::binary);
    const int perSection = (entries + sections - 1) / sections;
    for (int i = 0; i < entries; ++i) {
      if (i % perSection == 0)
        ini << "[Section" << i / perSection << "]\n";
      const std::uint32_t offset = 2048u + 8u * static_cast<std::uint32_t>(i);
      const std::uint32_t id = 0x01000000u + static_cast<std::uint32_t>(i);
      char line[96];
      std::snprintf(line, sizeof line, "Long descriptive item name %d=0x%08X, 0x%08X\n", i, offset,
                    id);
      ini << line;
      for (int b = 0; b < 4; ++b)
        map[offset + static_cast<std::uint32_t>(b)] = static_cast<char>(id >> (24 - 8 * b));
    }
    std::ofstream(dir / "bench.map", std::ios::binary).write(map.data(), size);
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
  QString Map() const { return QString::fromStdString((dir / "bench.map").string()); }
  std::filesystem::path dir;
};

void Ready(orvane::ui::EditorWindow& window) {
  QApplication::processEvents();
  window.repaint();
}

void BM_WindowOpen(benchmark::State& state) {
  const Fixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  NoDialogs dialogs;
  orvane::ui::EditorWindow window(fixture.dir.string(), dialogs);
  window.show();
  for (auto _ : state) {
    window.OpenMapPath(fixture.Map());
    Ready(window);
  }
  if (window.Widgets().itemTree->topLevelItemCount() != state.range(1))
    state.SkipWithError("the tree was not filled");
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WindowOpen)
    ->Args({4096, 16})
    ->Args({32768, 16})
    ->Args({65536, 16})
    ->Args({65536, 1})
    ->Args({200000, 16})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// One keystroke on a 32,768-entry catalogue: each iteration types the next character of a
// needle that matches one item in a thousand, then takes it back, and the window repaints.
void BM_FilterKeystroke(benchmark::State& state) {
  const Fixture fixture(static_cast<int>(state.range(0)), 16);
  NoDialogs dialogs;
  orvane::ui::EditorWindow window(fixture.dir.string(), dialogs);
  window.show();
  window.OpenMapPath(fixture.Map());
  Ready(window);
  QLineEdit* filter = window.Widgets().filterEdit;
  const QString needle = QStringLiteral("name 123");
  double slowest = 0;
  for (auto _ : state) {
    for (int i = 0; i <= needle.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      filter->setText(needle.left(i == needle.size() ? 0 : i + 1));  // the last one clears
      Ready(window);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      slowest = std::max(slowest, took.count());
      if (std::getenv("ORVANE_BENCH_VERBOSE") != nullptr)
        std::fprintf(stderr, "keystroke %d: %.1f ms\n", i, took.count());
    }
  }
  state.counters["keystrokes"] = static_cast<double>(needle.size() + 1);
  state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_FilterKeystroke)
    ->Arg(32768)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
