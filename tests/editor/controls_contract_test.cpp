// The controls contract (see controls_contract.h), as GoogleTest cases over whichever controls
// the test program links.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "editor/controls_contract.h"

namespace orvane::editor::contract {
namespace {

using Texts = std::vector<std::string>;

class ControlsContract : public ::testing::Test {
 protected:
  void SetUp() override { m_pControls = MakeControlsUnderTest(); }

  ControlsUnderTest& C() { return *m_pControls; }
  IItemTree& Tree() { return m_pControls->Tree(); }
  IChoiceList& List() { return m_pControls->List(); }

  Texts ListTexts() {
    Texts texts;
    for (int i = 0;; ++i) {
      if (List().GetEntry(i) == kNoEntry && List().GetText(i).empty())
        break;
      texts.push_back(List().GetText(i));
    }
    return texts;
  }

 private:
  std::unique_ptr<ControlsUnderTest> m_pControls;
};

// ---- The choice list's order: bytes compared with A-Z folded, equals in insertion order -------

struct SortCase {
  const char* name;
  Texts added;
  Texts shown;
};

TEST_F(ControlsContract, ListOrderIsBytesWithLettersFolded) {
  const std::vector<SortCase> cases = {
      {"example labels",
       {"[Weapons] Carbine", "[Weapons] Sidearm", "[Vehicles] Rover", "[Vehicles] Transport",
        "[Projectiles] Grenade", "[Equipment] Medkit", "[Spawn Points] North"},
       {"[Equipment] Medkit", "[Projectiles] Grenade", "[Spawn Points] North", "[Vehicles] Rover",
        "[Vehicles] Transport", "[Weapons] Carbine", "[Weapons] Sidearm"}},
      {"case plays no part",
       {"beta", "Alpha", "ALPHA2", "alpha1", "Beta0"},
       {"Alpha", "alpha1", "ALPHA2", "beta", "Beta0"}},
      {"equal but for case keep the order they came in",
       {"b", "KEY", "a", "key", "Key"},
       {"a", "b", "KEY", "key", "Key"}},
      {"duplicates stand side by side", {"[S] K", "[A] A", "[S] K"}, {"[A] A", "[S] K", "[S] K"}},
      // Punctuation sorts by its byte, and a capital counts as its small letter: "_" (0x5F)
      // before "A" (as "a", 0x61), "[" (0x5B) before "_", "-" (0x2D) before letters.
      {"punctuation by byte value",
       {"b", "A", "_a", "[x]", "ab", "a-b"},
       {"[x]", "_a", "A", "a-b", "ab", "b"}},
      {"a prefix before what it begins",
       {"[W] Gun2", "[W] Gun", "[W] Gun "},
       {"[W] Gun", "[W] Gun ", "[W] Gun2"}},
      // Bytes above 0x7F compare unsigned and are not folded.
      {"high bytes after ASCII, not folded",
       {"\xE9t\xE9", "zed", "\xC9t\xE9", "Abc"},
       {"Abc", "zed", "\xC9t\xE9", "\xE9t\xE9"}},
      {"digits before letters, spaces before digits",
       {"[W] a", "[W] 1", "[W]  "},
       {"[W]  ", "[W] 1", "[W] a"}},
  };
  // Added one by one, and as a fill adds them: all of them with drawing held back.
  for (const bool held : {false, true})
    for (const SortCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (held ? ", drawing held back" : ""));
      List().ResetContent();
      if (held)
        List().SetRedraw(false);
      for (std::size_t i = 0; i < c.added.size(); ++i)
        List().AddString(c.added[i], static_cast<EntryRef>(i));
      if (held)
        List().SetRedraw(true);
      EXPECT_EQ(ListTexts(), c.shown);
      // And the control shows them in that order (ASCII reads the same in every code page).
      const bool ascii = std::all_of(c.shown.begin(), c.shown.end(), [](const std::string& t) {
        return std::all_of(t.begin(), t.end(), [](char ch) { return (ch & 0x80) == 0; });
      });
      for (int i = 0; ascii && i < static_cast<int>(c.shown.size()); ++i)
        EXPECT_EQ(C().ShownEntryText(i), c.shown[static_cast<std::size_t>(i)]) << i;
      // Each entry still carries the number it was added with, whatever the sort did with it.
      std::vector<bool> seen(c.added.size(), false);
      for (int i = 0; i < static_cast<int>(c.shown.size()); ++i) {
        const EntryRef entry = List().GetEntry(i);
        ASSERT_LT(entry, c.added.size());
        EXPECT_EQ(c.added[entry], List().GetText(i));
        EXPECT_FALSE(seen[entry]);
        seen[entry] = true;
      }
    }
}

TEST_F(ControlsContract, EntriesAddedWhileDrawingIsHeldBackAreThereAtOnce) {
  List().AddString("[W] m", 0);
  List().AddString("[W] z", 1);
  List().SetCurSel(1);
  List().SetRedraw(false);
  List().AddString("[W] a", 2);
  List().AddString("[W] M", 3);
  List().AddString("[W] zz", 4);
  List().AddString("[W] Z", 6);  // equal to the selected one: after it
  // Read while still held back: every entry in its place, the selection on the same entry.
  EXPECT_EQ(List().FindStringExact("[w] a"), 0);
  EXPECT_EQ(List().GetEntry(List().GetCurSel()), EntryRef{1});
  List().AddString("[W] b", 5);
  EXPECT_EQ(List().GetEntry(List().GetCurSel()), EntryRef{1});
  List().SetRedraw(true);
  EXPECT_EQ(List().GetEntry(List().GetCurSel()), EntryRef{1});
  EXPECT_EQ(ListTexts(), (Texts{"[W] a", "[W] b", "[W] m", "[W] M", "[W] z", "[W] Z", "[W] zz"}));
  const std::vector<EntryRef> order = {2, 5, 0, 3, 1, 6, 4};
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    EXPECT_EQ(List().GetEntry(i), order[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(C().ShownEntryText(i), ListTexts()[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(C().ListEvents(), 0);
}

TEST_F(ControlsContract, EqualButForCaseEntriesKeepTheirNumbersInOrder) {
  const std::vector<std::pair<std::string, EntryRef>> added = {
      {"[W] gun", 10}, {"[A] x", 11}, {"[W] GUN", 12}, {"[W] Gun", 13}, {"[W] gun", 14}};
  for (const auto& [text, entry] : added)
    List().AddString(text, entry);
  const std::vector<EntryRef> order = {11, 10, 12, 13, 14};
  for (int i = 0; i < static_cast<int>(order.size()); ++i)
    EXPECT_EQ(List().GetEntry(i), order[static_cast<std::size_t>(i)]) << i;
}

// ---- Exact search: the whole text, A-Z folded, the first equal entry ---------------------------

TEST_F(ControlsContract, FindStringExactIgnoresLetterCaseOnly) {
  for (const char* text :
       {"[Weapons] Carbine", "[Vehicles] Rover", "[WEAPONS] CARBINE", "[Equipment] Medkit",
        "[Armes] \xC9p\xE9"
        "e"})
    List().AddString(text, kNoEntry);
  // Shown: [Armes] ..., [Equipment] Medkit, [Vehicles] Rover, [Weapons] Carbine, [WEAPONS] CARBINE
  const std::vector<std::pair<std::string, int>> cases = {
      {"[Vehicles] Rover", 2},
      {"[VEHICLES] rover", 2},
      {"[weapons] carbine", 3},
      {"[WEAPONS] CARBINE", 3},
      {"[Vehicles] Rov", -1},
      {"[Vehicles] Rover2", -1},
      {"", -1},
      {"[Armes] \xC9p\xE9"
       "e",
       0},
      {"[ARMES] \xC9P\xE9"
       "E",
       0},
      {"[Armes] \xE9p\xE9"
       "e",
       -1},  // bytes above 0x7F are not folded
  };
  for (const auto& [sought, index] : cases)
    EXPECT_EQ(List().FindStringExact(sought), index) << sought;
}

// ---- Selection from code is silent, and the user's steps are events ---------------------------

TEST_F(ControlsContract, ListSelectionFromCodeRaisesNothing) {
  List().AddString("b", 1);
  List().AddString("a", 0);
  EXPECT_EQ(List().GetCurSel(), -1);  // adding selects nothing
  List().SetCurSel(1);
  EXPECT_EQ(List().GetCurSel(), 1);
  EXPECT_EQ(List().GetText(List().GetCurSel()), "b");
  List().AddString("0", 2);  // before the selection: the same entry stays selected
  EXPECT_EQ(List().GetText(List().GetCurSel()), "b");
  List().AddString("c", 3);  // after it
  EXPECT_EQ(List().GetText(List().GetCurSel()), "b");
  List().SetCurSel(-1);
  EXPECT_EQ(List().GetCurSel(), -1);
  List().SetCurSel(2);
  List().SetCurSel(7);  // outside the list: nothing selected
  EXPECT_EQ(List().GetCurSel(), -1);
  List().SetRedraw(false);
  List().SetRedraw(true);
  EXPECT_EQ(C().ListEvents(), 0);

  List().ResetContent();
  EXPECT_EQ(List().GetCurSel(), -1);
  EXPECT_EQ(List().GetText(0), "");
  EXPECT_EQ(List().GetText(-1), "");
  EXPECT_EQ(List().GetEntry(0), kNoEntry);
  EXPECT_EQ(List().GetEntry(-1), kNoEntry);
  EXPECT_EQ(C().ListEvents(), 0);
}

TEST_F(ControlsContract, UserStepThroughTheListIsOneEventEach) {
  for (const char* text : {"c", "a", "b"})
    List().AddString(text, kNoEntry);
  List().SetCurSel(0);
  C().UserStepsListDown();
  EXPECT_EQ(C().ListEvents(), 1);
  EXPECT_EQ(List().GetCurSel(), 1);
  C().UserStepsListDown();
  EXPECT_EQ(C().ListEvents(), 2);
  EXPECT_EQ(List().GetText(List().GetCurSel()), "c");
}

TEST_F(ControlsContract, TreeChangesFromCodeRaiseNoSelectionEvent) {
  const TreeItem root = Tree().InsertItem(kNoItem, "Weapons", 3, kNoEntry);
  const TreeItem a = Tree().InsertItem(root, "Carbine", 3, 0);
  const TreeItem b = Tree().InsertItem(root, "Sidearm", 3, 1);
  Tree().SelectItem(a);
  EXPECT_EQ(Tree().GetSelectedItem(), a);
  Tree().SetItemText(a, "Carbine -> [Weapons] Sidearm");
  Tree().SetItemText(root, "Weapons2");
  Tree().InsertItem(root, "Later", 3, 2);
  Tree().SelectItem(b);
  EXPECT_EQ(Tree().GetSelectedItem(), b);
  Tree().SetRedraw(false);
  Tree().SetRedraw(true);
  EXPECT_EQ(C().TreeEvents(), 0);
  // Deleting the selected item changes the selection, and still raises nothing.
  Tree().DeleteAllItems();
  EXPECT_EQ(Tree().GetSelectedItem(), kNoItem);
  EXPECT_EQ(Tree().GetRootItem(), kNoItem);
  EXPECT_EQ(C().TreeEvents(), 0);
}

// The logic takes the selection away from a place out of sight, and asks what is shown.
TEST_F(ControlsContract, ClearingTheSelectionRaisesNothingAndItemsAreShown) {
  const TreeItem root = Tree().InsertItem(kNoItem, "Weapons", 3, kNoEntry);
  const TreeItem a = Tree().InsertItem(root, "Carbine", 3, 0);
  Tree().SelectItem(a);
  EXPECT_TRUE(Tree().IsItemShown(a));
  EXPECT_TRUE(Tree().IsItemShown(root));
  EXPECT_FALSE(Tree().IsItemShown(kNoItem));
  Tree().ClearSelection();
  EXPECT_EQ(Tree().GetSelectedItem(), kNoItem);
  EXPECT_EQ(C().TreeEvents(), 0);
  Tree().DeleteAllItems();
  EXPECT_FALSE(Tree().IsItemShown(a));
}

// A category opened or closed by code is reported so; an item is no category.
TEST_F(ControlsContract, CategoriesOpenAndCloseFromCode) {
  const TreeItem root = Tree().InsertItem(kNoItem, "Weapons", 3, kNoEntry);
  const TreeItem a = Tree().InsertItem(root, "Carbine", 3, 0);
  EXPECT_FALSE(Tree().IsExpanded(root));
  Tree().SetExpanded(root, true);
  EXPECT_TRUE(Tree().IsExpanded(root));
  Tree().SetExpanded(a, true);
  EXPECT_FALSE(Tree().IsExpanded(a));
  Tree().SetExpanded(root, false);
  EXPECT_FALSE(Tree().IsExpanded(root));
  EXPECT_EQ(C().TreeEvents(), 0);
}

TEST_F(ControlsContract, UserStepInTheTreeIsOneEventCarryingTheItem) {
  const TreeItem root = Tree().InsertItem(kNoItem, "Weapons", 3, kNoEntry);
  const TreeItem a = Tree().InsertItem(root, "Carbine", 3, 0);
  const TreeItem b = Tree().InsertItem(root, "Sidearm", 3, 1);
  Tree().SelectItem(a);  // opens its category, so the next item shown is its sibling
  C().UserStepsTreeDown();
  EXPECT_EQ(C().TreeEvents(), 1);
  EXPECT_EQ(C().LastTreeEventItem(), b);
  EXPECT_EQ(Tree().GetSelectedItem(), b);
}

// ---- The tree's shape and its handles ---------------------------------------------------------

TEST_F(ControlsContract, TreeNavigation) {
  EXPECT_EQ(Tree().GetRootItem(), kNoItem);
  EXPECT_EQ(Tree().GetSelectedItem(), kNoItem);
  const TreeItem a = Tree().InsertItem(kNoItem, "A", 3, kNoEntry);
  const TreeItem b = Tree().InsertItem(kNoItem, "B", 5, kNoEntry);
  const TreeItem a1 = Tree().InsertItem(a, "a1", 3, 0);
  const TreeItem a2 = Tree().InsertItem(a, "a2", 3, 1);
  ASSERT_NE(a, kNoItem);
  ASSERT_NE(a1, kNoItem);
  EXPECT_EQ(Tree().GetRootItem(), a);
  EXPECT_EQ(Tree().GetNextSibling(a), b);
  EXPECT_EQ(Tree().GetNextSibling(b), kNoItem);
  EXPECT_EQ(Tree().GetChildItem(a), a1);
  EXPECT_EQ(Tree().GetNextSibling(a1), a2);
  EXPECT_EQ(Tree().GetNextSibling(a2), kNoItem);
  EXPECT_EQ(Tree().GetChildItem(b), kNoItem);
  EXPECT_EQ(Tree().GetChildItem(a1), kNoItem);
  EXPECT_EQ(Tree().GetParentItem(a2), a);
  EXPECT_EQ(Tree().GetParentItem(a), kNoItem);
  EXPECT_EQ(Tree().GetSelectedItem(), kNoItem);  // inserting selects nothing
}

TEST_F(ControlsContract, NoItemAndDeletedItemsAreRefusedNeverFollowed) {
  const TreeItem a = Tree().InsertItem(kNoItem, "A", 3, kNoEntry);
  const TreeItem a1 = Tree().InsertItem(a, "a1", 3, 7);
  Tree().DeleteAllItems();
  for (const TreeItem stale : {kNoItem, a, a1}) {
    EXPECT_EQ(Tree().GetItemText(stale), std::nullopt);
    EXPECT_EQ(Tree().GetItemEntry(stale), kNoEntry);
    EXPECT_EQ(Tree().GetParentItem(stale), kNoItem);
    EXPECT_EQ(Tree().GetChildItem(stale), kNoItem);
    EXPECT_EQ(Tree().GetNextSibling(stale), kNoItem);
    Tree().SetItemText(stale, "x");
    Tree().SetItemToolTip(stale, "x");
    Tree().SelectItem(stale);
    EXPECT_EQ(Tree().GetSelectedItem(), kNoItem);
  }
  EXPECT_EQ(Tree().InsertItem(a, "orphan", 3, 0), kNoItem);
  EXPECT_EQ(Tree().GetRootItem(), kNoItem);
  EXPECT_EQ(C().TreeEvents(), 0);
}

TEST_F(ControlsContract, TreeItemsKeepTheirEntry) {
  const TreeItem root = Tree().InsertItem(kNoItem, "W", 3, kNoEntry);
  const TreeItem gun = Tree().InsertItem(root, "Gun", 3, 0);
  const TreeItem heavy = Tree().InsertItem(root, "Gun ->Heavy", 3, 1);
  const TreeItem twin = Tree().InsertItem(root, "Gun", 3, 0xFFFFFFFEu);
  Tree().SetItemText(heavy, "Gun -> [W] a");
  EXPECT_EQ(Tree().GetItemEntry(root), kNoEntry);
  EXPECT_EQ(Tree().GetItemEntry(gun), EntryRef{0});
  EXPECT_EQ(Tree().GetItemEntry(heavy), EntryRef{1});
  EXPECT_EQ(Tree().GetItemEntry(twin), EntryRef{0xFFFFFFFEu});
}

// ---- Texts are bytes, kept exactly ------------------------------------------------------------

TEST_F(ControlsContract, TextsComeBackByteForByte) {
  const std::vector<std::string> texts = {
      "Carbine",
      "Zo\xC3\xAB",  // UTF-8
      "\xE9p\xE9"
      "e \xFF\x81\x80",        // not UTF-8, and bytes some code pages leave undefined
      std::string(1000, 'k'),  // never cut
      "tab\there, \"quotes\" & <angles>",
      " leading and trailing ",
  };
  const TreeItem root = Tree().InsertItem(kNoItem, "Root", 5, kNoEntry);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    const TreeItem item = Tree().InsertItem(root, text, 5, 0);
    EXPECT_EQ(Tree().GetItemText(item), std::optional<std::string>(text));
    Tree().SetItemText(item, text + " -> " + text);
    EXPECT_EQ(Tree().GetItemText(item), std::optional<std::string>(text + " -> " + text));
    List().ResetContent();
    List().AddString(text, 3);
    EXPECT_EQ(List().GetText(0), text);
    EXPECT_EQ(List().FindStringExact(text), 0);
  }
}

TEST_F(ControlsContract, TextsAreShownThroughTheSystemCodePage) {
  // Each of these means the same in every code page the systems use here (ASCII), or is valid
  // UTF-8 and also a run of defined single bytes in the Western ANSI code page.
  for (const std::string& text : {std::string("[Weapons] Carbine"), std::string("Zo\xC3\xAB")}) {
    const TreeItem root = Tree().InsertItem(kNoItem, text, 3, kNoEntry);
    EXPECT_EQ(C().ShownItemText(root), text);
    Tree().SetItemText(root, text + "!");
    EXPECT_EQ(C().ShownItemText(root), text + "!");
    List().ResetContent();
    List().AddString(text, 0);
    EXPECT_EQ(C().ShownEntryText(0), text);
  }
}

}  // namespace
}  // namespace orvane::editor::contract
