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
    WriteFileText(dir.File("canyon01.ini"), text);
    WriteFileBytes(dir.File("canyon01.map"), WorkedExampleMap());
    h.Open(dir.File("canyon01.map"));
    ASSERT_TRUE(h.prompts.messages.empty());
    carbine = h.tree.Find("Weapons", "Carbine");
  }
  TempDir dir;
  Harness h{dir.Path().string()};
  TreeItem carbine = kNoItem;
};

TEST_F(UncarriedTest, EveryWriteShowsThePlaceAsTheMapHoldsIt) {
  ASSERT_EQ(h.tree.Text(carbine), "Carbine");
  h.trace.lines.clear();
  h.tree.Select(h.dlg, carbine);
  const Lines bareRefresh = h.trace.lines;  // what refreshing the bare place writes
  ASSERT_EQ(h.list.SelectedText(), "");

  struct Shown {
    std::string label;
    std::string choice;  // the list's selection; "" for none
    PlaceStatus status;
    std::string tooltip;
  };
  const Shown bare = {"Carbine", "", PlaceStatus::NoMatch,
                      h.tree.tooltips.at(carbine)};  // as the fill gave it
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
  h.list.Pick(h.dlg, "[Vehicles] Rover");
  ASSERT_EQ(h.tree.Text(carbine), rover.label);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    h.trace.lines.clear();
    (h.dlg.*step.action)();
    EXPECT_EQ(h.tree.Text(carbine), step.shown.label);
    EXPECT_EQ(h.list.SelectedText(), step.shown.choice);
    EXPECT_EQ(h.tree.details.at(carbine).status, step.shown.status);
    EXPECT_EQ(h.tree.tooltips.at(carbine), step.shown.tooltip);
    // The refresh's own lines, as a selection of the place in that state writes them.
    EXPECT_EQ(h.trace.lines, step.shown.label == "Carbine" ? bareRefresh : kRefreshLines);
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
    WriteFileText(dir.File("ov.ini"), kOverlapCatalogue);
    file = PlainMap("ov", 0x2000, {{0x1000, 0x11112222}, {0x1004, 0x33334444}});
    WriteFileBytes(dir.File("ov.map"), file);
    h.Open(dir.File("ov.map"));
    ASSERT_TRUE(h.prompts.messages.empty());
    for (const char* key : {"A", "B", "C", "Twin"})
      items.push_back(h.tree.Find("Near", key));
  }
  void PickFor(TreeItem item, const std::string& pick) {
    h.tree.Select(h.dlg, item);
    h.trace.lines.clear();
    h.list.Pick(h.dlg, pick);
  }
  Lines Labels() const {
    Lines labels;
    for (TreeItem item : items)
      labels.push_back(h.tree.Text(item));
    return labels;
  }
  Lines Values() const {
    Lines values;
    for (TreeItem item : items)
      values.push_back(h.tree.details.at(item).valueText);
    return values;
  }
  std::vector<std::uint32_t> PendingOffsets() {
    std::vector<std::uint32_t> offsets;
    for (const COrvaneDlg::PendingChange& row : h.dlg.PendingChanges())
      offsets.push_back(row.offset);
    return offsets;
  }

  TempDir dir;
  Harness h{dir.Path().string()};
  Bytes file;
  std::vector<TreeItem> items;  // A, B, C, Twin
};

const Lines kOpenedLabels = {"A -> [Near] A", "B -> [Near] B", "C -> [Near] C", "Twin -> [Near] B"};
const Lines kOpenedValues = {"0X11112222", "0X22223333", "0X33334444", "0X22223333"};

TEST_F(OverlapTest, AWriteRelabelsEveryPlaceItTouchesAndUndoRestoresThemAll) {
  ASSERT_EQ(Labels(), kOpenedLabels);
  PickFor(items[1], "[Far] X");
  // The pick's own lines, as for a place without neighbours, and no more.
  Lines pickLines = {"->GetItemName()\n",   "GetItemName()->\n",   "->GetParentName()\n",
                     "->GetParentItem()\n", "GetParentItem()->\n", "->GetItemName()\n",
                     "GetItemName()->\n",   "GetParentName()->\n"};
  pickLines.insert(pickLines.end(), kRefreshLines.begin(), kRefreshLines.end());
  EXPECT_EQ(h.trace.lines, pickLines);
  EXPECT_EQ(Labels(), (Lines{"A -> [Far] Y", "B -> [Far] X", "C -> [Far] Z", "Twin -> [Far] X"}));
  EXPECT_EQ(Values(), (Lines{"0X11115555", "0X55556666", "0X66664444", "0X55556666"}));
  EXPECT_EQ(h.list.SelectedText(), "[Far] X");  // the list stays on the selected place
  EXPECT_EQ(PendingOffsets(), (std::vector<std::uint32_t>{0x1000, 0x1002, 0x1004}));
  const std::vector<COrvaneDlg::PendingChange> rows = h.dlg.PendingChanges();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].place, "[Near] A");
  EXPECT_EQ(rows[0].from, "[Near] A");
  EXPECT_EQ(rows[0].to, "[Far] Y");
  EXPECT_EQ(rows[2].place, "[Near] C");
  EXPECT_EQ(rows[2].to, "[Far] Z");
  EXPECT_TRUE(h.dlg.IsModified());

  h.dlg.OnUndo();
  EXPECT_EQ(Labels(), kOpenedLabels);
  EXPECT_EQ(Values(), kOpenedValues);
  EXPECT_TRUE(h.dlg.PendingChanges().empty());
  EXPECT_FALSE(h.dlg.IsModified());

  h.dlg.OnRedo();
  EXPECT_EQ(Labels(), (Lines{"A -> [Far] Y", "B -> [Far] X", "C -> [Far] Z", "Twin -> [Far] X"}));
  // A revert of a neighbour is a write too: B's bytes 0x1002 and 0x1003 come back with A's.
  h.tree.Select(h.dlg, items[0]);
  h.dlg.OnRevertPlace();
  // 0x1000..0x1007 = 11 11 22 22 66 66 44 44: B holds what no entry carries.
  EXPECT_EQ(Labels(), (Lines{"A -> [Near] A", "B", "C -> [Far] Z", "Twin"}));
  EXPECT_EQ(PendingOffsets(), (std::vector<std::uint32_t>{0x1002, 0x1004}));
}

// The neighbours' verdicts and the problem count follow what they hold, as a fresh count has them.
TEST_F(OverlapTest, TheNeighboursVerdictsAreCounted) {
  const std::string text = kOverlapCatalogue;
  WriteFileText(dir.File("ov.ini"), text.substr(0, text.find("Y=")));  // no Y, no Z
  h.dlg.OnReloadCatalogue();
  items.clear();
  for (const char* key : {"A", "B", "C", "Twin"})
    items.push_back(h.tree.Find("Near", key));
  const std::size_t before = h.dlg.Status().problems;
  ASSERT_FALSE(h.tree.details.at(items[0]).HasProblem());
  PickFor(items[1], "[Far] X");
  // A and C now hold what no entry carries; A had no problem before.
  EXPECT_EQ(Labels(), (Lines{"A", "B -> [Far] X", "C", "Twin -> [Far] X"}));
  EXPECT_EQ(h.tree.details.at(items[0]).status, PlaceStatus::NoMatch);
  EXPECT_EQ(h.tree.details.at(items[2]).status, PlaceStatus::NoMatch);
  // The count is of the places' own verdicts (the check's findings are counted apart): A and C.
  const std::size_t afterPick = h.dlg.Status().problems;
  EXPECT_EQ(afterPick, before + 2);
  h.dlg.OnReloadCatalogue();
  EXPECT_EQ(h.dlg.Status().problems, afterPick);
  h.dlg.OnUndo();
  EXPECT_EQ(h.dlg.Status().problems, before);
}

// Edit the place at 0x1002, then the one at 0x1000, revert the first, then the second: every byte
// is back as in the file, and only then does the mark go.
TEST_F(OverlapTest, TheMarkFollowsTheBytesWhateverOrderPlacesAreReverted) {
  PickFor(items[1], "[Far] X");  // 0x1002..0x1005 = 55 55 66 66
  PickFor(items[0], "[Far] Z");  // 0x1000..0x1003 = 66 66 44 44
  h.tree.Select(h.dlg, items[1]);
  h.dlg.OnRevertPlace();  // 0x1002..0x1005 as in the file: A still differs
  EXPECT_TRUE(h.dlg.IsModified());
  EXPECT_EQ(PendingOffsets(), (std::vector<std::uint32_t>{0x1000}));
  h.tree.Select(h.dlg, items[0]);
  EXPECT_TRUE(h.dlg.CanRevertPlace());
  h.dlg.OnRevertPlace();
  EXPECT_EQ(ImageBytes(h.dlg), file);
  EXPECT_FALSE(h.dlg.IsModified());
  EXPECT_TRUE(h.dlg.PendingChanges().empty());
  EXPECT_EQ(Labels(), kOpenedLabels);
  EXPECT_TRUE(h.dlg.QueryClose());
  EXPECT_EQ(h.prompts.unsavedAsks, 0);

  // Undoing the two reverts brings the edits back, and the mark with them.
  h.dlg.OnUndo();
  h.dlg.OnUndo();
  EXPECT_TRUE(h.dlg.IsModified());
  EXPECT_EQ(h.dlg.Image().ReadMapDword(0x1000), 0x66664444u);
  EXPECT_EQ(h.dlg.Image().ReadMapDword(0x1004), 0x66664444u);
  EXPECT_EQ(PendingOffsets(), (std::vector<std::uint32_t>{0x1000, 0x1002, 0x1004}));
}

// After a save the file holds the edits: the places count as saved as they are then, byte by byte.
TEST_F(OverlapTest, ASaveIsTheNewSavedPointForEveryByte) {
  PickFor(items[1], "[Far] X");
  h.prompts.savePaths = {dir.File("saved.map")};
  h.dlg.OnSaveMap();
  ASSERT_TRUE(h.prompts.messages.empty());
  PickFor(items[0], "[Far] Z");
  h.tree.Select(h.dlg, items[0]);
  h.dlg.OnRevertPlace();
  EXPECT_EQ(h.dlg.Image().ReadMapDword(0x1000), 0x11115555u);  // as saved, not as opened
  EXPECT_FALSE(h.dlg.IsModified());
  h.dlg.OnUndo();  // back to Z
  h.dlg.OnUndo();  // Z's pick undone
  h.dlg.OnUndo();  // X's pick undone: before the save
  EXPECT_EQ(ImageBytes(h.dlg), file);
  EXPECT_TRUE(h.dlg.IsModified());
  EXPECT_EQ(PendingOffsets(), (std::vector<std::uint32_t>{0x1000, 0x1002, 0x1004}));
}

}  // namespace
}  // namespace orvane::editor::test
