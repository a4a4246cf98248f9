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

}  // namespace
}  // namespace orvane::editor
