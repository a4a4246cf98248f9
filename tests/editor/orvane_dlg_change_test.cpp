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

// Fixture around one opened map and its catalogue. Carbine's place, 0x100, starts with Sidearm's
// identifier 0x00A10002, so a pick of Carbine there is a real change and the first label already
// names another entry than the item's own key.
class ChangeTest : public ::testing::Test {
 protected:
  // Both files must exist before Open, which reads the map and then looks for the catalogue under
  // the name held in the map: "m" leads to m.ini.
  void SetUp() override {
    WriteFileText(m_oDir.File("m.ini"), kCatalogue);
    WriteFileBytes(m_oDir.File("m.map"), PlainMap("m", 0x1000, {{0x100, 0x00A10002}}));
    m_oHarness.Open(m_oDir.File("m.map"));
  }
  // Returns a copy of the whole image. The copy matters because a pick changes the image in place,
  // and comparing every byte also catches a write that strays outside the four wanted.
  Bytes ImageBytes() const {
    return Bytes(m_oHarness.dlg.Image().Data(),
                 m_oHarness.dlg.Image().Data() + m_oHarness.dlg.Image().Size());
  }
  TempDir m_oDir;
  // Declared after m_oDir because its initialiser reads that directory's path, and members are
  // initialised in declaration order.
  Harness m_oHarness{m_oDir.Path().string()};
};

TEST_F(ChangeTest, WritesThePickedIdentifierAtTheSelectedPlace) {
  struct Case {
    std::string key;
    std::string pick;
    std::uint32_t offset;
    std::uint32_t written;
  };
  // The second case picks an entry other than the selected item's own: 0x00A10002 must land at
  // Edge's 0xFFC, not at Sidearm's 0x104. Its write ends at 0xFFC + 4 = 0x1000, exactly the end of
  // the image.
  const std::vector<Case> cases = {{"Carbine", "[Weapons] Carbine", 0x100, 0x00A10001},
                                   {"Edge", "[Weapons] Sidearm", 0xFFC, 0x00A10002}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const TreeItem item = m_oHarness.tree.Find("Weapons", c.key);
    m_oHarness.tree.Select(m_oHarness.dlg, item);
    // Taken before the pick and then patched with the one expected value, so equality proves both
    // the bytes written and that all the others stayed as they were.
    Bytes expected = ImageBytes();
    PutBe32(expected, c.offset, c.written);
    m_oHarness.list.Pick(m_oHarness.dlg, c.pick);
    EXPECT_EQ(ImageBytes(), expected);
    EXPECT_EQ(m_oHarness.tree.Text(item), c.key + " -> " + c.pick);
    EXPECT_EQ(m_oHarness.list.SelectedText(), c.pick);
  }
}

// The cases share one dialog and run in order. That works because none of them may write:
// Carbine's place must still hold 0x00A10002 in the last case for the list to return to Sidearm,
// and a single edit would leave IsModified true for the cases after it.
TEST_F(ChangeTest, WritesNothingWithoutAUsablePlaceOrPick) {
  struct Case {
    std::string name;
    TreeItem selected;
    std::string pick;
    std::string selectionAfter;  // the list's selection once the handler has run
  };
  const TreeItem carbine = m_oHarness.tree.Find("Weapons", "Carbine");
  // Where the place holds nothing an entry carries (or there is no place), the list shows no
  // entry afterwards rather than the pick that wrote nothing.
  const std::vector<Case> cases = {
      {"a category", m_oHarness.tree.Root("Weapons"), "[Weapons] Carbine", ""},
      {"nothing", kNoItem, "[Weapons] Carbine", ""},
      {"offset three bytes before the end", m_oHarness.tree.Find("Weapons", "Over"),
       "[Weapons] Carbine", ""},
      {"a place without a usable value", m_oHarness.tree.Find("Weapons", "NoValue"),
       "[Weapons] Sidearm", ""},
      // The refresh selects what the place still holds: the pick is visibly undone.
      {"a pick without a usable value", carbine, "[Odd] Broken", "[Weapons] Sidearm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_oHarness.tree.Select(m_oHarness.dlg, c.selected);
    const Bytes before = ImageBytes();
    // Carbine's label is watched even when another item, or none, is selected, so a refresh that
    // relabels the wrong item is noticed.
    const std::string label = m_oHarness.tree.Text(carbine);
    m_oHarness.list.Pick(m_oHarness.dlg, c.pick);
    EXPECT_EQ(ImageBytes(), before);
    EXPECT_EQ(m_oHarness.tree.Text(carbine), label);
    EXPECT_EQ(m_oHarness.list.SelectedText(), c.selectionAfter);
    EXPECT_FALSE(m_oHarness.dlg.IsModified());
  }
}

TEST_F(ChangeTest, NoListSelectionEndsTheHandlerWithoutARefresh) {
  m_oHarness.tree.Select(m_oHarness.dlg, m_oHarness.tree.Find("Weapons", "Carbine"));
  // Cleared after the tree selection, so that nothing that selection did to the list can remain
  // when the handler runs.
  m_oHarness.list.SetCurSel(-1);
  // Emptied here so that the count below covers only the handler and not the lines traced by
  // opening and selecting.
  m_oHarness.trace.lines.clear();
  const Bytes before = ImageBytes();
  // Called directly, since Pick needs an entry to choose and this case is about having none.
  m_oHarness.dlg.OnChangeTo();
  EXPECT_EQ(ImageBytes(), before);
  EXPECT_EQ(
      std::count(m_oHarness.trace.lines.begin(), m_oHarness.trace.lines.end(), "->FixEntry()\n"),
      0);
}

// The place starts at 0x00A10002, so each of the three picks changes it, and the third goes back
// to a value already written once. Reading the place after every pick shows that each step is
// written at once and not only the last one.
TEST_F(ChangeTest, SteppingThroughTheListWritesOncePerStep) {
  const TreeItem carbine = m_oHarness.tree.Find("Weapons", "Carbine");
  m_oHarness.tree.Select(m_oHarness.dlg, carbine);
  std::vector<std::uint32_t> seen;
  for (const char* pick : {"[Weapons] Carbine", "[Weapons] Sidearm", "[Weapons] Carbine"}) {
    m_oHarness.list.Pick(m_oHarness.dlg, pick);
    seen.push_back(m_oHarness.dlg.Image().ReadMapDword(0x100));
  }
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x00A10001, 0x00A10002, 0x00A10001}));
  EXPECT_EQ(m_oHarness.tree.Text(carbine), "Carbine -> [Weapons] Carbine");
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Weapons] Carbine");
  EXPECT_TRUE(m_oHarness.dlg.IsModified());
  // Each entry in documents pairs a path with the modified flag; the last one must already carry
  // the edit.
  EXPECT_EQ(m_oHarness.prompts.documents.back(), std::make_pair(m_oDir.File("m.map"), true));
}

// Keys that hold the label's own arrow: each item still names its own place.
constexpr char kArrowKeys[] =
    "[Weapons]\n"
    "Gun=0x00000100, 0x00A10001\n"
    "Gun ->Heavy=0x00000104, 0x00A10002\n"
    "Gun -> [Weapons] Gun=0x00000108, 0x00A10003\n";

// Fixture for keys that contain " ->". Each place starts with the identifier of its own entry, and
// the items are reached by position because all their labels begin with "Gun ->", which makes text
// a poor way to tell them apart.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(m_oDir.File("e.ini"), kArrowKeys);
    WriteFileBytes(
        m_oDir.File("e.map"),
        PlainMap("e", 0x1000, {{0x100, 0x00A10001}, {0x104, 0x00A10002}, {0x108, 0x00A10003}}));
    m_oHarness.Open(m_oDir.File("e.map"));
    // These two checks guard the indexing here and in the tests. A fatal failure in SetUp keeps
    // the test body from running, so m_vItems[2] is never read from a shorter list.
    ASSERT_EQ(m_oHarness.tree.Roots().size(), 1u);
    m_vItems = m_oHarness.tree.At(m_oHarness.tree.Roots()[0]).children;
    ASSERT_EQ(m_vItems.size(), 3u);
  }
  std::uint32_t At(std::uint32_t offset) const {
    return m_oHarness.dlg.Image().ReadMapDword(offset);
  }
  TempDir m_oDir;
  Harness m_oHarness{m_oDir.Path().string()};
  std::vector<TreeItem> m_vItems;
};

TEST_F(EntryTest, EachItemIsLabelledFromItsOwnPlace) {
  // The label keeps its form (the text before the first " ->", the arrow, the choice label);
  // what it names is what the item's own offset holds.
  EXPECT_EQ(m_oHarness.tree.Text(m_vItems[0]), "Gun -> [Weapons] Gun");
  // The key "Gun ->Heavy" is cut at its first " ->" to "Gun"; then come the arrow and the choice
  // label "[Weapons] Gun ->Heavy", which keeps its own arrow uncut.
  EXPECT_EQ(m_oHarness.tree.Text(m_vItems[1]), "Gun -> [Weapons] Gun ->Heavy");
  EXPECT_EQ(m_oHarness.tree.Text(m_vItems[2]), "Gun -> [Weapons] Gun -> [Weapons] Gun");
  // Each tooltip adds the catalogue check's remark on such a key.
  EXPECT_EQ(m_oHarness.tree.m_mapTooltips.at(m_vItems[1])
                .rfind("Offset 0x00000104, raw value 0X00A10002\nLine 3, error: "
                       "the key \"Gun ->Heavy\" holds \" ->\"",
                       0),
            0u)
      << m_oHarness.tree.m_mapTooltips.at(m_vItems[1]);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the tooltip begins with this text. What follows is left open.
  EXPECT_EQ(m_oHarness.tree.m_mapTooltips.at(m_vItems[2])
                .rfind("Offset 0x00000108, raw value 0X00A10003\nLine 4, error: ", 0),
            0u)
      << m_oHarness.tree.m_mapTooltips.at(m_vItems[2]);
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
    m_oHarness.tree.Select(m_oHarness.dlg, m_vItems[c.item]);
    // Read again for each case because the picks add up: by the last one, 0x104 and 0x108 already
    // hold what the earlier cases wrote.
    std::vector<std::uint32_t> expected = {At(0x100), At(0x104), At(0x108)};
    // Turns the offset into an index over the three adjacent places: 0x108 gives (0x108 - 0x100) /
    // 4 = 2.
    expected[(c.offset - 0x100) / 4] = c.written;
    m_oHarness.list.Pick(m_oHarness.dlg, c.pick);
    EXPECT_EQ((std::vector<std::uint32_t>{At(0x100), At(0x104), At(0x108)}), expected);
    EXPECT_EQ(m_oHarness.tree.Text(m_vItems[c.item]), c.label);
    EXPECT_EQ(m_oHarness.list.SelectedText(), c.pick);
  }
}

TEST_F(EntryTest, TheRefreshTracesAsForAnyItem) {
  m_oHarness.trace.lines.clear();
  m_oHarness.dlg.FixEntry(m_vItems[1]);
  // The whole trace is compared, so a missing, extra or reordered line for a key with an arrow
  // fails the test.
  EXPECT_EQ(m_oHarness.trace.lines, kRefreshLines);
}

TEST_F(EntryTest, AListEntryActsOnTheEntryItWasMadeFromNotOnItsText) {
  // A list whose shown texts were swapped: what is written follows the entry each was made from.
  const int gun = m_oHarness.list.FindStringExact("[Weapons] Gun");
  const int heavy = m_oHarness.list.FindStringExact("[Weapons] Gun ->Heavy");
  m_oHarness.list.shownTexts[gun] = m_oHarness.list.GetText(heavy);
  m_oHarness.list.shownTexts[heavy] = m_oHarness.list.GetText(gun);
  m_oHarness.tree.Select(m_oHarness.dlg, m_vItems[2]);
  // Set by index, so that no lookup by text takes part in choosing the entry.
  m_oHarness.list.selected = gun;  // shows "[Weapons] Gun ->Heavy", made from Gun
  m_oHarness.dlg.OnChangeTo();
  // The place held 0x00A10003, and going by the shown text would have written 0x00A10002, so this
  // value can come only from the entry behind the list line.
  EXPECT_EQ(At(0x108), 0x00A10001u);
}

}  // namespace
}  // namespace orvane::editor::test
