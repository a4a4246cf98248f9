// Patches in the window: the edits since the last open or save exported (never the steps: an
// edit undone is no change), and a patch applied after its preview as one step of the history,
// conflicts refused with nothing written, every place it wrote relabelled and pending.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/edit_history.h"
#include "editor/patch_session.h"
#include "editor/window_texts.h"
#include "editor_fixture.h"
#include "fake_controls.h"
#include "map/map_image.h"
#include "map/map_io.h"
#include "map/patch_apply.h"
#include "map/patch_file.h"

namespace orvane::editor::test {
namespace {

using orvane::test::ReadFileBytes;
using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;
using ByteList = std::vector<std::uint8_t>;

// Exercises patch export and apply through the dialog's own command handlers, with fake controls
// and scripted prompts standing in for the window. A pick in the list edits the image and adds a
// step to the history; an export compares the edited bytes with the map as last opened or saved
// and writes a patch file, which is read back and checked. An apply goes the other way: patch
// file, preview, then one step that undo and redo move as a whole. Prompt answers must be queued
// before the command that asks for them. The last tests run the history and the byte writer
// without a dialog.
constexpr std::uint32_t kCarbine = 0x0004F120;
constexpr std::uint32_t kMedkit = 0x00053300;
constexpr std::uint32_t kNorth = 0x00060010;

// Patches hold bytes while the tests think in 32-bit identifiers, so this spells a value most
// significant byte first, the order the map stores it in: 0x00A10002 becomes 00 A1 00 02.
ByteList Be(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Returns a copy, so a snapshot taken before a command keeps its bytes while the command changes
// the live image.
Bytes ImageBytes(const COrvaneDlg& dlg) {
  return Bytes(dlg.Image().Data(), dlg.Image().Data() + dlg.Image().Size());
}

// Opens the worked example map with its catalogue for each test and keeps the tree items of three
// places. The helpers split the work: PickFor makes edits, Export and Made give patches from the
// window and by hand, Write and Apply take one through the apply command.
class PatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalogue has to be on disk before Open, which looks for an .ini with the map's name;
    // without it the tree would have no items for the Find calls below.
    WriteFileText(m_oDir.File("canyon01.ini"), orvane::example::CatalogueText());
    m_vOriginal = WorkedExampleMap();
    WriteFileBytes(m_strMapPath, m_vOriginal);
    m_oHarness.Open(m_strMapPath);
    ASSERT_TRUE(m_oHarness.prompts.messages.empty());
    m_hCarbine = m_oHarness.tree.Find("Weapons", "Carbine");
    m_hMedkit = m_oHarness.tree.Find("Equipment", "Medkit");
    m_hNorth = m_oHarness.tree.Find("Spawn Points", "North");
  }
  // The selection comes first because a pick writes to the place selected in the tree. The item
  // stays selected afterwards, so the list goes on showing that place.
  void PickFor(TreeItem item, const std::string& pick) {
    m_oHarness.tree.Select(m_oHarness.dlg, item);
    m_oHarness.list.Pick(m_oHarness.dlg, pick);
  }
  std::uint32_t At(std::uint32_t offset) const {
    return m_oHarness.dlg.Image().ReadMapDword(offset);
  }
  // Exports with `details` to `path`; the patch as the file now holds it.
  Patch Export(const std::string& path, PatchDetails details = {"Rovers", "by hand"}) {
    // Both answers are queued before the command runs, since the export asks for the title and
    // notes and then for the path while it is running.
    m_oHarness.prompts.patchDetails.push_back(details);
    m_oHarness.prompts.patchSavePaths.push_back(path);
    m_oHarness.dlg.OnExportPatch();
    Patch patch;
    PatchReadError error;
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void. After a failed read the test goes on with whatever the patch holds.
    EXPECT_EQ(ReadPatchFile(path, &patch, &error), PatchReadResult::Read) << error.message;
    return patch;
  }
  // A patch of the canyon01 map as made on the file opened, with `changes`.
  Patch Made(std::vector<PatchChange> changes, std::string title = "Rovers") {
    MapImage image;
    // Loads the map from disk instead of taking the window's image, so the CRC is that of the file
    // even when the test has already made edits in the window. A test that saves over this path
    // first would get the CRC of the saved map.
    EXPECT_EQ(LoadMapFile(image, m_strMapPath), MapLoadResult::Loaded);
    Patch patch;
    patch.title = std::move(title);
    patch.map.name = "canyon01";
    patch.map.sizeClass = image.SizeClass();
    patch.map.expandedLength = image.ExpandedLength();
    patch.map.imageCrc32 = PatchImageCrc32(image);
    patch.changes = std::move(changes);
    return patch;
  }
  std::string Write(const Patch& patch, const std::string& name = "mod.orvpatch") {
    // The file name matters for a patch without a title: the messages then name the patch by it.
    const std::string path = m_oDir.File(name);
    WriteFileText(path, PatchText(patch));
    return path;
  }
  // Runs Apply Patch on `path`, answering the preview with `choice` when one is shown.
  void Apply(const std::string& path, PreviewChoice choice = PreviewChoice::Apply) {
    m_oHarness.prompts.patchOpenPaths.push_back(path);
    // The answer is queued whether or not a preview comes up. Tests that expect none queue the
    // open path themselves and call OnApplyPatch directly, so that a preview finds no answer and
    // fails the test.
    m_oHarness.prompts.previewChoices.push_back(choice);
    m_oHarness.dlg.OnApplyPatch();
  }

  // Must stay the first member: the map path and the harness below are initialised from it in
  // declaration order. Destruction runs in reverse, so the harness is gone before the directory.
  TempDir m_oDir;
  std::string m_strMapPath = m_oDir.File("canyon01.map");
  Bytes m_vOriginal;
  Harness m_oHarness{m_oDir.Path().string()};
  TreeItem m_hCarbine = kNoItem;
  TreeItem m_hMedkit = kNoItem;
  TreeItem m_hNorth = kNoItem;
};

// ---- Export ---------------------------------------------------------------------------------

TEST_F(PatchTest, ExportAfterThreePicksAndAnUndoHoldsTwoChanges) {
  // The picks go Medkit, Carbine, North, while the offsets ascend Carbine, Medkit, North, so an
  // export in the order of the steps would fail the checks on changes[0] and changes[1].
  PickFor(m_hMedkit, "[Projectiles] Grenade");
  PickFor(m_hCarbine, "[Vehicles] Rover");
  PickFor(m_hNorth, "[Vehicles] Transport");
  m_oHarness.dlg.OnUndo();  // North as opened again
  const Bytes edited = ImageBytes(m_oHarness.dlg);
  const Patch patch = Export(m_oDir.File("rovers.orvpatch"));
  EXPECT_TRUE(m_oHarness.prompts.messages.empty());
  ASSERT_EQ(patch.changes.size(), 2u);
  // Sorted by offset, whatever order the picks came in.
  const PatchChange& first = patch.changes[0];
  EXPECT_EQ(first.offset, kCarbine);
  // The identifier the file holds at Carbine's place is Sidearm's, 0x00A10002, which is why the
  // change reads from Sidearm although the place is called Carbine.
  EXPECT_EQ(first.before, Be(0x00A10002));
  EXPECT_EQ(first.after, Be(0x00B20001));
  EXPECT_EQ(first.place, "[Weapons] Carbine");
  EXPECT_EQ(first.from, "[Weapons] Sidearm");
  EXPECT_EQ(first.to, "[Vehicles] Rover");
  EXPECT_EQ(patch.changes[1].offset, kMedkit);
  EXPECT_EQ(patch.changes[1].before, Be(0x00C30001));
  EXPECT_EQ(patch.changes[1].after, Be(0x00D40001));
  EXPECT_EQ(patch.title, "Rovers");
  EXPECT_EQ(patch.notes, "by hand");
  EXPECT_EQ(patch.map.name, "canyon01");
  // The CRC of the file as opened, not of the edited image, and the image left as edited.
  MapImage opened;
  ASSERT_EQ(LoadMapFile(opened, m_strMapPath), MapLoadResult::Loaded);
  EXPECT_EQ(patch.map.imageCrc32, PatchImageCrc32(opened));
  // Guards the check above: had the edits left the CRC the same, a CRC taken from the wrong image
  // would pass unnoticed.
  EXPECT_NE(patch.map.imageCrc32, PatchImageCrc32(m_oHarness.dlg.Image()));
  EXPECT_EQ(ImageBytes(m_oHarness.dlg), edited);
  EXPECT_TRUE(m_oHarness.dlg.IsModified());  // an export is no save
  ASSERT_FALSE(m_oHarness.prompts.statusMessages.empty());
  EXPECT_EQ(m_oHarness.prompts.statusMessages.back(),
            "Exported 2 changes to " + m_oDir.File("rovers.orvpatch") + ".");
  EXPECT_EQ(m_oHarness.prompts.patchCurrents.back(), m_strMapPath);
}

// The map as exported and the map the window saves agree: the patch on the original gives the
// save, byte for byte, and applying it again changes nothing.
TEST_F(PatchTest, TheExportOnTheOriginalGivesTheWindowsSave) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  PickFor(m_hMedkit, "[Projectiles] Grenade");
  // The export has to come before the save, because a save becomes the new starting point and
  // would leave no edits to export.
  const Patch patch = Export(m_oDir.File("rovers.orvpatch"));
  // Saving under another name leaves canyon01.map as it was opened, so the load below still gets
  // the original to apply the patch to.
  m_oHarness.prompts.savePaths.push_back(m_oDir.File("saved.map"));
  m_oHarness.dlg.OnSaveMap();
  ASSERT_TRUE(m_oHarness.prompts.messages.empty());
  MapImage target;
  ASSERT_EQ(LoadMapFile(target, m_strMapPath), MapLoadResult::Loaded);
  PatchRunReport report;
  ASSERT_EQ(ApplyPatches(target, {&patch}, PatchDirection::Forward, PatchRun::Apply, &report),
            PatchApplyResult::Applied);
  // The patch carries the CRC of the file the window opened, and the target was just loaded from
  // that same file, so the two agree.
  EXPECT_FALSE(report.patches[0].crcDiffers);
  EXPECT_EQ(Bytes(target.Data(), target.Data() + target.Size()),
            ReadFileBytes(m_oDir.File("saved.map")));
}

TEST_F(PatchTest, APlaceEditedAndEditedBackIsNoChange) {
  EXPECT_FALSE(DescribeCommand(CommandId::ExportPatch, m_oHarness.dlg).enabled);
  PickFor(m_hCarbine, "[Vehicles] Rover");
  EXPECT_TRUE(DescribeCommand(CommandId::ExportPatch, m_oHarness.dlg).enabled);
  // The history now holds two steps, but the bytes at the place equal the file's again. The
  // command's state follows the bytes, so it is disabled even though there are steps to undo.
  PickFor(m_hCarbine, "[Weapons] Sidearm");  // what the file holds
  EXPECT_FALSE(DescribeCommand(CommandId::ExportPatch, m_oHarness.dlg).enabled);
  m_oHarness.dlg.OnExportPatch();  // asks nothing: the scripted prompts fail on any question
  EXPECT_TRUE(m_oHarness.prompts.detailsSuggested.empty());
  EXPECT_EQ(m_oHarness.dlg.Image().Size(), m_vOriginal.size());
  // After a save only the edits since count.
  PickFor(m_hCarbine, "[Vehicles] Rover");
  m_oHarness.prompts.savePaths.push_back(m_strMapPath);
  m_oHarness.dlg.OnSave();
  EXPECT_FALSE(DescribeCommand(CommandId::ExportPatch, m_oHarness.dlg).enabled);
  // Rover at Carbine's place is now part of the saved map, so only this Medkit edit differs from
  // it and the export holds a single change.
  PickFor(m_hMedkit, "[Projectiles] Grenade");
  const Patch patch = Export(m_oDir.File("after-save.orvpatch"));
  ASSERT_EQ(patch.changes.size(), 1u);
  EXPECT_EQ(patch.changes[0].offset, kMedkit);
}

TEST_F(PatchTest, CancelledOrFailedExportWritesNothing) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  // Cancels at the first question. No save path is queued, as the export must stop before asking
  // for one.
  m_oHarness.prompts.patchDetails.push_back(std::nullopt);
  m_oHarness.dlg.OnExportPatch();
  m_oHarness.prompts.patchDetails.push_back(PatchDetails{});
  // Cancels at the second question, after the title and notes were accepted.
  m_oHarness.prompts.patchSavePaths.push_back(std::nullopt);
  m_oHarness.dlg.OnExportPatch();
  EXPECT_TRUE(m_oHarness.prompts.messages.empty());
  // Other commands may have left status messages, so the check only rules out one that reports an
  // export.
  EXPECT_TRUE(m_oHarness.prompts.statusMessages.empty() ||
              m_oHarness.prompts.statusMessages.back().find("Exported") == std::string::npos);
  // A directory in the way: the message names the file and why.
  const std::string target = m_oDir.File("taken.orvpatch");
  // A directory of the same name makes the write fail whatever rights the test runs with, which a
  // read-only file would not do for an administrator.
  std::filesystem::create_directory(target);
  m_oHarness.prompts.patchDetails.push_back(PatchDetails{});
  m_oHarness.prompts.patchSavePaths.push_back(target);
  m_oHarness.dlg.OnExportPatch();
  ASSERT_EQ(m_oHarness.prompts.messages.size(), 1u);
  // rfind with position 0 can only match at the start, so this is a prefix test. The reason after
  // the colon comes from the system and differs between platforms, so it is left open.
  EXPECT_EQ(m_oHarness.prompts.messages[0].rfind("Failed to write the patch.\n" + target + ": ", 0),
            0u)
      << m_oHarness.prompts.messages[0];
}

// A title or notes holding control characters still give a patch every reader takes: the
// controls become blanks, the notes keep their line breaks and tabs.
TEST_F(PatchTest, ControlCharactersInTheTitleAndNotesBecomeBlanks) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  // The bytes C2 85 are one control character in UTF-8, U+0085, and become one blank, not two.
  // With the blank for 01 that makes the two at the end of the title. The tab in the title is
  // replaced as well, while the one in the notes stays.
  const Patch patch =
      Export(m_oDir.File("controls.orvpatch"), {"Ro\tvers\x01\xC2\x85", "line\nnext\ttab\x1B"});
  EXPECT_EQ(patch.title, "Ro vers  ");
  EXPECT_EQ(patch.notes, "line\nnext\ttab ");
}

// ---- Overlapping places -----------------------------------------------------------------------

// Two places two bytes apart: their edits are one change over the six bytes they cover, and an
// edit of a place four bytes on stays apart.
TEST(PatchOverlapTest, OverlappingPlacesAreOneChange) {
  TempDir dir;
  WriteFileText(dir.File("ov.ini"),
                "[Near]\nA=0x00001000, 0x11112222\nB=0x00001002, 0x22223333\n"
                "C=0x00001006, 0x33330000\n[Far]\nX=0x00000800, 0x55556666\n");
  // The map starts as 11 11 22 22 33 33 00 00 from 0x1000. A's pick makes it 55 55 66 66 33 33 00
  // 00, and B's pick, two bytes on, makes it 55 55 55 55 66 66 00 00. The last two of these bytes
  // then belong to C's edit.
  WriteFileBytes(dir.File("ov.map"),
                 PlainMap("ov", 0x2000, {{0x1000, 0x11112222}, {0x1004, 0x33330000}}));
  Harness h(dir.Path().string());
  h.Open(dir.File("ov.map"));
  h.tree.Select(h.dlg, h.tree.Find("Near", "A"));
  h.list.Pick(h.dlg, "[Far] X");  // 0x1000 .. 0x1003
  h.tree.Select(h.dlg, h.tree.Find("Near", "B"));
  h.list.Pick(h.dlg, "[Far] X");  // 0x1002 .. 0x1005
  h.tree.Select(h.dlg, h.tree.Find("Near", "C"));
  h.list.Pick(h.dlg, "[Far] X");  // 0x1006 .. 0x1009, only touching B's
  h.prompts.patchDetails.push_back(PatchDetails{});
  h.prompts.patchSavePaths.push_back(dir.File("ov.orvpatch"));
  h.dlg.OnExportPatch();
  Patch patch;
  ASSERT_EQ(ReadPatchFile(dir.File("ov.orvpatch"), &patch, nullptr), PatchReadResult::Read);
  ASSERT_EQ(patch.changes.size(), 2u);
  EXPECT_EQ(patch.changes[0].offset, 0x1000u);
  // These are the bytes of the opened map. B's own step found 66 66 at 0x1002, left there by A's
  // pick, but the change must give 22 22 there, or the patch would conflict with the original map.
  EXPECT_EQ(patch.changes[0].before, (ByteList{0x11, 0x11, 0x22, 0x22, 0x33, 0x33}));
  EXPECT_EQ(patch.changes[0].after, (ByteList{0x55, 0x55, 0x55, 0x55, 0x66, 0x66}));
  EXPECT_EQ(patch.changes[0].place, "[Near] A, [Near] B");  // C only touches them
  // An identifier is four bytes, so a change over six has no single entry to name and the label is
  // left out of the patch.
  EXPECT_FALSE(patch.changes[0].from);                      // not one identifier
  EXPECT_EQ(patch.changes[1].offset, 0x1006u);
  EXPECT_EQ(patch.changes[1].before, (ByteList{0x00, 0x00, 0x00, 0x00}));
}

// ---- Apply ------------------------------------------------------------------------------------

TEST_F(PatchTest, ThePreviewShowsEveryChangeWithItsState) {
  PickFor(m_hMedkit, "[Projectiles] Grenade");  // the patch's own edit, made already
  // The changes carry no labels, so the names in the preview rows below come from the catalogue
  // open in the window, not from the patch.
  const Patch patch =
      Made({PatchChange{kCarbine, Be(0x00A10002), Be(0x00B20001), {}, {}, {}, {}, 0},
            PatchChange{kMedkit, Be(0x00C30001), Be(0x00D40001), {}, {}, {}, {}, 0}});
  const Bytes before = ImageBytes(m_oHarness.dlg);
  const std::size_t steps = m_oHarness.prompts.documents.size();
  Apply(Write(patch), PreviewChoice::Cancel);
  ASSERT_EQ(m_oHarness.prompts.previews.size(), 1u);
  const PatchPreview& preview = m_oHarness.prompts.previews[0];
  ASSERT_EQ(preview.rows.size(), 2u);
  struct Row {
    std::string place, offset, now, after;
    PatchRowState state;
  };
  const std::vector<Row> rows = {
      {"[Weapons] Carbine", "0x0004F120", "[Weapons] Sidearm", "[Vehicles] Rover",
       PatchRowState::Written},
      {"[Equipment] Medkit", "0x00053300", "[Projectiles] Grenade", "[Projectiles] Grenade",
       PatchRowState::AlreadyApplied},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(preview.rows[i].place, rows[i].place);
    EXPECT_EQ(preview.rows[i].offset, rows[i].offset);
    EXPECT_EQ(preview.rows[i].now, rows[i].now);
    EXPECT_EQ(preview.rows[i].after, rows[i].after);
    EXPECT_EQ(preview.rows[i].state, rows[i].state);
  }
  EXPECT_TRUE(preview.CanApply());
  EXPECT_EQ(preview.title, "Rovers");
  // The second sentence appears because the patch holds the CRC of the file as opened, while the
  // window's image already has Grenade at Medkit. On an unedited map the summary ends after the
  // first sentence.
  EXPECT_EQ(preview.summary,
            "Applying writes 1 place (1 is applied already), as one step that Undo takes back.\n"
            "This map differs elsewhere from the copy the patch was made on.");
  // Cancelled: nothing written, nothing recorded.
  EXPECT_EQ(ImageBytes(m_oHarness.dlg), before);
  EXPECT_EQ(m_oHarness.dlg.UndoText(), "Medkit: [Equipment] Medkit -> [Projectiles] Grenade");
  EXPECT_EQ(m_oHarness.prompts.documents.size(), steps);
}

TEST_F(PatchTest, AConflictRefusesTheWholePatchAndWritesNothing) {
  // The place now holds 0x00A10001, which is neither the patch's before value, 0x00A10002, nor its
  // after value, 0x00B20001. That is what makes it a conflict rather than a write or a change
  // applied already.
  PickFor(m_hCarbine, "[Weapons] Carbine");  // the player's own edit of a place the patch changes
  struct Case {
    const char* name;
    std::vector<PatchChange> changes;
    PatchRowState state;  // of the last row
    std::string now;
  };
  // Rows are judged one by one: in the first case the last row, Medkit, could be written and
  // Carbine is the conflict. In the second the change starts at 0x00060FFE and its four bytes run
  // to 0x00061001, beyond the end of the image; it counts as the one conflict, and the edited
  // Carbine is not in the patch at all.
  const std::vector<Case> cases = {
      {"a place the player changed",
       {PatchChange{kCarbine, Be(0x00A10002), Be(0x00B20001), {}, {}, {}, {}, 0},
        PatchChange{kMedkit, Be(0x00C30001), Be(0x00D40001), {}, {}, {}, {}, 0}},
       PatchRowState::Written,
       "[Equipment] Medkit"},
      {"a change past the map",
       {PatchChange{kMedkit, Be(0x00C30001), Be(0x00D40001), {}, {}, {}, {}, 0},
        PatchChange{0x00060FFE, Be(0), Be(1), {}, {}, {}, {}, 0}},
       PatchRowState::OutsideImage,
       "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case so that previews[0] is the preview of the case being run.
    m_oHarness.prompts.previews.clear();
    const Bytes before = ImageBytes(m_oHarness.dlg);
    const std::string undo = m_oHarness.dlg.UndoText();
    Apply(Write(Made(c.changes)));  // even an "Apply" answer writes nothing
    ASSERT_EQ(m_oHarness.prompts.previews.size(), 1u);
    const PatchPreview& preview = m_oHarness.prompts.previews[0];
    EXPECT_FALSE(preview.CanApply());
    EXPECT_EQ(preview.conflicts, 1u);
    EXPECT_EQ(preview.rows.back().state, c.state);
    EXPECT_EQ(preview.rows.back().now, c.now);
    EXPECT_EQ(preview.summary.rfind("1 change conflicts with this map", 0), 0u) << preview.summary;
    EXPECT_EQ(ImageBytes(m_oHarness.dlg), before);
    EXPECT_EQ(m_oHarness.dlg.UndoText(), undo);
  }
  EXPECT_EQ(m_oHarness.prompts.previews[0].rows.size(), 2u);
  EXPECT_EQ(m_oHarness.prompts.previews[0].rows[1].state, PatchRowState::OutsideImage);
}

TEST_F(PatchTest, TheConflictingRowShowsWhatThePlaceHolds) {
  PickFor(m_hCarbine, "[Weapons] Carbine");
  Apply(Write(Made({PatchChange{kCarbine, Be(0x00A10002), Be(0x00B20001), {}, {}, {}, {}, 0}})));
  ASSERT_EQ(m_oHarness.prompts.previews.size(), 1u);
  const PatchPreviewRow& row = m_oHarness.prompts.previews[0].rows[0];
  EXPECT_EQ(row.state, PatchRowState::Conflict);
  EXPECT_EQ(row.now, "[Weapons] Carbine");
  EXPECT_EQ(row.after, "[Vehicles] Rover");
  EXPECT_EQ(At(kCarbine), 0x00A10001u);
}

TEST_F(PatchTest, AnAppliedPatchIsOneStepThatUndoTakesBackWhole) {
  // Selected before the patch is applied, so that expectApplied can check that the list follows a
  // change made to the selected place by something other than a pick.
  m_oHarness.tree.Select(m_oHarness.dlg, m_hCarbine);
  const Patch patch =
      Made({PatchChange{kCarbine, Be(0x00A10002), Be(0x00B20001), {}, {}, {}, {}, 0},
            PatchChange{kMedkit, Be(0x00C30001), Be(0x00D40001), {}, {}, {}, {}, 0},
            PatchChange{kNorth, Be(0x00000001), Be(0x00B20002), {}, {}, {}, {}, 0}});
  Apply(Write(patch));
  ASSERT_TRUE(m_oHarness.prompts.messages.empty());
  ASSERT_EQ(m_oHarness.prompts.previews.size(), 1u);
  EXPECT_EQ(m_oHarness.prompts.previews[0].summary,
            "Applying writes 3 places, as one step that Undo takes back.");
  // Run after the apply and again after the redo, as both have to leave the same bytes, labels,
  // list entry and pending rows.
  const auto expectApplied = [&] {
    EXPECT_EQ(At(kCarbine), 0x00B20001u);
    EXPECT_EQ(At(kMedkit), 0x00D40001u);
    EXPECT_EQ(At(kNorth), 0x00B20002u);
    EXPECT_TRUE(m_oHarness.dlg.IsModified());
    EXPECT_EQ(m_oHarness.prompts.documents.back(), std::make_pair(m_strMapPath, true));
    EXPECT_EQ(m_oHarness.tree.Text(m_hCarbine), "Carbine -> [Vehicles] Rover");
    EXPECT_EQ(m_oHarness.tree.Text(m_hMedkit), "Medkit -> [Projectiles] Grenade");
    EXPECT_EQ(m_oHarness.tree.Text(m_hNorth), "North -> [Vehicles] Transport");
    EXPECT_EQ(m_oHarness.list.SelectedText(),
              "[Vehicles] Rover");  // the selected place as it is now
    std::vector<std::uint32_t> pending;
    for (const COrvaneDlg::PendingChange& row : m_oHarness.dlg.PendingChanges())
      pending.push_back(row.offset);
    // Pending changes are listed by ascending offset, which makes Carbine's row the first in the
    // checks below.
    EXPECT_EQ(pending, (std::vector<std::uint32_t>{kCarbine, kMedkit, kNorth}));
    EXPECT_EQ(m_oHarness.dlg.PendingChanges()[0].place, "[Weapons] Carbine");
    EXPECT_EQ(m_oHarness.dlg.PendingChanges()[0].to, "[Vehicles] Rover");
    EXPECT_EQ(m_oHarness.dlg.PendingChanges()[0].item, m_hCarbine);
  };
  expectApplied();
  EXPECT_EQ(DescribeCommand(CommandId::Undo, m_oHarness.dlg).label, "&Undo Apply Patch \"Rovers\"");
  EXPECT_EQ(m_oHarness.prompts.statusMessages.back(),
            "Applied the patch \"Rovers\": 3 places written.");

  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(ImageBytes(m_oHarness.dlg), m_vOriginal);
  // Undoing the only step brings the image back to what was opened, so the map no longer counts as
  // modified.
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
  EXPECT_TRUE(m_oHarness.dlg.PendingChanges().empty());
  EXPECT_EQ(m_oHarness.tree.Text(m_hCarbine), "Carbine -> [Weapons] Sidearm");
  EXPECT_EQ(m_oHarness.tree.Text(m_hNorth), "North -> [Spawn Points] North");
  EXPECT_FALSE(m_oHarness.dlg.CanUndo());
  EXPECT_EQ(DescribeCommand(CommandId::Redo, m_oHarness.dlg).label, "&Redo Apply Patch \"Rovers\"");

  m_oHarness.dlg.OnRedo();
  expectApplied();
  // A pick after it is a step of its own.
  PickFor(m_hMedkit, "[Equipment] Medkit");
  // Takes back only the pick: Medkit returns to the patch's Grenade, 0x00D40001, not to the opened
  // value, and Carbine keeps what the patch wrote.
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(At(kMedkit), 0x00D40001u);
  EXPECT_EQ(At(kCarbine), 0x00B20001u);
}

TEST_F(PatchTest, APatchAlreadyInPlaceSaysSoAndRecordsNothing) {
  PickFor(m_hCarbine, "[Vehicles] Rover");
  PickFor(m_hMedkit, "[Projectiles] Grenade");
  // The empty title makes the message name the patch by its file name, mod.orvpatch.
  const std::string path =
      Write(Made({PatchChange{kCarbine, Be(0x00A10002), Be(0x00B20001), {}, {}, {}, {}, 0},
                  PatchChange{kMedkit, Be(0x00C30001), Be(0x00D40001), {}, {}, {}, {}, 0}},
                 ""));
  m_oHarness.prompts.patchOpenPaths.push_back(path);
  m_oHarness.dlg.OnApplyPatch();  // no preview: the scripted prompts fail on one
  EXPECT_TRUE(m_oHarness.prompts.previews.empty());
  ASSERT_EQ(m_oHarness.prompts.informations.size(), 1u);
  EXPECT_EQ(m_oHarness.prompts.informations[0],
            "The patch \"mod.orvpatch\" is applied to this map already: all 2 of its changes are "
            "in place. Nothing was changed.");
  // The latest step is still the Medkit pick, so the patch left no empty step behind for the user
  // to undo.
  EXPECT_EQ(m_oHarness.dlg.UndoText(), "Medkit: [Equipment] Medkit -> [Projectiles] Grenade");
}

TEST_F(PatchTest, APatchThatCannotBeReadOrIsForAnotherClassIsRefused) {
  const Bytes before = ImageBytes(m_oHarness.dlg);
  const std::string bad = m_oDir.File("bad.orvpatch");
  // The line breaks are part of the test: the faulty offset stands on the third line of the text,
  // and the message must give the file, that line and the path of the field, changes[0].offset.
  WriteFileText(bad,
                "{\"format\": \"orvane-patch\", \"version\": 1,\n"
                " \"map\": {\"name\": \"canyon01\", \"size_class\": 2, \"expanded_length\": 1, "
                "\"image_crc32\": \"0x0\"},\n"
                " \"changes\": [{\"offset\": \"0xZZ\", \"before\": \"0x00\", \"after\": "
                "\"0x01\"}]}\n");
  m_oHarness.prompts.patchOpenPaths.push_back(bad);
  m_oHarness.dlg.OnApplyPatch();
  ASSERT_EQ(m_oHarness.prompts.messages.size(), 1u);
  EXPECT_EQ(m_oHarness.prompts.messages[0].rfind(
                "Failed to read the patch.\n" + bad + ":3: changes[0].offset: ", 0),
            0u)
      << m_oHarness.prompts.messages[0];

  Patch other = Made({PatchChange{kCarbine, Be(0x00A10002), Be(0x00B20001), {}, {}, {}, {}, 0}});
  // The rest of the patch fits the open map, so the size class is the one ground for refusing it.
  // The refusal comes as a message, before any preview.
  other.map.sizeClass = 0;
  m_oHarness.prompts.patchOpenPaths.push_back(Write(other, "other.orvpatch"));
  m_oHarness.dlg.OnApplyPatch();
  ASSERT_EQ(m_oHarness.prompts.messages.size(), 2u);
  EXPECT_NE(m_oHarness.prompts.messages[1].find("size class 0"), std::string::npos)
      << m_oHarness.prompts.messages[1];
  EXPECT_TRUE(m_oHarness.prompts.previews.empty());
  EXPECT_EQ(ImageBytes(m_oHarness.dlg), before);
  EXPECT_FALSE(m_oHarness.dlg.CanUndo());
}

// A change of bytes no place of the catalogue covers, of a length other than four: written,
// undone and listed among the pending changes by its offset.
TEST_F(PatchTest, BytesOutsideEveryPlaceAreWrittenUndoneAndPending) {
  const Patch patch =
      Made({PatchChange{0x3000, ByteList{0, 0, 0}, ByteList{1, 2, 3}, {}, {}, {}, {}, 0},
            PatchChange{kCarbine, Be(0x00A10002), Be(0x00B20001), {}, {}, {}, {}, 0}});
  Apply(Write(patch));
  ASSERT_EQ(m_oHarness.prompts.previews.size(), 1u);
  EXPECT_EQ(m_oHarness.prompts.previews[0].rows[0].place, "0x00003000");
  // Bytes that are no identifier are shown as hex at their full length, two digits a byte: three
  // bytes give 0x000000 and 0x010203.
  EXPECT_EQ(m_oHarness.prompts.previews[0].rows[0].now, "0x000000");
  EXPECT_EQ(m_oHarness.prompts.previews[0].rows[0].after, "0x010203");
  // 0x3002 is the last of the three bytes, so a write cut short would show here.
  EXPECT_EQ(m_oHarness.dlg.Image().Data()[0x3002], 3u);
  const std::vector<COrvaneDlg::PendingChange> rows = m_oHarness.dlg.PendingChanges();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].offset, 0x3000u);
  // No tree item stands for these bytes, so the row has kNoItem, and code that uses a pending
  // row's item must be ready for that.
  EXPECT_EQ(rows[0].item, kNoItem);
  EXPECT_EQ(rows[0].from, "0x000000");
  EXPECT_EQ(rows[0].to, "0x010203");
  EXPECT_EQ(rows[1].offset, kCarbine);
  // The export gives the same two changes back.
  const Patch exported = Export(m_oDir.File("again.orvpatch"));
  ASSERT_EQ(exported.changes.size(), 2u);
  EXPECT_EQ(exported.changes[0].after, (ByteList{1, 2, 3}));
  EXPECT_FALSE(exported.changes[0].place);
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(ImageBytes(m_oHarness.dlg), m_vOriginal);
  EXPECT_TRUE(m_oHarness.dlg.PendingChanges().empty());
}

// A patch may write over the header's map name: the map-name field shows what the map holds.
TEST_F(PatchTest, TheMapNameFieldFollowsAWriteOverTheHeadersName) {
  ASSERT_EQ(m_oHarness.mapName.text, "canyon01");
  // The patch replaces the first four letters only: cany becomes vall, and canyon01 reads
  // vallon01.
  const Patch patch = Made({PatchChange{kMapNameOffset,
                                        ByteList{'c', 'a', 'n', 'y'},
                                        ByteList{'v', 'a', 'l', 'l'},
                                        {},
                                        {},
                                        {},
                                        {},
                                        0}});
  Apply(Write(patch));
  ASSERT_EQ(m_oHarness.dlg.Image().MapName(), "vallon01");
  EXPECT_EQ(m_oHarness.mapName.text, "vallon01");
  // Undo and redo write the same header bytes as the apply did, so both have to refresh the field
  // too.
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(m_oHarness.mapName.text, "canyon01");
  m_oHarness.dlg.OnRedo();
  EXPECT_EQ(m_oHarness.mapName.text, "vallon01");
}

// A map without a catalogue: the patch holds no labels, the preview shows offsets and value
// texts, and the pending changes list the place by its offset.
TEST(PatchWithoutCatalogueTest, ExportAndApplyNeedNoCatalogue) {
  TempDir dir;
  WriteFileBytes(dir.File("bare.map"), PlainMap("bare", 0x2000, {{0x1000, 0x11112222}}));
  Harness h(dir.Path().string());
  h.Open(dir.File("bare.map"));
  ASSERT_TRUE(h.prompts.messages.empty());
  // Built by hand in the way of PatchTest::Made, which is tied to the canyon01 map and its
  // fixture.
  MapImage image;
  ASSERT_EQ(LoadMapFile(image, dir.File("bare.map")), MapLoadResult::Loaded);
  Patch patch;
  patch.map.name = "bare";
  patch.map.sizeClass = image.SizeClass();
  patch.map.expandedLength = image.ExpandedLength();
  patch.map.imageCrc32 = PatchImageCrc32(image);
  patch.changes = {PatchChange{0x1000, Be(0x11112222), Be(0x33334444), {}, {}, {}, {}, 0}};
  WriteFileText(dir.File("p.orvpatch"), PatchText(patch));
  h.prompts.patchOpenPaths.push_back(dir.File("p.orvpatch"));
  h.prompts.previewChoices.push_back(PreviewChoice::Apply);
  h.dlg.OnApplyPatch();
  ASSERT_EQ(h.prompts.previews.size(), 1u);
  EXPECT_EQ(h.prompts.previews[0].rows[0].place, "0x00001000");
  // Without a catalogue a four-byte value is shown as its value text, with a capital 0X, whereas
  // offsets and bytes of other lengths have a small 0x.
  EXPECT_EQ(h.prompts.previews[0].rows[0].now, "0X11112222");
  EXPECT_EQ(h.prompts.previews[0].rows[0].after, "0X33334444");
  EXPECT_EQ(h.dlg.Image().ReadMapDword(0x1000), 0x33334444u);
  EXPECT_TRUE(h.dlg.IsModified());
  ASSERT_EQ(h.dlg.PendingChanges().size(), 1u);
  EXPECT_EQ(h.dlg.PendingChanges()[0].from, "0X11112222");
  h.prompts.patchDetails.push_back(PatchDetails{"t", ""});
  h.prompts.patchSavePaths.push_back(dir.File("back.orvpatch"));
  h.dlg.OnExportPatch();
  Patch back;
  ASSERT_EQ(ReadPatchFile(dir.File("back.orvpatch"), &back, nullptr), PatchReadResult::Read);
  ASSERT_EQ(back.changes.size(), 1u);
  EXPECT_FALSE(back.changes[0].place);
  EXPECT_EQ(back.map.imageCrc32, patch.map.imageCrc32);
  // The titles show the order of the work: the patch is checked as a task of its own before the
  // one that writes, with the preview between them.
  EXPECT_EQ(h.prompts.taskTitles, (std::vector<std::string>{"Opening Map", "Checking Patch",
                                                            "Applying Patch", "Exporting Patch"}));
}

// ---- The history on its own -----------------------------------------------------------------

TEST(EditHistoryRunsTest, RunsFollowTheBytesNotTheSteps) {
  EditHistory history;
  history.Record({MapEdit{0x10, 0x01020304, 0x05060708}, "a", 1});
  // When this step was recorded the bytes at 0x12 were 07 08, the end of what a wrote, so its own
  // before value is not what was saved.
  history.Record({MapEdit{0x12, 0x07080000, 0x09090909}, "b", 2});  // shares two bytes with a
  history.Record({MapEdit{0x16, 0x00000000, 0x00000001}, "c", 3});  // only touches b
  std::vector<EditHistory::Run> runs = history.DifferingRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].offset, 0x10u);
  // Each byte keeps its oldest before value: 03 04 at 0x12 come from a, and only the two zeros at
  // 0x14 come from b.
  EXPECT_EQ(runs[0].saved, (ByteList{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(runs[0].current, (ByteList{5, 6, 9, 9, 9, 9}));
  // Only the last byte of c's value changes, at 0x19, yet the run starts at 0x16: a run covers the
  // whole edit, so that a four-byte identifier is not cut up. It touches the run before it without
  // being joined to it.
  EXPECT_EQ(runs[1].offset, 0x16u);
  history.Undone();  // c undone: no change there
  runs = history.DifferingRuns();
  ASSERT_EQ(runs.size(), 1u);
  // A step of several edits of any length: one undo takes back every one.
  EditHistory::Step step;
  step.text = "patch";
  step.edits = {ByteEdit{0x40, {1}, {2}}, ByteEdit{0x50, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}}};
  // Recorded while c stands undone, so this step takes c's place and c can no longer be redone.
  history.Record(std::move(step));
  EXPECT_EQ(history.DifferingRuns().size(), 3u);
  EXPECT_EQ(history.DifferingRuns()[2].saved.size(), 5u);
  history.Undone();
  EXPECT_EQ(history.DifferingRuns().size(), 1u);
  EXPECT_EQ(history.DifferingBytes().size(), 6u);
  history.Redone();
  // Six bytes from a and b, plus one at 0x40 and five at 0x50. The redo brought back the patch
  // step, not c.
  EXPECT_EQ(history.DifferingBytes().size(), 12u);
}

TEST(ByteEditsTest, NothingIsWrittenUnlessEveryEditFits) {
  MapImage image;
  // calloc zeroes the block, which the edits below rely on: their before bytes are all 0.
  auto* block = static_cast<std::uint8_t*>(std::calloc(16, 1));
  image.Adopt(block, 16);
  // The second edit covers bytes 14 and 15, the last two of the sixteen, so it just fits.
  const std::vector<ByteEdit> edits = {ByteEdit{2, {0, 0}, {7, 7}}, ByteEdit{14, {0, 0}, {8, 8}}};
  EXPECT_EQ(ApplyByteEdits(image, edits, EditsWay::Apply), EditApply::Applied);
  EXPECT_EQ(image.Data()[3], 7u);
  EXPECT_EQ(image.Data()[15], 8u);
  // The bytes now hold 7 and 8 instead of the zeros the edits expect, so applying them twice is
  // refused.
  EXPECT_EQ(ApplyByteEdits(image, edits, EditsWay::Apply), EditApply::NotAsBefore);
  image.Data()[14] = 9;  // one place no longer as the edits left it
  EXPECT_EQ(ApplyByteEdits(image, edits, EditsWay::Revert), EditApply::NotAsBefore);
  // The first edit could have been reverted by itself, as its bytes still hold 7 7. That it was
  // not shows one mismatch holds back the whole list.
  EXPECT_EQ(image.Data()[2], 7u);  // the other left as it was
  // Two bytes from 15 would need a seventeenth. Byte 15 also holds 8 rather than the expected 0,
  // so the result shows that the range is reported ahead of a mismatch.
  EXPECT_EQ(ApplyByteEdits(image, {ByteEdit{15, {0, 0}, {1, 1}}}, EditsWay::Apply),
            EditApply::OutOfRange);
}

}  // namespace
}  // namespace orvane::editor::test
