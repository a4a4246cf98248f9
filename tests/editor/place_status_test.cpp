// The window's verdicts and summaries: each place status from the values that decide it, the
// status bar's texts with and without a catalogue, the filter's match and the recent-maps list.
#include "editor/place_status.h"
#include "catalogue/entry_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::editor {
namespace {

// Calls the functions behind the window's texts directly and compares what they return, so no
// window, tree or map image is needed. This helper builds what a catalogue line gave: how many
// numbers it had, then the offset and the identifier. DescribePlace turns that, with what the map
// holds there, into a PlaceDetails, whose methods derive the column text, the tooltip and the
// problem flag from its fields. The tests share no state, so their order doesn't matter.
EntryValue Value(int count, std::uint32_t offset, std::uint32_t identifier) {
  EntryValue value;
  value.count = count;
  value.offset = offset;
  value.identifier = identifier;
  return value;
}

TEST(PlaceStatusTest, EachVerdictFromWhatDecidesIt) {
  struct Case {
    std::string name;
    EntryValue value;
    bool repeated;
    std::optional<std::uint32_t> held;
    bool carried;
    PlaceStatus status;
    std::string statusText, offsetText, valueText, advice;
  };
  // The verdict and the value text follow what the map holds, not the line's own identifier: the
  // first row's line says 1, yet the place is ok and shows 0X00A10002. For the row outside the
  // map, four bytes from 0xFFD would end at 0x1001, one past the 4096-byte map, so nothing is
  // held; 0xFFC is the last offset that fits.
  const std::vector<Case> cases = {
      {"ok", Value(2, 0x4F120, 1), false, 0x00A10002u, true, PlaceStatus::Ok, "ok", "0x0004F120",
       "0X00A10002", ""},
      {"no entry carries it", Value(2, 0x110, 1), false, 0xDEADBEEFu, false, PlaceStatus::NoMatch,
       "no match", "0x00000110", "0XDEADBEEF", "add an entry for 0XDEADBEEF"},
      {"outside the map", Value(2, 0xFFD, 1), false, std::nullopt, false, PlaceStatus::OutOfRange,
       "out of range", "0x00000FFD", "", "inside the map (4096 bytes)"},
      {"one number", Value(1, 0x100, 0), false, std::nullopt, false, PlaceStatus::NoValue,
       "no usable value", "", "", "Correct the line"},
      // The repeat is the worst news: the place shown is not this line's at all.
      {"repeated key", Value(2, 0x100, 1), true, 0x00A10002u, true, PlaceStatus::DuplicateKey,
       "duplicate key", "0x00000100", "0X00A10002", "only the first line counts"},
      {"repeated key without a value", Value(0, 0, 0), true, std::nullopt, false,
       PlaceStatus::DuplicateKey, "duplicate key", "", "", "Rename or remove"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlaceDetails d = DescribePlace(c.value, c.repeated, 4096, c.held, c.carried);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.StatusColumnText(), c.statusText);
    EXPECT_EQ(d.offsetText, c.offsetText);
    EXPECT_EQ(d.valueText, c.valueText);
    EXPECT_EQ(d.HasProblem(), c.status != PlaceStatus::Ok);
    // An entry can carry only a value that was read, so a place that holds nothing is never
    // carried.
    EXPECT_EQ(d.carried, c.carried && c.held.has_value());
    // An empty advice needs its own branch: searching for an empty string succeeds in any text, so
    // the check below would pass whatever the problem said.
    if (c.advice.empty()) {
      EXPECT_TRUE(d.problem.empty());
    } else {
      EXPECT_NE(d.problem.find(c.advice), std::string::npos) << d.problem;
      EXPECT_NE(d.ToolTip().find(d.problem), std::string::npos);
    }
  }
}

TEST(PlaceStatusTest, RemarksMakeAProblemAndAreCounted) {
  PlaceDetails d = DescribePlace(Value(2, 0x10, 1), false, 4096, 1u, true);
  EXPECT_FALSE(d.HasProblem());
  // Findings are added after the verdict is made. The status stays Ok, but HasProblem turns true
  // and the column counts warnings and errors alike as remarks.
  d.findings = {"Line 3, warning: a", "Line 9, error: b"};
  EXPECT_TRUE(d.HasProblem());
  EXPECT_EQ(d.StatusColumnText(), "ok (2 remarks)");
  EXPECT_EQ(d.ToolTip(),
            "Offset 0x00000010, raw value 0X00000001\nLine 3, warning: a\nLine 9, error: b");
}

TEST(PlaceStatusTest, StatusBarWithAndWithoutCatalogue) {
  CatalogueStatus status;
  EXPECT_EQ(DescribeStatus(status).catalogue, "");  // no map: nothing to say
  EXPECT_EQ(NoCatalogueText(status), "");

  status.mapOpen = true;
  status.mapName = "canyon01";
  status.cataloguePath = "/maps/canyon01.ini";
  // One place checks the singular wording; the zeros further on check the plural.
  status.places = 1;
  status.problems = 0;
  status.form = "compressed";
  StatusTexts texts = DescribeStatus(status);
  EXPECT_EQ(texts.catalogue, "Catalogue: /maps/canyon01.ini");
  EXPECT_EQ(texts.counts, "1 place, 0 not ok; catalogue check: 0 errors, 0 warnings");
  EXPECT_EQ(texts.form, "compressed map");
  EXPECT_EQ(NoCatalogueText(status), "");
  status.chosenByUser = true;
  EXPECT_EQ(DescribeStatus(status).catalogue, "Catalogue (chosen): /maps/canyon01.ini");

  // Starting afresh drops the catalogue path and the chosen mark, so only the candidates are left
  // to report.
  status = CatalogueStatus{};
  status.mapOpen = true;
  status.mapName = "canyon01";
  status.candidates = {"/start/canyon01.ini", "/maps/canyon01.ini"};
  status.form = "plain";
  texts = DescribeStatus(status);
  EXPECT_EQ(texts.catalogue, "No catalogue: looked for canyon01.ini in /start and /maps");
  EXPECT_EQ(texts.counts, "0 places, 0 not ok");  // no catalogue: no check
  EXPECT_NE(NoCatalogueText(status).find("looked for canyon01.ini in /start and /maps"),
            std::string::npos);
  // One directory looked in twice is named once.
  status.candidates = {"/maps/canyon01.ini", "/maps/canyon01.ini"};
  EXPECT_EQ(DescribeStatus(status).catalogue, "No catalogue: looked for canyon01.ini in /maps");
  // A name that names no catalogue file.
  status.mapName = "a/b";
  status.candidates.clear();
  EXPECT_EQ(DescribeStatus(status).catalogue,
            "No catalogue: the map's name \"a/b\" names no catalogue file");
}

// The needle is matched literally, as one piece, inside a single text: "4f1c0" is found within
// 0x0004F1C0 and "-> [veh" across the label's punctuation, while "sidearm!" fails on its last
// character.
TEST(PlaceStatusTest, FilterMatchesAnyTextIgnoringCase) {
  struct Case {
    std::string needle;
    bool matches;
  };
  // Key Sidearm, category Weapons, label "Sidearm -> [Vehicles] Rover", offset 0x0004F1C0.
  const std::vector<Case> cases = {
      {"", true},      {"side", true},   {"SIDEARM", true}, {"weap", true},      {"rover", true},
      {"4f1c0", true}, {"0x0004", true}, {"rifle", false},  {"sidearm!", false}, {"-> [veh", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.needle);
    EXPECT_EQ(PlaceMatchesFilter(c.needle, "Sidearm", "Weapons", "Sidearm -> [Vehicles] Rover",
                                 "0x0004F1C0"),
              c.matches);
  }
}

// Adding maps 0 to 11 pushes out the two oldest, 0 and 1, which leaves 11 down to 2.
TEST(PlaceStatusTest, RecentMapsNewestFirstOnceAndAtMostTen) {
  std::vector<std::string> recent;
  for (int i = 0; i < 12; ++i)
    recent = WithRecentMap(recent, "/m/" + std::to_string(i) + ".map");
  // Asserted rather than expected, because front and back on an empty vector are undefined.
  ASSERT_EQ(recent.size(), kRecentMapsMax);
  EXPECT_EQ(recent.front(), "/m/11.map");
  EXPECT_EQ(recent.back(), "/m/2.map");
  recent = WithRecentMap(recent, "/m/5.map");  // again: to the top, not twice
  EXPECT_EQ(recent.size(), kRecentMapsMax);
  EXPECT_EQ(recent.front(), "/m/5.map");
  EXPECT_EQ(std::count(recent.begin(), recent.end(), "/m/5.map"), 1);
  // Moving 5 to the top keeps the others in order, so the former first, 11, is now second.
  EXPECT_EQ(recent[1], "/m/11.map");
  recent = WithoutRecentMap(recent, "/m/11.map");
  EXPECT_EQ(recent.size(), kRecentMapsMax - 1);
  EXPECT_EQ(recent[1], "/m/10.map");
  // Removing a path that isn't listed returns the list unchanged.
  EXPECT_EQ(WithoutRecentMap(recent, "/m/absent.map"), recent);
}

}  // namespace
}  // namespace orvane::editor
