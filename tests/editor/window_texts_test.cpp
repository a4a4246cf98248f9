// The texts around the places that every window for real work shows: the recent maps' rows with
// one mnemonic each and a path's "&" shown as written, the message for a map gone, the pending
// changes' summary and the About box.
#include "editor/window_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace orvane::editor {
namespace {

TEST(WindowTexts, RecentMapRowsHaveOneMnemonicEach) {
  const std::vector<std::tuple<std::size_t, std::string, std::string>> cases = {
      {0, "/maps/a.map", "&1 /maps/a.map"},
      {8, "/maps/a.map", "&9 /maps/a.map"},
      {9, "/maps/a.map", "1&0 /maps/a.map"},  // not "&1&0": the first row's key again
      {10, "/maps/a.map", "11 /maps/a.map"},
      {1, "/maps/Arms & Armour/b.map", "&2 /maps/Arms && Armour/b.map"},
      {2, "C:\\M&&M\\c.map", "&3 C:\\M&&&&M\\c.map"},
  };
  for (const auto& [index, path, label] : cases)
    EXPECT_EQ(RecentMapLabel(index, path), label) << index << " " << path;
}

TEST(WindowTexts, MessagesAndSummaries) {
  EXPECT_EQ(MissingRecentMapText("/maps/a.map"),
            "The map /maps/a.map is no longer there; it was removed from the recent maps.");
  EXPECT_EQ(PendingChangesSummary(0), "No place differs from the file.");
  EXPECT_EQ(PendingChangesSummary(1), "1 place differs from the file.");
  EXPECT_EQ(PendingChangesSummary(3), "3 places differ from the file.");
  EXPECT_EQ(AboutText("0.1.0"), "Orvane 0.1.0\n\nChanges which item a map places at a given spot.");
}

TEST(WindowTexts, EntrySearchFoldsOnlyAsciiLetters) {
  struct Case {
    const char* needle;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"", "anything", true},
      {"veh", "[Vehicles] Rover", true},
      {"ROVER", "[Vehicles] Rover", true},
      {"] r", "[Vehicles] Rover", true},
      {"rovers", "[Vehicles] Rover", false},
      {"\xC9", "\xE9t\xE9", false},  // a byte above 0x7F is its own letter
      {"\xE9", "\xE9t\xE9", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChoiceMatchesSearch(c.needle, c.text), c.match) << c.needle << " in " << c.text;
}

// The patch texts: counts in words that agree with them, the step named by the title or else
// the file, and the preview's reason for a refusal.
TEST(PatchTexts, CountsAndNamesReadRight) {
  EXPECT_EQ(PatchRowStateText(PatchRowState::Written), "written");
  EXPECT_EQ(PatchRowStateText(PatchRowState::AlreadyApplied), "already applied");
  EXPECT_EQ(PatchRowStateText(PatchRowState::Conflict), "conflict");
  EXPECT_EQ(PatchRowStateText(PatchRowState::OutsideImage), "outside the image");
  EXPECT_EQ(ApplyPatchStepText("Rovers", "/m/mod.orvpatch"), "Apply Patch \"Rovers\"");
  EXPECT_EQ(ApplyPatchStepText("", "/m/mod.orvpatch"), "Apply Patch \"mod.orvpatch\"");
  EXPECT_EQ(ApplyPatchStepText("", "C:\\m\\mod.orvpatch"), "Apply Patch \"mod.orvpatch\"");
  const struct {
    std::size_t written, already, conflicts;
    bool differs;
    const char* text;
  } cases[] = {
      {1, 0, 0, false, "Applying writes 1 place, as one step that Undo takes back."},
      {3, 2, 0, false,
       "Applying writes 3 places (2 are applied already), as one step that Undo takes back."},
      {0, 2, 0, false, "Every change of the patch is in place already: there is nothing to write."},
      {1, 0, 2, true,
       "2 changes conflict with this map: the place holds something other than what the patch "
       "expects, or lies outside the map. The patch cannot be applied; nothing was written.\n"
       "This map differs elsewhere from the copy the patch was made on."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PatchPreviewSummary(c.written, c.already, c.conflicts, c.differs), c.text);
  EXPECT_EQ(PatchAlreadyAppliedText("\"m\"", 1),
            "The patch \"m\" is applied to this map already: its change is in place. Nothing was "
            "changed.");
  EXPECT_EQ(PatchAlreadyAppliedText("\"m\"", 0),
            "The patch \"m\" holds no change. Nothing was changed.");
  EXPECT_EQ(PatchAppliedText("\"m\"", 2, 1),
            "Applied the patch \"m\": 2 places written (1 already applied).");
  EXPECT_EQ(PatchExportedText("/a.orvpatch", 1), "Exported 1 change to /a.orvpatch.");
}

}  // namespace
}  // namespace orvane::editor
