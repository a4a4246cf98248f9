// The real workbench window, made from its template and driven by the messages its controls and
// keys send: the list that writes only when chosen, the search, the filter, the columns, the
// status bar, the recent maps, the pending changes, what it remembers between runs, and its
// resources (template, menu, version).
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/place_status.h"
#include "map/patch_file.h"
#include "patch_dialog_script.h"
#include "platform/win32/text_win32.h"
#include "scratch_dir.h"
#include "ui/win32/workbench_resource.h"
#include "ui/win32/workbench_window.h"
#include "window_properties.h"
#include "workbench_version.h"

namespace orvane::ui::win32 {
namespace {

namespace pw = orvane::platform::win32;
using editor::IPrompts;
using editor::TreeItem;

// The examples directory comes from the build. Start uses it as the default start directory, and
// the example's catalogue is found through it even when the map itself was copied elsewhere.
const std::string kExamples = ORVANE_EXAMPLES_DIR;
const std::string kExample = kExamples + "/canyon01.map";
// Offset of the Carbine place in the example map. The map holds 0x00A10002 there, the identifier
// of the entry [Weapons] Sidearm, so tests that edit Carbine expect that value again after their
// undos.
constexpr std::uint32_t kCarbine = 0x0004F120;

using test_files::ScratchDir;

// Answers what a test expects; any other question fails it.
class ScriptedDialogs final : public IUserDialogs {
 public:
  // Answers are taken from the front of the queue, so a test queues its paths before sending the
  // command: the dialog is asked for while SendMessageW is still running. The request is recorded
  // even when no answer is queued, and an empty queue fails the test and answers as a cancelled
  // dialog would.
  std::optional<FileAnswer> OpenFileName(HWND, const FileRequest& request) override {
    requests.push_back(request);
    if (openPaths.empty()) {
      ADD_FAILURE() << "unexpected open dialog";
      return std::nullopt;
    }
    const std::string path = openPaths.front();
    openPaths.pop_front();
    return FileAnswer{path, 1};
  }
  std::optional<FileAnswer> SaveFileName(HWND, const FileRequest& request) override {
    requests.push_back(request);
    if (savePaths.empty()) {
      ADD_FAILURE() << "unexpected save dialog";
      return std::nullopt;
    }
    const std::string path = savePaths.front();
    savePaths.pop_front();
    return FileAnswer{path, 1};
  }
  // Both patch dialogs are answered by the script object, whose queued details and choices the
  // test fills and whose recorded previews it reads back.
  std::optional<editor::PatchDetails> PatchDetails(HWND owner,
                                                   const editor::PatchDetails& suggested) override {
    return patches.Details(owner, suggested);
  }
  editor::PreviewChoice PatchPreview(HWND owner, const editor::PatchPreview& preview) override {
    return patches.Preview(owner, preview);
  }
  std::deque<std::string> openPaths;
  std::deque<std::string> savePaths;
  std::vector<FileRequest> requests;
  test::PatchDialogScript patches;
  void Message(HWND, std::string_view text) override { messages.emplace_back(text); }
  void Information(HWND, std::string_view text) override { messages.emplace_back(text); }
  // With no choice queued the answer is Cancel, the one that neither saves nor throws edits away,
  // so a surprise question fails the test without touching a file.
  IPrompts::UnsavedChoice AskSaveChanges(HWND, std::wstring_view) override {
    if (choices.empty()) {
      ADD_FAILURE() << "unexpected unsaved-edits question";
      return IPrompts::UnsavedChoice::Cancel;
    }
    const auto choice = choices.front();
    choices.pop_front();
    return choice;
  }
  // Message and Information share this list, so a test that expects silence has only one place to
  // look.
  std::vector<std::string> messages;
  std::deque<IPrompts::UnsavedChoice> choices;
};

// A registry key no other fixture shares: the process id keeps parallel test programs apart, the
// counter keeps the tests of one program apart. The second call in process 1234 ends in
// "WorkbenchTest-1234-2".
std::wstring SettingsKey() {
  static int serial = 0;
  return L"Software\\Orvane\\WorkbenchTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++serial);
}

// Handles what is already queued for this thread's windows and returns without waiting. It goes
// straight to dispatch, past the window's PreTranslate, so a key that must be seen by PreTranslate
// has to be sent through Deliver.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Asks the control itself, not the model behind it, so this is the text the user sees. The result
// of the message is not checked: the buffer starts as zeros, and a label longer than 1023
// characters is cut.
std::string TreeText(HWND tree, HTREEITEM item) {
  std::vector<wchar_t> buffer(1024, L'\0');
  TVITEMW get{};
  get.mask = TVIF_TEXT;
  get.hItem = item;
  get.pszText = buffer.data();
  get.cchTextMax = static_cast<int>(buffer.size());
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
  return pw::AnsiFromWide(buffer.data());
}

// One step through the view: the root, a first child or the next sibling, by `relation`. Null
// means there is none, which is what ends the loops in ShownRows.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT relation) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// What the tree view shows: each category with its places' labels, in the view's order.
std::vector<std::string> ShownRows(HWND tree) {
  // Places are indented by two spaces, so a test can tell "Vehicles" the category from a place.
  // Children of a closed category are listed too, since the walk follows the items and not what is
  // expanded: the example gives 12 rows, 7 places under 5 categories, whichever are open.
  std::vector<std::string> rows;
  for (HTREEITEM r = Next(tree, nullptr, TVGN_ROOT); r != nullptr; r = Next(tree, r, TVGN_NEXT)) {
    rows.push_back(TreeText(tree, r));
    for (HTREEITEM c = Next(tree, r, TVGN_CHILD); c != nullptr; c = Next(tree, c, TVGN_NEXT))
      rows.push_back("  " + TreeText(tree, c));
  }
  return rows;
}

class WorkbenchTest : public ::testing::Test {
 protected:
  // The window's template names common control classes, which must be registered before Start
  // creates it.
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                     ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    // Made once per test and not per Start, so a second Start in the same test finds what the
    // first window stored.
    m_strKey = SettingsKey();
  }
  // The window goes before its settings are erased, so no live window is still using the key, and
  // nothing is left in the registry after the test.
  void TearDown() override {
    m_pWindow.reset();
    WorkbenchSettings(m_strKey).Erase();
  }
  // Creates the window and takes fresh handles to its controls. For a second run in one test,
  // reset m_pWindow first: the assignment builds the new window before it destroys the old one.
  // The assertion here leaves only this helper, not the test that called it.
  void Start(const std::string& startDir = kExamples) {
    m_pWindow = std::make_unique<WorkbenchWindow>(GetModuleHandleW(nullptr), startDir, m_oDialogs,
                                                  m_strKey);
    ASSERT_TRUE(m_pWindow->Create(SW_SHOWNOACTIVATE));
    m_hWnd = m_pWindow->Hwnd();
    m_hTree = GetDlgItem(m_hWnd, IDC_ITEMTREE);
    m_hCombo = GetDlgItem(m_hWnd, IDC_CHANGETO);
    Pump();
  }
  // Opens by path without the file dialog, so no answer need be queued. The default is the example
  // itself; a test that saves opens a copy in a scratch directory instead.
  void Open(const std::string& path = kExample) {
    m_pWindow->OpenMapPath(path);
    Pump();
  }
  // The user selects a place in the view.
  void Select(const std::string& key) {
    // The place is looked up by key each time instead of being kept by the tests, so a selection
    // still works after the tree was refilled. An unknown key fails here and selects nothing.
    const TreeItem item = Find(key);
    ASSERT_NE(item, editor::kNoItem) << key;
    m_pWindow->Dialog()->SelectPlace(item);
    Pump();
  }
  // Walks the editor's tree, which stays in catalogue order whatever the view's sort, and returns
  // the first match. A label is the bare key or the key with its entry, so "Carbine" finds
  // "Carbine" and "Carbine -> [Vehicles] Rover" but not "Carbine2". The rfind with position 0 is a
  // starts-with test.
  TreeItem Find(const std::string& key) {
    WorkbenchTree& tree = *m_pWindow->Tree();
    for (TreeItem r = tree.GetRootItem(); r != editor::kNoItem; r = tree.GetNextSibling(r))
      for (TreeItem c = tree.GetChildItem(r); c != editor::kNoItem; c = tree.GetNextSibling(c))
        if (const std::string text = tree.GetItemText(c).value_or("");
            text == key || text.rfind(key + " ->", 0) == 0)
          return c;
    return editor::kNoItem;
  }
  // A key as the message loop takes it, to `to` given the focus first.
  void Key(HWND to, UINT message, WPARAM key) {
    SetFocus(to);
    Deliver(to, message, key);
  }
  // A key to a control that keeps the focus it has (a dropped list keeps its capture).
  void KeyHere(HWND to, WPARAM key) { Deliver(to, WM_KEYDOWN, key); }
  // Does what the program's message loop does with one key: PreTranslate sees it first, and only a
  // key it leaves alone is translated and dispatched. Sending the key straight to the control
  // would skip the shortcuts and the list's special handling. Any WM_CHAR that TranslateMessage
  // posts is handled by the Pump at the end.
  void Deliver(HWND to, UINT message, WPARAM key) {
    MSG msg{};
    msg.hwnd = to;
    msg.message = message;
    msg.wParam = key;
    // The low word of a key message's lParam is the repeat count: one press.
    msg.lParam = 1;
    if (!m_pWindow->PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Pump();
  }
  // Reads the map as edited in memory, so a pick shows here at once, before any save.
  std::uint32_t Dword(std::uint32_t offset) {
    return m_pWindow->Dialog()->Image().ReadMapDword(offset);
  }
  // The text of a control of the main window as UTF-8, cut at 1023 characters. An empty field and
  // a missing control both give an empty string.
  std::string Text(int id) {
    std::vector<wchar_t> buffer(1024, L'\0');
    GetDlgItemTextW(m_hWnd, id, buffer.data(), static_cast<int>(buffer.size()));
    return pw::Utf8FromWide(buffer.data());
  }

  std::wstring m_strKey;
  // Declared before the window that asks it, so it is destroyed after it.
  ScriptedDialogs m_oDialogs;
  std::unique_ptr<WorkbenchWindow> m_pWindow;
  // These three handles belong to the window of the latest Start and are stale once m_pWindow is
  // reset.
  HWND m_hWnd = nullptr;
  HWND m_hTree = nullptr;
  HWND m_hCombo = nullptr;
};

// File > Export Edits as Patch... and Apply Patch... from the menu bar: three picks and an undo
// export two changes; the patch applied on the map as opened is one step, undone whole.
TEST_F(WorkbenchTest, TheFileMenuExportsTheEditsAndAppliesAPatchAsOneStep) {
  // The map is copied alone, so its catalogue is found through the start directory and the patch
  // file lands in the scratch directory.
  ScratchDir out;
  out.CopyIn(kExample, "canyon01.map");
  Start();
  Open(out.File("canyon01.map"));
  // Selects a place and picks an entry by its full text, category in brackets included. The
  // assertions inside return from the lambda only, so a missing entry is reported while the test
  // runs on.
  const auto pick = [&](const std::string& key, const char* entry) {
    Select(key);
    const int index = m_pWindow->List()->FindStringExact(entry);
    ASSERT_GE(index, 0) << entry;
    m_pWindow->PickEntry(index);
    Pump();
  };
  // The menu is brought up to date before its state is read; without that, the grey flag would be
  // the one left by the last update.
  const auto menuEnabled = [&](UINT id) {
    m_pWindow->UpdateMenus();
    return (GetMenuState(GetMenu(m_hWnd), id, MF_BYCOMMAND) & MF_GRAYED) == 0;
  };
  // With nothing edited there is nothing to export, so the item is greyed.
  EXPECT_FALSE(menuEnabled(ID_FILE_EXPORT_PATCH));
  pick("Carbine", "[Vehicles] Rover");
  pick("Medkit", "[Projectiles] Grenade");
  pick("North", "[Vehicles] Transport");
  // Takes back the third pick, North, so the patch must hold the net edits, two, and not the three
  // picks made.
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_EDIT_UNDO, 0), 0);
  Pump();
  ASSERT_TRUE(menuEnabled(ID_FILE_EXPORT_PATCH));
  const std::string patchPath = out.File("mod.orvpatch");
  // The answers are queued before the command because the whole export, dialogs included, runs
  // inside the SendMessageW below.
  m_oDialogs.patches.details.push_back(std::make_pair(std::wstring(L"Rovers"), std::wstring()));
  m_oDialogs.savePaths.push_back(patchPath);
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_EXPORT_PATCH, 0), 0);
  Pump();
  ASSERT_TRUE(m_oDialogs.messages.empty()) << m_oDialogs.messages.front();
  ASSERT_FALSE(m_oDialogs.requests.empty());
  // The suggested name is the map's own with its extension replaced: canyon01.map gives
  // canyon01.orvpatch.
  EXPECT_EQ(m_oDialogs.requests.back().suggestedName, L"canyon01.orvpatch");
  EXPECT_EQ(m_oDialogs.requests.back().defaultExtension, L"orvpatch");
  Patch patch;
  // The file is read back with the program's own reader. It holds Carbine at 0x0004F120 and then
  // Medkit at 0x00053300, which is both the order of the picks and the order of the offsets.
  ASSERT_EQ(ReadPatchFile(patchPath, &patch, nullptr), PatchReadResult::Read);
  ASSERT_EQ(patch.changes.size(), 2u);
  EXPECT_EQ(patch.changes[0].offset, kCarbine);
  EXPECT_EQ(patch.changes[1].offset, 0x00053300u);

  // Every pick undone, then the patch applied: one step.
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_EDIT_UNDO, 0), 0);
  // Two undos are enough, since the third pick was already undone. The map must be unmodified
  // here, or the steps counted below would include old ones.
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_EDIT_UNDO, 0), 0);
  Pump();
  ASSERT_FALSE(m_pWindow->Dialog()->IsModified());
  m_oDialogs.openPaths.push_back(patchPath);
  m_oDialogs.patches.choices.push_back(editor::PreviewChoice::Apply);
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_APPLY_PATCH, 0), 0);
  Pump();
  ASSERT_EQ(m_oDialogs.patches.previews.size(), 1u);
  EXPECT_TRUE(m_oDialogs.patches.previews[0].applyEnabled);
  ASSERT_EQ(m_oDialogs.patches.previews[0].rows.size(), 2u);
  // The preview names a place with its category, read from the catalogue, in the first cell of its
  // row.
  EXPECT_EQ(m_oDialogs.patches.previews[0].rows[1][0], L"[Equipment] Medkit");
  // 0x00B20001 is [Vehicles] Rover and 0x00D40001 is [Projectiles] Grenade: the patch wrote the
  // same values as the two picks.
  EXPECT_EQ(Dword(kCarbine), 0x00B20001u);
  EXPECT_EQ(Dword(0x00053300), 0x00D40001u);
  EXPECT_EQ(m_pWindow->Tree()->GetItemText(Find("Medkit")).value_or(""),
            "Medkit -> [Projectiles] Grenade");
  m_pWindow->UpdateMenus();
  std::vector<wchar_t> undo(512, L'\0');
  GetMenuStringW(GetMenu(m_hWnd), ID_EDIT_UNDO, undo.data(), 512, MF_BYCOMMAND);
  // "Rovers" was typed when the patch was exported, so finding it here shows that the name went
  // through the file and names the step.
  EXPECT_EQ(std::wstring(undo.data()), L"&Undo Apply Patch \"Rovers\"\tCtrl+Z");
  // One undo must put both places back and leave no step. Had the patch been applied as one step
  // for each change, the first undo would restore only one place and CanUndo would still be true.
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_EDIT_UNDO, 0), 0);
  Pump();
  EXPECT_EQ(Dword(kCarbine), 0x00A10002u);
  EXPECT_EQ(Dword(0x00053300), 0x00C30001u);
  EXPECT_FALSE(m_pWindow->Dialog()->IsModified());
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
}

// Typing over the closed list must not pick entries the way a plain combo box does: the letters
// move to the search field, and the map changes only when a suggestion is chosen.
TEST_F(WorkbenchTest, TypingOnTheListSearchesAndWritesNothing) {
  Start();
  Open();
  Select("Carbine");
  const std::uint32_t before = Dword(kCarbine);
  // The first letter on the list, the rest where the focus went.
  Key(m_hCombo, WM_CHAR, L'v');
  // The focus is asked for again for each letter, because the first one moved it from the list to
  // the search field.
  for (const wchar_t c : std::wstring(L"eh"))
    Key(GetFocus(), WM_CHAR, c);
  EXPECT_EQ(Dword(kCarbine), before);
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
  EXPECT_FALSE(m_pWindow->Dialog()->IsModified());
  // The letters went to the search, which offers the entries holding them.
  EXPECT_EQ(Text(IDC_ENTRYSEARCH), "veh");
  EXPECT_TRUE(IsWindowVisible(m_pWindow->Suggestions()));
  // The category is part of an entry's text, so "veh" matches [Vehicles] Rover and [Vehicles]
  // Transport.
  EXPECT_EQ(SendMessageW(m_pWindow->Suggestions(), LB_GETCOUNT, 0, 0), 2);
  // Choosing a suggestion picks it: one write, one step.
  KeyHere(GetDlgItem(m_hWnd, IDC_ENTRYSEARCH), VK_DOWN);
  KeyHere(GetDlgItem(m_hWnd, IDC_ENTRYSEARCH), VK_RETURN);
  EXPECT_EQ(Dword(kCarbine), 0x00B20001u);  // [Vehicles] Rover
  EXPECT_TRUE(m_pWindow->Dialog()->CanUndo());
  // A single undo empties the history, which proves that the choice was one step.
  m_pWindow->Dialog()->OnUndo();
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
  EXPECT_EQ(Text(IDC_ENTRYSEARCH), "");
}

// While the list is dropped, moving through it is only looking. The index shown before is kept so
// the test can tell that Escape puts the selection back as well as closing the list.
TEST_F(WorkbenchTest, MovingInTheDroppedListWritesNothingAndEscapeLeavesThePlace) {
  Start();
  Open();
  Select("Carbine");
  const std::uint32_t before = Dword(kCarbine);
  const LRESULT shown = SendMessageW(m_hCombo, CB_GETCURSEL, 0, 0);
  SetFocus(m_hCombo);
  SendMessageW(m_hCombo, CB_SHOWDROPDOWN, TRUE, 0);
  Pump();
  ASSERT_TRUE(SendMessageW(m_hCombo, CB_GETDROPPEDSTATE, 0, 0));
  // KeyHere leaves the focus alone. The two moves change the highlighted entry, yet neither the
  // map nor the undo history may notice.
  KeyHere(m_hCombo, VK_UP);
  KeyHere(m_hCombo, VK_UP);
  EXPECT_EQ(Dword(kCarbine), before);
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
  KeyHere(m_hCombo, VK_ESCAPE);
  EXPECT_FALSE(SendMessageW(m_hCombo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Dword(kCarbine), before);
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
  EXPECT_EQ(SendMessageW(m_hCombo, CB_GETCURSEL, 0, 0), shown);
  EXPECT_NE(m_pWindow->Hwnd(), nullptr);  // Escape closed the list, not the window
}

// The counterpart of the Escape case: the same two moves, then Return. Only Return writes, and the
// single undo shows that the moves before it were not recorded as steps.
TEST_F(WorkbenchTest, APickInTheDroppedListWritesOnceAsOneStep) {
  Start();
  Open();
  Select("Carbine");
  const std::uint32_t before = Dword(kCarbine);
  SetFocus(m_hCombo);
  SendMessageW(m_hCombo, CB_SHOWDROPDOWN, TRUE, 0);
  Pump();
  // Carbine holds the last entry, [Weapons] Sidearm: up is where the others are.
  KeyHere(m_hCombo, VK_UP);
  KeyHere(m_hCombo, VK_UP);
  EXPECT_EQ(Dword(kCarbine), before);
  KeyHere(m_hCombo, VK_RETURN);
  const std::uint32_t after = Dword(kCarbine);
  EXPECT_NE(after, before);
  ASSERT_TRUE(m_pWindow->Dialog()->CanUndo());
  m_pWindow->Dialog()->OnUndo();
  EXPECT_EQ(Dword(kCarbine), before);
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
}

// A pick that lengthens a place's label widens the Place column to it, as a fill does.
TEST_F(WorkbenchTest, APickShowsTheLabelItGivesWhole) {
  Start();
  Open();
  // Narrowed to 40 pixels first, so that any widening must come from the pick; a fill has already
  // fitted the column once.
  HDITEMW narrow{};
  narrow.mask = HDI_WIDTH;
  narrow.cxy = 40;
  SendMessageW(m_pWindow->Header(), HDM_SETITEMW, kPlaceColumn, reinterpret_cast<LPARAM>(&narrow));
  Pump();
  Select("Carbine");
  const int rover = m_pWindow->List()->FindStringExact("[Vehicles] Rover");
  ASSERT_GE(rover, 0);
  m_pWindow->PickEntry(rover);
  ASSERT_EQ(m_pWindow->Tree()->GetItemText(Find("Carbine")).value_or(""),
            "Carbine -> [Vehicles] Rover");
  HDITEMW got{};
  got.mask = HDI_WIDTH;
  SendMessageW(m_pWindow->Header(), HDM_GETITEMW, kPlaceColumn, reinterpret_cast<LPARAM>(&got));
  EXPECT_GT(got.cxy, 40);
}

// With the list closed there is no later confirmation, so an arrow key is the choice itself. Two
// presses write twice, and each undo goes back exactly one entry.
TEST_F(WorkbenchTest, AnArrowOnTheClosedListPicksTheNextEntryAsOneStepEach) {
  Start();
  Open();
  Select("Carbine");
  const std::uint32_t before = Dword(kCarbine);
  // Up and not Down: Carbine holds the last entry of the list, so Down would have nowhere to go
  // and would change nothing.
  Key(m_hCombo, WM_KEYDOWN, VK_UP);
  const std::uint32_t once = Dword(kCarbine);
  EXPECT_NE(once, before);
  Key(m_hCombo, WM_KEYDOWN, VK_UP);
  EXPECT_NE(Dword(kCarbine), once);
  m_pWindow->Dialog()->OnUndo();
  EXPECT_EQ(Dword(kCarbine), once);
  m_pWindow->Dialog()->OnUndo();
  EXPECT_EQ(Dword(kCarbine), before);
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
}

// An entry with no usable value stays in the list but cannot be written, whether it is reached by
// moving or by a direct pick. The reason has to reach the user through the tooltip and the status
// bar.
TEST_F(WorkbenchTest, AnUnusableEntryIsGreyedAndItsPickSaysWhy) {
  ScratchDir dir;
  dir.CopyIn(kExample, "canyon01.map");
  // The catalogue has the map's base name and lies in the start directory, so it is used for this
  // map. Broken's line has a blank before its comma, and the checks below expect that place to
  // have no usable value.
  dir.Write("canyon01.ini",
            "[Weapons]\r\nCarbine=0x0004F120, 0x00A10001\r\nBroken=0x0004F1C0 , 0x00A10002\r\n");
  Start(dir.PathText());
  Open(dir.File("canyon01.map"));
  Select("Carbine");
  const int count = m_pWindow->List()->Count();
  // Found by text, as the list is sorted and the catalogue's order gives no index. It stays -1 if
  // the entry is missing, which the assertion below catches before the index is used.
  int broken = -1;
  for (int i = 0; i < count; ++i)
    if (m_pWindow->List()->GetText(i) == "[Weapons] Broken")
      broken = i;
  ASSERT_GE(broken, 0);
  EXPECT_FALSE(m_pWindow->List()->UnusableReason(broken).empty());
  EXPECT_NE(m_pWindow->List()->EntryToolTip(broken).find(m_pWindow->List()->UnusableReason(broken)),
            std::string::npos);
  // Moving onto it in the dropped list writes nothing and says why in the status bar.
  SetFocus(m_hCombo);
  SendMessageW(m_hCombo, CB_SHOWDROPDOWN, TRUE, 0);
  Pump();
  SendMessageW(m_hCombo, CB_SETCURSEL, static_cast<WPARAM>(broken), 0);
  // CB_SETCURSEL moves the selection without telling the parent, so the notification a real move
  // would cause is sent by hand.
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CHANGETO, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(m_hCombo));
  // Index -1 reads the passing message; 0, 1 and 2 are the fixed parts with the catalogue, the
  // counts and the map's form.
  EXPECT_EQ(m_pWindow->StatusText(-1), m_pWindow->List()->EntryToolTip(broken));
  KeyHere(m_hCombo, VK_ESCAPE);
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
  const std::uint32_t before = Dword(kCarbine);
  // A pick that goes round the dropped list must be refused as well: no write, no step, and a
  // message that says something.
  m_pWindow->PickEntry(broken);
  EXPECT_EQ(Dword(kCarbine), before);
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
  EXPECT_NE(m_pWindow->StatusText(-1), "");
  // The broken place itself is a problem row: its status says so and it has the mark.
  const TreeItem item = Find("Broken");
  ASSERT_NE(item, editor::kNoItem);
  EXPECT_EQ(m_pWindow->ColumnText(item, kStatusColumn).rfind("no usable value", 0), 0u);
  ASSERT_NE(m_pWindow->Tree()->DetailsOf(item), nullptr);
  EXPECT_TRUE(m_pWindow->Tree()->DetailsOf(item)->HasProblem());
}

// Covers the filter from the keyboard and back: Ctrl+F, a match by name, a match by offset, a
// reload under a filter, the fate of the selection, and Escape. The steps build on each other,
// since each one starts from the filter text and selection the last one left.
TEST_F(WorkbenchTest, TheFilterShowsTheMatchingPlacesAndEscapeEmptiesIt) {
  Start();
  Open();
  const HWND filter = GetDlgItem(m_hWnd, IDC_FILTER);
  SetFocus(m_hTree);
  // A key message does not carry Ctrl; the shortcut lookup reads it from the thread's key state,
  // where 0x80 marks a key as down.
  BYTE state[256] = {};
  state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  Key(m_hTree, WM_KEYDOWN, 'F');  // Ctrl+F goes to the filter
  // Released again at once, or every later key in this test would be taken as a Ctrl shortcut.
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  EXPECT_EQ(GetFocus(), filter);
  SetWindowTextW(filter, L"rover");
  Pump();
  // Two rows are one matching place and its category; categories with no match leave the view.
  ASSERT_EQ(ShownRows(m_hTree).size(), 2u);
  EXPECT_EQ(ShownRows(m_hTree)[0], "Vehicles");
  EXPECT_EQ(ShownRows(m_hTree)[1].rfind("  Rover ->", 0), 0u);
  // By offset too, and a tree filled afresh is filtered by the text still there.
  SetWindowTextW(filter, L"0x00054400");
  Pump();
  EXPECT_EQ(ShownRows(m_hTree).size(), 2u);
  // F5 reloads the catalogue and fills the tree again, and the new fill must go through the filter
  // that is still in the field.
  Key(m_hTree, WM_KEYDOWN, VK_F5);
  EXPECT_EQ(ShownRows(m_hTree).size(), 2u);
  EXPECT_EQ(ShownRows(m_hTree)[0], "Projectiles");
  // A selected place the filter hides is selected no longer: no pick can reach it.
  SetWindowTextW(filter, L"");
  Pump();
  Select("Carbine");
  SetWindowTextW(filter, L"medkit");
  Pump();
  EXPECT_EQ(ShownRows(m_hTree).size(), 2u);
  // Hiding the selected place clears the selection and disables the list. Otherwise a pick would
  // change a place the user can no longer see.
  EXPECT_EQ(m_pWindow->Tree()->GetSelectedItem(), editor::kNoItem);
  EXPECT_FALSE(IsWindowEnabled(m_hCombo));
  // One selected while filtering keeps its category open when the filter is emptied.
  Select("Medkit");
  Key(filter, WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(Text(IDC_FILTER), "");
  // All 12 rows are back, 5 categories and 7 places.
  EXPECT_EQ(ShownRows(m_hTree).size(), 12u);
  WorkbenchTree& tree = *m_pWindow->Tree();
  EXPECT_TRUE(tree.IsItemShown(Find("Medkit")));
  EXPECT_EQ(tree.GetSelectedItem(), Find("Medkit"));
  EXPECT_FALSE(tree.IsItemShown(Find("Rover")));  // Vehicles was closed before the filter
  EXPECT_NE(m_pWindow->Hwnd(), nullptr);
}

// Opening a map, even the same one again, starts with an empty filter. The field's own undo must
// be empty too, or Ctrl+Z in it would bring back the text typed for the earlier map.
TEST_F(WorkbenchTest, AnotherMapEmptiesTheFilter) {
  Start();
  Open();
  SetWindowTextW(GetDlgItem(m_hWnd, IDC_FILTER), L"rover");
  Pump();
  Open();
  EXPECT_EQ(Text(IDC_FILTER), "");
  EXPECT_EQ(ShownRows(m_hTree).size(), 12u);
  EXPECT_FALSE(SendMessageW(GetDlgItem(m_hWnd, IDC_FILTER), EM_CANUNDO, 0, 0));
}

// Collapsing hides the selected place, so it must lose the selection and the list must be
// disabled, as with the filter. The check is for inequality because the view may move the
// selection to the category.
TEST_F(WorkbenchTest, CollapseAllLetsGoOfAPlaceOutOfSight) {
  Start();
  Open();
  Select("Carbine");
  ASSERT_TRUE(IsWindowEnabled(m_hCombo));
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_VIEW_COLLAPSE_ALL, 0), 0);
  Pump();
  EXPECT_NE(m_pWindow->Tree()->GetSelectedItem(), Find("Carbine"));
  EXPECT_FALSE(IsWindowEnabled(m_hCombo));
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_VIEW_EXPAND_ALL, 0), 0);
  Pump();
  EXPECT_TRUE(m_pWindow->Tree()->IsItemShown(Find("Rover")));
}

// Selecting Rover opens Vehicles only. After the reload, Vehicles must be open, Weapons still
// closed and Rover selected, although the tree was filled afresh.
TEST_F(WorkbenchTest, CategoriesStayOpenOverAReload) {
  Start();
  Open();
  Select("Rover");
  WorkbenchTree& tree = *m_pWindow->Tree();
  Key(m_hTree, WM_KEYDOWN, VK_F5);
  // Looked up after the reload, by label, since items taken before it might not belong to the new
  // fill.
  TreeItem vehicles = editor::kNoItem;
  TreeItem weapons = editor::kNoItem;
  for (TreeItem r = tree.GetRootItem(); r != editor::kNoItem; r = tree.GetNextSibling(r)) {
    if (tree.GetItemText(r) == "Vehicles")
      vehicles = r;
    if (tree.GetItemText(r) == "Weapons")
      weapons = r;
  }
  EXPECT_TRUE(tree.IsExpanded(vehicles));
  EXPECT_FALSE(tree.IsExpanded(weapons));
  EXPECT_EQ(tree.GetSelectedItem(), Find("Rover"));
}

// A hexadecimal identifier followed by Return is written as it stands, whether or not the
// catalogue has an entry for it. Anything else in the field writes nothing on Return unless a
// suggestion was chosen.
TEST_F(WorkbenchTest, ARawIdentifierEnteredInTheSearchIsWritten) {
  Start();
  Open();
  Select("Carbine");
  const HWND search = GetDlgItem(m_hWnd, IDC_ENTRYSEARCH);
  SetWindowTextW(search, L"0x00C30001");
  Pump();
  Key(search, WM_KEYDOWN, VK_RETURN);
  // 0x00C30001 is the value Medkit holds in the example, so here the identifier does belong to an
  // entry.
  EXPECT_EQ(Dword(kCarbine), 0x00C30001u);
  EXPECT_EQ(Text(IDC_ENTRYSEARCH), "");
  // One no entry carries: the place is shown bare, not as the entry it held before.
  SetWindowTextW(search, L"0x00C30099");
  Pump();
  Key(search, WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(Dword(kCarbine), 0x00C30099u);
  EXPECT_EQ(m_pWindow->Tree()->GetItemText(Find("Carbine")).value_or(""), "Carbine");
  // Two writes, two steps: the first undo returns to 0x00C30001 and the second to the map's own
  // 0x00A10002.
  m_pWindow->Dialog()->OnUndo();
  m_pWindow->Dialog()->OnUndo();
  EXPECT_EQ(Dword(kCarbine), 0x00A10002u);
  // Words entered are only a search.
  SetWindowTextW(search, L"medkit");
  Pump();
  Key(search, WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(Dword(kCarbine), 0x00A10002u);
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
}

// Sorting and hiding change only the picture. The editor's tree keeps the catalogue order, which
// the check on the first child confirms while the view is reversed.
TEST_F(WorkbenchTest, ColumnsShowEachPlacesOffsetValueAndStatusAndSort) {
  Start();
  Open();
  const TreeItem carbine = Find("Carbine");
  EXPECT_EQ(m_pWindow->ColumnText(carbine, kOffsetColumn), "0x0004F120");
  // The value is shown with a capital 0X and the offset with a small 0x; the comparison is exact,
  // so both forms are fixed here.
  EXPECT_EQ(m_pWindow->ColumnText(carbine, kValueColumn), "0X00A10002");
  EXPECT_EQ(m_pWindow->ColumnText(carbine, kStatusColumn), "ok");
  EXPECT_EQ(SendMessageW(m_pWindow->Header(), HDM_GETITEMCOUNT, 0, 0), kWorkbenchColumnCount);
  // A click on Offset sorts each category by it; a second turns it round; Catalogue Order
  // puts the file's order back. The editor walks the catalogue's order throughout.
  const std::vector<std::string> catalogue = ShownRows(m_hTree);
  // The notification a header sends its parent when a column is clicked, built by hand so that no
  // mouse is needed. The same structure serves both clicks.
  NMHEADERW click{};
  click.hdr.hwndFrom = m_pWindow->Header();
  click.hdr.idFrom = IDC_COLUMNS;
  click.hdr.code = HDN_ITEMCLICKW;
  click.iItem = kOffsetColumn;
  SendMessageW(m_hWnd, WM_NOTIFY, IDC_COLUMNS, reinterpret_cast<LPARAM>(&click));
  EXPECT_EQ(ShownRows(m_hTree), catalogue);  // the example's places are in offset order already
  SendMessageW(m_hWnd, WM_NOTIFY, IDC_COLUMNS, reinterpret_cast<LPARAM>(&click));
  const std::vector<std::string> reversed = ShownRows(m_hTree);
  // Row 0 is the category. Places are reversed inside it, Sidearm before Carbine, but they stay
  // under their category.
  EXPECT_EQ(reversed[1].rfind("  Sidearm ->", 0), 0u);
  EXPECT_EQ(reversed[2].rfind("  Carbine ->", 0), 0u);
  WorkbenchTree& tree = *m_pWindow->Tree();
  EXPECT_EQ(tree.GetChildItem(tree.GetRootItem()), carbine);
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_VIEW_CATALOGUE_ORDER, 0), 0);
  EXPECT_EQ(ShownRows(m_hTree), catalogue);
  // Hiding a column takes its width; showing it gives it back.
  RECT before{};
  SendMessageW(m_pWindow->Header(), HDM_GETITEMRECT, kValueColumn,
               reinterpret_cast<LPARAM>(&before));
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_VIEW_COLUMN_VALUE, 0), 0);
  RECT hidden{};
  SendMessageW(m_pWindow->Header(), HDM_GETITEMRECT, kValueColumn,
               reinterpret_cast<LPARAM>(&hidden));
  // The column is still there with no width, so the column indices and the header's count stay the
  // same. The same command toggles it back to the width it had.
  EXPECT_EQ(hidden.right - hidden.left, 0);
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_VIEW_COLUMN_VALUE, 0), 0);
  RECT shown{};
  SendMessageW(m_pWindow->Header(), HDM_GETITEMRECT, kValueColumn,
               reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(shown.right - shown.left, before.right - before.left);
}

// The tooltip the tree asks the window for, for `key`'s row.
std::wstring ToolTip(HWND window, HWND tree, HTREEITEM item) {
  // The window writes into this buffer while SendMessageW runs, so the text can be read as soon as
  // it returns. With no tip written, the buffer is still zeros and the result is empty.
  std::vector<wchar_t> buffer(1024, L'\0');
  NMTVGETINFOTIPW request{};
  request.hdr.hwndFrom = tree;
  request.hdr.idFrom = IDC_ITEMTREE;
  request.hdr.code = TVN_GETINFOTIPW;
  request.pszText = buffer.data();
  request.cchTextMax = static_cast<int>(buffer.size());
  request.hItem = item;
  SendMessageW(window, WM_NOTIFY, IDC_ITEMTREE, reinterpret_cast<LPARAM>(&request));
  return buffer.data();
}

TEST_F(WorkbenchTest, TooltipsGiveTheOffsetAndValueAndALabelTheColumnCuts) {
  Start();
  Open();
  Select("Carbine");
  // A place can be in the model and not yet in the view, and then its handle is null. Selecting
  // Carbine first makes sure it has one.
  const HTREEITEM carbine = m_pWindow->Tree()->HandleOf(Find("Carbine"));
  const std::wstring tip = ToolTip(m_hWnd, m_hTree, carbine);
  EXPECT_NE(tip.find(L"0x0004F120"), std::wstring::npos);
  EXPECT_NE(tip.find(L"0X00A10002"), std::wstring::npos);
  EXPECT_EQ(tip.find(L"Carbine ->"), std::wstring::npos);  // the label is shown whole
  HDITEMW narrow{};
  narrow.mask = HDI_WIDTH;
  narrow.cxy = 40;
  SendMessageW(m_pWindow->Header(), HDM_SETITEMW, kPlaceColumn, reinterpret_cast<LPARAM>(&narrow));
  // At 40 pixels the label is cut, so the tip now begins with the whole label on a line of its
  // own, ahead of the offset and value.
  EXPECT_EQ(ToolTip(m_hWnd, m_hTree, carbine).rfind(L"Carbine -> [Weapons] Sidearm\n", 0), 0u);
}

TEST_F(WorkbenchTest, StatusBarNamesTheCatalogueTheCountsAndTheForm) {
  Start();
  EXPECT_EQ(m_pWindow->StatusText(0), "");
  Open();
  EXPECT_NE(m_pWindow->StatusText(0).find("canyon01.ini"), std::string::npos);
  // The expected text comes from the same editor function that describes the status, so only its
  // start, the seven places, is spelled out here.
  const std::string counts = editor::DescribeStatus(m_pWindow->Dialog()->Status()).counts;
  EXPECT_EQ(counts.rfind("7 places, ", 0), 0u) << counts;
  EXPECT_EQ(m_pWindow->StatusText(1), counts);
  EXPECT_EQ(m_pWindow->StatusText(2), "compressed map");
  std::vector<wchar_t> part(512, L'\0');
  // Asks the status bar control as well, to show that the text was really set there and not only
  // remembered by the window.
  SendMessageW(m_pWindow->StatusBar(), SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(part.data()));
  EXPECT_EQ(pw::Utf8FromWide(part.data()), counts);
}

// Works on a copy, because this test really writes the file. The message has to name both the form
// written and the full path.
TEST_F(WorkbenchTest, ASaveSaysInTheStatusBarWhatItWrote) {
  ScratchDir dir;
  dir.CopyIn(kExample, "copy.map");
  Start();
  Open(dir.File("copy.map"));
  Select("Carbine");
  Key(m_hCombo, WM_KEYDOWN, VK_UP);
  // The 1 in the high word marks the command as coming from a shortcut key; the menu sends 0. Both
  // must do the same.
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE, 1), 0);
  Pump();
  EXPECT_FALSE(m_pWindow->Dialog()->IsModified());
  EXPECT_EQ(m_pWindow->StatusText(-1), "Saved the compressed map to " + dir.File("copy.map") + ".");
}

TEST_F(WorkbenchTest, WithoutACatalogueTheStatusAndTheEmptyTreeSayWhereItLooked) {
  // Two separate empty directories: neither the start directory nor the map's own holds
  // canyon01.ini, so both places to look must fail.
  ScratchDir start;
  ScratchDir maps;
  maps.CopyIn(kExample, "canyon01.map");
  Start(start.PathText());
  Open(maps.File("canyon01.map"));
  EXPECT_TRUE(m_pWindow->Tree()->Empty());
  const std::string status = m_pWindow->StatusText(0);
  EXPECT_EQ(status.rfind("No catalogue: looked for canyon01.ini in ", 0), 0u) << status;
  const std::string empty = m_pWindow->Tree()->EmptyText();
  EXPECT_EQ(empty.rfind("This map has no catalogue: looked for canyon01.ini in ", 0), 0u) << empty;
  EXPECT_EQ(m_pWindow->StatusText(1).rfind("0 places, ", 0), 0u);
  // With no places nothing can be selected, so the list stays disabled although a map is open.
  EXPECT_FALSE(IsWindowEnabled(m_hCombo));
}

// The latest map comes first, the list outlives the window, and an entry whose file is gone is
// removed when it is chosen, with one message.
TEST_F(WorkbenchTest, OpenRecentListsMapsAndDropsAMissingOneWithAMessage) {
  ScratchDir dir;
  dir.CopyIn(kExample, "a.map");
  dir.CopyIn(kExample, "b.map");
  Start();
  Open(dir.File("a.map"));
  Open(dir.File("b.map"));
  ASSERT_EQ(m_pWindow->RecentMaps().size(), 2u);
  EXPECT_EQ(m_pWindow->RecentMaps()[0], dir.File("b.map"));
  m_pWindow->UpdateMenus();
  // The recent maps are a submenu, the second item of the File menu. It is reached by position
  // because a submenu has no command id.
  const HMENU recent = GetSubMenu(GetSubMenu(GetMenu(m_hWnd), 0), 1);
  ASSERT_EQ(GetMenuItemCount(recent), 2);
  std::vector<wchar_t> text(512, L'\0');
  GetMenuStringW(recent, 1, text.data(), static_cast<int>(text.size()), MF_BYPOSITION);
  // a.map was opened first, so it is second: the row's number is also its access key.
  EXPECT_EQ(pw::Utf8FromWide(text.data()), "&2 " + dir.File("a.map"));
  // Remembered for the next run.
  m_pWindow.reset();
  Start();
  ASSERT_EQ(m_pWindow->RecentMaps().size(), 2u);
  std::filesystem::remove(std::filesystem::path(pw::WideFromUtf8(dir.File("a.map")).value()));
  // The ids follow the list's order, so FIRST + 1 is the second entry, the map just removed from
  // disk.
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_RECENT_FIRST + 1, 0), 0);
  Pump();
  ASSERT_EQ(m_oDialogs.messages.size(), 1u);
  EXPECT_NE(m_oDialogs.messages[0].find("is no longer there"), std::string::npos);
  ASSERT_EQ(m_pWindow->RecentMaps().size(), 1u);
  // b.map has moved to no other place: FIRST still opens it. No map is open in this second run
  // until now, so the path proves that the command opened it.
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_RECENT_FIRST, 0), 0);
  Pump();
  EXPECT_EQ(m_pWindow->Dialog()->MapFilePath(), dir.File("b.map"));
}

TEST_F(WorkbenchTest, PendingChangesListsEditedPlacesAndARowSelectsOne) {
  Start();
  Open();
  Select("Carbine");
  Key(m_hCombo, WM_KEYDOWN, VK_UP);
  // Another place is selected on purpose, so that the row's activation has to move the selection
  // back to Carbine.
  Select("Rover");
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_VIEW_PENDING, 0), 0);
  Pump();
  const HWND pending = m_pWindow->PendingWindow();
  ASSERT_NE(pending, nullptr);
  const HWND rows = GetDlgItem(pending, IDC_PENDING_LIST);
  ASSERT_EQ(SendMessageW(rows, LVM_GETITEMCOUNT, 0, 0), 1);
  std::vector<wchar_t> summary(256, L'\0');
  GetDlgItemTextW(pending, IDC_PENDING_SUMMARY, summary.data(), 256);
  EXPECT_EQ(pw::Utf8FromWide(summary.data()), "1 place differs from the file.");
  // Double-clicking a row or pressing Return on it makes the list send this to its parent, here
  // the pending window and not the main one.
  NMITEMACTIVATE activate{};
  activate.hdr.hwndFrom = rows;
  activate.hdr.idFrom = IDC_PENDING_LIST;
  activate.hdr.code = LVN_ITEMACTIVATE;
  activate.iItem = 0;
  SendMessageW(pending, WM_NOTIFY, IDC_PENDING_LIST, reinterpret_cast<LPARAM>(&activate));
  Pump();
  EXPECT_EQ(m_pWindow->Tree()->GetSelectedItem(), Find("Carbine"));
  // Undoing the change empties the list as it shows.
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_EDIT_UNDO, 1), 0);
  Pump();
  // The window is still open and was not asked to refresh: an undo in the main window must reach
  // it by itself.
  EXPECT_EQ(SendMessageW(rows, LVM_GETITEMCOUNT, 0, 0), 0);
}

// Moves and sizes the window, closes it, and expects the next one under the same settings key in
// exactly that place.
TEST_F(WorkbenchTest, SizeAndPositionAreRememberedAcrossTwoRuns) {
  Start();
  RECT first;
  GetWindowRect(m_hWnd, &first);
  const SIZE minimum = m_pWindow->MinimumSize();
  EXPECT_GE(first.right - first.left, minimum.cx);
  EXPECT_GE(first.bottom - first.top, minimum.cy);
  // It cannot be made smaller than its template.
  MINMAXINFO limits{};
  SendMessageW(m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, minimum.cx);
  EXPECT_EQ(limits.ptMinTrackSize.y, minimum.cy);
  // Odd amounts over the minimum, so that the size found in the second run cannot be mistaken for
  // a default.
  SetWindowPos(m_hWnd, nullptr, 40, 50, minimum.cx + 123, minimum.cy + 45,
               SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  // The layout follows: the tree grows with the window, the buttons keep to its right.
  RECT tree;
  GetWindowRect(m_hTree, &tree);
  RECT client;
  GetClientRect(m_hWnd, &client);
  RECT button;
  GetWindowRect(GetDlgItem(m_hWnd, IDC_OPENMAP), &button);
  // From screen coordinates to the window's client area; a RECT is passed as its two corner
  // points.
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&button), 2);
  EXPECT_LT(client.right - button.right, 30);
  // Closed properly before the object goes, as a user would, since the placement is expected to be
  // stored by then.
  ASSERT_TRUE(m_pWindow->Close());
  m_pWindow.reset();
  Start();
  RECT second;
  GetWindowRect(m_hWnd, &second);
  EXPECT_EQ(second.left, 40);
  EXPECT_EQ(second.top, 50);
  EXPECT_EQ(second.right - second.left, minimum.cx + 123);
  EXPECT_EQ(second.bottom - second.top, minimum.cy + 45);
}

TEST_F(WorkbenchTest, TheFirstRunIsCentredAndWideEnoughForTheColumns) {
  Start();
  RECT frame;
  GetWindowRect(m_hWnd, &frame);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &info);
  // Left plus right is twice the centre, so no half pixels get lost and a difference of 2 allows
  // one pixel. A frame from 501 to 1420 on a work area from 0 to 1920 gives 1921 against 1920.
  EXPECT_LE(std::abs((frame.left + frame.right) - (info.rcWork.left + info.rcWork.right)), 2);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (info.rcWork.top + info.rcWork.bottom)), 2);
  int columns = 0;
  for (int i = 0; i < kWorkbenchColumnCount; ++i) {
    RECT item{};
    SendMessageW(m_pWindow->Header(), HDM_GETITEMRECT, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(&item));
    columns += item.right - item.left;
  }
  RECT tree;
  GetClientRect(m_hTree, &tree);
  // Measured inside the tree's border, so all columns fit without scrolling sideways.
  EXPECT_GE(tree.right, columns);
}

TEST_F(WorkbenchTest, AnotherMonitorsScaleScalesTheLayoutAndThePictures) {
  Start();
  const UINT dpi = m_pWindow->Dpi();
  const SIZE minimum = m_pWindow->MinimumSize();
  int width = 0;
  int height = 0;
  ImageList_GetIconSize(
      reinterpret_cast<HIMAGELIST>(SendMessageW(m_hTree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)),
      &width, &height);
  // There are two picture sizes: 16 pixels below 144 DPI, 32 from there on.
  EXPECT_EQ(width, dpi >= 144 ? 32 : 16);
  // As the system tells a window moved to a monitor at twice the scale.
  RECT frame;
  GetWindowRect(m_hWnd, &frame);
  RECT suggested{frame.left, frame.top, frame.left + 2 * (frame.right - frame.left),
                 frame.top + 2 * (frame.bottom - frame.top)};
  // Both words carry the new DPI, horizontal and vertical, and lParam the frame the system
  // suggests. At 96 DPI this announces 192.
  SendMessageW(m_hWnd, WM_DPICHANGED, MAKEWPARAM(2 * dpi, 2 * dpi),
               reinterpret_cast<LPARAM>(&suggested));
  Pump();
  EXPECT_EQ(m_pWindow->Dpi(), 2 * dpi);
  // One pixel of slack, because scaling template units rounds.
  EXPECT_NEAR(m_pWindow->MinimumSize().cx, 2 * minimum.cx, 1);
  EXPECT_NEAR(m_pWindow->MinimumSize().cy, 2 * minimum.cy, 1);
  ImageList_GetIconSize(
      reinterpret_cast<HIMAGELIST>(SendMessageW(m_hTree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)),
      &width, &height);
  // Twice any DPI of 96 or more is at least 192, past the 144 limit, so the large pictures are due
  // whatever the scale at the start.
  EXPECT_EQ(width, 32);
  // The frame takes the suggested size as far as the screen lets it.
  RECT grown;
  GetWindowRect(m_hWnd, &grown);
  EXPECT_GT(grown.right - grown.left, frame.right - frame.left);
  // The controls keep their places in the larger frame: the buttons still at its right.
  RECT client;
  GetClientRect(m_hWnd, &client);
  RECT button;
  GetWindowRect(GetDlgItem(m_hWnd, IDC_OPENMAP), &button);
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&button), 2);
  // Twice the 30 pixels allowed at the first scale, since the margins have doubled as well.
  EXPECT_LT(client.right - button.right, 60);
  EXPECT_GT(button.left, client.right / 2);
}

TEST_F(WorkbenchTest, ColumnWidthsAndHiddenColumnsAreRemembered) {
  Start();
  HDITEMW wide{};
  wide.mask = HDI_WIDTH;
  wide.cxy = 333;
  SendMessageW(m_pWindow->Header(), HDM_SETITEMW, kPlaceColumn, reinterpret_cast<LPARAM>(&wide));
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_VIEW_COLUMN_STATUS, 0), 0);
  // Widths and hidden columns are checked in a second window, after this one has closed and gone.
  ASSERT_TRUE(m_pWindow->Close());
  m_pWindow.reset();
  Start();
  HDITEMW got{};
  got.mask = HDI_WIDTH;
  SendMessageW(m_pWindow->Header(), HDM_GETITEMW, kPlaceColumn, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.cxy, 333);
  SendMessageW(m_pWindow->Header(), HDM_GETITEMW, kStatusColumn, reinterpret_cast<LPARAM>(&got));
  // A hidden column comes back with no width, and its menu item must come back without the check
  // mark to match.
  EXPECT_EQ(got.cxy, 0);
  m_pWindow->UpdateMenus();
  EXPECT_EQ(GetMenuState(GetMenu(m_hWnd), ID_VIEW_COLUMN_STATUS, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(WorkbenchTest, SettingsOfAnotherFormAreIgnored) {
  // A value written by something else, or damaged, reads as none: the window opens centred.
  const std::array<BYTE, 5> junk = {1, 2, 3, 4, 5};
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_strKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"Placement", 0, REG_BINARY, junk.data(), junk.size());
  // Wrong type this time and not only wrong size: a string where the columns are kept. Its 4 bytes
  // are the two-byte x and its terminating NUL.
  RegSetValueExW(key, L"Columns", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
  RegCloseKey(key);
  // Damaged data must read as absent before any window is made; Start then shows that the window
  // opens at a usable size in spite of it.
  EXPECT_FALSE(WorkbenchSettings(m_strKey).ReadPlacement());
  EXPECT_FALSE(WorkbenchSettings(m_strKey).ReadColumns());
  Start();
  RECT frame;
  GetWindowRect(m_hWnd, &frame);
  EXPECT_GE(frame.right - frame.left, m_pWindow->MinimumSize().cx);
}

TEST_F(WorkbenchTest, KeepsTheNineControlsWithTheirTextsAndTabOrderThenItsOwn) {
  Start();
  EXPECT_NE(GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_THICKFRAME, 0);
  EXPECT_NE(GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(Text(IDC_OPENMAP), "Open Map");
  EXPECT_EQ(Text(IDC_SAVEMAP), "Save Map");
  EXPECT_EQ(Text(IDC_COMPRESS), "Compress");
  // Tab from "Open Map" walks the original controls first, then the workbench's fields.
  std::vector<int> order;
  HWND at = GetDlgItem(m_hWnd, IDC_OPENMAP);
  // Eight controls take part in the tab order. The walk starts at the first and goes forward, so
  // both the set and the sequence are compared.
  for (int i = 0; i < 8; ++i) {
    order.push_back(GetDlgCtrlID(at));
    at = GetNextDlgTabItem(m_hWnd, at, FALSE);
  }
  EXPECT_EQ(order, (std::vector<int>{IDC_OPENMAP, IDC_SAVEMAP, IDC_MAPNAME, IDC_COMPRESS,
                                     IDC_ITEMTREE, IDC_CHANGETO, IDC_FILTER, IDC_ENTRYSEARCH}));
  const HMENU bar = GetMenu(m_hWnd);
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> menus;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    std::vector<wchar_t> text(64, L'\0');
    GetMenuStringW(bar, static_cast<UINT>(i), text.data(), 64, MF_BYPOSITION);
    menus.push_back(pw::Utf8FromWide(text.data()));
  }
  EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Edit", "&View", "&Help"}));
  std::vector<wchar_t> text(64, L'\0');
  GetMenuStringW(bar, ID_FILE_QUIT, text.data(), 64, MF_BYCOMMAND);
  EXPECT_EQ(pw::Utf8FromWide(text.data()), "&Quit\tCtrl+Q");
}

// The controls the window hooks (a fill sends the list two messages an entry) keep no more
// window properties than a fresh control of their kind: a property asked for on every message
// is a call to Wine's server each time, seconds over a catalogue of tens of thousands.
TEST_F(WorkbenchTest, TheHookedControlsKeepNoPropertyOfTheirOwn) {
  Start();
  Open();
  for (const int id : {IDC_ITEMTREE, IDC_CHANGETO, IDC_FILTER, IDC_ENTRYSEARCH}) {
    const HWND hooked = GetDlgItem(m_hWnd, id);
    ASSERT_NE(hooked, nullptr) << id;
    wchar_t kind[64] = {};
    GetClassNameW(hooked, kind, 64);
    // The yardstick is a hidden control of the same class and style that the window has not
    // hooked. A control may have properties of its own, so the count is compared with this one and
    // not with zero.
    const HWND fresh = CreateWindowExW(
        0, kind, L"", static_cast<DWORD>(GetWindowLongPtrW(hooked, GWL_STYLE)) & ~DWORD{WS_VISIBLE},
        0, 0, 100, 24, m_hWnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(fresh, nullptr) << id;
    EXPECT_EQ(orvane::test::PropertyCount(hooked), orvane::test::PropertyCount(fresh))
        << pw::Utf8FromWide(kind);
    DestroyWindow(fresh);
  }
}

TEST_F(WorkbenchTest, AboutGivesTheVersionOfTheProgramsOwnResource) {
  // The module is the running test program, so its resource must carry the same version the
  // sources were built with.
  EXPECT_EQ(ModuleVersion(GetModuleHandleW(nullptr)), ORVANE_VERSION_STRING);
  Start();
  std::wstring shown;
  // Takes the place of the box itself, which would wait for a user. The text is captured during
  // SendMessageW, so it can be checked on the next line.
  m_pWindow->m_fnAboutBox = [&shown](HWND, const std::wstring& text) { shown = text; };
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_HELP_ABOUT, 0), 0);
  EXPECT_EQ(shown.rfind(L"Orvane " + pw::WideFromUtf8(ORVANE_VERSION_STRING).value() + L"\n", 0),
            0u);
}

// The same Ctrl+Z is sent twice, first to the filter and then to the tree. Only the second may
// undo the map's step; in a text field the key belongs to the text.
TEST_F(WorkbenchTest, UndoInATextFieldIsTheFieldsOwn) {
  Start();
  Open();
  Select("Carbine");
  Key(m_hCombo, WM_KEYDOWN, VK_UP);
  ASSERT_TRUE(m_pWindow->Dialog()->CanUndo());
  const HWND filter = GetDlgItem(m_hWnd, IDC_FILTER);
  SetFocus(filter);
  BYTE state[256] = {};
  state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  Key(filter, WM_KEYDOWN, 'Z');
  // Ctrl is let go between the two keys, so each press stands alone.
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  EXPECT_TRUE(m_pWindow->Dialog()->CanUndo());  // the map's step is still there
  state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  Key(m_hTree, WM_KEYDOWN, 'Z');
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
}

TEST_F(WorkbenchTest, MenusShowEachCommandsLabelAndKeyAndTheKeysRunIt) {
  Start();
  Open();
  Select("Carbine");
  Key(m_hCombo, WM_KEYDOWN, VK_UP);  // a step, so Undo's row names it
  // Labels and grey states are set here, so this must come after the edit and before any menu text
  // is read.
  m_pWindow->UpdateMenus();
  const HACCEL table =
      LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_WORKBENCH_ACCELERATORS));
  ASSERT_NE(table, nullptr);
  // A first call without a buffer only returns the number of entries, which sizes the vector for
  // the second call.
  std::vector<ACCEL> keys(static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
  CopyAcceleratorTableW(table, keys.data(), static_cast<int>(keys.size()));
  const struct {
    UINT id;
    editor::CommandId command;
  } rows[] = {
      {ID_FILE_OPEN, editor::CommandId::OpenMap},
      {ID_FILE_SAVE, editor::CommandId::Save},
      {ID_FILE_SAVE_AS, editor::CommandId::SaveAs},
      {ID_FILE_SAVE_PLAIN, editor::CommandId::SaveMapPlain},
      {ID_FILE_COMPRESS, editor::CommandId::Compress},
      {ID_CATALOGUE_OPEN, editor::CommandId::OpenCatalogue},
      {ID_CATALOGUE_RELOAD, editor::CommandId::ReloadCatalogue},
      {ID_FILE_QUIT, editor::CommandId::Quit},
      {ID_EDIT_UNDO, editor::CommandId::Undo},
      {ID_EDIT_REDO, editor::CommandId::Redo},
      {ID_EDIT_REVERT, editor::CommandId::RevertPlace},
      {ID_EDIT_FIND, editor::CommandId::Find},
      {ID_VIEW_PENDING, editor::CommandId::PendingChanges},
      {ID_FILE_EXPORT_PATCH, editor::CommandId::ExportPatch},
      {ID_FILE_APPLY_PATCH, editor::CommandId::ApplyPatch},
  };
  for (const auto& row : rows) {
    // The menu is compared with the editor's own description of the command in its present state,
    // so label, key and enabled state cannot drift apart from it.
    const editor::CommandState state = editor::DescribeCommand(row.command, *m_pWindow->Dialog());
    std::vector<wchar_t> text(512, L'\0');
    GetMenuStringW(GetMenu(m_hWnd), row.id, text.data(), 512, MF_BYCOMMAND);
    std::string wanted = state.label;
    // Only the first shortcut is shown in the menu, after a tab; further ones must still be in the
    // accelerator table, which the loop below checks.
    if (!state.shortcuts.empty())
      wanted += "\t" + state.shortcuts.front().Text();
    EXPECT_EQ(pw::AnsiFromWide(text.data()), wanted);
    const UINT menuState = GetMenuState(GetMenu(m_hWnd), row.id, MF_BYCOMMAND);
    EXPECT_EQ((menuState & MF_GRAYED) == 0, state.enabled) << state.label;
    for (const editor::Shortcut& key : state.shortcuts) {
      // A shortcut is either a letter or a function key counted from 1: F5 gives VK_F1 + 5 - 1,
      // which is VK_F5.
      const WORD virtualKey = key.letter != 0 ? static_cast<WORD>(key.letter)
                                              : static_cast<WORD>(VK_F1 + key.functionKey - 1);
      const BYTE flags =
          static_cast<BYTE>(FVIRTKEY | (key.control ? FCONTROL : 0) | (key.shift ? FSHIFT : 0));
      const bool found = std::any_of(keys.begin(), keys.end(), [&](const ACCEL& a) {
        // Key, modifiers and command must all agree. FNOINVERT is masked out because it says
        // nothing about which keys are pressed.
        return a.key == virtualKey && (a.fVirt & ~FNOINVERT) == flags && a.cmd == row.id;
      });
      EXPECT_TRUE(found) << state.label << " " << key.Text();
    }
  }
  // The step's own words are in Undo's row.
  std::vector<wchar_t> undo(512, L'\0');
  GetMenuStringW(GetMenu(m_hWnd), ID_EDIT_UNDO, undo.data(), 512, MF_BYCOMMAND);
  EXPECT_NE(pw::AnsiFromWide(undo.data()).find("Carbine"), std::string::npos);
  DestroyAcceleratorTable(table);
}

}  // namespace
}  // namespace orvane::ui::win32
