// The Qt window with big catalogues: opening a map until the window is ready (tree filled,
// labelled and painted), and one keystroke of the filter. The window is the real one on the
// offscreen platform; only the file dialogs are absent. Catalogues are spread over 16 sections,
// and one case puts every entry in one section, where per-item work that scans its section would
// show as quadratic.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "catalogue_fixture.h"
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
  void Information(QWidget* parent, const QString& text) override { Message(parent, text); }
  orvane::editor::IPrompts::UnsavedChoice AskSaveChanges(QWidget*, const QString&) override {
    return orvane::editor::IPrompts::UnsavedChoice::Discard;
  }
  std::optional<QString> CatalogueFileName(QWidget*, const orvane::ui::FileRequest&) override {
    return std::nullopt;
  }
};

// A catalogue of `entries` lines in `sections` sections, the keys long as real names are.
struct Fixture : orvane::bench::CatalogueFixture {
  Fixture(int entries, int sections)
      : CatalogueFixture(
            "orvane-window-bench-" + std::to_string(entries) + "-" + std::to_string(sections),
            entries, (entries + sections - 1) / sections, "Long descriptive item name ") {}
  QString Map() const { return QString::fromStdString(MapPath().string()); }
};

void Ready(orvane::ui::EditorWindow& window) {
  QApplication::processEvents();
  window.repaint();
}

// The window shown, opened on a fixture and ready.
struct OpenedWindow {
  explicit OpenedWindow(const Fixture& fixture) : m_oWindow(fixture.dir.string(), m_oDialogs) {
    m_oWindow.show();
    m_oWindow.OpenMapPath(fixture.Map());
    Ready(m_oWindow);
  }
  NoDialogs m_oDialogs;
  orvane::ui::EditorWindow m_oWindow;
};

void BM_WindowOpen(benchmark::State& state) {
  const Fixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  NoDialogs dialogs;
  orvane::ui::EditorWindow window(fixture.dir.string(), dialogs);
  window.show();
  for (auto _ : state) {
    window.OpenMapPath(fixture.Map());
    Ready(window);
  }
  if (window.Widgets().itemTree->model()->rowCount() != state.range(1))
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
  OpenedWindow opened(fixture);
  orvane::ui::EditorWindow& window = opened.m_oWindow;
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

// One selection as a click makes it, with every category open: the window relabels the place
// and fits its columns to what is shown, here every place.
void BM_SelectWithAllOpen(benchmark::State& state) {
  const Fixture fixture(static_cast<int>(state.range(0)), 16);
  OpenedWindow opened(fixture);
  orvane::ui::EditorWindow& window = opened.m_oWindow;
  const auto start = std::chrono::steady_clock::now();
  window.ExpandAllAction().trigger();
  Ready(window);
  const std::chrono::duration<double, std::milli> expanding =
      std::chrono::steady_clock::now() - start;
  state.counters["expand_all_ms"] = expanding.count();
  QTreeView* tree = window.Widgets().itemTree;
  const QModelIndex category = tree->model()->index(0, 0);
  int row = 0;
  for (auto _ : state) {
    tree->setCurrentIndex(tree->model()->index(row, 0, category));
    Ready(window);
    row = (row + 1) % tree->model()->rowCount(category);
  }
}
BENCHMARK(BM_SelectWithAllOpen)
    ->Arg(32768)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
