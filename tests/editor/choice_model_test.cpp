// The list model every front end's list sits on: a fill merged in one pass is the list added one
// by one, the selection stays on its entry through inserts and merges, and the exact find
// gives the first of entries equal but for case. (The order itself is the controls contract's,
// run on every list.)
#include "editor/choice_model.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace orvane::editor {
namespace {

using Texts = std::vector<std::string>;

struct Listed {
  Texts texts;
  std::vector<EntryRef> entries;
  bool operator==(const Listed&) const = default;
};

Listed Contents(const ChoiceModel& model) {
  Listed listed;
  for (const ChoiceModel::Entry& entry : model.Entries()) {
    listed.texts.emplace_back(entry.text);
    listed.entries.push_back(entry.entry);
  }
  return listed;
}

// `placed` added one by one, then `held` added while holding and merged.
ChoiceModel Fill(const Texts& placed, const Texts& held, int& selected) {
  ChoiceModel model;
  EntryRef next = 0;
  for (const std::string& text : placed) {
    const std::optional<std::size_t> at = model.Add(text, next++);
    EXPECT_TRUE(at.has_value());
    if (at)
      selected = ChoiceModel::SelectionAfterInsert(selected, *at);
  }
  model.Hold(true);
  for (const std::string& text : held)
    EXPECT_FALSE(model.Add(text, next++).has_value());
  model.Hold(false);
  model.Merge(selected);
  return model;
}

TEST(ChoiceModel, AMergedFillIsTheListAddedOneByOne) {
  std::vector<std::pair<Texts, Texts>> cases = {
      {{}, {"b", "A", "_a", "[x]", "ab", "a-b"}},
      {{"key", "b"}, {"KEY", "a", "Key", "key"}},  // equals across placed and waiting
      {{"[S] K"}, {"[A] A", "[S] K", "[s] k"}},
      {{"zed", "\xE9t\xE9"}, {"\xC9t\xE9", "Abc", "zed"}},
      {{"a", "b", "c"}, {}},
  };
  // A fill into an empty list puts the waiting entries in order where they stand: long cycles,
  // runs of equal texts, and texts spread over several of the model's blocks, one longer than
  // a block.
  Texts many;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string((i * 7919) % 1000);
    many.push_back(i % 3 == 0 ? "[SECTION] item " + n : "[Section] Item " + n);
  }
  many.push_back(std::string(70000, 'x'));
  many.push_back("[Section] Item 1");
  cases.push_back({{}, many});
  cases.push_back({{"[Section] Item 5"}, many});
  for (const auto& [placed, held] : cases) {
    SCOPED_TRACE(testing::PrintToString(placed) + " then " +
                 testing::PrintToString(held.size() > 10 ? Texts{"(many)"} : held));
    int selected = -1;
    const ChoiceModel merged = Fill(placed, held, selected);
    Texts all = placed;
    all.insert(all.end(), held.begin(), held.end());
    int unused = -1;
    const ChoiceModel oneByOne = Fill(all, {}, unused);
    EXPECT_EQ(Contents(merged), Contents(oneByOne));
    EXPECT_FALSE(merged.HasWaiting());
  }
}

// A model moved from keeps no claim on the texts it gave away: filled again, both lists read as
// they were filled.
TEST(ChoiceModel, AModelMovedFromFillsAfreshWithoutTouchingTheOther) {
  ChoiceModel first;
  first.Add("[Weapons] Carbine", 0);
  ChoiceModel second(std::move(first));
  first.Add("[Vehicles] Rover", 1);  // NOLINT(bugprone-use-after-move): reused on purpose
  second.Add("[Weapons] Sidearm", 2);
  ASSERT_NE(first.At(0), nullptr);
  EXPECT_EQ(first.At(0)->text, "[Vehicles] Rover");
  ASSERT_EQ(second.Size(), 2u);
  EXPECT_EQ(second.At(0)->text, "[Weapons] Carbine");
  EXPECT_EQ(second.At(1)->text, "[Weapons] Sidearm");
}

TEST(ChoiceModel, TheSelectionStaysOnItsEntryThroughInsertsAndMerges) {
  // The placed list "b", "d", "d"; the selected entry is given by its index there.
  struct Case {
    const char* name;
    int selected;
    Texts held;
    int after;
  };
  const std::vector<Case> cases = {
      {"none stays none", -1, {"a", "c"}, -1},
      {"waiting entries before it", 1, {"a", "c", "c"}, 4},
      {"after it", 0, {"e", "c"}, 0},
      {"equal ones go after it", 1, {"d", "D", "a"}, 2},
      {"the second of two equals", 2, {"d"}, 2},
      {"an index outside the list is none", 7, {"a"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int selected = -1;
    ChoiceModel model = Fill({"b", "d", "d"}, {}, selected);
    selected = c.selected;
    const EntryRef chosen =
        model.At(c.selected) != nullptr ? model.At(c.selected)->entry : kNoEntry;
    model.Hold(true);
    for (const std::string& text : c.held)
      model.Add(text, 100);
    model.Hold(false);
    EXPECT_TRUE(model.Merge(selected));
    EXPECT_EQ(selected, c.after);
    if (c.after >= 0) {
      EXPECT_EQ(model.At(selected)->entry, chosen);
    }
    // Nothing waiting: nothing changes.
    EXPECT_FALSE(model.Merge(selected));
    EXPECT_EQ(selected, c.after);
  }
  const std::vector<std::tuple<int, std::size_t, int>> inserts = {
      {-1, 0, -1}, {0, 0, 1}, {2, 1, 3}, {2, 2, 3}, {2, 3, 2}};
  for (const auto& [before, index, after] : inserts)
    EXPECT_EQ(ChoiceModel::SelectionAfterInsert(before, index), after) << before << " " << index;
}

TEST(ChoiceModel, FindGivesTheFirstEqualButForCaseAmongPlacedEntries) {
  int selected = -1;
  ChoiceModel model = Fill({"[W] Gun", "[w] gun", "[W] Gun ", "[V] Rover"}, {}, selected);
  EXPECT_EQ(model.Find("[W] GUN"), 1);  // after "[V] Rover"; the first of the two
  EXPECT_EQ(model.At(1)->text, "[W] Gun");
  EXPECT_EQ(model.Find("[W] Gun "), 3);
  EXPECT_EQ(model.Find("[W] Gu"), -1);
  EXPECT_EQ(model.Find(""), -1);
  model.Hold(true);
  model.Add("[A] Axe", 9);
  EXPECT_EQ(model.Find("[A] Axe"), -1);  // still waiting
  model.Hold(false);
  model.Merge(selected);
  EXPECT_EQ(model.Find("[a] AXE"), 0);
  EXPECT_EQ(model.At(0)->entry, 9u);
}

TEST(ChoiceModel, UnusableMarksAndErasingStayWithTheirEntries) {
  int selected = -1;
  ChoiceModel model = Fill({"b", "a", "c"}, {}, selected);
  EXPECT_TRUE(model.SetUnusable(1, "no usable value"));
  EXPECT_FALSE(model.SetUnusable(3, "x"));
  EXPECT_FALSE(model.SetUnusable(-1, "x"));
  model.Erase(0);
  model.Erase(5);  // outside: nothing
  ASSERT_EQ(model.Size(), 2u);
  EXPECT_EQ(model.At(0)->text, "b");
  EXPECT_EQ(model.At(0)->unusable, "no usable value");
  EXPECT_EQ(model.At(0)->entry, 0u);
  EXPECT_EQ(model.At(2), nullptr);
  model.Clear();
  EXPECT_EQ(model.Size(), 0u);
}

// The order byte by byte, as plainly as it can be said: what the fast comparison must agree with.
int ReferenceCompare(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  };
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (fold(a[i]) != fold(b[i]))
      return fold(a[i]) < fold(b[i]) ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Texts that differ (in bytes, in case only, in length) at every place around the eight-byte
// steps equal bytes are skipped in, and above 0x7F.
Texts Neighbours() {
  Texts texts = {"", "a", "A", "\xC9", "\xE9", "Z", "z", "[", "_"};
  const std::string base = "[Weapons] Long descriptive name";
  for (std::size_t at = 0; at < 20; ++at) {
    for (const char c : {'A', 'a', 'b', 'Z', '\x80', '\xFF', '@', '`'}) {
      std::string text = base;
      text[at] = c;
      texts.push_back(text);
    }
    texts.push_back(base.substr(0, at));
  }
  texts.push_back(base);
  return texts;
}

TEST(ChoiceModel, TheOrderAgreesWithAByteByByteComparison) {
  const Texts texts = Neighbours();
  for (const std::string& a : texts)
    for (const std::string& b : texts) {
      const int got = CompareChoiceTexts(a, b);
      EXPECT_EQ((got > 0) - (got < 0), ReferenceCompare(a, b)) << a << " | " << b;
    }
}

// Find answers what a search of the whole list in order would, after every kind of change.
TEST(ChoiceModel, FindIsTheFirstEqualEntryAfterEveryChange) {
  const Texts texts = Neighbours();
  const auto firstEqual = [](const ChoiceModel& model, std::string_view text) {
    for (std::size_t i = 0; i < model.Size(); ++i)
      if (ReferenceCompare(model.At(static_cast<int>(i))->text, text) == 0)
        return static_cast<int>(i);
    return -1;
  };
  const auto check = [&](const ChoiceModel& model, const char* after) {
    for (const std::string& text : texts)
      EXPECT_EQ(model.Find(text), firstEqual(model, text)) << after << ": " << text;
  };
  ChoiceModel model;
  check(model, "empty");
  // Every `step`th text from `first`, added at once or held and merged.
  const auto add = [&](std::size_t first, std::size_t step, bool held) {
    model.Hold(held);
    for (std::size_t i = first; i < texts.size(); i += step)
      model.Add(texts[i], static_cast<EntryRef>(i));
    model.Hold(false);
    int selected = -1;
    model.Merge(selected);
  };
  add(0, 2, true);
  check(model, "merged");
  add(1, 4, false);
  check(model, "added one at a time");
  add(3, 4, true);
  check(model, "merged again");
  model.Erase(0);
  model.Erase(model.Size() / 2);
  check(model, "erased");
  model.Clear();
  check(model, "cleared");
}

}  // namespace
}  // namespace orvane::editor
