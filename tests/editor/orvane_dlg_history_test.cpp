// The edit history through the dialog: picks as steps, undo and redo with the bytes, labels and
// list selection at each step, the modified mark against the saved point, revert, and the
// pending changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "editor/edit_history.h"
#include "editor_fixture.h"
#include "fake_controls.h"
#include "map/map_edit.h"

namespace orvane::editor::test {
namespace {

using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;
using Lines = std::vector<std::string>;

// Map offsets of the two places these tests edit most. Reading the image here checks the bytes
// apart from the labels, so a right label over a wrong write still fails.
constexpr std::uint32_t kCarbine = 0x0004F120;
constexpr std::uint32_t kMedkit = 0x00053300;

// Starts from the opened worked example, where the Carbine place holds 0x00A10002 and so is
// labelled [Weapons] Sidearm, while the Medkit place holds its own entry's value, 0x00C30001. An
// item's name says which place it is; the label after the arrow says what that place holds now.
class HistoryTest : public ::testing::Test {
 protected:
  // Both files must be on disk before the open, which fills the tree from them. The two handles
  // belong to that fill: after a catalogue reload they are out of date and have to be looked up
  // again.
  void SetUp() override {
    WriteFileText(m_oDir.File("canyon01.ini"), orvane::example::CatalogueText());
    WriteFileBytes(m_strMapPath, WorkedExampleMap());
    m_oHarness.Open(m_strMapPath);
    ASSERT_TRUE(m_oHarness.prompts.messages.empty());
    m_hCarbine = m_oHarness.tree.Find("Weapons", "Carbine");
    m_hMedkit = m_oHarness.tree.Find("Equipment", "Medkit");
  }
  // Selects before picking because a pick goes to the selected item. It therefore also moves the
  // selection, which later steps of a test have to allow for.
  void PickFor(TreeItem item, const std::string& pick) {
    m_oHarness.tree.Select(m_oHarness.dlg, item);
    m_oHarness.list.Pick(m_oHarness.dlg, pick);
  }
  // Reads the image the dialog holds in memory, not the file, so unsaved edits show here.
  std::uint32_t At(std::uint32_t offset) const {
    return m_oHarness.dlg.Image().ReadMapDword(offset);
  }

  // What the window shows and holds after one action.
  struct State {
    std::uint32_t carbine;
    std::uint32_t medkit;
    TreeItem selected;
    std::string label;  // of the selected item
    std::string choice;
    bool modified;
  };
  // Checks bytes, tree, list and modified mark together, so a step that updates one and forgets
  // another fails. The label is read from the expected item, not from whatever is selected.
  void Expect(const State& s) {
    EXPECT_EQ(At(kCarbine), s.carbine);
    EXPECT_EQ(At(kMedkit), s.medkit);
    EXPECT_EQ(m_oHarness.tree.GetSelectedItem(), s.selected);
    EXPECT_EQ(m_oHarness.tree.Text(s.selected), s.label);
    EXPECT_EQ(m_oHarness.list.SelectedText(), s.choice);
    EXPECT_EQ(m_oHarness.dlg.IsModified(), s.modified);
    // The last document state reported to the prompts must carry the same mark as IsModified();
    // earlier reports are not looked at.
    EXPECT_EQ(m_oHarness.prompts.documents.back(),
              std::make_pair(m_oHarness.dlg.MapFilePath(), s.modified));
  }

  // Declared first because the map path and the harness below are initialised from it; members are
  // built in this order and destroyed in reverse, so the directory outlives both.
  TempDir m_oDir;
  std::string m_strMapPath = m_oDir.File("canyon01.map");
  Harness m_oHarness{m_oDir.Path().string()};
  TreeItem m_hCarbine = kNoItem;
  TreeItem m_hMedkit = kNoItem;
};

// Carbine is picked, then Medkit, then Carbine again, so the walk has to move the selection
// between items as well as restore values.
TEST_F(HistoryTest, UndoAndRedoWalkThroughEveryPick) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  PickFor(m_hMedkit, "[Projectiles] Grenade");
  PickFor(m_hCarbine, "[Vehicles] Transport");
  // The text names the place, then what the step changed it from and to: the second Carbine pick
  // starts from Rover, not from the Sidearm of the open.
  ASSERT_EQ(m_oHarness.dlg.UndoText(), "Carbine: [Vehicles] Rover -> [Vehicles] Transport");

  const State afterRover = {
      0x00B20001, 0x00C30001, m_hCarbine, "Carbine -> [Vehicles] Rover", "[Vehicles] Rover", true};
  const State afterGrenade = {
      0x00B20001, 0x00D40001, m_hMedkit, "Medkit -> [Projectiles] Grenade", "[Projectiles] Grenade",
      true};
  const State afterTransport = {
      0x00B20002, 0x00D40001, m_hCarbine, "Carbine -> [Vehicles] Transport", "[Vehicles] Transport",
      true};
  // Carbine is the selected item here because undoing the first pick selects the place it edited.
  // With no step left in effect the mark is clear again.
  const State opened = {0x00A10002,          0x00C30001, m_hCarbine, "Carbine -> [Weapons] Sidearm",
                        "[Weapons] Sidearm", false};
  struct Step {
    std::string name;
    void (COrvaneDlg::*action)();
    State state;
  };
  // An undo shows the edited place with its earlier value, not the state before the pick: undoing
  // Grenade selects Medkit at 0x00C30001 while Carbine keeps Rover. Redo lands on the same states
  // as the picks did. The two "nothing more" rows repeat the state before them, so a call past
  // either end must change nothing.
  const std::vector<Step> steps = {
      {"undo Transport",
       &COrvaneDlg::OnUndo,
       {0x00B20001, 0x00D40001, m_hCarbine, "Carbine -> [Vehicles] Rover", "[Vehicles] Rover",
        true}},
      {"undo Grenade",
       &COrvaneDlg::OnUndo,
       {0x00B20001, 0x00C30001, m_hMedkit, "Medkit -> [Equipment] Medkit", "[Equipment] Medkit",
        true}},
      {"undo Rover", &COrvaneDlg::OnUndo, opened},
      {"nothing more to undo", &COrvaneDlg::OnUndo, opened},
      {"redo Rover", &COrvaneDlg::OnRedo, afterRover},
      {"redo Grenade", &COrvaneDlg::OnRedo, afterGrenade},
      {"redo Transport", &COrvaneDlg::OnRedo, afterTransport},
      {"nothing more to redo", &COrvaneDlg::OnRedo, afterTransport},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    (m_oHarness.dlg.*step.action)();
    Expect(step.state);
  }
}

TEST_F(HistoryTest, UndoSelectsTheEditedItemAndRefreshesItAsAPickDoes) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  // Moves the selection away, so that finding Carbine selected after the undo proves the undo did
  // it.
  m_oHarness.tree.Select(m_oHarness.dlg, m_hMedkit);
  // Emptied along with the trace so that what the undo opens and logs stands alone, without
  // leftovers from the pick and the selection.
  m_oHarness.tree.m_mapOpened.clear();
  m_oHarness.trace.lines.clear();
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(m_oHarness.tree.GetSelectedItem(), m_hCarbine);
  EXPECT_EQ(m_oHarness.tree.m_mapOpened, (std::set<TreeItem>{m_oHarness.tree.Root("Weapons")}));
  EXPECT_EQ(m_oHarness.trace.lines, kRefreshLines);
  // The tooltip carries the raw value, so it has to be rewritten by undo and again by redo, not
  // just the label.
  EXPECT_EQ(m_oHarness.tree.m_mapTooltips.at(m_hCarbine),
            "Offset 0x0004F120, raw value 0X00A10002");

  m_oHarness.trace.lines.clear();
  m_oHarness.dlg.OnRedo();
  EXPECT_EQ(m_oHarness.trace.lines, kRefreshLines);
  EXPECT_EQ(m_oHarness.tree.m_mapTooltips.at(m_hCarbine),
            "Offset 0x0004F120, raw value 0X00B20001");
}

TEST_F(HistoryTest, PickingWhatThePlaceHoldsIsNoStep) {
  // The Carbine place already holds Sidearm's value as opened, so this pick records nothing.
  PickFor(m_hCarbine, "[Weapons] Sidearm");
  EXPECT_FALSE(m_oHarness.dlg.CanUndo());
  PickFor(m_hCarbine, "[Vehicles] Rover");
  PickFor(m_hCarbine, "[Vehicles] Rover");
  // Of the two equal picks the first alone made a step, so a single undo empties the history.
  m_oHarness.dlg.OnUndo();
  EXPECT_FALSE(m_oHarness.dlg.CanUndo());
  EXPECT_EQ(At(kCarbine), 0x00A10002u);
}

TEST_F(HistoryTest, ANewPickAfterAnUndoDropsTheRedoSteps) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  PickFor(m_hCarbine, "[Vehicles] Transport");
  m_oHarness.dlg.OnUndo();
  ASSERT_TRUE(m_oHarness.dlg.CanRedo());
  // The history stood after Rover with Transport ahead of it. This pick takes Transport's place,
  // although it edits another item.
  PickFor(m_hMedkit, "[Projectiles] Grenade");
  EXPECT_FALSE(m_oHarness.dlg.CanRedo());
  // With nothing to redo the call leaves Carbine at Rover; 0x00B20002 here would mean the dropped
  // step was still applied.
  m_oHarness.dlg.OnRedo();
  EXPECT_EQ(At(kCarbine), 0x00B20001u);
  // Two undos take back Grenade and then Rover, which shows that the dropped step left no gap in
  // the sequence.
  m_oHarness.dlg.OnUndo();
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(At(kCarbine), 0x00A10002u);
  EXPECT_EQ(At(kMedkit), 0x00C30001u);
  EXPECT_FALSE(m_oHarness.dlg.CanUndo());
}

TEST_F(HistoryTest, TheMarkFollowsTheHistoryAcrossASave) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  PickFor(m_hMedkit, "[Projectiles] Grenade");
  // Answers the save prompt with another file name. From here the saved point is Rover and
  // Grenade, not the values of the open.
  m_oHarness.prompts.savePaths = {m_oDir.File("saved.map")};
  m_oHarness.dlg.OnSaveMap();
  ASSERT_TRUE(m_oHarness.prompts.messages.empty());
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
  EXPECT_TRUE(m_oHarness.dlg.CanUndo());  // a save keeps the history

  struct Step {
    std::string name;
    void (COrvaneDlg::*action)();
    bool modified;
    std::size_t pending;
  };
  // Pending counts places that differ from the save, in either direction. One undo leaves Medkit
  // differing, and the second adds Carbine, so the count grows while the map moves back towards
  // its opened state.
  const std::vector<Step> steps = {
      {"undo before the save", &COrvaneDlg::OnUndo, true, 1},
      {"undo to the open", &COrvaneDlg::OnUndo, true, 2},
      {"redo", &COrvaneDlg::OnRedo, true, 1},
      {"redo back to the saved point", &COrvaneDlg::OnRedo, false, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    (m_oHarness.dlg.*step.action)();
    EXPECT_EQ(m_oHarness.dlg.IsModified(), step.modified);
    EXPECT_EQ(m_oHarness.dlg.PendingChanges().size(), step.pending);
  }
  // Picking back what the file holds is, as far as the file goes, no change.
  PickFor(m_hCarbine, "[Vehicles] Transport");
  EXPECT_TRUE(m_oHarness.dlg.IsModified());
  // Two steps now lie beyond the saved point, yet the mark clears: it goes by the values held, not
  // by the position in the history.
  PickFor(m_hCarbine, "[Vehicles] Rover");
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
  EXPECT_TRUE(m_oHarness.dlg.QueryClose());
  // An unmodified map closes without the unsaved-changes question.
  EXPECT_EQ(m_oHarness.prompts.unsavedAsks, 0);
}

TEST_F(HistoryTest, PendingChangesListEveryPlaceThatDiffers) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  PickFor(m_hCarbine, "[Vehicles] Transport");
  PickFor(m_hMedkit, "[Projectiles] Grenade");
  const TreeItem north = m_oHarness.tree.Find("Spawn Points", "North");
  PickFor(north, "[Weapons] Carbine");
  // Leaves two steps in the history whose effects cancel, so a list built from steps instead of
  // values would show North.
  PickFor(north, "[Spawn Points] North");  // back as opened: not pending

  const std::vector<COrvaneDlg::PendingChange> rows = m_oHarness.dlg.PendingChanges();
  // Five picks make two rows: the two on Carbine fold into one from Sidearm to Transport, skipping
  // Rover, and the two on North vanish.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].item, m_hCarbine);
  // The place is named by its own entry, while from and to name the entries whose values it held
  // and holds. Carbine's row shows the difference, as it never held its own value here.
  EXPECT_EQ(rows[0].place, "[Weapons] Carbine");
  EXPECT_EQ(rows[0].offset, kCarbine);
  EXPECT_EQ(rows[0].from, "[Weapons] Sidearm");
  EXPECT_EQ(rows[0].to, "[Vehicles] Transport");
  EXPECT_EQ(rows[1].item, m_hMedkit);
  EXPECT_EQ(rows[1].place, "[Equipment] Medkit");
  EXPECT_EQ(rows[1].offset, kMedkit);
  EXPECT_EQ(rows[1].from, "[Equipment] Medkit");
  EXPECT_EQ(rows[1].to, "[Projectiles] Grenade");

  // Choosing a row selects its item as the user's selection would.
  m_oHarness.trace.lines.clear();
  // North was selected last, so this call really has to move the selection, and it must log the
  // same refresh as a pick or an undo.
  m_oHarness.dlg.SelectPlace(rows[0].item);
  EXPECT_EQ(m_oHarness.tree.GetSelectedItem(), m_hCarbine);
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Vehicles] Transport");
  EXPECT_EQ(m_oHarness.trace.lines, kRefreshLines);
}

TEST_F(HistoryTest, RevertPutsThePlaceBackAsLastSavedInOneStep) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  // Saves with Rover in place, making the saved value differ from the opened one so that the
  // revert can show which of them it uses.
  m_oHarness.prompts.savePaths = {m_oDir.File("saved.map")};
  m_oHarness.dlg.OnSaveMap();
  PickFor(m_hCarbine, "[Vehicles] Transport");
  PickFor(m_hCarbine, "[Weapons] Carbine");
  PickFor(m_hMedkit, "[Projectiles] Grenade");

  // The last pick left Medkit selected, and the revert acts on the selected item. Medkit's own
  // unsaved edit must stay as it is.
  m_oHarness.tree.Select(m_oHarness.dlg, m_hCarbine);
  m_oHarness.dlg.OnRevertPlace();
  EXPECT_EQ(At(kCarbine), 0x00B20001u);  // as saved, not as opened
  EXPECT_EQ(m_oHarness.tree.Text(m_hCarbine), "Carbine -> [Vehicles] Rover");
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Vehicles] Rover");
  EXPECT_EQ(At(kMedkit), 0x00D40001u);
  // The revert is a step of its own, from the value held just before it straight to the saved one,
  // with Transport not revisited.
  EXPECT_EQ(m_oHarness.dlg.UndoText(), "Carbine: [Weapons] Carbine -> [Vehicles] Rover");

  // Reverting what is as saved is no step.
  m_oHarness.dlg.OnRevertPlace();
  EXPECT_EQ(m_oHarness.dlg.UndoText(), "Carbine: [Weapons] Carbine -> [Vehicles] Rover");
  // One undo returns to 0x00A10001, the value before the first revert; had the second revert
  // recorded a step, Carbine would still hold Rover.
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(At(kCarbine), 0x00A10001u);

  // A category or no item has no place.
  for (TreeItem item : {m_oHarness.tree.Root("Weapons"), kNoItem}) {
    m_oHarness.tree.Select(m_oHarness.dlg, item);
    // Taken after the selection and compared after the revert, so the revert alone is tested.
    const std::string undo = m_oHarness.dlg.UndoText();
    m_oHarness.dlg.OnRevertPlace();
    EXPECT_EQ(m_oHarness.dlg.UndoText(), undo);
  }
}

TEST_F(HistoryTest, OpeningAMapStartsAnEmptyHistory) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  // The map is modified, so opening again asks about the unsaved edit; the answer is queued
  // beforehand. Nothing was saved, so the file still gives 0x00A10002.
  m_oHarness.prompts.choices = {IPrompts::UnsavedChoice::Discard};
  m_oHarness.Open(m_strMapPath);
  EXPECT_FALSE(m_oHarness.dlg.CanUndo());
  EXPECT_FALSE(m_oHarness.dlg.CanRedo());
  EXPECT_TRUE(m_oHarness.dlg.PendingChanges().empty());
  EXPECT_EQ(At(kCarbine), 0x00A10002u);
}

TEST_F(HistoryTest, TheHistoryOutlivesAFreshReadOfTheCatalogue) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  PickFor(m_hMedkit, "[Projectiles] Grenade");
  m_oHarness.dlg.OnReloadCatalogue();  // every item is a new one now
  // Looked up afresh, since the fixture's handle dates from before the reload. The steps have to
  // find their item by something that outlives the tree's handles.
  const TreeItem carbineNow = m_oHarness.tree.Find("Weapons", "Carbine");
  ASSERT_NE(carbineNow, kNoItem);
  // Takes back Grenade and then Rover, so the last step undone is Carbine's and its new item ends
  // up selected.
  m_oHarness.dlg.OnUndo();
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(m_oHarness.tree.GetSelectedItem(), carbineNow);
  EXPECT_EQ(m_oHarness.tree.Text(carbineNow), "Carbine -> [Weapons] Sidearm");
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Weapons] Sidearm");
  m_oHarness.dlg.OnRedo();
  ASSERT_EQ(m_oHarness.dlg.PendingChanges().size(), 1u);
  EXPECT_EQ(m_oHarness.dlg.PendingChanges()[0].item, carbineNow);

  // A catalogue without the place: the steps still change the map, and show nothing.
  WriteFileText(m_oDir.File("other.ini"), "[Gear]\nRope=0x00000900, 0x00000007\n");
  m_oHarness.dlg.UseCatalogue(m_oDir.File("other.ini"));
  // Rope is at another offset, so no item stands for Carbine's place. Rope staying selected shows
  // that the undo did not fall back on some other item.
  const TreeItem rope = m_oHarness.tree.Find("Gear", "Rope");
  m_oHarness.tree.Select(m_oHarness.dlg, rope);
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(At(kCarbine), 0x00A10002u);
  EXPECT_EQ(m_oHarness.tree.GetSelectedItem(), rope);
  // The undo put back the bytes of the file, so the mark clears even with no item to show for it.
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
}

// ---- The history on its own ---------------------------------------------------------------------

TEST(EditHistoryTest, SavedValuesSurviveUndoPastTheSave) {
  // The history holds no map: steps are reported to it with the old and new value, and SavedValue
  // is handed what the place holds now.
  EditHistory history;
  history.Record({MapEdit{8, 1, 2}, "a", 5});
  history.MarkSaved();  // 8 holds 2 in the file
  history.Undone();     // 8 holds 1
  EXPECT_EQ(history.SavedValue(8, 1), 2u);
  EXPECT_TRUE(history.Modified());
  history.Record({MapEdit{8, 1, 3}, "b", 5});  // the saved point can no longer be redone
  EXPECT_EQ(history.NextRedo(), nullptr);
  // The step that wrote 2 has been dropped, so the saved value has to be kept apart from the
  // steps. Without that, 1, the value before the first step, would pass for saved.
  EXPECT_EQ(history.SavedValue(8, 3), 2u);
  ASSERT_EQ(history.Changes().size(), 1u);
  EXPECT_EQ(history.Changes()[0].saved, 2u);
  EXPECT_EQ(history.Changes()[0].current, 3u);
  // A new step that happens to write the saved value clears the mark, although it is not the step
  // that was saved.
  history.Record({MapEdit{8, 3, 2}, "c", 5});
  EXPECT_FALSE(history.Modified());
  EXPECT_EQ(history.SavedValue(12, 7), 7u);  // untouched places hold what they hold
}

// Places two bytes apart: each place's saved value is put together from its bytes as they were
// before any step wrote them, never from a neighbour's unsaved edit.
TEST(EditHistoryTest, SavedValuesAreKeptPerByte) {
  // Values lie high byte first. From 0x1000 the saved bytes are 11 11 22 22 33 33 44 44; b makes
  // them 11 11 55 55 66 66 44 44, and a then makes them 66 66 44 44 66 66 44 44.
  EditHistory history;
  history.Record({MapEdit{0x1002, 0x22223333, 0x55556666}, "b", 2});
  history.Record({MapEdit{0x1000, 0x11115555, 0x66664444}, "a", 1});  // over two bytes of b
  // Step a's old value was 0x11115555, but the 5555 is b's unsaved edit. The saved value takes
  // 1111 from a's old bytes and 2222 from b's.
  EXPECT_EQ(history.SavedValue(0x1000, 0x66664444), 0x11112222u);
  EXPECT_EQ(history.SavedValue(0x1002, 0x44446666), 0x22223333u);
  // No step wrote 0x1006 and 0x1007, so 4444 comes from the value passed in, while 3333 comes from
  // b's old bytes.
  EXPECT_EQ(history.SavedValue(0x1004, 0x66664444), 0x33334444u);  // two bytes never written
  ASSERT_EQ(history.Changes().size(), 2u);
  EXPECT_EQ(history.Changes()[0].saved, 0x11112222u);
  EXPECT_EQ(history.Changes()[1].saved, 0x22223333u);
  // Not the 0x55556666 that b wrote: a has since overwritten the first two bytes, so the current
  // value too is put together per byte.
  EXPECT_EQ(history.Changes()[1].current, 0x44446666u);
  EXPECT_EQ(history.DifferingBytes(),
            (std::vector<std::uint32_t>{0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005}));
  // b's place put back as saved: a's first two bytes still differ.
  history.Record({MapEdit{0x1002, 0x44446666, 0x22223333}, "revert b", 2});
  EXPECT_TRUE(history.Modified());
  // The place at 0x1000 now holds 66 66 22 22 against a saved 11 11 22 22, so half of it is back
  // and it still counts as differing.
  EXPECT_TRUE(history.Differs(0x1000));
  EXPECT_FALSE(history.Differs(0x1002));
  history.Record({MapEdit{0x1000, 0x66662222, 0x11112222}, "revert a", 1});
  EXPECT_FALSE(history.Modified());
  EXPECT_TRUE(history.Changes().empty());
  // Takes back "revert a", which returns 66 66 to the first two bytes. Its old and new values
  // agree in 2222, so 0x1002 and 0x1003 stay as saved and are not listed.
  history.Undone();
  EXPECT_TRUE(history.Modified());
  EXPECT_EQ(history.DifferingBytes(), (std::vector<std::uint32_t>{0x1000, 0x1001}));
}

}  // namespace
}  // namespace orvane::editor::test
