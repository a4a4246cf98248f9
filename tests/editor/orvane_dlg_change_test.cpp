// Item replacement: what a pick writes, and every case in which it writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "fake_controls.h"

namespace orvane::editor::test {
namespace {

using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;
using Lines = std::vector<std::string>;

// The map is 0x1000 bytes long: 0xFFC is its last whole place.
constexpr char kCatalogue[] =
    "[Weapons]\n"
    "Carbine=0x00000100, 0x00A10001\n"
    "Sidearm=0x00000104, 0x00A10002\n"
    "Edge=0x00000FFC, 0x00A10001\n"
    "Over=0x00000FFD, 0x00A10001\n"
    "NoValue=0x00000108\n"
    "[Odd]\n"
    "Broken=0x00000110\n";

class ChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(dir.File("m.ini"), kCatalogue);
    WriteFileBytes(dir.File("m.map"), PlainMap("m", 0x1000, {{0x100, 0x00A10002}}));
    h.Open(dir.File("m.map"));
  }
  Bytes ImageBytes() const {
    return Bytes(h.dlg.Image().Data(), h.dlg.Image().Data() + h.dlg.Image().Size());
  }
  TempDir dir;
  Harness h{dir.Path().string()};
};

TEST_F(ChangeTest, WritesThePickedIdentifierAtTheSelectedPlace) {
  struct Case {
    std::string key;
    std::string pick;
    std::uint32_t offset;
    std::uint32_t written;
  };
  const std::vector<Case> cases = {{"Carbine", "[Weapons] Carbine", 0x100, 0x00A10001},
                                   {"Edge", "[Weapons] Sidearm", 0xFFC, 0x00A10002}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const TreeItem item = h.tree.Find("Weapons", c.key);
    h.tree.Select(h.dlg, item);
    Bytes expected = ImageBytes();
    PutBe32(expected, c.offset, c.written);
    h.list.Pick(h.dlg, c.pick);
    EXPECT_EQ(ImageBytes(), expected);
    EXPECT_EQ(h.tree.Text(item), c.key + " -> " + c.pick);
    EXPECT_EQ(h.list.SelectedText(), c.pick);
  }
}

TEST_F(ChangeTest, WritesNothingWithoutAUsablePlaceOrPick) {
  struct Case {
    std::string name;
    TreeItem selected;
    std::string pick;
    std::string selectionAfter;  // the list's selection once the handler has run
  };
  const TreeItem carbine = h.tree.Find("Weapons", "Carbine");
  // Where the place holds nothing an entry carries (or there is no place), the list shows no
  // entry afterwards rather than the pick that wrote nothing.
  const std::vector<Case> cases = {
      {"a category", h.tree.Root("Weapons"), "[Weapons] Carbine", ""},
      {"nothing", kNoItem, "[Weapons] Carbine", ""},
      {"offset three bytes before the end", h.tree.Find("Weapons", "Over"), "[Weapons] Carbine",
       ""},
      {"a place without a usable value", h.tree.Find("Weapons", "NoValue"), "[Weapons] Sidearm",
       ""},
      // The refresh selects what the place still holds: the pick is visibly undone.
      {"a pick without a usable value", carbine, "[Odd] Broken", "[Weapons] Sidearm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.tree.Select(h.dlg, c.selected);
    const Bytes before = ImageBytes();
    const std::string label = h.tree.Text(carbine);
    h.list.Pick(h.dlg, c.pick);
    EXPECT_EQ(ImageBytes(), before);
    EXPECT_EQ(h.tree.Text(carbine), label);
    EXPECT_EQ(h.list.SelectedText(), c.selectionAfter);
    EXPECT_FALSE(h.dlg.IsModified());
  }
}

TEST_F(ChangeTest, NoListSelectionEndsTheHandlerWithoutARefresh) {
  h.tree.Select(h.dlg, h.tree.Find("Weapons", "Carbine"));
  h.list.SetCurSel(-1);
  h.trace.lines.clear();
  const Bytes before = ImageBytes();
  h.dlg.OnChangeTo();
  EXPECT_EQ(ImageBytes(), before);
  EXPECT_EQ(std::count(h.trace.lines.begin(), h.trace.lines.end(), "->FixEntry()\n"), 0);
}

TEST_F(ChangeTest, SteppingThroughTheListWritesOncePerStep) {
  const TreeItem carbine = h.tree.Find("Weapons", "Carbine");
  h.tree.Select(h.dlg, carbine);
  std::vector<std::uint32_t> seen;
  for (const char* pick : {"[Weapons] Carbine", "[Weapons] Sidearm", "[Weapons] Carbine"}) {
    h.list.Pick(h.dlg, pick);
    seen.push_back(h.dlg.Image().ReadMapDword(0x100));
  }
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x00A10001, 0x00A10002, 0x00A10001}));
  EXPECT_EQ(h.tree.Text(carbine), "Carbine -> [Weapons] Carbine");
  EXPECT_EQ(h.list.SelectedText(), "[Weapons] Carbine");
  EXPECT_TRUE(h.dlg.IsModified());
  EXPECT_EQ(h.prompts.documents.back(), std::make_pair(dir.File("m.map"), true));
}

// Keys that hold the label's own arrow: each item still names its own place.
constexpr char kArrowKeys[] =
    "[Weapons]\n"
    "Gun=0x00000100, 0x00A10001\n"
    "Gun ->Heavy=0x00000104, 0x00A10002\n"
    "Gun -> [Weapons] Gun=0x00000108, 0x00A10003\n";

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(dir.File("e.ini"), kArrowKeys);
    WriteFileBytes(
        dir.File("e.map"),
        PlainMap("e", 0x1000, {{0x100, 0x00A10001}, {0x104, 0x00A10002}, {0x108, 0x00A10003}}));
    h.Open(dir.File("e.map"));
    ASSERT_EQ(h.tree.Roots().size(), 1u);
    items = h.tree.At(h.tree.Roots()[0]).children;
    ASSERT_EQ(items.size(), 3u);
  }
  std::uint32_t At(std::uint32_t offset) const { return h.dlg.Image().ReadMapDword(offset); }
  TempDir dir;
  Harness h{dir.Path().string()};
  std::vector<TreeItem> items;
};

TEST_F(EntryTest, EachItemIsLabelledFromItsOwnPlace) {
  // The label keeps its form (the text before the first " ->", the arrow, the choice label);
  // what it names is what the item's own offset holds.
  EXPECT_EQ(h.tree.Text(items[0]), "Gun -> [Weapons] Gun");
  EXPECT_EQ(h.tree.Text(items[1]), "Gun -> [Weapons] Gun ->Heavy");
  EXPECT_EQ(h.tree.Text(items[2]), "Gun -> [Weapons] Gun -> [Weapons] Gun");
  // Each tooltip adds the catalogue check's remark on such a key.
  EXPECT_EQ(
      h.tree.tooltips.at(items[1]).rfind("Offset 0x00000104, raw value 0X00A10002\nLine 3, error: "
                                         "the key \"Gun ->Heavy\" holds \" ->\"",
                                         0),
      0u)
      << h.tree.tooltips.at(items[1]);
  EXPECT_EQ(h.tree.tooltips.at(items[2]).rfind(
                "Offset 0x00000108, raw value 0X00A10003\nLine 4, error: ", 0),
            0u)
      << h.tree.tooltips.at(items[2]);
}

TEST_F(EntryTest, APickWritesAtTheSelectedItemsOwnOffset) {
  struct Case {
    std::size_t item;
    std::string pick;
    std::uint32_t offset;
    std::uint32_t written;
    std::string label;
  };
  const std::vector<Case> cases = {
      {1, "[Weapons] Gun", 0x104, 0x00A10001, "Gun -> [Weapons] Gun"},
      {2, "[Weapons] Gun ->Heavy", 0x108, 0x00A10002, "Gun -> [Weapons] Gun ->Heavy"},
      {0, "[Weapons] Gun -> [Weapons] Gun", 0x100, 0x00A10003,
       "Gun -> [Weapons] Gun -> [Weapons] Gun"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    h.tree.Select(h.dlg, items[c.item]);
    std::vector<std::uint32_t> expected = {At(0x100), At(0x104), At(0x108)};
    expected[(c.offset - 0x100) / 4] = c.written;
    h.list.Pick(h.dlg, c.pick);
    EXPECT_EQ((std::vector<std::uint32_t>{At(0x100), At(0x104), At(0x108)}), expected);
    EXPECT_EQ(h.tree.Text(items[c.item]), c.label);
    EXPECT_EQ(h.list.SelectedText(), c.pick);
  }
}

TEST_F(EntryTest, TheRefreshTracesAsForAnyItem) {
  h.trace.lines.clear();
  h.dlg.FixEntry(items[1]);
  EXPECT_EQ(h.trace.lines, kRefreshLines);
}

TEST_F(EntryTest, AListEntryActsOnTheEntryItWasMadeFromNotOnItsText) {
  // A list whose shown texts were swapped: what is written follows the entry each was made from.
  const int gun = h.list.FindStringExact("[Weapons] Gun");
  const int heavy = h.list.FindStringExact("[Weapons] Gun ->Heavy");
  h.list.shownTexts[gun] = h.list.GetText(heavy);
  h.list.shownTexts[heavy] = h.list.GetText(gun);
  h.tree.Select(h.dlg, items[2]);
  h.list.selected = gun;  // shows "[Weapons] Gun ->Heavy", made from Gun
  h.dlg.OnChangeTo();
  EXPECT_EQ(At(0x108), 0x00A10001u);
}

}  // namespace
}  // namespace orvane::editor::test
