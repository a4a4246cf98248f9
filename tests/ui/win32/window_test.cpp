// The real Win32 editor dialog, created from its template and driven by the messages its
// controls and keys send, through a whole edit of the bundled example; its resources read back
// from the program's own resource section; and its trace read as a debugger reads it, from a
// copy of this test run under the debugging API.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "editor/fake_controls.h"
#include "map/map_image.h"
#include "map/map_io.h"
#include "map/patch_file.h"
#include "patch_dialog_script.h"
#include "platform/win32/text_win32.h"
#include "scratch_dir.h"
#include "ui/win32/editor_dialog.h"
#include "ui/win32/resource.h"

namespace orvane::ui::win32 {
namespace {

namespace pw = orvane::platform::win32;
using editor::IPrompts;
using editor::TreeItem;

const std::string kExample = std::string(ORVANE_EXAMPLES_DIR) + "/canyon01.map";

// The time as the window's long work reads it, moved on by the test alone.
class TestClock final : public editor::IClock {
 public:
  std::chrono::milliseconds Now() override { return std::chrono::milliseconds(m_nNow.load()); }
  void PassTheDelay() { m_nNow += (editor::kProgressDelay + std::chrono::milliseconds(1)).count(); }

 private:
  std::atomic<std::chrono::milliseconds::rep> m_nNow{0};
};

// From the worker: until the progress dialog has shown; the bound only keeps a broken window
// from hanging the run.
void AwaitProgressDialog(const Win32Prompts& prompts) {
  for (int i = 0; i < 1000 && prompts.ProgressShownCount() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

using Bytes = std::vector<std::uint8_t>;

using test_files::ScratchDir;

Bytes ReadFileBytes(const std::string& utf8Path) {
  std::ifstream in(std::filesystem::path(pw::WideFromUtf8(utf8Path).value_or(L"")),
                   std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ImageBytes(const MapImage& image) {
  return image.Data() == nullptr ? Bytes() : Bytes(image.Data(), image.Data() + image.Size());
}

// Answers each question from a script; a question the script does not expect fails the test.
// Save answers may name the filter chosen; the requests and questions are kept.
class ScriptedDialogs final : public IUserDialogs {
 public:
  std::optional<FileAnswer> OpenFileName(HWND, const FileRequest& request) override {
    requests.push_back(request);
    const std::optional<std::string> path = Next(openPaths, "open");
    return path ? std::optional<FileAnswer>(FileAnswer{*path, 1}) : std::nullopt;
  }
  std::optional<FileAnswer> SaveFileName(HWND, const FileRequest& request) override {
    requests.push_back(request);
    const std::optional<std::string> path = Next(savePaths, "save");
    if (!path)
      return std::nullopt;
    DWORD filter = request.selectedFilter;
    if (!saveFilters.empty()) {
      filter = saveFilters.front();
      saveFilters.pop_front();
    }
    return FileAnswer{*path, filter};
  }
  void Message(HWND, std::string_view text) override { messages.emplace_back(text); }
  void Information(HWND, std::string_view text) override {
    messages.emplace_back(text);
    informations.emplace_back(text);
  }
  std::optional<editor::PatchDetails> PatchDetails(HWND owner,
                                                   const editor::PatchDetails& suggested) override {
    return patches.Details(owner, suggested);
  }
  editor::PreviewChoice PatchPreview(HWND owner, const editor::PatchPreview& preview) override {
    return patches.Preview(owner, preview);
  }
  IPrompts::UnsavedChoice AskSaveChanges(HWND, std::wstring_view question) override {
    ++unsavedAsks;
    questions.emplace_back(question);
    if (choices.empty()) {
      ADD_FAILURE() << "unexpected unsaved-edits question";
      return IPrompts::UnsavedChoice::Cancel;
    }
    const auto choice = choices.front();
    choices.pop_front();
    return choice;
  }

  std::deque<std::optional<std::string>> openPaths;
  std::deque<std::optional<std::string>> savePaths;
  std::deque<DWORD> saveFilters;
  std::deque<IPrompts::UnsavedChoice> choices;
  std::vector<FileRequest> requests;
  std::vector<std::wstring> questions;
  std::vector<std::string> messages;      // warnings and information alike
  std::vector<std::string> informations;  // those shown as information
  test::PatchDialogScript patches;
  int unsavedAsks = 0;

 private:
  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& queue,
                                         const char* what) {
    if (queue.empty()) {
      ADD_FAILURE() << "unexpected " << what << " dialog";
      return std::nullopt;
    }
    auto value = queue.front();
    queue.pop_front();
    return value;
  }
};

std::string WindowText(HWND hwnd) {
  std::vector<wchar_t> buffer(1024, L'\0');
  GetWindowTextW(hwnd, buffer.data(), static_cast<int>(buffer.size()));
  return pw::Utf8FromWide(buffer.data());
}

// What the real controls show, read by their own messages.
struct Shown {
  HWND tree;
  HWND list;

  std::string ItemText(HTREEITEM item) const {
    std::vector<wchar_t> buffer(1024, L'\0');
    TVITEMW get{};
    get.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    get.hItem = item;
    get.pszText = buffer.data();
    get.cchTextMax = static_cast<int>(buffer.size());
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
    return pw::AnsiFromWide(buffer.data());
  }
  int ItemImage(HTREEITEM item, bool selected) const {
    TVITEMW get{};
    get.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    get.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
    return selected ? get.iSelectedImage : get.iImage;
  }
  HTREEITEM Next(HTREEITEM item, UINT relation) const {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  }
  std::vector<HTREEITEM> Roots() const {
    std::vector<HTREEITEM> roots;
    for (HTREEITEM r = Next(nullptr, TVGN_ROOT); r != nullptr; r = Next(r, TVGN_NEXT))
      roots.push_back(r);
    return roots;
  }
  std::vector<HTREEITEM> Children(HTREEITEM root) const {
    std::vector<HTREEITEM> children;
    for (HTREEITEM c = Next(root, TVGN_CHILD); c != nullptr; c = Next(c, TVGN_NEXT))
      children.push_back(c);
    return children;
  }
  HTREEITEM Find(const std::string& section, const std::string& key) const {
    for (HTREEITEM root : Roots()) {
      if (ItemText(root) != section)
        continue;
      for (HTREEITEM child : Children(root))
        if (ItemText(child).rfind(key + " ->", 0) == 0 || ItemText(child) == key)
          return child;
    }
    return nullptr;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    const auto count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::vector<wchar_t> buffer(1024, L'\0');
      SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(buffer.data()));
      entries.push_back(pw::AnsiFromWide(buffer.data()));
    }
    return entries;
  }
  std::string SelectedEntry() const {
    const auto index = SendMessageW(list, CB_GETCURSEL, 0, 0);
    return index < 0 ? std::string("(none)") : Entries()[static_cast<std::size_t>(index)];
  }
};

// Modifier keys held down while the object lives; let go again afterwards.
class HeldKeys {
 public:
  HeldKeys(bool control, bool shift) {
    std::array<BYTE, 256> state{};
    state[VK_CONTROL] = control ? 0x80 : 0;
    state[VK_LCONTROL] = state[VK_CONTROL];
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_LSHIFT] = state[VK_SHIFT];
    SetKeyboardState(state.data());
  }
  ~HeldKeys() {
    std::array<BYTE, 256> state{};
    SetKeyboardState(state.data());
  }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&controls);
    // Started in the examples' directory: the catalogue is found there, wherever the map is.
    m_pWindow =
        std::make_unique<EditorDialog>(GetModuleHandleW(nullptr), ORVANE_EXAMPLES_DIR, m_oDialogs);
    ASSERT_TRUE(m_pWindow->Create());
    m_hWnd = m_pWindow->Hwnd();
    m_oShown = Shown{GetDlgItem(m_hWnd, IDC_ITEMTREE), GetDlgItem(m_hWnd, IDC_CHANGETO)};
    Pump();
  }

  // Runs what is queued for the window, as its message loop would.
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  void Click(int id) {
    SendMessageW(GetDlgItem(m_hWnd, id), BM_CLICK, 0, 0);
    Pump();
  }
  void Command(int id) {  // as a keyboard command arrives (accelerator)
    SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(id, 1), 0);
    Pump();
  }
  // The user selects an item: the tree itself tells the dialog, as for a click.
  void UserSelects(HTREEITEM item) {
    SendMessageW(m_oShown.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    Pump();
  }
  // The user picks an entry of the closed list: the list's selection, then its notification.
  void UserPicks(const std::string& text) {
    const std::vector<std::string> entries = m_oShown.Entries();
    const auto it = std::find(entries.begin(), entries.end(), text);
    ASSERT_NE(it, entries.end()) << text;
    SendMessageW(m_oShown.list, CB_SETCURSEL, static_cast<WPARAM>(it - entries.begin()), 0);
    SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CHANGETO, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(m_oShown.list));
    Pump();
  }
  std::uint32_t Dword(std::uint32_t offset) {
    return m_pWindow->Dialog()->Image().ReadMapDword(offset);
  }
  // The example map copied into the scratch directory, for tests that save in place.
  std::string ExampleCopy() {
    const std::string copy = m_oOut.File("copy.map");
    std::filesystem::copy_file(std::filesystem::path(pw::WideFromUtf8(kExample).value()),
                               std::filesystem::path(pw::WideFromUtf8(copy).value()));
    return copy;
  }
  std::string Label(const std::string& section, const std::string& key) {
    return m_oShown.ItemText(m_oShown.Find(section, key));
  }
  // A key pressed on the tree with the given modifiers held, as the message loop takes it: true
  // when the window's keyboard handling took it as a command.
  bool PressKey(WPARAM key, bool control, bool shift) {
    const HeldKeys held(control, shift);
    SetFocus(m_oShown.tree);
    MSG msg{};
    msg.hwnd = GetFocus();
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    msg.lParam = 1;
    const bool taken = m_pWindow->PreTranslate(msg);
    if (!taken) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Pump();
    return taken;
  }

  ScratchDir m_oOut;
  ScriptedDialogs m_oDialogs;
  std::unique_ptr<EditorDialog> m_pWindow;
  HWND m_hWnd = nullptr;
  Shown m_oShown{};
};

constexpr std::uint32_t kCarbine = 0x0004F120;

TEST_F(WindowTest, StartsEmptyWithItsImagesAndIcon) {
  EXPECT_EQ(WindowText(m_hWnd), "Orvane");
  EXPECT_TRUE(m_oShown.Roots().empty());
  EXPECT_TRUE(m_oShown.Entries().empty());
  EXPECT_EQ(WindowText(GetDlgItem(m_hWnd, IDC_MAPNAME)), "");
  EXPECT_EQ(ImageList_GetImageCount(m_pWindow->ImageList()), 6);
  EXPECT_EQ(
      reinterpret_cast<HIMAGELIST>(SendMessageW(m_oShown.tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)),
      m_pWindow->ImageList());
  ASSERT_NE(m_pWindow->AppIcon(), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(m_hWnd, WM_GETICON, ICON_BIG, 0)),
            m_pWindow->AppIcon());
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(m_hWnd, WM_GETICON, ICON_SMALL, 0)),
            m_pWindow->AppIcon());
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(m_hWnd, WM_QUERYDRAGICON, 0, 0)),
            m_pWindow->AppIcon());
  // The first tab stop has the focus: Enter right after start presses "Open Map".
  EXPECT_EQ(GetFocus(), GetDlgItem(m_hWnd, IDC_OPENMAP));
}

TEST_F(WindowTest, MinimisedItPaintsItsIcon) {
  ShowWindow(m_hWnd, SW_MINIMIZE);
  Pump();
  ASSERT_TRUE(IsIconic(m_hWnd));
  // The icon is drawn into the paint context and the area is then valid.
  InvalidateRect(m_hWnd, nullptr, TRUE);
  UpdateWindow(m_hWnd);
  EXPECT_FALSE(GetUpdateRect(m_hWnd, nullptr, FALSE));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(m_hWnd, WM_QUERYDRAGICON, 0, 0)),
            m_pWindow->AppIcon());
  ShowWindow(m_hWnd, SW_RESTORE);
  Pump();
  EXPECT_FALSE(IsIconic(m_hWnd));
}

TEST_F(WindowTest, WholeEdit) {
  // Open the example.
  m_oDialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  EXPECT_TRUE(m_oDialogs.messages.empty());
  EXPECT_EQ(WindowText(GetDlgItem(m_hWnd, IDC_MAPNAME)), "canyon01");
  EXPECT_EQ(WindowText(m_hWnd), "canyon01.map - Orvane");

  // Roots in file order with their category images; children with their root's image.
  const std::vector<HTREEITEM> roots = m_oShown.Roots();
  ASSERT_EQ(roots.size(), 5u);
  const std::vector<std::pair<std::string, int>> rootsShown = {
      {"Weapons", 3}, {"Vehicles", 4}, {"Projectiles", 1}, {"Equipment", 2}, {"Spawn Points", 5}};
  std::size_t children = 0;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    EXPECT_EQ(m_oShown.ItemText(roots[i]), rootsShown[i].first);
    EXPECT_EQ(m_oShown.ItemImage(roots[i], false), rootsShown[i].second);
    for (HTREEITEM child : m_oShown.Children(roots[i])) {
      ++children;
      EXPECT_EQ(m_oShown.ItemImage(child, false), rootsShown[i].second);
      EXPECT_EQ(m_oShown.ItemImage(child, true), 0);  // the arrow when selected
    }
  }
  EXPECT_EQ(children, 7u);

  // The list in its order, and every item labelled with what its place holds.
  EXPECT_EQ(
      m_oShown.Entries(),
      (std::vector<std::string>{"[Equipment] Medkit", "[Projectiles] Grenade",
                                "[Spawn Points] North", "[Vehicles] Rover", "[Vehicles] Transport",
                                "[Weapons] Carbine", "[Weapons] Sidearm"}));
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Sidearm");
  EXPECT_EQ(Label("Vehicles", "Rover"), "Rover -> [Vehicles] Rover");

  // Pick: Carbine's place gets the Carbine.
  UserSelects(m_oShown.Find("Weapons", "Carbine"));
  EXPECT_EQ(m_oShown.SelectedEntry(), "[Weapons] Sidearm");
  UserPicks("[Weapons] Carbine");
  EXPECT_EQ(Dword(kCarbine), 0x00A10001u);
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Carbine");
  EXPECT_EQ(m_oShown.SelectedEntry(), "[Weapons] Carbine");
  EXPECT_EQ(WindowText(m_hWnd), "canyon01.map* - Orvane");

  // Undo and redo by their keyboard commands.
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Dword(kCarbine), 0x00A10002u);
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Sidearm");
  EXPECT_EQ(WindowText(m_hWnd), "canyon01.map - Orvane");
  Command(ID_EDIT_REDO);
  EXPECT_EQ(Dword(kCarbine), 0x00A10001u);
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Carbine");

  // Enter outside a push button ends nothing.
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  Pump();
  ASSERT_TRUE(IsWindow(m_hWnd));

  // Save plain: the file is the image byte for byte.
  const std::string plain = m_oOut.File("plain.map");
  m_oDialogs.savePaths.push_back(plain);
  Click(IDC_SAVEMAP);
  EXPECT_TRUE(m_oDialogs.messages.empty());
  EXPECT_EQ(ReadFileBytes(plain), ImageBytes(m_pWindow->Dialog()->Image()));
  EXPECT_EQ(WindowText(m_hWnd), "plain.map - Orvane");

  // Save compressed: shorter, and it loads to the same image.
  const std::string packed = m_oOut.File("packed.map");
  m_oDialogs.savePaths.push_back(packed);
  Click(IDC_COMPRESS);
  EXPECT_TRUE(m_oDialogs.messages.empty());
  MapImage reread;
  ASSERT_EQ(LoadMapFile(reread, packed), MapLoadResult::Loaded);
  EXPECT_EQ(ImageBytes(reread), ImageBytes(m_pWindow->Dialog()->Image()));
  EXPECT_LT(ReadFileBytes(packed).size(), ReadFileBytes(plain).size());

  // Reopen the compressed copy: the pick is there.
  m_oDialogs.openPaths.push_back(packed);
  Click(IDC_OPENMAP);
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Carbine");
  EXPECT_EQ(WindowText(m_hWnd), "packed.map - Orvane");
}

// A drop of files as the shell delivers it: a DROPFILES block with wide names.
HGLOBAL DropOf(const std::vector<std::wstring>& paths) {
  std::wstring names;
  for (const std::wstring& path : paths)
    names += path + L'\0';
  names += L'\0';
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  const HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<std::uint8_t*>(drop) + sizeof(DROPFILES), names.data(),
              names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return memory;
}

TEST_F(WindowTest, ADroppedMapOpens) {
  const std::wstring example = pw::WideFromUtf8(kExample).value();
  const std::wstring catalogue = example.substr(0, example.size() - 4) + L".ini";
  // Not a map, or more than one file: nothing happens.
  SendMessageW(m_hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({catalogue})), 0);
  SendMessageW(m_hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({example, example})), 0);
  Pump();
  EXPECT_TRUE(m_oShown.Roots().empty());
  EXPECT_EQ(WindowText(m_hWnd), "Orvane");
  SendMessageW(m_hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({example})), 0);
  Pump();
  EXPECT_EQ(m_oShown.Roots().size(), 5u);
  EXPECT_EQ(WindowText(m_hWnd), "canyon01.map - Orvane");
  EXPECT_TRUE(m_oDialogs.messages.empty());
}

// orvane.exe's tree always shows its selection: a click on empty space below the items leaves
// the selected place selected and highlighted, so a pick writes to the place the user sees.
TEST_F(WindowTest, AClickOnEmptyTreeSpaceKeepsTheSelectionShown) {
  m_oDialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  const HTREEITEM carbine = m_oShown.Find("Weapons", "Carbine");
  UserSelects(carbine);
  RECT client{};
  GetClientRect(m_oShown.tree, &client);
  TVHITTESTINFO hit{};
  hit.pt = POINT{10, client.bottom - 4};
  SendMessageW(m_oShown.tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  ASSERT_EQ(hit.hItem, nullptr);  // empty space
  const LPARAM at = MAKELPARAM(hit.pt.x, hit.pt.y);
  SendMessageW(m_oShown.tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(m_oShown.tree, WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_EQ(
      reinterpret_cast<HTREEITEM>(SendMessageW(m_oShown.tree, TVM_GETNEXTITEM, TVGN_CARET, 0)),
      carbine);
  EXPECT_NE(SendMessageW(m_oShown.tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(carbine),
                         TVIS_SELECTED) &
                TVIS_SELECTED,
            0);
  UserPicks("[Weapons] Carbine");
  EXPECT_EQ(Dword(kCarbine), 0x00A10001u);
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Carbine");
}

// The note on bytes after the compressed body tells of no fault: it is information.
TEST_F(WindowTest, TheTrailingBytesNoteIsInformation) {
  const std::string copy = ExampleCopy();
  {
    std::ofstream file(std::filesystem::path(pw::WideFromUtf8(copy).value()),
                       std::ios::binary | std::ios::app);
    file << "abc";
  }
  m_oDialogs.openPaths.push_back(copy);
  Click(IDC_OPENMAP);
  ASSERT_EQ(m_oDialogs.informations.size(), 1u);
  EXPECT_EQ(m_oDialogs.informations[0].rfind("This map file holds 3 bytes after its ", 0), 0u);
  EXPECT_EQ(m_oDialogs.messages, m_oDialogs.informations);  // and nothing as a warning
}

TEST_F(WindowTest, TooltipsGiveThePlacesOffsetAndValue) {
  m_oDialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  const std::vector<std::pair<HTREEITEM, std::string>> cases = {
      {m_oShown.Find("Weapons", "Carbine"), "Offset 0x0004F120, raw value 0X00A10002"},
      {m_oShown.Roots().front(), ""},  // a category has none
  };
  for (const auto& [item, text] : cases) {
    std::vector<wchar_t> buffer(INFOTIPSIZE, L'#');
    NMTVGETINFOTIPW request{};
    request.hdr.hwndFrom = m_oShown.tree;
    request.hdr.idFrom = IDC_ITEMTREE;
    request.hdr.code = TVN_GETINFOTIPW;
    request.pszText = buffer.data();
    request.cchTextMax = static_cast<int>(buffer.size());
    request.hItem = item;
    SendMessageW(m_hWnd, WM_NOTIFY, IDC_ITEMTREE, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(pw::Utf8FromWide(buffer.data()).rfind(text, 0), 0u)
        << pw::Utf8FromWide(buffer.data());
    if (text.empty()) {
      EXPECT_EQ(buffer[0], L'\0');
    }
  }
}

TEST_F(WindowTest, UnsavedEditsAreAskedAboutBeforeTheWindowEnds) {
  m_oDialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  UserSelects(m_oShown.Find("Weapons", "Carbine"));
  UserPicks("[Weapons] Carbine");

  // Escape: Cancel keeps the window.
  m_oDialogs.choices.push_back(IPrompts::UnsavedChoice::Cancel);
  SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  Pump();
  EXPECT_EQ(m_oDialogs.unsavedAsks, 1);
  ASSERT_TRUE(IsWindow(m_hWnd));
  // The close box: Discard ends it.
  m_oDialogs.choices.push_back(IPrompts::UnsavedChoice::Discard);
  SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(m_oDialogs.unsavedAsks, 2);
  EXPECT_FALSE(IsWindow(m_hWnd));
  EXPECT_EQ(m_pWindow->Hwnd(), nullptr);
  EXPECT_EQ(m_oDialogs.questions,
            (std::vector<std::wstring>{
                L"The map canyon01.map has unsaved changes. Save them before closing?",
                L"The map canyon01.map has unsaved changes. Save them before closing?"}));
}

TEST_F(WindowTest, OpeningOverUnsavedEditsAsksWhatFor) {
  m_oDialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  UserSelects(m_oShown.Find("Weapons", "Carbine"));
  UserPicks("[Weapons] Carbine");
  // Another map chosen, then Cancel: the edit stays, the map too.
  m_oDialogs.openPaths.push_back(kExample);
  m_oDialogs.choices.push_back(IPrompts::UnsavedChoice::Cancel);
  Click(IDC_OPENMAP);
  EXPECT_EQ(Dword(kCarbine), 0x00A10001u);
  EXPECT_EQ(WindowText(m_hWnd), "canyon01.map* - Orvane");
  EXPECT_TRUE(m_oDialogs.messages.empty());
  ASSERT_EQ(m_oDialogs.questions.size(), 1u);
  // The question names the file it is about.
  EXPECT_EQ(m_oDialogs.questions.front(),
            L"The map canyon01.map has unsaved changes. Save them before opening another map?");
  EXPECT_EQ(UnsavedQuestion(IPrompts::UnsavedContext::Closing, "C:\\maps\\b\u00e9\u00e9.map"),
            L"The map b\u00e9\u00e9.map has unsaved changes. Save them before closing?");
}

TEST_F(WindowTest, FailuresAreMessages) {
  m_oDialogs.savePaths.clear();
  Click(IDC_SAVEMAP);
  Click(IDC_COMPRESS);
  m_oDialogs.openPaths.push_back(m_oOut.File("missing.map"));
  Click(IDC_OPENMAP);
  ASSERT_EQ(m_oDialogs.messages.size(), 3u);
  EXPECT_EQ(m_oDialogs.messages[0], "You cannot save when you have no file loaded!");
  EXPECT_EQ(m_oDialogs.messages[1], "You cannot save when you have no file loaded!");
  EXPECT_EQ(m_oDialogs.messages[2].rfind("Open failed on input file.\n", 0), 0u)
      << m_oDialogs.messages[2];
  // The second line names the file as the system writes its path, and why.
  const std::string second = m_oDialogs.messages[2].substr(m_oDialogs.messages[2].find('\n') + 1);
  EXPECT_EQ(second.rfind(m_oOut.File("missing.map") + ": ", 0), 0u) << second;
  EXPECT_GT(second.size(), m_oOut.File("missing.map").size() + 2) << second;
  // Cancelling a file dialog is no failure.
  m_oDialogs.openPaths.push_back(std::nullopt);
  Click(IDC_OPENMAP);
  EXPECT_EQ(m_oDialogs.messages.size(), 3u);
}

TEST_F(WindowTest, NoEventReachesTheEditorWhileLongWorkRuns) {
  // A copy: a save getting through must not touch the example.
  m_oDialogs.openPaths.push_back(ExampleCopy());
  Click(IDC_OPENMAP);
  const HTREEITEM carbine = m_oShown.Find("Weapons", "Carbine");
  const HTREEITEM rover = m_oShown.Find("Vehicles", "Rover");
  UserSelects(carbine);
  ASSERT_EQ(m_oShown.SelectedEntry(), "[Weapons] Sidearm");
  const std::vector<std::string> entries = m_oShown.Entries();
  const auto carbineEntry = static_cast<WPARAM>(
      std::find(entries.begin(), entries.end(), "[Weapons] Carbine") - entries.begin());
  TestClock clock;
  m_pWindow->Prompts()->SetClock(clock);
  m_pWindow->Prompts()->RunLongTask("Saving Map", [&](const ProgressFn&) {
    // From the worker, as the system would deliver them: a tree selection, a list pick, and
    // keyboard commands, on both sides of the progress dialog's appearance.
    for (const bool shown : {false, true}) {
      if (shown) {
        clock.PassTheDelay();
        AwaitProgressDialog(*m_pWindow->Prompts());
      }
      SendMessageW(m_oShown.list, CB_SETCURSEL, carbineEntry, 0);
      SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CHANGETO, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(m_oShown.list));
      // Handled, this would show Rover's entry in the list.
      NMTREEVIEWW change{};
      change.hdr.hwndFrom = m_oShown.tree;
      change.hdr.idFrom = IDC_ITEMTREE;
      change.hdr.code = TVN_SELCHANGEDW;
      change.action = TVC_BYMOUSE;
      change.itemNew.hItem = rover;
      SendMessageW(m_hWnd, WM_NOTIFY, IDC_ITEMTREE, reinterpret_cast<LPARAM>(&change));
      for (const int command : {ID_EDIT_UNDO, ID_EDIT_REVERT, ID_FILE_SAVE, ID_FILE_SAVE_AS})
        PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    }
  });
  Pump();
  EXPECT_EQ(Dword(kCarbine), 0x00A10002u);
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Sidearm");
  EXPECT_EQ(m_oShown.SelectedEntry(), "[Weapons] Carbine");
  EXPECT_EQ(m_pWindow->Dialog()->GetSelectedItem(), reinterpret_cast<TreeItem>(carbine));
  EXPECT_FALSE(m_pWindow->Dialog()->CanUndo());
  EXPECT_TRUE(m_oDialogs.messages.empty());
  EXPECT_EQ(m_oDialogs.requests.size(), 1u);  // the open's only
}

TEST_F(WindowTest, LongWorkShowsProgressAndKeepsCommandsOut) {
  Win32Prompts& prompts = *m_pWindow->Prompts();
  TestClock clock;
  prompts.SetClock(clock);
  const HWND open = GetDlgItem(m_hWnd, IDC_OPENMAP);
  bool sawBusy = false;
  bool paintedMeanwhile = false;
  int percentShown = -1;
  prompts.RunLongTask("Opening Map", [&](const ProgressFn& progress) {
    progress(1, 2);
    // Commands and tree events that arrive meanwhile are not handled (the scripted dialogs
    // would fail on an open), before the progress dialog shows and after.
    PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OPENMAP, BN_CLICKED),
                 reinterpret_cast<LPARAM>(open));
    PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_EDIT_UNDO, 1), 0);
    clock.PassTheDelay();
    AwaitProgressDialog(prompts);
    PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OPENMAP, BN_CLICKED),
                 reinterpret_cast<LPARAM>(open));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sawBusy = prompts.Busy();
    // The window keeps painting: what needs painting is painted while the work still runs.
    InvalidateRect(m_hWnd, nullptr, TRUE);
    for (int i = 0; i < 50 && GetUpdateRect(m_hWnd, nullptr, FALSE); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    paintedMeanwhile = !GetUpdateRect(m_hWnd, nullptr, FALSE);
  });
  EXPECT_TRUE(sawBusy);
  EXPECT_TRUE(paintedMeanwhile);
  EXPECT_FALSE(prompts.Busy());
  EXPECT_EQ(prompts.ProgressShownCount(), 1);
  percentShown = prompts.LastPercentShown();
  EXPECT_EQ(percentShown, 50);
  EXPECT_EQ(prompts.ProgressDialog(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(m_hWnd));
  Pump();
  EXPECT_TRUE(m_oDialogs.messages.empty());

  // Short work shows no dialog.
  prompts.RunLongTask("Saving Map", [](const ProgressFn&) {});
  EXPECT_EQ(prompts.ProgressShownCount(), 1);
}

struct KeyCase {
  const char* name;
  WPARAM key;
  bool control;
  bool shift;
  std::uint32_t carbineAfter;  // what the Carbine's place then holds
};

TEST_F(WindowTest, KeyboardCommandsReachTheEditor) {
  const std::string copy = ExampleCopy();
  m_oDialogs.openPaths.push_back(copy);
  Click(IDC_OPENMAP);
  UserSelects(m_oShown.Find("Weapons", "Carbine"));
  UserPicks("[Weapons] Carbine");
  ASSERT_EQ(Dword(kCarbine), 0x00A10001u);
  m_oDialogs.requests.clear();

  const std::vector<KeyCase> cases = {
      {"Ctrl+Z undoes", 'Z', true, false, 0x00A10002u},
      {"Ctrl+Shift+Z redoes", 'Z', true, true, 0x00A10001u},
      {"Ctrl+Z again", 'Z', true, false, 0x00A10002u},
      {"Ctrl+Y redoes", 'Y', true, false, 0x00A10001u},
      {"Z alone is no command", 'Z', false, false, 0x00A10001u},
      {"Shift+Z neither", 'Z', false, true, 0x00A10001u},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    PressKey(c.key, c.control, c.shift);
    EXPECT_EQ(Dword(kCarbine), c.carbineAfter);
  }
  EXPECT_EQ(WindowText(m_hWnd), "copy.map* - Orvane");

  // Ctrl+S saves in place, in the form the file has (the example is compressed), with no dialog.
  const std::size_t before = ReadFileBytes(copy).size();
  PressKey('S', true, false);
  EXPECT_TRUE(m_oDialogs.requests.empty());
  EXPECT_TRUE(m_oDialogs.messages.empty());
  MapImage reread;
  ASSERT_EQ(LoadMapFile(reread, copy), MapLoadResult::Loaded);
  EXPECT_EQ(ImageBytes(reread), ImageBytes(m_pWindow->Dialog()->Image()));
  EXPECT_EQ(reread.ReadMapDword(kCarbine), 0x00A10001u);
  EXPECT_LT(ReadFileBytes(copy).size(), m_pWindow->Dialog()->Image().Size());
  EXPECT_NE(ReadFileBytes(copy).size(), 0u);
  EXPECT_NE(before, 0u);
  EXPECT_EQ(WindowText(m_hWnd), "copy.map - Orvane");

  // Ctrl+Shift+S asks beside the map, suggesting its name, the open form offered first; the
  // filter chosen (plain) is the form written, and the copy becomes the document.
  const std::string plain = m_oOut.File("plain.map");
  m_oDialogs.savePaths.push_back(plain);
  m_oDialogs.saveFilters.push_back(1);
  PressKey('S', true, true);
  ASSERT_EQ(m_oDialogs.requests.size(), 1u);
  const FileRequest& asked = m_oDialogs.requests.front();
  EXPECT_EQ(asked.title, L"Save Map As");
  EXPECT_EQ(asked.directory, m_oOut.Path().wstring());
  EXPECT_EQ(asked.suggestedName, L"copy.map");
  ASSERT_EQ(asked.filters.size(), 3u);
  EXPECT_EQ(asked.filters[0].first, L"Zephron Map File, plain (*.map)");
  EXPECT_EQ(asked.filters[1].first, L"Zephron Map File, compressed (*.map)");
  EXPECT_EQ(asked.defaultExtension, L"");  // orvane.exe completes no name
  EXPECT_EQ(asked.selectedFilter, 2u);
  EXPECT_TRUE(m_oDialogs.messages.empty());
  EXPECT_EQ(WindowText(m_hWnd), "plain.map - Orvane");
  EXPECT_EQ(ReadFileBytes(plain), ImageBytes(m_pWindow->Dialog()->Image()));

  // And Ctrl+S now writes that copy, plain as it is.
  PressKey('Z', true, false);
  PressKey('S', true, false);
  EXPECT_EQ(ReadFileBytes(plain), ImageBytes(m_pWindow->Dialog()->Image()));
  EXPECT_EQ(m_pWindow->Dialog()->Image().ReadMapDword(kCarbine), 0x00A10002u);
  EXPECT_EQ(m_oDialogs.requests.size(), 1u);
  EXPECT_TRUE(m_oDialogs.messages.empty());
}

TEST_F(WindowTest, SaveKeysWithoutAMapSayWhy) {
  Command(ID_FILE_SAVE);
  Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(m_oDialogs.messages,
            (std::vector<std::string>{"You cannot save when you have no file loaded!",
                                      "You cannot save when you have no file loaded!"}));
  EXPECT_TRUE(m_oDialogs.requests.empty());
}

// The tree's context menu as rows: command, text up to its key, enabled.
struct MenuRow {
  UINT id;
  std::wstring text;
  bool enabled;
};

// The rows of the tree's context menu as it would show now.
std::vector<MenuRow> ContextMenuRows(EditorDialog& window) {
  const HMENU menu = window.MakeContextMenu();
  std::vector<MenuRow> rows;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if ((state & MF_SEPARATOR) != 0)
      continue;
    std::vector<wchar_t> text(256, L'\0');
    GetMenuStringW(menu, static_cast<UINT>(i), text.data(), static_cast<int>(text.size()),
                   MF_BYPOSITION);
    std::wstring shown = text.data();
    rows.push_back(MenuRow{GetMenuItemID(menu, i), shown.substr(0, shown.find(L'\t')),
                           (state & (MF_GRAYED | MF_DISABLED)) == 0});
  }
  DestroyMenu(menu);
  return rows;
}

TEST_F(WindowTest, ContextMenuOffersTheEditorsCommands) {
  m_oDialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  UserSelects(m_oShown.Find("Weapons", "Carbine"));
  struct Expected {
    UINT id;
    bool enabled;
  };
  const auto check = [&](const std::vector<Expected>& expected) {
    const std::vector<MenuRow> rows = ContextMenuRows(*m_pWindow);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].id, expected[i].id) << i;
      EXPECT_EQ(rows[i].enabled, expected[i].enabled) << i;
    }
  };
  // Nothing to undo or revert yet; the saves always answer.
  check({{ID_EDIT_UNDO, false},
         {ID_EDIT_REDO, false},
         {ID_EDIT_REVERT, false},
         {ID_PATCH_EXPORT, false},
         {ID_PATCH_APPLY, true},
         {ID_FILE_SAVE, true},
         {ID_FILE_SAVE_AS, true},
         {ID_CATALOGUE_OPEN, true},
         {ID_CATALOGUE_RELOAD, true}});
  UserPicks("[Weapons] Carbine");
  check({{ID_EDIT_UNDO, true},
         {ID_EDIT_REDO, false},
         {ID_EDIT_REVERT, true},
         {ID_PATCH_EXPORT, true},
         {ID_PATCH_APPLY, true},
         {ID_FILE_SAVE, true},
         {ID_FILE_SAVE_AS, true},
         {ID_CATALOGUE_OPEN, true},
         {ID_CATALOGUE_RELOAD, true}});
  // The undo row names its step.
  EXPECT_NE(ContextMenuRows(*m_pWindow).front().text.find(L"Carbine"), std::wstring::npos);

  // Revert Place, as the menu sends it, puts the place back as one step that can be undone.
  Command(ID_EDIT_REVERT);
  EXPECT_EQ(Dword(kCarbine), 0x00A10002u);
  check({{ID_EDIT_UNDO, true},
         {ID_EDIT_REDO, false},
         {ID_EDIT_REVERT, false},
         {ID_PATCH_EXPORT, false},
         {ID_PATCH_APPLY, true},
         {ID_FILE_SAVE, true},
         {ID_FILE_SAVE_AS, true},
         {ID_CATALOGUE_OPEN, true},
         {ID_CATALOGUE_RELOAD, true}});
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Dword(kCarbine), 0x00A10001u);
  check({{ID_EDIT_UNDO, true},
         {ID_EDIT_REDO, true},
         {ID_EDIT_REVERT, true},
         {ID_PATCH_EXPORT, true},
         {ID_PATCH_APPLY, true},
         {ID_FILE_SAVE, true},
         {ID_FILE_SAVE_AS, true},
         {ID_CATALOGUE_OPEN, true},
         {ID_CATALOGUE_RELOAD, true}});
}

// The context menu's patch commands: the edit exported (the undone one left out), the patch
// applied after its preview as one step, which undo takes back.
TEST_F(WindowTest, ThePatchCommandsExportAndApplyThroughTheirDialogs) {
  m_oDialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  UserSelects(m_oShown.Find("Weapons", "Carbine"));
  UserPicks("[Vehicles] Rover");
  UserSelects(m_oShown.Find("Equipment", "Medkit"));
  UserPicks("[Projectiles] Grenade");
  Command(ID_EDIT_UNDO);  // Medkit as opened
  const std::string patchPath = m_oOut.File("rovers.orvpatch");
  m_oDialogs.patches.details.push_back(
      std::make_pair(std::wstring(L"Rovers"), std::wstring(L"a\r\nb")));
  m_oDialogs.savePaths.push_back(patchPath);
  Command(ID_PATCH_EXPORT);
  ASSERT_TRUE(m_oDialogs.messages.empty()) << m_oDialogs.messages.front();
  EXPECT_EQ(m_oDialogs.patches.detailsAsked, 1);
  EXPECT_EQ(m_oDialogs.requests.back().title, L"Export Edits as Patch");
  EXPECT_EQ(m_oDialogs.requests.back().filters.front().first, L"Orvane Patch (*.orvpatch)");
  Patch patch;
  ASSERT_EQ(ReadPatchFile(patchPath, &patch, nullptr), PatchReadResult::Read);
  ASSERT_EQ(patch.changes.size(), 1u);
  EXPECT_EQ(patch.changes[0].offset, kCarbine);
  EXPECT_EQ(patch.title, "Rovers");
  EXPECT_EQ(patch.notes, "a\nb");

  // Back as opened, then the patch applied from the menu.
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Dword(kCarbine), 0x00A10002u);
  m_oDialogs.openPaths.push_back(patchPath);
  m_oDialogs.patches.choices.push_back(editor::PreviewChoice::Apply);
  Command(ID_PATCH_APPLY);
  ASSERT_EQ(m_oDialogs.patches.previews.size(), 1u);
  const test::PatchDialogScript::Seen& seen = m_oDialogs.patches.previews[0];
  EXPECT_TRUE(seen.applyEnabled);
  EXPECT_EQ(seen.title, L"Apply Patch - Rovers");
  ASSERT_EQ(seen.rows.size(), 1u);
  EXPECT_EQ(seen.rows[0],
            (std::vector<std::wstring>{L"[Weapons] Carbine", L"0x0004F120", L"[Weapons] Sidearm",
                                       L"[Vehicles] Rover", L"written"}));
  EXPECT_EQ(Dword(kCarbine), 0x00B20001u);
  EXPECT_EQ(m_oShown.ItemText(m_oShown.Find("Weapons", "Carbine")), "Carbine -> [Vehicles] Rover");
  EXPECT_EQ(ContextMenuRows(*m_pWindow).front().text, L"&Undo Apply Patch \"Rovers\"");
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Dword(kCarbine), 0x00A10002u);

  // The player's own edit where the patch expects Sidearm: shown as a conflict, nothing written.
  UserSelects(m_oShown.Find("Weapons", "Carbine"));
  UserPicks("[Weapons] Carbine");
  m_oDialogs.openPaths.push_back(patchPath);
  m_oDialogs.patches.choices.push_back(editor::PreviewChoice::Apply);
  Command(ID_PATCH_APPLY);
  ASSERT_EQ(m_oDialogs.patches.previews.size(), 2u);
  EXPECT_FALSE(m_oDialogs.patches.previews[1].applyEnabled);
  EXPECT_EQ(m_oDialogs.patches.previews[1].rows[0][4], L"conflict");
  EXPECT_EQ(Dword(kCarbine), 0x00A10001u);
}

TEST_F(WindowTest, AStepsNameInTheContextMenuIsShownAsWritten) {
  m_oDialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  const std::filesystem::path other = m_oOut.Path() / "amp.ini";
  std::ofstream(other, std::ios::binary)
      << "[Arms & Armour]\nCarbine\t&Co=0x0004F120, 0x00A10002\nRover=0x0004F124, 0x00B20001\n";
  m_oDialogs.openPaths.push_back(pw::Utf8FromWide(other.wstring()));
  Command(ID_CATALOGUE_OPEN);
  UserSelects(m_oShown.Find("Arms & Armour", "Carbine\t&Co"));
  UserPicks("[Arms & Armour] Rover");
  // The "&" is doubled so that it is shown and makes no mnemonic; the tab, which would start the
  // shortcut's column before the step's end, is shown as a blank.
  EXPECT_EQ(ContextMenuRows(*m_pWindow).front().text,
            L"&Undo Carbine &&Co: [Arms && Armour] Carbine &&Co -> [Arms && Armour] Rover");
}

TEST_F(WindowTest, AnotherCatalogueAndItsReloadRelabelThePlaces) {
  // Without a map the catalogue entries are offered greyed.
  {
    const std::vector<MenuRow> rows = ContextMenuRows(*m_pWindow);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_FALSE(rows[3].enabled);  // Export Edits as Patch
    EXPECT_FALSE(rows[4].enabled);  // Apply Patch
    EXPECT_EQ(rows[7].id, static_cast<UINT>(ID_CATALOGUE_OPEN));
    EXPECT_FALSE(rows[7].enabled);
    EXPECT_FALSE(rows[8].enabled);
  }
  m_oDialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  ASSERT_EQ(m_oShown.Roots().size(), 5u);

  const std::filesystem::path other = m_oOut.Path() / "other.ini";
  std::ofstream(other, std::ios::binary) << "[Arms]\nCarbine=0x0004F120, 0x00A10001\n";
  m_oDialogs.openPaths.push_back(pw::Utf8FromWide(other.wstring()));
  Command(ID_CATALOGUE_OPEN);
  ASSERT_EQ(m_oDialogs.requests.size(), 2u);
  EXPECT_EQ(m_oDialogs.requests.back().title, L"Open Catalogue");
  EXPECT_EQ(m_oDialogs.requests.back().filters.front().first, L"Catalogue (*.ini)");
  ASSERT_EQ(m_oShown.Roots().size(), 1u);
  EXPECT_EQ(m_oShown.ItemText(m_oShown.Roots().front()), "Arms");
  EXPECT_EQ(m_oShown.Children(m_oShown.Roots().front()).size(), 1u);
  EXPECT_EQ(m_oShown.Entries(), (std::vector<std::string>{"[Arms] Carbine"}));

  // F5 reads it again.
  std::ofstream(other, std::ios::binary | std::ios::trunc)
      << "[Arms]\nCarbine=0x0004F120, 0x00A10001\nSidearm=0x0004F124, 0x00A10002\n";
  EXPECT_TRUE(PressKey(VK_F5, false, false));
  EXPECT_EQ(m_oShown.Children(m_oShown.Roots().front()).size(), 2u);
  EXPECT_EQ(m_oShown.Entries(), (std::vector<std::string>{"[Arms] Carbine", "[Arms] Sidearm"}));
  EXPECT_TRUE(m_oDialogs.messages.empty());
}

struct RequestCase {
  const char* name;
  IPrompts::SaveDialog dialog;
  std::string current;
  MapForm form;
  editor::DialogStyle style;
  std::wstring title;
  std::wstring directory;
  std::wstring suggested;
  std::size_t filters;
  DWORD selected;
  std::wstring extension;
};

TEST(WindowParts, SaveDialogsStartBesideTheMap) {
  using SD = IPrompts::SaveDialog;
  constexpr editor::DialogStyle kFixed = editor::DialogStyle::Fixed;
  constexpr editor::DialogStyle kWorking = editor::DialogStyle::Working;
  const std::wstring last = L"D:\\last";
  // orvane.exe's Save Map and Compress suggest no name and complete none; its Save As and the
  // workbench's dialogs suggest the map's name, and the workbench's add ".map".
  const std::vector<RequestCase> cases = {
      {"plain, no map", SD::Plain, "", MapForm::Plain, kFixed, L"Save Map (plain)", last, L"", 2, 1,
       L""},
      {"compressed", SD::Compressed, "C:\\maps\\canyon01.map", MapForm::Plain, kFixed,
       L"Save Map (compressed)", L"C:\\maps", L"", 2, 1, L""},
      {"save as, plain first", SD::SaveAs, "C:\\maps\\canyon01.map", MapForm::Plain, kFixed,
       L"Save Map As", L"C:\\maps", L"canyon01.map", 3, 1, L""},
      {"save as, compressed first", SD::SaveAs, "C:\\canyon01.map", MapForm::Compressed, kFixed,
       L"Save Map As", L"C:\\", L"canyon01.map", 3, 2, L""},
      {"a name held as UTF-8", SD::Plain, "C:\\Zo\xC3\xAB\\\xE5\x9C\xB0.map", MapForm::Plain,
       kWorking, L"Save Map (plain)", L"C:\\Zo\x00EB", L"\x5730.map", 2, 1, L"map"},
      {"the workbench's compress", SD::Compressed, "C:\\maps\\canyon01.map", MapForm::Plain,
       kWorking, L"Save Map (compressed)", L"C:\\maps", L"canyon01.map", 2, 1, L"map"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRequest request = SaveRequest(c.dialog, c.current, c.form, last, c.style);
    EXPECT_EQ(request.title, c.title);
    EXPECT_EQ(request.directory, c.directory);
    EXPECT_EQ(request.suggestedName, c.suggested);
    EXPECT_EQ(request.filters.size(), c.filters);
    EXPECT_EQ(request.selectedFilter, c.selected);
    EXPECT_EQ(request.filters.back().first, L"All files (*.*)");
    EXPECT_EQ(request.defaultExtension, c.extension);
  }
  const FileRequest open = OpenRequest("C:\\maps\\canyon01.map", last);
  EXPECT_EQ(open.title, L"Open Map");
  EXPECT_EQ(open.directory, L"C:\\maps");
  EXPECT_EQ(open.suggestedName, L"");
  EXPECT_EQ(OpenRequest("", last).directory, last);
  // The system's form of the filters: each part ended by a NUL, the whole by one more.
  EXPECT_EQ(FilterString(open.filters),
            std::wstring(L"Zephron Map File (*.map)\0*.map\0All files (*.*)\0*.*\0\0", 52));
  EXPECT_EQ(kFileDialogFlags, static_cast<DWORD>(0x80004));
}

TEST(WindowParts, IconicIconIsCentredTruncatingTowardZero) {
  const std::vector<std::tuple<int, int, int, int, LONG, LONG>> cases = {{37, 37, 32, 32, 3, 3},
                                                                         {0, 0, 32, 32, -15, -15},
                                                                         {32, 32, 32, 32, 0, 0},
                                                                         {100, 50, 32, 32, 34, 9},
                                                                         {1, 2, 32, 32, -15, -14}};
  for (const auto& [w, h, iw, ih, x, y] : cases) {
    const POINT at = IconicIconOrigin(w, h, iw, ih);
    EXPECT_EQ(at.x, x) << w << "x" << h;
    EXPECT_EQ(at.y, y) << w << "x" << h;
  }
}

TEST(WindowParts, DroppedFileNamesAMapByItsExtension) {
  EXPECT_TRUE(IsMapFileName(L"C:\\maps\\canyon01.map"));
  EXPECT_TRUE(IsMapFileName(L"C:\\maps\\CANYON01.MAP"));
  EXPECT_FALSE(IsMapFileName(L"C:\\maps\\canyon01.ini"));
  EXPECT_FALSE(IsMapFileName(L"C:\\maps\\map"));
  EXPECT_FALSE(IsMapFileName(L".ma"));
  EXPECT_FALSE(IsMapFileName(L"C:\\maps\\canyon01.mapx"));
}

TEST(WindowParts, FileDialogsGetTheirFilterFlagsAndStart) {
  const FileRequest request =
      SaveRequest(IPrompts::SaveDialog::SaveAs, "C:\\maps\\canyon01.map", MapForm::Plain, L"");
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    FileDialogParts parts(request);
    const OPENFILENAMEW dialog = parts.Structure(nullptr, save);
    EXPECT_EQ(dialog.lStructSize, sizeof(OPENFILENAMEW));
    // Explorer style, no read-only box; only a save asks before replacing a file.
    EXPECT_EQ(dialog.Flags, static_cast<DWORD>(OFN_EXPLORER | OFN_HIDEREADONLY |
                                               (save ? OFN_OVERWRITEPROMPT : 0)));
    EXPECT_EQ(std::wstring(dialog.lpstrFile), L"canyon01.map");
    EXPECT_GE(dialog.nMaxFile, 32768u);  // paths past the old limit
    EXPECT_EQ(std::wstring(dialog.lpstrInitialDir), L"C:\\maps");
    EXPECT_EQ(std::wstring(dialog.lpstrTitle), L"Save Map As");
    EXPECT_EQ(dialog.nFilterIndex, 1u);
    EXPECT_EQ(std::wstring(dialog.lpstrFilter, FilterString(request.filters).size()),
              FilterString(request.filters));
  }
  EXPECT_EQ(FileDialogParts(request).Structure(nullptr, true).lpstrDefExt, nullptr);
  // The workbench's: a name typed without an extension gets ".map" from the dialog itself.
  FileDialogParts working(SaveRequest(IPrompts::SaveDialog::Plain, "C:\\maps\\canyon01.map",
                                      MapForm::Plain, L"", editor::DialogStyle::Working));
  EXPECT_EQ(std::wstring(working.Structure(nullptr, true).lpstrDefExt), L"map");
  // Nothing to start from: the system chooses.
  FileDialogParts bare(OpenRequest("", L""));
  const OPENFILENAMEW open = bare.Structure(nullptr, false);
  EXPECT_EQ(open.lpstrInitialDir, nullptr);
  EXPECT_EQ(open.lpstrFile[0], L'\0');
  EXPECT_EQ(std::wstring(open.lpstrFilter, 52),
            std::wstring(L"Zephron Map File (*.map)\0*.map\0All files (*.*)\0*.*\0\0", 52));
}

TEST(WindowParts, MessageLinesReadAsUtf8OrTheCodePage) {
  const std::wstring ansi = pw::WideFromAnsi("\xE9t\xE9").value();
  const std::vector<std::pair<std::string, std::wstring>> cases = {
      {"Failed to save Map.", L"Failed to save Map."},
      {"Open failed on input file.\nC:\\Zo\xC3\xAB\\\xE5\x9C\xB0.map: The file is missing.",
       L"Open failed on input file.\nC:\\Zo\x00EB\\\x5730.map: The file is missing."},
      // A name from a map in the code page, then a path in UTF-8: each line read as it is.
      {"Map \xE9t\xE9\nC:\\Zo\xC3\xAB.map", L"Map " + ansi + L"\nC:\\Zo\x00EB.map"},
      {"a\n\nb\n", L"a\n\nb\n"},
  };
  for (const auto& [bytes, shown] : cases)
    EXPECT_EQ(MessageText(bytes), shown) << bytes;
}

TEST(WindowParts, CommandLineNamesAtMostOneMap) {
  using Kind = StartRequest::Kind;
  std::vector<wchar_t> here(MAX_PATH, L'\0');
  GetCurrentDirectoryW(MAX_PATH, here.data());
  const std::string cwd = pw::Utf8FromWide(here.data());
  const std::string sep = cwd.back() == '\\' ? "" : "\\";
  const std::vector<std::tuple<std::wstring, Kind, std::string>> cases = {
      {L"orvane.exe", Kind::Nothing, ""},
      {L"\"C:\\Program Files\\orvane.exe\"", Kind::Nothing, ""},
      {L"orvane.exe canyon01.map", Kind::Open, cwd + sep + "canyon01.map"},  // made whole
      {L"orvane.exe \"C:\\Zo\x00EB dir\\\x5730.map\"", Kind::Open,
       "C:\\Zo\xC3\xAB dir\\\xE5\x9C\xB0.map"},
      {L"orvane.exe a.map b.map", Kind::TooMany, ""},
  };
  for (const auto& [line, kind, path] : cases) {
    SCOPED_TRACE(pw::Utf8FromWide(line));
    const StartRequest request = ReadCommandLine(line.c_str());
    EXPECT_EQ(request.kind, kind);
    EXPECT_EQ(request.path, path);
  }
}

// ---- What every write shows --------------------------------------------------------------------

// The tooltip the window gives the item, asked for as the tree asks.
std::string ToolTipOf(HWND window, HWND tree, HTREEITEM item) {
  std::vector<wchar_t> buffer(INFOTIPSIZE, L'\0');
  NMTVGETINFOTIPW request{};
  request.hdr.hwndFrom = tree;
  request.hdr.idFrom = IDC_ITEMTREE;
  request.hdr.code = TVN_GETINFOTIPW;
  request.pszText = buffer.data();
  request.cchTextMax = static_cast<int>(buffer.size());
  request.hItem = item;
  SendMessageW(window, WM_NOTIFY, IDC_ITEMTREE, reinterpret_cast<LPARAM>(&request));
  return pw::Utf8FromWide(buffer.data());
}

void WriteText(const std::string& utf8Path, const std::string& text) {
  std::ofstream(std::filesystem::path(pw::WideFromUtf8(utf8Path).value()), std::ios::binary)
      << text;
}

// A plain map of 0x2000 bytes named "ov" whose bytes 0x1000..0x1007 are 11 11 22 22 33 33 44 44,
// written to `path` with its catalogue beside it: three places two bytes apart, one more on the
// middle one's offset, and entries elsewhere carrying what the outer two read once the middle
// one holds X. Returns the file's bytes.
Bytes WriteOverlappingPlaces(const ScratchDir& dir) {
  Bytes file(0x2000, 0);
  const auto put = [&](std::uint32_t at, std::uint32_t value, bool bigEndian) {
    for (std::uint32_t k = 0; k < 4; ++k)
      file[at + k] = static_cast<std::uint8_t>(value >> (bigEndian ? 24 - 8 * k : 8 * k));
  };
  std::memcpy(file.data(), "daeh", 4);
  put(kExpandedLengthOffset, 0x2000, false);
  std::memcpy(file.data() + kMapNameOffset, "ov", 2);
  put(kSizeClassOffset, 2, false);
  put(0x1000, 0x11112222, true);
  put(0x1004, 0x33334444, true);
  std::ofstream(std::filesystem::path(pw::WideFromUtf8(dir.File("ov.map")).value()),
                std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  WriteText(dir.File("ov.ini"),
            "[Near]\nA=0x00001000, 0x11112222\nB=0x00001002, 0x22223333\n"
            "C=0x00001004, 0x33334444\nTwin=0x00001002, 0x77777777\n"
            "[Far]\nX=0x00000800, 0x55556666\nY=0x00000810, 0x11115555\n"
            "Z=0x00000820, 0x66664444\n");
  return file;
}

// The example's Carbine place holds what no entry of this catalogue carries: after an undo or a
// revert it shows so again, bare, with no list entry and its raw value in the tooltip.
TEST_F(WindowTest, UndoAndRevertShowABarePlaceAsTheMapHoldsIt) {
  m_oDialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  const std::string catalogue = m_oOut.File("nosidearm.ini");
  WriteText(
      catalogue,
      "[Weapons]\nCarbine=0x0004F120, 0x00A10001\n[Vehicles]\nRover=0x00051A00, 0x00B20001\n");
  m_oDialogs.openPaths.push_back(catalogue);
  Command(ID_CATALOGUE_OPEN);
  HTREEITEM carbine = m_oShown.Find("Weapons", "Carbine");
  ASSERT_EQ(m_oShown.ItemText(carbine), "Carbine");
  UserSelects(carbine);
  const std::string bareTip = ToolTipOf(m_hWnd, m_oShown.tree, carbine);
  EXPECT_EQ(bareTip.rfind("Offset 0x0004F120, raw value 0X00A10002", 0), 0u) << bareTip;
  for (const int back : {ID_EDIT_UNDO, ID_EDIT_REVERT}) {
    SCOPED_TRACE(back);
    UserPicks("[Vehicles] Rover");
    EXPECT_EQ(m_oShown.ItemText(carbine), "Carbine -> [Vehicles] Rover");
    Command(back);
    EXPECT_EQ(Dword(kCarbine), 0x00A10002u);
    EXPECT_EQ(m_oShown.ItemText(carbine), "Carbine");
    EXPECT_EQ(m_oShown.SelectedEntry(), "(none)");
    EXPECT_EQ(ToolTipOf(m_hWnd, m_oShown.tree, carbine), bareTip);
  }
}

// A pick for the middle place changes both neighbours' bytes: they, and the place on the same
// offset, show what they now hold; undo brings every label back and the mark goes.
TEST_F(WindowTest, AWriteRelabelsEveryPlaceItTouches) {
  WriteOverlappingPlaces(m_oOut);
  m_oDialogs.openPaths.push_back(m_oOut.File("ov.map"));
  Click(IDC_OPENMAP);
  ASSERT_TRUE(m_oDialogs.messages.empty());
  const auto labels = [&] {
    std::vector<std::string> shown;
    for (HTREEITEM item : m_oShown.Children(m_oShown.Roots().front()))
      shown.push_back(m_oShown.ItemText(item));
    return shown;
  };
  const std::vector<std::string> opened = {"A -> [Near] A", "B -> [Near] B", "C -> [Near] C",
                                           "Twin -> [Near] B"};
  EXPECT_EQ(labels(), opened);
  UserSelects(m_oShown.Find("Near", "B"));
  UserPicks("[Far] X");
  EXPECT_EQ(labels(), (std::vector<std::string>{"A -> [Far] Y", "B -> [Far] X", "C -> [Far] Z",
                                                "Twin -> [Far] X"}));
  EXPECT_EQ(ToolTipOf(m_hWnd, m_oShown.tree, m_oShown.Find("Near", "A"))
                .rfind("Offset 0x00001000, raw value 0X11115555", 0),
            0u);
  EXPECT_EQ(m_oShown.SelectedEntry(), "[Far] X");
  EXPECT_EQ(m_pWindow->Dialog()->PendingChanges().size(), 3u);
  EXPECT_EQ(WindowText(m_hWnd), "ov.map* - Orvane");
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(labels(), opened);
  EXPECT_TRUE(m_pWindow->Dialog()->PendingChanges().empty());
  EXPECT_EQ(WindowText(m_hWnd), "ov.map - Orvane");
}

// Edit the place at 0x1002, then the one at 0x1000, revert the first, then the second: the mark
// stays until every byte is as in the file, and the window then ends without a question.
TEST_F(WindowTest, TheMarkStaysUntilEveryByteIsBack) {
  const Bytes file = WriteOverlappingPlaces(m_oOut);
  m_oDialogs.openPaths.push_back(m_oOut.File("ov.map"));
  Click(IDC_OPENMAP);
  UserSelects(m_oShown.Find("Near", "B"));
  UserPicks("[Far] X");
  UserSelects(m_oShown.Find("Near", "A"));
  UserPicks("[Far] Z");
  UserSelects(m_oShown.Find("Near", "B"));
  Command(ID_EDIT_REVERT);
  EXPECT_EQ(WindowText(m_hWnd), "ov.map* - Orvane");
  UserSelects(m_oShown.Find("Near", "A"));
  Command(ID_EDIT_REVERT);
  EXPECT_EQ(ImageBytes(m_pWindow->Dialog()->Image()), file);
  EXPECT_EQ(WindowText(m_hWnd), "ov.map - Orvane");
  SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindow(m_hWnd));
  EXPECT_EQ(m_oDialogs.unsavedAsks, 0);
}

TEST(WindowParts, MessageBoxesAreCaptionedWithTheProgramsName) {
  EXPECT_EQ(ProgramName(), L"win32_window_tests");
}

TEST(WindowParts, TitleNamesTheFileAndItsMark) {
  EXPECT_EQ(DocumentTitle("", false), L"Orvane");
  EXPECT_EQ(DocumentTitle("C:\\maps\\canyon01.map", false), L"canyon01.map - Orvane");
  EXPECT_EQ(DocumentTitle("C:/maps/canyon01.map", true), L"canyon01.map* - Orvane");
  EXPECT_EQ(DocumentTitle("C:\\Users\\Zo\xC3\xAB\\\xE5\x9C\xB0.map", false),
            L"\x5730.map - Orvane");
}

}  // namespace
}  // namespace orvane::ui::win32
