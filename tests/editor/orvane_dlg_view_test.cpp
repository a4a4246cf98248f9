// What the window shows against what an edit reaches: a pick only for a selected place the user
// can see, a filter that hides the selected place taking the selection, a raw identifier typed
// for the place, the filter emptied for another map, open categories kept over a reload, and the
// status bar's counts being the catalogue check's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_check.h"
#include "catalogue/profile_file.h"
#include "editor_fixture.h"
#include "fake_controls.h"
#include "map/map_io.h"

namespace orvane::editor::test {
namespace {

using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;

constexpr std::uint32_t kCarbine = 0x0004F120;
constexpr std::uint32_t kRoverId = 0x00B20001;

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(m_oDir.File("canyon01.ini"), orvane::example::CatalogueText());
    WriteFileBytes(m_strMapPath, WorkedExampleMap());
    m_oHarness.Open(m_strMapPath);
    ASSERT_TRUE(m_oHarness.prompts.messages.empty());
    m_hCarbine = m_oHarness.tree.Find("Weapons", "Carbine");
    ASSERT_NE(m_hCarbine, kNoItem);
  }
  std::uint32_t Held() const { return m_oHarness.dlg.Image().ReadMapDword(kCarbine); }

  TempDir m_oDir;
  std::string m_strMapPath = m_oDir.File("canyon01.map");
  Harness m_oHarness{m_oDir.Path().string()};
  TreeItem m_hCarbine = kNoItem;
};

// However the selected place went out of sight, the list takes no pick and nothing is written.
TEST_F(ViewTest, APlaceOutOfSightTakesNoPick) {
  struct Case {
    const char* name;
    void (*hide)(Harness&, TreeItem);
  };
  const Case cases[] = {
      // A click on empty space: the tree has no selection any more, and says so.
      {"highlight cleared", [](Harness& w, TreeItem) { w.tree.Select(w.dlg, kNoItem); }},
      // The filter hides the place itself, or its whole category.
      {"item filtered",
       [](Harness& w, TreeItem item) {
         w.tree.m_mapHidden.insert(item);
         w.dlg.OnShownPlacesChanged();
       }},
      {"category filtered",
       [](Harness& w, TreeItem item) {
         w.tree.m_mapHidden.insert(w.tree.GetParentItem(item));
         w.dlg.OnShownPlacesChanged();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_oHarness.tree.m_mapHidden.clear();
    m_oHarness.tree.Select(m_oHarness.dlg, m_hCarbine);
    ASSERT_TRUE(m_oHarness.list.enabled);
    const std::uint32_t before = Held();
    c.hide(m_oHarness, m_hCarbine);
    EXPECT_EQ(m_oHarness.tree.GetSelectedItem(), kNoItem);
    EXPECT_FALSE(m_oHarness.list.enabled);
    EXPECT_EQ(m_oHarness.list.selected, -1);
    // A pick that reaches the handler anyway (a list that ignores being disabled) writes
    // nothing, and nor does a raw identifier.
    m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
    m_oHarness.dlg.OnChangeToIdentifier(0x12345678u);
    EXPECT_EQ(Held(), before);
    EXPECT_FALSE(m_oHarness.dlg.IsModified());
    EXPECT_FALSE(m_oHarness.dlg.CanUndo());
  }
}

// Even a selection the tree still reports is no place to write to once it is out of sight.
TEST_F(ViewTest, AHiddenSelectionIsNeverWritten) {
  m_oHarness.tree.Select(m_oHarness.dlg, m_hCarbine);
  m_oHarness.tree.m_mapHidden.insert(m_hCarbine);  // hidden, the window not yet having said so
  const std::uint32_t before = Held();
  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
  EXPECT_EQ(Held(), before);
  EXPECT_FALSE(m_oHarness.list.enabled);
}

TEST_F(ViewTest, AFilterThatKeepsThePlaceShownKeepsTheSelection) {
  m_oHarness.tree.Select(m_oHarness.dlg, m_hCarbine);
  m_oHarness.tree.m_mapHidden.insert(m_oHarness.tree.Find("Vehicles", "Rover"));
  m_oHarness.dlg.OnShownPlacesChanged();
  EXPECT_EQ(m_oHarness.tree.GetSelectedItem(), m_hCarbine);
  EXPECT_TRUE(m_oHarness.list.enabled);
  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
  EXPECT_EQ(Held(), kRoverId);
}

// Undo of an edit to a place the filter now hides changes the bytes but selects nothing unseen.
TEST_F(ViewTest, UndoOntoAHiddenPlaceLeavesNoSelection) {
  m_oHarness.tree.Select(m_oHarness.dlg, m_hCarbine);
  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
  m_oHarness.tree.m_mapHidden.insert(m_hCarbine);
  m_oHarness.dlg.OnShownPlacesChanged();
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(Held(), 0x00A10002u);
  EXPECT_EQ(m_oHarness.tree.GetSelectedItem(), kNoItem);
  EXPECT_FALSE(m_oHarness.list.enabled);
  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
  EXPECT_EQ(Held(), 0x00A10002u);
}

TEST_F(ViewTest, ARawIdentifierIsWrittenAsOneStep) {
  m_oHarness.tree.Select(m_oHarness.dlg, m_hCarbine);
  m_oHarness.dlg.OnChangeToIdentifier(0x00C30099u);
  EXPECT_EQ(Held(), 0x00C30099u);
  EXPECT_TRUE(m_oHarness.dlg.IsModified());
  EXPECT_EQ(m_oHarness.dlg.UndoText(), "Carbine: [Weapons] Sidearm -> 0X00C30099");
  // No entry carries it: the place says so, and the list claims no entry.
  EXPECT_EQ(m_oHarness.tree.m_mapDetails.at(m_hCarbine).status, PlaceStatus::NoMatch);
  EXPECT_EQ(m_oHarness.list.selected, -1);
  // One that an entry carries is labelled with it.
  m_oHarness.dlg.OnChangeToIdentifier(kRoverId);
  EXPECT_EQ(m_oHarness.tree.Text(m_hCarbine), "Carbine -> [Vehicles] Rover");
  EXPECT_EQ(m_oHarness.list.SelectedText(), "[Vehicles] Rover");
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(Held(), 0x00C30099u);
}

TEST(IdentifierEntryTest, ReadsOnlyAHexIdentifier) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  const Case cases[] = {
      {"0x00B20001", 0x00B20001u},
      {"0XDEADBEEF", 0xDEADBEEFu},
      {"  0xabc\t", 0xABCu},
      {"0x0", 0u},
      {"0x", std::nullopt},
      {"0x123456789", std::nullopt},
      {"00B20001", std::nullopt},
      {"0x12G4", std::nullopt},
      {"[Vehicles] Rover", std::nullopt},
      {"", std::nullopt},
      {"0x1 2", std::nullopt},
      {"-0x1", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseIdentifierEntry(c.text), c.value) << c.text;
}

TEST_F(ViewTest, AnotherMapEmptiesTheFilterAndAReloadKeepsIt) {
  EXPECT_EQ(m_oHarness.prompts.filterClears, 1);
  m_oHarness.dlg.OnReloadCatalogue();
  EXPECT_EQ(m_oHarness.prompts.filterClears, 1);
  // A failed open leaves the open map, and its filter, as they were.
  m_oHarness.Open(m_oDir.File("missing.map"));
  EXPECT_EQ(m_oHarness.prompts.filterClears, 1);
  m_oHarness.Open(m_strMapPath);
  EXPECT_EQ(m_oHarness.prompts.filterClears, 2);
}

TEST_F(ViewTest, AReloadKeepsTheOpenCategoriesOpen) {
  const TreeItem vehicles = m_oHarness.tree.Root("Vehicles");
  m_oHarness.tree.SetExpanded(vehicles, true);
  m_oHarness.dlg.OnReloadCatalogue();
  std::vector<std::string> open;
  for (const TreeItem root : m_oHarness.tree.Roots())
    if (m_oHarness.tree.IsExpanded(root))
      open.push_back(m_oHarness.tree.Text(root));
  EXPECT_EQ(open, std::vector<std::string>{"Vehicles"});
  // Opening a map shows every category as the fill gives it: closed.
  m_oHarness.Open(m_strMapPath);
  for (const TreeItem root : m_oHarness.tree.Roots())
    EXPECT_FALSE(m_oHarness.tree.IsExpanded(root)) << m_oHarness.tree.Text(root);
}

TEST_F(ViewTest, TheTrailingBytesNoteIsInformation) {
  // A compressed copy of the map with bytes after its stream.
  const std::string compressed = m_oDir.File("tail.map");
  ASSERT_EQ(SaveMapFileAs(m_oHarness.dlg.Image(), compressed, MapForm::Compressed, {}, nullptr),
            MapSaveResult::Saved);
  Bytes file = orvane::test::ReadFileBytes(compressed);
  file.insert(file.end(), {1, 2, 3});
  WriteFileBytes(compressed, file);
  m_oHarness.Open(compressed);
  ASSERT_EQ(m_oHarness.prompts.informations.size(), 1u);
  EXPECT_NE(m_oHarness.prompts.informations[0].find("3 bytes after its compressed body"),
            std::string::npos);
}

// The status bar's check counts are what the command-line check counts for the same catalogue
// and map file; the places' verdicts are counted apart.
TEST(StatusCountTest, TheCheckCountsAreTheChecksOwn) {
  TempDir dir;
  // Errors: Upper's value, Half's overlap with Carbine, the line without "=", the repeated key;
  // warnings: Short's form, Half's alignment, Rover's identifier, and the three places holding
  // what no entry carries (Short, Half, Rover).
  const std::string catalogue =
      "[Weapons]\n"
      "Carbine=0x00000100, 0x00A10001\n"
      "Short=0x108, 0xA10002\n"
      "Upper=0X0000010C, 0x00A10003\n"
      "Half=0x00000102, 0x00A10004\n"
      "carbine=0x00000110, 0x00A10005\n"
      "no entry\n"
      "[Vehicles]\n"
      "Rover=0x00000114, 0x00A10001\n";
  WriteFileText(dir.File("c.ini"), catalogue);
  const std::string mapPath = dir.File("c.map");
  WriteFileBytes(mapPath, PlainMap("c", 0x1000, {{0x100, 0x00A10001}}));
  Harness h{dir.Path().string()};
  h.Open(mapPath);

  MapImage image;
  ASSERT_EQ(LoadMapFile(image, mapPath, {}, nullptr), MapLoadResult::Loaded);
  const std::vector<CatalogueFinding> findings = CheckCatalogue(catalogue, &image);
  EXPECT_EQ(h.dlg.Status().checkErrors, CountFindings(findings, FindingSeverity::Error));
  EXPECT_EQ(h.dlg.Status().checkWarnings, CountFindings(findings, FindingSeverity::Warning));
  EXPECT_EQ(h.prompts.status.counts, "6 places, 5 not ok; catalogue check: 4 errors, 6 warnings");

  // An edit: the places' count follows it; the check's counts are said to be the saved file's.
  h.tree.Select(h.dlg, h.tree.Find("Vehicles", "Rover"));
  h.list.Pick(h.dlg, "[Weapons] Carbine");
  EXPECT_EQ(h.prompts.status.counts,
            "6 places, 4 not ok; catalogue check of the saved map: 4 errors, 6 warnings");
  // Saved: the check's counts are those of the file now.
  h.dlg.OnSave();
  EXPECT_EQ(h.prompts.status.counts, "6 places, 4 not ok; catalogue check: 4 errors, 5 warnings");
  ASSERT_EQ(LoadMapFile(image, mapPath, {}, nullptr), MapLoadResult::Loaded);
  EXPECT_EQ(CountFindings(CheckCatalogue(catalogue, &image), FindingSeverity::Warning), 5u);
}

}  // namespace
}  // namespace orvane::editor::test
