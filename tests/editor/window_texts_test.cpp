// The texts both windows for real work show: the recent maps' mnemonics past nine and a path
// holding "&", the summary's counts, and the entry search's case folding.
#include "editor/window_texts.h"

#include <gtest/gtest.h>

namespace orvane::editor {
namespace {

TEST(WindowTexts, RecentLabelsNumberToTenAndShowAnAmpersandAsWritten) {
  EXPECT_EQ(RecentMenuLabel(0, "C:\\maps\\a.map"), "&1 C:\\maps\\a.map");
  EXPECT_EQ(RecentMenuLabel(8, "b.map"), "&9 b.map");
  EXPECT_EQ(RecentMenuLabel(9, "c.map"), "1&0 c.map");
  EXPECT_EQ(RecentMenuLabel(1, "R&D\\x.map"), "&2 R&&D\\x.map");
}

TEST(WindowTexts, PendingSummaryCountsThePlaces) {
  EXPECT_EQ(PendingChangesSummary(0), "No place differs from the file.");
  EXPECT_EQ(PendingChangesSummary(1), "1 place differs from the file.");
  EXPECT_EQ(PendingChangesSummary(12), "12 places differ from the file.");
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

TEST(WindowTexts, AboutNamesTheVersion) {
  EXPECT_EQ(AboutText("1.2.3").rfind("Orvane 1.2.3\n\n", 0), 0u);
}

}  // namespace
}  // namespace orvane::editor
