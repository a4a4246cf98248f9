// Editor: filling and labelling the tree for catalogues of growing size. The controls are minimal
// in-memory ones with constant-time operations, so the figures are the logic's own; the reported
// complexity shows whether labelling stays linear in the number of entries.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue_fixture.h"
#include "editor/choice_model.h"
#include "editor/orvane_dlg.h"

namespace {

using orvane::editor::kNoItem;
using orvane::editor::TreeItem;

// Items are indices into one vector, so each operation is an array access or an append, and links
// between items are plain numbers that stay right when the vector grows. An item stays usable
// until DeleteAllItems.
class Tree : public orvane::editor::IItemTree {
 public:
  struct Node {
    // The lastChild link spares InsertItem a walk along the siblings; without it, filling a
    // section of n items would take on the order of n² steps.
    TreeItem parent = kNoItem, firstChild = kNoItem, lastChild = kNoItem, next = kNoItem;
    std::string text;
    orvane::editor::EntryRef entry = orvane::editor::kNoEntry;
  };
  // Appends behind the parent's last child. From empty, a root becomes item 1 and sets firstRoot
  // and lastRoot; a first child of it becomes item 2 and sets firstChild and lastChild of node 1;
  // a second child becomes item 3, is linked from node 2's next, and replaces lastChild.
  TreeItem InsertItem(TreeItem parent, std::string_view text, int,
                      orvane::editor::EntryRef entry) override {
    nodes.push_back({parent, kNoItem, kNoItem, kNoItem, std::string(text), entry});
    const TreeItem item = nodes.size() - 1;
    // Taken after the push_back, which may move the nodes and would leave an earlier reference
    // dangling.
    TreeItem& last = parent == kNoItem ? lastRoot : nodes[parent].lastChild;
    if (last != kNoItem)
      nodes[last].next = item;
    else if (parent == kNoItem)
      firstRoot = item;
    else
      nodes[parent].firstChild = item;
    last = item;
    return item;
  }
  std::optional<std::string> GetItemText(TreeItem item) override { return nodes[item].text; }
  orvane::editor::EntryRef GetItemEntry(TreeItem item) override { return nodes[item].entry; }
  void SetItemText(TreeItem item, std::string_view text) override { nodes[item].text = text; }
  TreeItem GetRootItem() override { return firstRoot; }
  // Slot 0's links stay kNoItem, since roots hang off firstRoot and lastRoot, so asking for the
  // sibling or child of kNoItem gives kNoItem again.
  TreeItem GetNextSibling(TreeItem item) override { return nodes[item].next; }
  TreeItem GetChildItem(TreeItem item) override { return nodes[item].firstChild; }
  TreeItem GetParentItem(TreeItem item) override { return nodes[item].parent; }
  TreeItem GetSelectedItem() override { return kNoItem; }
  void SelectItem(TreeItem) override {}
  // Shrinking by assign keeps the vector's capacity, so a later refill of the same size needs no
  // new node storage.
  void DeleteAllItems() override {
    nodes.assign(1, Node{});  // index 0 is kNoItem
    firstRoot = lastRoot = kNoItem;
  }
  void SetRedraw(bool) override {}
  // Starts with the placeholder slot, so the first inserted item is 1 and cannot be mistaken for
  // kNoItem.
  std::vector<Node> nodes = std::vector<Node>(1);
  TreeItem firstRoot = kNoItem, lastRoot = kNoItem;
};

// The text and entry of row i sit at the same position in two vectors, with a hash index from text
// to row, so a lookup takes constant time on average instead of a scan.
class List : public orvane::editor::IChoiceList {
 public:
  void ResetContent() override {
    entries.clear();
    refs.clear();
    index.clear();
  }
  void AddString(std::string_view text, orvane::editor::EntryRef entry) override {
    // Runs before entries grows, so its size is the new row's number. emplace leaves an existing
    // key alone: of two rows with equal text, the first is the one found.
    index.emplace(std::string(text), static_cast<int>(entries.size()));
    entries.emplace_back(text);
    refs.push_back(entry);
  }
  // As the controls contract says: kNoEntry past the end, which is how the logic walks the list.
  orvane::editor::EntryRef GetEntry(int i) override {
    return i >= 0 && static_cast<std::size_t>(i) < refs.size() ? refs[static_cast<std::size_t>(i)]
                                                               : orvane::editor::kNoEntry;
  }
  int FindStringExact(std::string_view text) override {
    const auto it = index.find(std::string(text));
    return it == index.end() ? -1 : it->second;
  }
  void SetCurSel(int i) override { selected = i; }
  int GetCurSel() override { return selected; }
  // Unlike GetEntry, does no range check: i must be an existing row.
  std::string GetText(int i) override { return entries[static_cast<std::size_t>(i)]; }
  void SetRedraw(bool) override {}
  std::vector<std::string> entries;
  std::vector<orvane::editor::EntryRef> refs;
  std::unordered_map<std::string, int> index;
  int selected = -1;
};

class Field : public orvane::editor::ITextField {
 public:
  void SetText(std::string_view) override {}
};

// Answers at once with no path or Cancel, so nothing waits for a user.
class Prompts : public orvane::editor::IPrompts {
 public:
  std::optional<std::string> AskOpenPath(std::string_view) override { return std::nullopt; }
  std::optional<SavePath> AskSavePath(SaveDialog, std::string_view, orvane::MapForm) override {
    return std::nullopt;
  }
  void ShowMessage(std::string_view) override {}
  UnsavedChoice AskSaveChanges(UnsavedContext) override { return UnsavedChoice::Cancel; }
  // Runs the work on the calling thread and returns when it is done, so its whole cost falls
  // inside the timed loop.
  void RunLongTask(std::string_view,
                   const std::function<void(const orvane::ProgressFn&)>& work) override {
    work({});
  }
  void SetDocument(std::string_view, bool) override {}
  void Repaint() override {}
};

class Sink : public orvane::editor::ITraceSink {
 public:
  void Trace(std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
};

void BM_OpenAndLabel(benchmark::State& state) {
  const auto entries = static_cast<int>(state.range(0));
  // Adding 1 keeps the value above zero for the fixture's modulo and leaves the last section
  // short: 512 entries give 33 a section, fifteen full ones and one of 17.
  const int perSection = entries / 16 + 1;  // 16 sections
  // Written before the timed loop and, being declared before the dialog, removed after it is gone.
  // The size in the name gives each run its own directory.
  const orvane::bench::CatalogueFixture fixture("orvane-editor-bench-" + std::to_string(entries),
                                                entries, perSection, "Item");
  Tree tree;
  List list;
  Field field;
  Prompts prompts;
  Sink trace;
  orvane::editor::COrvaneDlg dlg({tree, list, field, prompts, trace}, fixture.dir.string());
  const std::string map = fixture.MapPath().string();
  for (auto _ : state) {
    dlg.OpenMapPath(map);
    benchmark::DoNotOptimize(tree.nodes.size());
  }
  // After an open no place is selected, so the labels show the work: the last item's included.
  if (tree.nodes.empty() || tree.nodes.back().text.find(" -> ") == std::string::npos)
    state.SkipWithError("the last item was not labelled");
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The range yields 512, 4096 and 32768.
BENCHMARK(BM_OpenAndLabel)
    ->RangeMultiplier(8)
    ->Range(512, 32768)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The "Change To:" list as a fill uses it: every label added while held, merged once, then each
// found once, in catalogue order, labels sharing the long prefixes a real catalogue's do.
void BM_ChoiceFillAndFind(benchmark::State& state) {
  const auto entries = static_cast<int>(state.range(0));
  std::vector<std::string> labels;
  labels.reserve(static_cast<std::size_t>(entries));
  // 7919 is prime and divides neither size, so the numbers are a permutation and the labels
  // distinct but out of order: with 32768 entries, i = 5 gives 39595 % 32768 = 6827. The product
  // must fit an int; at 200000 entries it peaks near 1.58 billion.
  for (int i = 0; i < entries; ++i)
    labels.push_back("[Section " + std::to_string(i % 16) + "] Long descriptive item name " +
                     std::to_string((i * 7919) % entries));
  for (auto _ : state) {
    // A fresh model each iteration, so its construction and destruction are timed too.
    orvane::editor::ChoiceModel model;
    model.Hold(true);
    for (int i = 0; i < entries; ++i)
      model.Add(labels[static_cast<std::size_t>(i)], static_cast<orvane::editor::EntryRef>(i));
    model.Hold(false);
    int selected = -1;
    model.Merge(selected);
    // Summing the results and handing over the sum keeps the compiler from dropping the lookups.
    long found = 0;
    for (const std::string& label : labels)
      found += model.Find(label);
    benchmark::DoNotOptimize(found);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChoiceFillAndFind)
    ->Arg(32768)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
