// What the logic shows of each place and of the catalogue beyond the labels: the verdict of each
// problem kind on its item, the list showing no entry where the place holds none (and taking no
// pick without a place), unusable entries marked, the status texts with and without a catalogue,
// and a catalogue chosen by the user or read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/orvane_dlg.h"
#include "editor_fixture.h"
#include "fake_controls.h"

namespace orvane::editor::test {
namespace {

using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;

// Each kind of place in one catalogue over a 4096-byte map.
constexpr const char* kKinds =
    "[Weapons]\n"
    "Carbine=0x00000100, 0x00A10001\n"
    "Sidearm=0x00000104, 0x00A10002\n"
    "Orphan=0x00000110, 0x00A10003\n"
    "Far=0x00000FFD, 0x00A10004\n"
    "Broken=0x00000120\n"
    "carbine=0x00000200, 0x00A10005\n";

class PlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(m_oDir.File("kinds.ini"), kKinds);
    WriteFileBytes(
        m_oDir.File("kinds.map"),
        PlainMap("kinds", 0x1000, {{0x100, 0x00A10002}, {0x104, 0x00A10002}, {0x110, 0xDEADBEEF}}));
    m_oHarness.Open(m_oDir.File("kinds.map"));
  }
  // The n-th item of a section (keys repeat, so Find by name is not enough).
  TreeItem Nth(std::string_view section, std::size_t n) {
    TreeItem item = m_oHarness.tree.GetChildItem(m_oHarness.tree.Root(section));
    for (std::size_t i = 0; i < n; ++i)
      item = m_oHarness.tree.GetNextSibling(item);
    return item;
  }
  TempDir m_oDir;
  Harness m_oHarness{m_oDir.Path().string()};
};

TEST_F(PlaceTest, EachItemCarriesItsVerdict) {
  struct Case {
    std::size_t index;
    PlaceStatus status;
    std::string offset, value;
  };
  const std::vector<Case> cases = {
      {0, PlaceStatus::Ok, "0x00000100", "0X00A10002"},
      {1, PlaceStatus::Ok, "0x00000104", "0X00A10002"},
      {2, PlaceStatus::NoMatch, "0x00000110", "0XDEADBEEF"},
      {3, PlaceStatus::OutOfRange, "0x00000FFD", ""},
      {4, PlaceStatus::NoValue, "", ""},
      // "carbine" repeats "Carbine" ignoring case: the reader gives it Carbine's place.
      {5, PlaceStatus::DuplicateKey, "0x00000100", "0X00A10002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const TreeItem item = Nth("Weapons", c.index);
    ASSERT_EQ(m_oHarness.tree.m_mapDetails.count(item), 1u);
    const PlaceDetails& d = m_oHarness.tree.m_mapDetails.at(item);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.offsetText, c.offset);
    EXPECT_EQ(d.valueText, c.value);
    EXPECT_EQ(m_oHarness.tree.m_mapTooltips.at(item), d.ToolTip());
  }
  EXPECT_EQ(m_oHarness.dlg.Status().places, 6u);
  EXPECT_EQ(m_oHarness.dlg.Status().problems, 4u);
  EXPECT_EQ(m_oHarness.prompts.status.counts.substr(0, 18), "6 places, 4 not ok");
  EXPECT_EQ(m_oHarness.prompts.status.form, "plain map");
  EXPECT_EQ(m_oHarness.prompts.status.catalogue, "Catalogue: " + m_oDir.File("kinds.ini"));
}

TEST_F(PlaceTest, TheListShowsWhatThePlaceHolds) {
  // After the open nothing is selected: no entry, and no pick taken.
  EXPECT_EQ(m_oHarness.list.selected, -1);
  EXPECT_FALSE(m_oHarness.list.enabled);
  struct Case {
    std::string name;
    TreeItem item;
    std::string shown;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"a place holding an entry", Nth("Weapons", 0), "[Weapons] Sidearm", true},
      {"a place no entry carries", Nth("Weapons", 2), "", true},
      {"again one holding an entry", Nth("Weapons", 1), "[Weapons] Sidearm", true},
      {"a place outside the map", Nth("Weapons", 3), "", true},
      {"a place without a usable value", Nth("Weapons", 4), "", true},
      {"a category", m_oHarness.tree.Root("Weapons"), "", false},
      {"nothing", kNoItem, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_oHarness.tree.Select(m_oHarness.dlg,
                           Nth("Weapons", 0));  // the list shows an entry before each case
    ASSERT_EQ(m_oHarness.list.SelectedText(), "[Weapons] Sidearm");
    m_oHarness.tree.Select(m_oHarness.dlg, c.item);
    EXPECT_EQ(m_oHarness.list.SelectedText(), c.shown);
    EXPECT_EQ(m_oHarness.list.enabled, c.enabled);
  }
  // From a place no entry carries the user picks what it should hold, and the list follows.
  m_oHarness.tree.Select(m_oHarness.dlg, Nth("Weapons", 2));
  m_oHarness.list.Pick(m_oHarness.dlg, "[Weapons] Carbine");
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Weapons] Carbine");
  EXPECT_EQ(m_oHarness.tree.m_mapDetails.at(Nth("Weapons", 2)).status, PlaceStatus::Ok);
  EXPECT_EQ(m_oHarness.dlg.Status().problems, 3u);
}

// A repeated key is one thing in the window as in the command-line tool: a pick of its entry
// writes what the reader answers for it, its first line's identifier; the undo text, the label
// and the list all name that line; the list's entry and the place say the key is repeated.
TEST_F(PlaceTest, ARepeatedKeyIsItsFirstLineEverywhere) {
  ASSERT_EQ(m_oHarness.list.notes.size(), 1u);
  ASSERT_EQ(m_oHarness.list.notes.count("[Weapons] carbine"), 1u);
  EXPECT_NE(m_oHarness.list.notes.at("[Weapons] carbine").find("Duplicate key"), std::string::npos);
  EXPECT_NE(
      m_oHarness.list.notes.at("[Weapons] carbine").find("its first line, [Weapons] Carbine,"),
      std::string::npos);
  EXPECT_EQ(m_oHarness.tree.m_mapDetails.at(Nth("Weapons", 5)).status, PlaceStatus::DuplicateKey);

  const TreeItem sidearm = Nth("Weapons", 1);
  m_oHarness.tree.Select(m_oHarness.dlg, sidearm);
  // Picked by its place in the list: the list's own search ignores letter case.
  const std::vector<std::string> texts = m_oHarness.list.Texts();
  const auto repeated = std::find(texts.begin(), texts.end(), "[Weapons] carbine");
  ASSERT_NE(repeated, texts.end());
  m_oHarness.list.selected = static_cast<int>(repeated - texts.begin());
  m_oHarness.dlg.OnChangeTo();
  EXPECT_EQ(m_oHarness.dlg.Image().ReadMapDword(0x104), 0x00A10001u);
  EXPECT_EQ(m_oHarness.dlg.UndoText(), "Sidearm: [Weapons] Sidearm -> [Weapons] Carbine");
  EXPECT_EQ(m_oHarness.tree.GetItemText(sidearm).value_or(""), "Sidearm -> [Weapons] Carbine");
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Weapons] Carbine");
}

// A catalogue corrected on disk to the same length, its time kept (cp -p, a FAT clock tick):
// Reload Catalogue reads what the file now says, and the next pick writes at the new offset.
TEST_F(PlaceTest, ReloadReadsTheFileWhateverItsStamp) {
  const std::string path = m_oDir.File("kinds.ini");
  const auto time = std::filesystem::last_write_time(path);
  std::string corrected = kKinds;
  const std::size_t at = corrected.find("Sidearm=0x00000104");
  ASSERT_NE(at, std::string::npos);
  corrected.replace(at, 18, "Sidearm=0x00000108");
  WriteFileText(path, corrected);
  std::filesystem::last_write_time(path, time);
  ASSERT_EQ(std::filesystem::file_size(path), std::string(kKinds).size());

  m_oHarness.dlg.OnReloadCatalogue();
  const TreeItem sidearm = Nth("Weapons", 1);
  m_oHarness.tree.Select(m_oHarness.dlg, sidearm);
  EXPECT_EQ(m_oHarness.tree.m_mapDetails.at(sidearm).offsetText, "0x00000108");
  m_oHarness.list.Pick(m_oHarness.dlg, "[Weapons] Orphan");
  EXPECT_EQ(m_oHarness.dlg.Image().ReadMapDword(0x108), 0x00A10003u);
  EXPECT_EQ(m_oHarness.dlg.Image().ReadMapDword(0x104), 0x00A10002u);
}

TEST_F(PlaceTest, UnusableEntriesAreMarkedAndPickingOneSaysWhy) {
  EXPECT_EQ(m_oHarness.list.unusable.size(), 1u);
  ASSERT_EQ(m_oHarness.list.unusable.count("[Weapons] Broken"), 1u);
  EXPECT_NE(m_oHarness.list.unusable.at("[Weapons] Broken").find("writes nothing"),
            std::string::npos);
  m_oHarness.tree.Select(m_oHarness.dlg, Nth("Weapons", 0));
  m_oHarness.list.Pick(m_oHarness.dlg, "[Weapons] Broken");
  EXPECT_FALSE(m_oHarness.dlg.IsModified());
  ASSERT_EQ(m_oHarness.prompts.statusMessages.size(), 1u);
  EXPECT_EQ(m_oHarness.prompts.statusMessages.back(),
            "[Weapons] Broken has no usable value in the catalogue: nothing was written.");
  EXPECT_EQ(m_oHarness.list.SelectedText(),
            "[Weapons] Sidearm");  // the refresh shows what it holds
}

TEST_F(PlaceTest, ChosenCatalogueServesUntilAnotherMapIsOpened) {
  WriteFileText(m_oDir.File("other.ini"), "[Vehicles]\nRover=0x00000100, 0x00A10002\n");
  m_oHarness.prompts.cataloguePaths.push_back(m_oDir.File("other.ini"));
  m_oHarness.dlg.OnOpenCatalogue();
  ASSERT_EQ(m_oHarness.tree.Roots().size(), 1u);
  EXPECT_EQ(m_oHarness.tree.Text(m_oHarness.tree.Find("Vehicles", "Rover")),
            "Rover -> [Vehicles] Rover");
  EXPECT_EQ(m_oHarness.prompts.status.catalogue, "Catalogue (chosen): " + m_oDir.File("other.ini"));
  EXPECT_TRUE(m_oHarness.dlg.Status().chosenByUser);

  // Cancelling the dialog changes nothing.
  m_oHarness.prompts.cataloguePaths.push_back(std::nullopt);
  m_oHarness.dlg.OnOpenCatalogue();
  EXPECT_EQ(m_oHarness.tree.Roots().size(), 1u);

  // Another map: the search again.
  m_oHarness.Open(m_oDir.File("kinds.map"));
  EXPECT_EQ(m_oHarness.tree.Roots().size(), 1u);
  EXPECT_NE(m_oHarness.tree.Root("Weapons"), kNoItem);
  EXPECT_EQ(m_oHarness.prompts.status.catalogue, "Catalogue: " + m_oDir.File("kinds.ini"));
}

TEST_F(PlaceTest, ReloadReadsTheCatalogueAgainAndKeepsTheSelection) {
  m_oHarness.tree.Select(m_oHarness.dlg,
                         Nth("Weapons", 2));  // Orphan, holding what no entry carries
  EXPECT_EQ(m_oHarness.tree.m_mapDetails.at(Nth("Weapons", 2)).status, PlaceStatus::NoMatch);
  WriteFileText(m_oDir.File("kinds.ini"),
                std::string(kKinds) + "[Odd]\nBeef=0x00000300, 0xDEADBEEF\n");
  m_oHarness.dlg.OnReloadCatalogue();
  ASSERT_EQ(m_oHarness.tree.Roots().size(), 2u);
  const TreeItem orphan = m_oHarness.tree.GetSelectedItem();
  ASSERT_NE(orphan, kNoItem);
  EXPECT_EQ(m_oHarness.tree.Text(orphan), "Orphan -> [Odd] Beef");
  EXPECT_EQ(m_oHarness.tree.m_mapDetails.at(orphan).status, PlaceStatus::Ok);
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Odd] Beef");
  EXPECT_TRUE(m_oHarness.list.enabled);
  EXPECT_EQ(m_oHarness.dlg.Status().places, 7u);
}

TEST(PlaceWithoutCatalogueTest, SaysWhereItLookedOnce) {
  TempDir dir;
  WriteFileBytes(dir.File("lonely.map"), PlainMap("lonely", 0x1000, {}));
  Harness h{dir.File("start")};
  h.Open(dir.File("lonely.map"));
  EXPECT_TRUE(h.tree.Roots().empty());
  const std::string lookedIn =
      "looked for lonely.ini in " + dir.File("start") + " and " + dir.Path().string();
  EXPECT_EQ(h.prompts.status.catalogue, "No catalogue: " + lookedIn);
  EXPECT_NE(h.tree.m_strEmptyText.find(lookedIn), std::string::npos) << h.tree.m_strEmptyText;
  EXPECT_EQ(h.prompts.statusMessages,
            (std::vector<std::string>{"This map has no catalogue: " + lookedIn + "."}));
  // Reloading without a catalogue still has none, and says so again only because it was asked.
  h.dlg.OnReloadCatalogue();
  EXPECT_EQ(h.prompts.statusMessages.size(), 2u);
  EXPECT_EQ(h.prompts.statusMessages.back(), "No catalogue found.");
}

TEST(PlaceWithoutMapTest, CatalogueCommandsNeedAMap) {
  TempDir dir;
  Harness h{dir.Path().string()};
  h.dlg.OnOpenCatalogue();  // asks nothing: ScriptedPrompts would fail on an unexpected question
  h.dlg.OnReloadCatalogue();
  EXPECT_TRUE(h.tree.Roots().empty());
  EXPECT_TRUE(h.prompts.statusMessages.empty());
}

}  // namespace
}  // namespace orvane::editor::test
