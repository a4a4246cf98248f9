// The commands' one policy, as both windows show it: what is greyed before a map is open and
// after, the undo step's text in its label as the catalogue wrote it, and the keys; and the
// tree's pictures at the indices the catalogue hands out.
#include "editor/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/labels.h"
#include "editor/tree_pictures.h"
#include "editor_fixture.h"
#include "fake_controls.h"

namespace orvane::editor::test {
namespace {

using orvane::test::TempDir;
using orvane::test::WriteFileBytes;
using orvane::test::WriteFileText;

class CommandsStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(m_oDir.File("canyon01.ini"), orvane::example::CatalogueText());
    WriteFileBytes(m_strMapPath, WorkedExampleMap());
  }
  bool Enabled(CommandId command) { return DescribeCommand(command, m_oHarness.dlg).enabled; }

  TempDir m_oDir;
  std::string m_strMapPath = m_oDir.File("canyon01.map");
  Harness m_oHarness{m_oDir.Path().string()};
};

TEST_F(CommandsStateTest, WhatIsGreyedFollowsWhatTheCommandWouldDo) {
  struct Row {
    CommandId command;
    bool withoutMap;  // before any map is open
    bool opened;      // a map open, nothing picked
    bool picked;      // after a pick
  };
  const std::vector<Row> rows = {
      {CommandId::OpenMap, true, true, true},
      // The saves answer without a map with the message that says why.
      {CommandId::Save, true, true, true},
      {CommandId::SaveAs, true, true, true},
      {CommandId::SaveMapPlain, true, true, true},
      {CommandId::Compress, true, true, true},
      // Without a map they would do nothing at all.
      {CommandId::OpenCatalogue, false, true, true},
      {CommandId::ReloadCatalogue, false, true, true},
      {CommandId::Undo, false, false, true},
      {CommandId::Redo, false, false, false},
      {CommandId::RevertPlace, false, false, true},
      {CommandId::Find, true, true, true},
      {CommandId::PendingChanges, true, true, true},
      // Export needs a place that differs from the file, Apply a map.
      {CommandId::ExportPatch, false, false, true},
      {CommandId::ApplyPatch, false, true, true},
      {CommandId::Quit, true, true, true},
  };
  const auto check = [&](const char* when, bool Row::*column) {
    SCOPED_TRACE(when);
    for (const Row& row : rows)
      EXPECT_EQ(Enabled(row.command), row.*column)
          << DescribeCommand(row.command, m_oHarness.dlg).label;
  };
  check("without a map", &Row::withoutMap);
  m_oHarness.Open(m_strMapPath);
  ASSERT_TRUE(m_oHarness.prompts.messages.empty());
  const TreeItem carbine = m_oHarness.tree.Find("Weapons", "Carbine");
  m_oHarness.tree.Select(m_oHarness.dlg, carbine);
  check("opened", &Row::opened);
  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
  check("picked", &Row::picked);
  m_oHarness.dlg.OnUndo();
  EXPECT_TRUE(Enabled(CommandId::Redo));
  EXPECT_FALSE(Enabled(CommandId::Undo));
  EXPECT_FALSE(Enabled(CommandId::ExportPatch));  // the pick undone is no change
}

TEST_F(CommandsStateTest, UndoAndRedoNameTheirStep) {
  EXPECT_EQ(DescribeCommand(CommandId::Undo, m_oHarness.dlg).label, "&Undo");
  EXPECT_EQ(DescribeCommand(CommandId::Redo, m_oHarness.dlg).label, "&Redo");
  m_oHarness.Open(m_strMapPath);
  m_oHarness.tree.Select(m_oHarness.dlg, m_oHarness.tree.Find("Weapons", "Carbine"));
  m_oHarness.list.Pick(m_oHarness.dlg, "[Vehicles] Rover");
  EXPECT_EQ(DescribeCommand(CommandId::Undo, m_oHarness.dlg).label,
            "&Undo Carbine: [Weapons] Sidearm -> [Vehicles] Rover");
  m_oHarness.dlg.OnUndo();
  EXPECT_EQ(DescribeCommand(CommandId::Undo, m_oHarness.dlg).label, "&Undo");
  EXPECT_EQ(DescribeCommand(CommandId::Redo, m_oHarness.dlg).label,
            "&Redo Carbine: [Weapons] Sidearm -> [Vehicles] Rover");
}

TEST(CommandLabels, AStepIsShownAsWritten) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "&Undo"},
      {"Gun: [A] B -> [C] D", "&Undo Gun: [A] B -> [C] D"},
      // A "&" would mark a mnemonic, a tab start the shortcut column.
      {"Carbine\t&Co: [Arms & Armour] X -> [Y] Z",
       "&Undo Carbine &&Co: [Arms && Armour] X -> [Y] Z"},
      {"&&", "&Undo &&&&"},
      {"Zo\xC3\xAB", "&Undo Zo\xC3\xAB"},  // other bytes as they are
  };
  for (const auto& [step, label] : cases)
    EXPECT_EQ(StepLabel("&Undo", step), label) << step;
}

TEST_F(CommandsStateTest, EachCommandHasItsKeys) {
  const auto keys = [&](CommandId command) {
    std::vector<std::string> texts;
    for (const Shortcut& shortcut : DescribeCommand(command, m_oHarness.dlg).shortcuts)
      texts.push_back(shortcut.Text());
    return texts;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys(CommandId::OpenMap), (Keys{"Ctrl+O"}));
  EXPECT_EQ(keys(CommandId::Save), (Keys{"Ctrl+S"}));
  EXPECT_EQ(keys(CommandId::SaveAs), (Keys{"Ctrl+Shift+S"}));
  EXPECT_EQ(keys(CommandId::ReloadCatalogue), (Keys{"F5"}));
  EXPECT_EQ(keys(CommandId::Undo), (Keys{"Ctrl+Z"}));
#ifdef _WIN32
  EXPECT_EQ(keys(CommandId::Redo), (Keys{"Ctrl+Y", "Ctrl+Shift+Z"}));
#else
  EXPECT_EQ(keys(CommandId::Redo), (Keys{"Ctrl+Shift+Z", "Ctrl+Y"}));
#endif
  EXPECT_EQ(keys(CommandId::Find), (Keys{"Ctrl+F"}));
  EXPECT_EQ(keys(CommandId::Quit), (Keys{"Ctrl+Q"}));
  EXPECT_EQ(keys(CommandId::RevertPlace), Keys{});
  EXPECT_EQ(keys(CommandId::OpenCatalogue), Keys{});
}

TEST(TreePictures, EachCategoryImageIndexShowsItsPicture) {
  const auto order = TreePicturesInOrder();
  EXPECT_EQ(order[0], TreePicture::Arrow);  // what a selected item shows
  const std::vector<std::pair<std::string, TreePicture>> cases = {
      {"Weapons", TreePicture::Weapon},      {"Vehicles", TreePicture::Vehicle},
      {"Equipment", TreePicture::Equipment}, {"Projectiles", TreePicture::Projectile},
      {"Spawn Points", TreePicture::Other},  {"WEAPONS", TreePicture::Weapon},
  };
  for (const auto& [section, picture] : cases) {
    const int index = CategoryImage(section);
    ASSERT_GE(index, 0);
    ASSERT_LT(static_cast<std::size_t>(index), order.size());
    EXPECT_EQ(order[static_cast<std::size_t>(index)], picture) << section;
  }
}

}  // namespace
}  // namespace orvane::editor::test
