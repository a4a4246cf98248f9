// After every write (a pick, undo, redo, revert) every place whose bytes it touched shows what
// the map now holds, overlapping places included; the modified mark and the pending changes
// follow the bytes that differ from the file, however the places overlap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_path.h"
#include "catalogue/entry_value.h"
#include "catalogue/labels.h"
#include "editor_fixture.h"
#include "fake_controls.h"

namespace orvane::editor::test {
namespace {

using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;
using Lines = std::vector<std::string>;

Bytes ImageBytes(const COrvaneDlg& dlg) {
  return Bytes(dlg.Image().Data(), dlg.Image().Data() + dlg.Image().Size());
}

// ---- A place whose value no entry carries ---------------------------------------------------

// The example without its Sidearm line: Carbine's place holds 0x00A10002, which no entry
// carries, so the fill shows it bare.
class UncarriedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text = orvane::example::CatalogueText();
    const std::size_t line = text.find("Sidearm=");
    text.erase(line, text.find('\n', line) + 1 - line);
    WriteFileText(m_oDir.File("canyon01.ini"), text);
    WriteFileBytes(m_oDir.File("canyon01.map"), WorkedExampleMap());
    m_oHarness.Open(m_oDir.File("canyon01.map"));
    ASSERT_TRUE(m_oHarness.prompts.messages.empty());
    m_hCarbine = m_oHarness.tree.Find("Weapons", "Carbine");
  }
  TempDir m_oDir;
  Harness m_oHarness{m_oDir.Path().string()};
  TreeItem m_hCarbine = kNoItem;
};

TEST_F(UncarriedTest, EveryWriteShowsThePlaceAsTheMapHoldsIt) {
  ASSERT_EQ(m_oHarness.tree.Text(m_hCarbine), "Carbine");
  m_oHarness.trace.lines.clear();
  m_oHarness.tree.Select(m_oHarness.dlg, m_hCarbine);
  const Lines bareRefresh = m_oHarness.trace.lines;  // what refreshing the bare place writes
  ASSERT_EQ(m_oHarness.list.SelectedText(), "");

  struct Shown {
    std::string label;
    std::string choice;  // the list's selection; "" for none
    PlaceStatus status;
    std::string tooltip;
  };
  const Shown bare = {"Carbine", "", PlaceStatus::NoMatch,
                      m_oHarness.tree.m_mapTooltips.at(m_hCarbine)};  // as the fill gave it
  ASSERT_NE(bare.tooltip.find("0X00A10002"), std::string::npos) << bare.tooltip;
  const Shown rover = {"Carbine -> [Vehicles] Rover", "[Vehicles] Rover", PlaceStatus::Ok,
                       "Offset 0x0004F120, raw value 0X00B20001"};
  struct Step {
    std::string name;
    void (COrvaneDlg::*action)();
    Shown shown;
  };
  const std::vector<Step> steps = {
      {"undo the pick", &COrvaneDlg::OnUndo, bare},
      {"redo it", &COrvaneDlg::OnRedo, rover},
      {"revert the place", &COrvaneDlg::OnRevertPlace, bare},
      {"undo the revert", &COrvaneDlg::OnUndo, rover},
      {"undo the pick again", &COrvaneDlg::OnUndo, bare},
  };
  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
  ASSERT_EQ(m_oHarness.tree.Text(m_hCarbine), rover.label);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    m_oHarness.trace.lines.clear();
    (m_oHarness.dlg.*step.action)();
    EXPECT_EQ(m_oHarness.tree.Text(m_hCarbine), step.shown.label);
    EXPECT_EQ(m_oHarness.list.SelectedText(), step.shown.choice);
    EXPECT_EQ(m_oHarness.tree.m_mapDetails.at(m_hCarbine).status, step.shown.status);
    EXPECT_EQ(m_oHarness.tree.m_mapTooltips.at(m_hCarbine), step.shown.tooltip);
    // The refresh's own lines, as a selection of the place in that state writes them.
    EXPECT_EQ(m_oHarness.trace.lines, step.shown.label == "Carbine" ? bareRefresh : kRefreshLines);
  }
}

// ---- Overlapping places ------------------------------------------------------------------------

// Three places two bytes apart, as `check` calls them overlapping, a fourth on the middle one's
// own offset, and entries elsewhere carrying what the outer two read once the middle one is
// written: 0x1000..0x1007 hold 11 11 22 22 33 33 44 44.
constexpr char kOverlapCatalogue[] =
    "[Near]\n"
    "A=0x00001000, 0x11112222\n"
    "B=0x00001002, 0x22223333\n"
    "C=0x00001004, 0x33334444\n"
    "Twin=0x00001002, 0x77777777\n"
    "[Far]\n"
    "X=0x00000800, 0x55556666\n"
    "Y=0x00000810, 0x11115555\n"
    "Z=0x00000820, 0x66664444\n";

class OverlapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(m_oDir.File("ov.ini"), kOverlapCatalogue);
    m_vFile = PlainMap("ov", 0x2000, {{0x1000, 0x11112222}, {0x1004, 0x33334444}});
    WriteFileBytes(m_oDir.File("ov.map"), m_vFile);
    m_oHarness.Open(m_oDir.File("ov.map"));
    ASSERT_TRUE(m_oHarness.prompts.messages.empty());
    for (const char* key : {"A", "B", "C", "Twin"})
      m_vItems.push_back(m_oHarness.tree.Find("Near", key));
  }
  void PickFor(TreeItem item, const std::string& pick) {
    m_oHarness.tree.Select(m_oHarness.dlg, item);
    m_oHarness.trace.lines.clear();
    m_oHarness.list.Pick(m_oHarness.dlg, pick);
  }
  Lines Labels() const {
    Lines labels;
    for (TreeItem item : m_vItems)
      labels.push_back(m_oHarness.tree.Text(item));
    return labels;
  }
  Lines Values() const {
    Lines values;
    for (TreeItem item : m_vItems)
      values.push_back(m_oHarness.tree.m_mapDetails.at(item).valueText);
    return values;
  }
  std::vector<std::uint32_t> PendingOffsets() {
    std::vector<std::uint32_t> offsets;
    for (const COrvaneDlg::PendingChange& row : m_oHarness.dlg.PendingChanges())
      offsets.push_back(row.offset);
    return offsets;
  }

  TempDir m_oDir;
  Harness m_oHarness{m_oDir.Path().string()};
  Bytes m_vFile;
  std::vector<TreeItem> m_vItems;  // A, B, C, Twin
};

const Lines kOpenedLabels = {"A -> [Near] A", "B -> [Near] B", "C -> [Near] C", "Twin -> [Near] B"};
const Lines kOpenedValues = {"0X11112222", "0X22223333", "0X33334444", "0X22223333"};

TEST_F(OverlapTest, AWriteRelabelsEveryPlaceItTouchesAndUndoRestoresThemAll) {
  ASSERT_EQ(Labels(), kOpenedLabels);
  PickFor(m_vItems[1], "[Far] X");
  // The pick's own lines, as for a place without neighbours, and no more.
  Lines pickLines = {"->GetItemName()\n",   "GetItemName()->\n",   "->GetParentName()\n",
                     "->GetParentItem()\n", "GetParentItem()->\n", "->GetItemName()\n",
                     "GetItemName()->\n",   "GetParentName()->\n"};
  pickLines.insert(pickLines.end(), kRefreshLines.begin(), kRefreshLines.end());
  EXPECT_EQ(m_oHarness.trace.lines, pickLines);
  EXPECT_EQ(Labels(), (Lines{"A -> [Far] Y", "B -> [Far] X", "C -> [Far] Z", "Twin -> [Far] X"}));
  EXPECT_EQ(Values(), (Lines{"0X11115555", "0X55556666", "0X66664444", "0X55556666"}));
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Far] X");  // the list stays on the selected place
  EXPECT_EQ(PendingOffsets(), (std::vector<std::uint32_t>{0x1000, 0x1002, 0x1004}));
  const std::vector<COrvaneDlg::PendingChange> rows = m_oHarness.dlg.PendingChanges();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].place, "[Near] A");
  EXPECT_EQ(rows[0].from, "[Near] A");
  EXPECT_EQ(rows[0].to, "[Far] Y");
  EXPECT_EQ(rows[2].place, "[Near] C");
  EXPECT_EQ(rows[2].to, "[Far] Z");
  EXPECT_TRUE(m_oHarness.dlg.IsModified());

  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(Labels(), kOpenedLabels);
  EXPECT_EQ(Values(), kOpenedValues);
  EXPECT_TRUE(m_oHarness.dlg.PendingChanges().empty());
  EXPECT_FALSE(m_oHarness.dlg.IsModified());

  m_oHarness.dlg.OnRedo();
  EXPECT_EQ(Labels(), (Lines{"A -> [Far] Y", "B -> [Far] X", "C -> [Far] Z", "Twin -> [Far] X"}));
  // A revert of a neighbour is a write too: B's bytes 0x1002 and 0x1003 come back with A's.
  m_oHarness.tree.Select(m_oHarness.dlg, m_vItems[0]);
  m_oHarness.dlg.OnRevertPlace();
  // 0x1000..0x1007 = 11 11 22 22 66 66 44 44: B holds what no entry carries.
  EXPECT_EQ(Labels(), (Lines{"A -> [Near] A", "B", "C -> [Far] Z", "Twin"}));
  EXPECT_EQ(PendingOffsets(), (std::vector<std::uint32_t>{0x1002, 0x1004}));
}

// A raw identifier typed for a place is a write like a pick: the place and its neighbours show
// what they now hold, a bare key where no entry carries it.
TEST_F(OverlapTest, ARawIdentifierRelabelsEveryPlaceItTouches) {
  m_oHarness.tree.Select(m_oHarness.dlg, m_vItems[1]);
  m_oHarness.dlg.OnChangeToIdentifier(0x55556666u);  // what [Far] X carries
  EXPECT_EQ(Labels(), (Lines{"A -> [Far] Y", "B -> [Far] X", "C -> [Far] Z", "Twin -> [Far] X"}));
  EXPECT_EQ(Values(), (Lines{"0X11115555", "0X55556666", "0X66664444", "0X55556666"}));
  // 0x1000..0x1007 = 11 11 12 34 56 78 44 44: nothing carries what any of them holds.
  m_oHarness.dlg.OnChangeToIdentifier(0x12345678u);
  EXPECT_EQ(Labels(), (Lines{"A", "B", "C", "Twin"}));
  EXPECT_EQ(Values(), (Lines{"0X11111234", "0X12345678", "0X56784444", "0X12345678"}));
  EXPECT_EQ(m_oHarness.list.SelectedText(), "");
  m_oHarness.dlg.OnUndo();
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(Labels(), kOpenedLabels);
  EXPECT_EQ(Values(), kOpenedValues);
}

// The neighbours' verdicts and the problem count follow what they hold, as a fresh count has them.
TEST_F(OverlapTest, TheNeighboursVerdictsAreCounted) {
  const std::string text = kOverlapCatalogue;
  WriteFileText(m_oDir.File("ov.ini"), text.substr(0, text.find("Y=")));  // no Y, no Z
  m_oHarness.dlg.OnReloadCatalogue();
  m_vItems.clear();
  for (const char* key : {"A", "B", "C", "Twin"})
    m_vItems.push_back(m_oHarness.tree.Find("Near", key));
  const std::size_t before = m_oHarness.dlg.Status().problems;
  ASSERT_FALSE(m_oHarness.tree.m_mapDetails.at(m_vItems[0]).HasProblem());
  PickFor(m_vItems[1], "[Far] X");
  // A and C now hold what no entry carries; A had no problem before.
  EXPECT_EQ(Labels(), (Lines{"A", "B -> [Far] X", "C", "Twin -> [Far] X"}));
  EXPECT_EQ(m_oHarness.tree.m_mapDetails.at(m_vItems[0]).status, PlaceStatus::NoMatch);
  EXPECT_EQ(m_oHarness.tree.m_mapDetails.at(m_vItems[2]).status, PlaceStatus::NoMatch);
  // The count is of the places' own verdicts (the check's findings are counted apart): A and C.
  const std::size_t afterPick = m_oHarness.dlg.Status().problems;
  EXPECT_EQ(afterPick, before + 2);
  m_oHarness.dlg.OnReloadCatalogue();
  EXPECT_EQ(m_oHarness.dlg.Status().problems, afterPick);
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(m_oHarness.dlg.Status().problems, before);
}

// Edit the place at 0x1002, then the one at 0x1000, revert the first, then the second: every byte
// is back as in the file, and only then does the mark go.
TEST_F(OverlapTest, TheMarkFollowsTheBytesWhateverOrderPlacesAreReverted) {
  PickFor(m_vItems[1], "[Far] X");  // 0x1002..0x1005 = 55 55 66 66
  PickFor(m_vItems[0], "[Far] Z");  // 0x1000..0x1003 = 66 66 44 44
  m_oHarness.tree.Select(m_oHarness.dlg, m_vItems[1]);
  m_oHarness.dlg.OnRevertPlace();  // 0x1002..0x1005 as in the file: A still differs
  EXPECT_TRUE(m_oHarness.dlg.IsModified());
  EXPECT_EQ(PendingOffsets(), (std::vector<std::uint32_t>{0x1000}));
  m_oHarness.tree.Select(m_oHarness.dlg, m_vItems[0]);
  EXPECT_TRUE(m_oHarness.dlg.CanRevertPlace());
  m_oHarness.dlg.OnRevertPlace();
  EXPECT_EQ(ImageBytes(m_oHarness.dlg), m_vFile);
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
  EXPECT_TRUE(m_oHarness.dlg.PendingChanges().empty());
  EXPECT_EQ(Labels(), kOpenedLabels);
  EXPECT_TRUE(m_oHarness.dlg.QueryClose());
  EXPECT_EQ(m_oHarness.prompts.unsavedAsks, 0);

  // Undoing the two reverts brings the edits back, and the mark with them.
  m_oHarness.dlg.OnUndo();
  m_oHarness.dlg.OnUndo();
  EXPECT_TRUE(m_oHarness.dlg.IsModified());
  EXPECT_EQ(m_oHarness.dlg.Image().ReadMapDword(0x1000), 0x66664444u);
  EXPECT_EQ(m_oHarness.dlg.Image().ReadMapDword(0x1004), 0x66664444u);
  EXPECT_EQ(PendingOffsets(), (std::vector<std::uint32_t>{0x1000, 0x1002, 0x1004}));
}

// After a save the file holds the edits: the places count as saved as they are then, byte by byte.
TEST_F(OverlapTest, ASaveIsTheNewSavedPointForEveryByte) {
  PickFor(m_vItems[1], "[Far] X");
  m_oHarness.prompts.savePaths = {m_oDir.File("saved.map")};
  m_oHarness.dlg.OnSaveMap();
  ASSERT_TRUE(m_oHarness.prompts.messages.empty());
  PickFor(m_vItems[0], "[Far] Z");
  m_oHarness.tree.Select(m_oHarness.dlg, m_vItems[0]);
  m_oHarness.dlg.OnRevertPlace();
  EXPECT_EQ(m_oHarness.dlg.Image().ReadMapDword(0x1000), 0x11115555u);  // as saved, not as opened
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
  m_oHarness.dlg.OnUndo();  // back to Z
  m_oHarness.dlg.OnUndo();  // Z's pick undone
  m_oHarness.dlg.OnUndo();  // X's pick undone: before the save
  EXPECT_EQ(ImageBytes(m_oHarness.dlg), m_vFile);
  EXPECT_TRUE(m_oHarness.dlg.IsModified());
  EXPECT_EQ(PendingOffsets(), (std::vector<std::uint32_t>{0x1000, 0x1002, 0x1004}));
}

}  // namespace
}  // namespace orvane::editor::test
