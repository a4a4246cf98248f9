// The tree, the list and the labels: population of the worked example, the refresh's trace lines
// in every situation, the identifier match and whole-length names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/labels.h"
#include "editor_fixture.h"
#include "fake_controls.h"

namespace orvane::editor::test {
namespace {

using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;
using Lines = std::vector<std::string>;

// Each test writes a catalogue and a map into a temporary directory, opens the map through
// Harness, and reads what the dialog left in the fake tree, list, prompts and trace. The catalogue
// must be on disk before the map is opened, because opening fills both controls from it. The
// worked example's fixture starts from the shipped example data, while the refresh fixture opens a
// catalogue of edge cases, leaves a known list selection and empties the trace, so that later
// checks see just their own lines. Tests outside the fixtures build their own directory and
// Harness.
class WorkedExampleTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a map that does not open is
  // reported here and not as a row of missing items.
  void SetUp() override {
    WriteFileText(m_oDir.File("canyon01.ini"), orvane::example::CatalogueText());
    WriteFileBytes(m_oDir.File("canyon01.map"), WorkedExampleMap());
    m_oHarness.Open(m_oDir.File("canyon01.map"));
    ASSERT_TRUE(m_oHarness.prompts.messages.empty());
  }
  // The directory has to be declared before the harness: members are initialised in declaration
  // order, and the harness takes its path from m_oDir.
  TempDir m_oDir;
  Harness m_oHarness{m_oDir.Path().string()};
};

// The tree keeps the catalogue's order of categories while the list is sorted. Carbine is the one
// place whose label names another entry, since the map holds 0x00A10002, Sidearm's identifier,
// there.
TEST_F(WorkedExampleTest, FillsFiveRootsSevenChildrenAndSevenSortedChoices) {
  struct Root {
    std::string text;
    int image;
    Lines children;
  };
  const std::vector<Root> expected = {
      {"Weapons", g_nImageWeapon, {"Carbine -> [Weapons] Sidearm", "Sidearm -> [Weapons] Sidearm"}},
      {"Vehicles",
       g_nImageVehicle,
       {"Rover -> [Vehicles] Rover", "Transport -> [Vehicles] Transport"}},
      {"Projectiles", g_nImageProjectile, {"Grenade -> [Projectiles] Grenade"}},
      {"Equipment", g_nImageEquipment, {"Medkit -> [Equipment] Medkit"}},
      {"Spawn Points", g_nImageOther, {"North -> [Spawn Points] North"}},
  };
  // This has to be fatal, because the loop below uses one index for both the expected roots and
  // the tree's roots.
  ASSERT_EQ(m_oHarness.tree.Roots().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& root = m_oHarness.tree.At(m_oHarness.tree.Roots()[i]);
    EXPECT_EQ(root.text, expected[i].text);
    EXPECT_EQ(root.image, expected[i].image);
    Lines children;
    for (TreeItem child : root.children) {
      children.push_back(m_oHarness.tree.Text(child));
      EXPECT_EQ(m_oHarness.tree.At(child).image, expected[i].image) << m_oHarness.tree.Text(child);
    }
    EXPECT_EQ(children, expected[i].children);
  }
  // Five roots plus 2 + 2 + 1 + 1 + 1 children make 12 items.
  EXPECT_EQ(m_oHarness.tree.Count(), 12u);
  // Sorting goes by the whole text, category included, so Equipment leads here although it is the
  // fourth root in the tree.
  EXPECT_EQ(m_oHarness.list.Texts(),
            (Lines{"[Equipment] Medkit", "[Projectiles] Grenade", "[Spawn Points] North",
                   "[Vehicles] Rover", "[Vehicles] Transport", "[Weapons] Carbine",
                   "[Weapons] Sidearm"}));
  EXPECT_EQ(m_oHarness.mapName.text, "canyon01");
  // Both controls held back drawing for the whole fill and resumed once.
  EXPECT_EQ(m_oHarness.tree.m_vRedraws, (std::vector<bool>{false, true}));
  EXPECT_EQ(m_oHarness.list.redraws, (std::vector<bool>{false, true}));
}

TEST_F(WorkedExampleTest, SelectingCarbineSelectsSidearmAndPickingRoverWritesIt) {
  const TreeItem carbine = m_oHarness.tree.Find("Weapons", "Carbine");
  // Select is given the dialog so that the selection reaches its handler; the list can follow the
  // tree through that call alone.
  m_oHarness.tree.Select(m_oHarness.dlg, carbine);
  EXPECT_EQ(m_oHarness.tree.Text(carbine), "Carbine -> [Weapons] Sidearm");
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Weapons] Sidearm");

  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
  // Map values are stored with the highest byte first: Rover's 0x00B20001 must appear as 00 B2 00
  // 01 whatever the byte order of the machine running the test.
  const std::uint8_t* at = m_oHarness.dlg.Image().Data() + 0x0004F120;
  EXPECT_EQ((Bytes{at, at + 4}), (Bytes{0x00, 0xB2, 0x00, 0x01}));
  EXPECT_EQ(m_oHarness.tree.Text(carbine), "Carbine -> [Vehicles] Rover");
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Vehicles] Rover");
  EXPECT_TRUE(m_oHarness.dlg.IsModified());
  // The pair is the document's path and its modified mark, so the pick must have reported the edit
  // to the prompts as well as set IsModified.
  EXPECT_EQ(m_oHarness.prompts.documents.back(), std::make_pair(m_oDir.File("canyon01.map"), true));
  // The catalogue is only read.
  EXPECT_EQ(
      orvane::test::ReadFileBytes(m_oDir.File("canyon01.ini")),
      Bytes(orvane::example::CatalogueText().begin(), orvane::example::CatalogueText().end()));
}

TEST_F(WorkedExampleTest, ASuccessfulRefreshWritesTheFourteenLines) {
  // Opening the map has already traced a refresh for each child, so those lines must go before one
  // refresh can be compared exactly.
  m_oHarness.trace.lines.clear();
  m_oHarness.tree.Select(m_oHarness.dlg, m_oHarness.tree.Find("Vehicles", "Rover"));
  EXPECT_EQ(m_oHarness.trace.lines, kRefreshLines);
}

TEST_F(WorkedExampleTest, PopulationTracesFourteenLinesPerItem) {
  // A new harness starts with an empty trace, so what it holds after Open comes from a single
  // fill: 7 children times 14 lines is 98. A refresh run twice for a child, or one for a category,
  // would change the total.
  Harness again{m_oDir.Path().string()};
  again.Open(m_oDir.File("canyon01.map"));
  EXPECT_EQ(again.trace.lines.size(), 7u * 14u);
}

TEST_F(WorkedExampleTest, TooltipsShowOffsetAndRawValue) {
  // The offset is written with 0x and the raw value with 0X; the comparison is exact, so a change
  // to either format shows here. Categories have no place in the map and therefore no tooltip.
  EXPECT_EQ(m_oHarness.tree.m_mapTooltips.at(m_oHarness.tree.Find("Weapons", "Carbine")),
            "Offset 0x0004F120, raw value 0X00A10002");
  EXPECT_EQ(m_oHarness.tree.m_mapTooltips.count(m_oHarness.tree.Root("Weapons")), 0u);
  const TreeItem carbine = m_oHarness.tree.Find("Weapons", "Carbine");
  m_oHarness.tree.Select(m_oHarness.dlg, carbine);
  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
  // The pick must rebuild the tooltip along with the label; otherwise it would go on showing
  // 0X00A10002 for a place that now holds Rover's identifier.
  EXPECT_EQ(m_oHarness.tree.m_mapTooltips.at(carbine), "Offset 0x0004F120, raw value 0X00B20001");
}

TEST_F(WorkedExampleTest, SecondMapReplacesEverythingOfTheFirst) {
  WriteFileText(m_oDir.File("mesa.ini"), "[Gear]\nRope=0x00000900, 0x00000007\n");
  // The catalogue is named after the map name in the header, here "mesa". The value 7 at 0x900 is
  // Rope's own identifier, so Rope is labelled with itself.
  WriteFileBytes(m_oDir.File("mesa.map"), PlainMap("mesa", 0x1000, {{0x900, 7}}));
  m_oHarness.Open(m_oDir.File("mesa.map"));
  ASSERT_EQ(m_oHarness.tree.Roots().size(), 1u);
  // One root and one child remain; if the old items were not cleared first, the 12 of canyon01
  // would still be counted.
  EXPECT_EQ(m_oHarness.tree.Count(), 2u);
  EXPECT_EQ(m_oHarness.tree.Text(m_oHarness.tree.Find("Gear", "Rope")), "Rope -> [Gear] Rope");
  EXPECT_EQ(m_oHarness.list.Texts(), (Lines{"[Gear] Rope"}));
  EXPECT_EQ(m_oHarness.mapName.text, "mesa");
}

// The committed example, opened from elsewhere: its catalogue is found beside it.
TEST(BundledExampleTest, OpensWithEveryLabelResolved) {
  // The harness starts in an empty directory, so the catalogue cannot come from there and has to
  // be found through the map's own path.
  TempDir start;
  Harness h{start.Path().string()};
  h.Open(std::string(ORVANE_EXAMPLES_DIR) + "/canyon01.map");
  ASSERT_TRUE(h.prompts.messages.empty());
  EXPECT_EQ(h.mapName.text, "canyon01");
  EXPECT_EQ(h.tree.Count(), 12u);
  // A child whose value matched no catalogue line would keep its bare name, so the arrow and
  // bracket show that a label was found without listing the expected texts.
  for (TreeItem root : h.tree.Roots())
    for (TreeItem child : h.tree.At(root).children)
      EXPECT_NE(h.tree.Text(child).find(" -> ["), std::string::npos) << h.tree.Text(child);
  const TreeItem carbine = h.tree.Find("Weapons", "Carbine");
  EXPECT_EQ(h.tree.Text(carbine), "Carbine -> [Weapons] Sidearm");
  h.tree.Select(h.dlg, carbine);
  EXPECT_EQ(h.list.SelectedText(), "[Weapons] Sidearm");
}

// One catalogue that holds every situation of the refresh. The map is 0x1000 bytes long.
constexpr char kSituations[] =
    "[Weapons]\n"
    "Carbine=0x00000100, 0x00A10001\n"
    "Sidearm=0x00000104, 0x00A10002\n"
    "OneNumber=0x00000108\n"
    "UpperX=0X0000010C, 0x00A10001\n"
    "Far=0x00000FFD, 0x00A10001\n"
    "Last=0x00000FFC, 0x00A10001\n"
    "Orphan=0x00000110, 0x00A10001\n"
    "Hidden=0x00000114, 0x00A10001\n";

// Carbine's place holds Sidearm's identifier and Sidearm's place holds Carbine's, so a label shows
// whether the map's value was used or the entry's own. Hidden and Orphan hold values that no line
// of this catalogue carries.
class RefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(m_oDir.File("sit.ini"), kSituations);
    WriteFileBytes(m_oDir.File("sit.map"), PlainMap("sit", 0x1000,
                                                    {{0x100, 0x00A10002},
                                                     {0x104, 0x00A10001},
                                                     {0xFFC, 0x00A10002},
                                                     {0x110, 0xDEADBEEF},
                                                     {0x114, 0x00E50001}}));
    m_oHarness.Open(m_oDir.File("sit.map"));
    // Sidearm's value selects "[Weapons] Carbine" in the list. That is the known selection which
    // the failing refreshes below must leave alone.
    m_oHarness.tree.Select(m_oHarness.dlg, m_oHarness.tree.Find("Weapons", "Sidearm"));
    ASSERT_EQ(m_oHarness.list.SelectedText(), "[Weapons] Carbine");
    m_oHarness.trace.lines.clear();
  }
  TempDir m_oDir;
  Harness m_oHarness{m_oDir.Path().string()};
};

// These are the lines of an item that has both a name and a category, up to the start of the value
// lookup. GetItemName appears twice because GetParentName calls it again for the parent item.
const Lines kToParent = {"->FixEntry()\n",       "->GetItemName()\n",   "GetItemName()->\n",
                         "->GetParentName()\n",  "->GetParentItem()\n", "GetParentItem()->\n",
                         "->GetItemName()\n",    "GetItemName()->\n",   "GetParentName()->\n",
                         "->GetCurrentValue()\n"};

// The head is taken by value, so each use extends a copy and the shared kToParent stays as it is.
Lines Then(Lines head, const Lines& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// A failure before the value is known ends the refresh without the closing "FixEntry()->" line. A
// value that is read but carried by no line goes on to the list selection and does close. The
// texts are compared exactly, so the ERRROR spelling in the parent lines has to match the
// dialog's.
TEST_F(RefreshTest, FailuresTraceTheirLinesAndLeaveLabelAndSelection) {
  struct Case {
    std::string name;
    TreeItem item;
    Lines lines;
  };
  const TreeItem weapons = m_oHarness.tree.Root("Weapons");
  const std::vector<Case> cases = {
      {"no item",
       kNoItem,
       {"->FixEntry()\n", "->GetItemName()\n", "GetItemName()->XX ERROR XX TargetItem == NULL\n",
        "->GetParentName()\n", "GetParentName()->XX ERRROR XX TargetItem == NULL\n"}},
      {"category node",
       weapons,
       {"->FixEntry()\n", "->GetItemName()\n", "GetItemName()->\n", "->GetParentName()\n",
        "->GetParentItem()\n", "GetParentItem()->\n",
        "GetParentName()->XX ERRROR XX hParent == NULL\n"}},
      {"one number", m_oHarness.tree.Find("Weapons", "OneNumber"),
       Then(kToParent, {"GetCurrentValue()->XX ERROR XX No match made.\n"})},
      {"upper-case X", m_oHarness.tree.Find("Weapons", "UpperX"),
       Then(kToParent, {"GetCurrentValue()->XX ERROR XX No match made.\n"})},
      {"offset three bytes before the end", m_oHarness.tree.Find("Weapons", "Far"),
       Then(kToParent, {"GetCurrentValue()->XX ERROR XX Address Out Of Range.\n"})},
      {"value carried by no line", m_oHarness.tree.Find("Weapons", "Orphan"),
       Then(kToParent,
            {"GetCurrentValue()->\n", "->SetComboSelection()\n",
             "SetComboSelection()->XX ERROR XX Combo Item Not Found.\n", "FixEntry()->\n"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // There is no text to read for kNoItem, so neither the text before nor the one after is asked
    // for.
    const std::string before = c.item == kNoItem ? "" : m_oHarness.tree.Text(c.item);
    m_oHarness.trace.lines.clear();
    m_oHarness.dlg.FixEntry(c.item);
    EXPECT_EQ(m_oHarness.trace.lines, c.lines);
    if (c.item != kNoItem) {
      EXPECT_EQ(m_oHarness.tree.Text(c.item), before);
    }
    EXPECT_EQ(m_oHarness.list.SelectedText(), "[Weapons] Carbine");
  }
}

TEST_F(RefreshTest, TooltipsSayWhyThereIsNoValue) {
  // The first line: offset and raw value, or why there are none; then what is wrong and what to
  // do about it.
  struct Case {
    std::string key, firstLine, advice;
  };
  // Far starts at 0xFFD and would need bytes up to 0x1000, one past the last byte of the 4096-byte
  // image. Orphan's value can be read, so its first line is complete and the advice concerns the
  // missing catalogue entry.
  const std::vector<Case> cases = {
      {"Far", "Offset 0x00000FFD: out of range", "do not lie inside the map (4096 bytes)"},
      {"OneNumber", "No usable value in the catalogue", "Correct the line in the catalogue"},
      {"Orphan", "Offset 0x00000110, raw value 0XDEADBEEF", "add an entry for 0XDEADBEEF"},
      {"Carbine", "Offset 0x00000100, raw value 0X00A10002", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string tip =
        m_oHarness.tree.m_mapTooltips.at(m_oHarness.tree.Find("Weapons", c.key));
    // Without a line break find gives npos, and substr then returns the whole tooltip, so a
    // tooltip of one line passes through the same check.
    EXPECT_EQ(tip.substr(0, tip.find('\n')), c.firstLine);
    if (c.advice.empty())
      EXPECT_EQ(tip.find('\n'), std::string::npos);
    else
      EXPECT_NE(tip.find(c.advice), std::string::npos) << tip;
  }
}

// 0xFFC + 4 is 0x1000, exactly the image's length, so this is the highest offset that can be read;
// one byte further is the Far case. The value there is 0x00A10002, hence Sidearm.
TEST_F(RefreshTest, TheLastFourBytesOfTheImageAreRead) {
  const TreeItem last = m_oHarness.tree.Find("Weapons", "Last");
  m_oHarness.tree.Select(m_oHarness.dlg, last);
  EXPECT_EQ(m_oHarness.tree.Text(last), "Last -> [Weapons] Sidearm");
}

TEST_F(RefreshTest, AnItemWithEmptyTextStopsAfterItsName) {
  const TreeItem carbine = m_oHarness.tree.Find("Weapons", "Carbine");
  m_oHarness.tree.SetItemText(carbine, "");
  // An empty name is no error to GetItemName, which traces its normal end, but the refresh then
  // stops without looking for a parent and leaves the text empty.
  m_oHarness.dlg.FixEntry(carbine);
  EXPECT_EQ(m_oHarness.trace.lines,
            (Lines{"->FixEntry()\n", "->GetItemName()\n", "GetItemName()->\n"}));
  EXPECT_EQ(m_oHarness.tree.Text(carbine), "");
}

TEST_F(RefreshTest, AnUnreadableItemIsUnknownAndFindsNoEntry) {
  const TreeItem carbine = m_oHarness.tree.Find("Weapons", "Carbine");
  // Items in this set make the fake tree fail when asked for their text; GetItemName answers that
  // with a fixed word.
  m_oHarness.tree.m_mapUnreadable.insert(carbine);
  EXPECT_EQ(m_oHarness.dlg.GetItemName(carbine), "Unknown");
}

TEST_F(RefreshTest, ParentItemOfNoItemFails) {
  EXPECT_EQ(m_oHarness.dlg.GetParentItem(kNoItem), kNoItem);
  EXPECT_EQ(m_oHarness.trace.lines,
            (Lines{"->GetParentItem()\n", "GetParentItem()->XX ERRROR XX Child == NULL\n"}));
}

TEST_F(RefreshTest, ALineWhoseLabelIsNotListedStillRelabelsTheItem) {
  // The catalogue changes on disk after the fill: the refresh reads it afresh, finds the new
  // line, but its label is not in the list.
  WriteFileText(m_oDir.File("sit.ini"),
                std::string(kSituations) + "\n[Extra]\nGhost=0x00000300, 0x00E50001\n");
  // The map holds 0x00E50001 at Hidden's place, which had no carrier during the fill, so the item
  // is unlabelled until the new Ghost line is read.
  const TreeItem hidden = m_oHarness.tree.Find("Weapons", "Hidden");
  m_oHarness.dlg.FixEntry(hidden);
  EXPECT_EQ(m_oHarness.tree.Text(hidden), "Hidden -> [Extra] Ghost");
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Weapons] Carbine");
  // The failed selection is the second line from the end, because the refresh still closes with
  // its own line after it.
  EXPECT_EQ(m_oHarness.trace.lines.at(m_oHarness.trace.lines.size() - 2),
            "SetComboSelection()->XX ERROR XX Combo Item Not Found.\n");
}

TEST_F(RefreshTest, RelabellingNeverAddsASecondArrow) {
  const TreeItem carbine = m_oHarness.tree.Find("Weapons", "Carbine");
  // The fill has already put an arrow in the text, so these are the second and third refreshes,
  // and each must replace the label instead of appending to it.
  m_oHarness.dlg.FixEntry(carbine);
  m_oHarness.dlg.FixEntry(carbine);
  EXPECT_EQ(m_oHarness.tree.Text(carbine), "Carbine -> [Weapons] Sidearm");
}

// The identifier must equal the map's value; digits elsewhere in a line prove nothing.
TEST(IdentifierMatchTest, OnlyAnEqualIdentifierLabelsAPlace) {
  TempDir dir;
  WriteFileText(dir.File("m.ini"),
                "[Decoys]\n"
                "OffsetTwin=0x00000200, 0x00000001\n"
                "Short=0x00000304, 0x200\n"
                "[Places]\n"
                "Target=0x00000204, 0x00000005\n"
                "Lower=0x00000208, 0x00000005\n"
                "[Real]\n"
                "Match=0x00000400, 0x00000200\n"
                "Second=0x00000404, 0x0000abcd\n");
  // Target's place at 0x204 holds 0x200 and Lower's at 0x208 holds 0xABCD, so neither can match
  // the identifier on its own line, which is 5.
  WriteFileBytes(dir.File("m.map"),
                 PlainMap("m", 0x800, {{0x204, 0x00000200}, {0x208, 0x0000ABCD}}));
  Harness h{dir.Path().string()};
  h.Open(dir.File("m.map"));
  // 0X00000200 is written in OffsetTwin's offset field; Short carries 0x200 itself, the first
  // line in catalogue order whose identifier equals the value.
  EXPECT_EQ(h.tree.Text(h.tree.Find("Places", "Target")), "Target -> [Decoys] Short");
  // Short's 0x200 has no leading zeros and Second's 0x0000abcd is in lower case, yet both match:
  // equality goes by the number and not by its spelling.
  EXPECT_EQ(h.tree.Text(h.tree.Find("Places", "Lower")), "Lower -> [Real] Second");
}

TEST(IdentifierMatchTest, FirstCarrierInCatalogueOrderWinsAcrossCategories) {
  TempDir dir;
  WriteFileText(dir.File("m.ini"),
                "[Vehicles]\nRover=0x00000100, 0x00000009\n"
                "[Weapons]\nCarbine=0x00000104, 0x00000009\n");
  WriteFileBytes(dir.File("m.map"), PlainMap("m", 0x800, {{0x104, 9}}));
  Harness h{dir.Path().string()};
  h.Open(dir.File("m.map"));
  const TreeItem carbine = h.tree.Find("Weapons", "Carbine");
  // Both lines carry 9, and 9 stands at Carbine's own place. Its own entry gets no preference: the
  // Vehicles line comes first and gives the label.
  EXPECT_EQ(h.tree.Text(carbine), "Carbine -> [Vehicles] Rover");
  // The same answer when the user selects it.
  h.tree.Select(h.dlg, carbine);
  EXPECT_EQ(h.tree.Text(carbine), "Carbine -> [Vehicles] Rover");
  EXPECT_EQ(h.list.SelectedText(), "[Vehicles] Rover");
}

TEST(LongNameTest, AKeyOfAnyLengthIsLookedUpWhole) {
  TempDir dir;
  const std::string key(200, 'k');
  const std::string twin = std::string(126, 'k') + "x";  // equal to the key's first 126 chars
  WriteFileText(dir.File("m.ini"),
                "[W]\n" + twin + "=0x00000100, 0x00000002\n" + key + "=0x00000104, 0x00000003\n");
  // The values are crossed: the long key's place holds 2, the twin's identifier. A lookup cut to
  // 126 characters would stop at the twin's line, read 3 at 0x100 and label the item with the long
  // key instead.
  WriteFileBytes(dir.File("m.map"), PlainMap("m", 0x800, {{0x100, 3}, {0x104, 2}}));
  Harness h{dir.Path().string()};
  h.Open(dir.File("m.map"));
  const TreeItem item = h.tree.Find("W", key);
  ASSERT_NE(item, kNoItem);
  EXPECT_EQ(h.tree.Text(item), key + " -> [W] " + twin);
  h.tree.Select(h.dlg, item);
  h.list.Pick(h.dlg, "[W] " + key);
  // The pick writes to 0x104, the long key's own offset, which shows that writing uses the whole
  // name just as labelling does.
  EXPECT_EQ(h.dlg.Image().ReadMapDword(0x104), 3u);
  EXPECT_EQ(h.tree.Text(item), key + " -> [W] " + key);
}

TEST(PopulateTreeTest, SkipsLinesThatAreNoEntriesAndKeepsDuplicates) {
  TempDir dir;
  WriteFileText(dir.File("m.ini"),
                "[WeAp]\n"
                "Carbine=0x00000100, 0x00000001\n"
                "=0x00000104, 0x00000002\n"
                "no equals sign here\n"
                "Twin=0x00000108, 0x00000003\n"
                "Twin=0x00000108, 0x00000003\n"
                "[Empty]\n");
  WriteFileBytes(dir.File("m.map"), PlainMap("m", 0x800, {}));
  Harness h{dir.Path().string()};
  h.Open(dir.File("m.map"));
  // A category without entries still becomes a root, so Empty counts beside WeAp.
  ASSERT_EQ(h.tree.Roots().size(), 2u);
  const auto& weap = h.tree.At(h.tree.Root("WeAp"));
  EXPECT_EQ(weap.image, g_nImageOther);
  // Carbine and both Twin lines make three; the line with no key and the line with no equals sign
  // add nothing.
  ASSERT_EQ(weap.children.size(), 3u);
  for (TreeItem child : weap.children)
    EXPECT_EQ(h.tree.At(child).image, g_nImageOther);
  EXPECT_TRUE(h.tree.At(h.tree.Root("Empty")).children.empty());
  // Two identical lines give two list entries just as they give two tree items, so the list is not
  // reduced to distinct texts.
  EXPECT_EQ(h.list.Texts(), (Lines{"[WeAp] Carbine", "[WeAp] Twin", "[WeAp] Twin"}));
}

}  // namespace
}  // namespace orvane::editor::test
