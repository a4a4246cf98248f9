// The real Win32 editor dialog, created from its template and driven by the messages its
// controls and keys send, through a whole edit of the bundled example; its resources read back
// from the program's own resource section; and its trace read as a debugger reads it, from a
// copy of this test run under the debugging API.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editor/fake_controls.h"
#include "map/map_image.h"
#include "map/map_io.h"
#include "platform/win32/text_win32.h"
#include "ui/win32/editor_dialog.h"
#include "ui/win32/resource.h"

namespace orvane::ui::win32 {
namespace {

namespace pw = orvane::platform::win32;
using editor::IPrompts;
using editor::TreeItem;

const std::string kExample = std::string(ORVANE_EXAMPLES_DIR) + "/canyon01.map";

using Bytes = std::vector<std::uint8_t>;

// A fresh directory under the system's temporary one, removed with its files.
class ScratchDir {
 public:
  ScratchDir() {
    static int serial = 0;
    m_path =
        std::filesystem::temp_directory_path() /
        ("orvane-win-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(m_path);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return m_path; }
  // A path in it as Orvane holds paths: UTF-8.
  std::string File(const std::string& name) const {
    return pw::Utf8FromWide((m_path / name).wstring());
  }

 private:
  std::filesystem::path m_path;
};

Bytes ReadFileBytes(const std::string& utf8Path) {
  std::ifstream in(std::filesystem::path(pw::WideFromUtf8(utf8Path).value_or(L"")),
                   std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ImageBytes(const MapImage& image) {
  return image.Data() == nullptr ? Bytes() : Bytes(image.Data(), image.Data() + image.Size());
}

// Answers each question from a script; a question the script does not expect fails the test.
class ScriptedDialogs final : public IUserDialogs {
 public:
  std::optional<std::string> OpenFileName(HWND) override { return Next(openPaths, "open"); }
  std::optional<std::string> SaveFileName(HWND) override { return Next(savePaths, "save"); }
  void Message(HWND, std::string_view text) override { messages.emplace_back(text); }
  IPrompts::UnsavedChoice AskSaveChanges(HWND) override {
    ++unsavedAsks;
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
  std::deque<IPrompts::UnsavedChoice> choices;
  std::vector<std::string> messages;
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

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&controls);
    // Started in the examples' directory: the catalogue is found there, wherever the map is.
    m_window =
        std::make_unique<EditorDialog>(GetModuleHandleW(nullptr), ORVANE_EXAMPLES_DIR, m_dialogs);
    ASSERT_TRUE(m_window->Create());
    m_hwnd = m_window->Hwnd();
    m_shown = Shown{GetDlgItem(m_hwnd, IDC_ITEMTREE), GetDlgItem(m_hwnd, IDC_CHANGETO)};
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
    SendMessageW(GetDlgItem(m_hwnd, id), BM_CLICK, 0, 0);
    Pump();
  }
  void Command(int id) {  // as a keyboard command arrives (accelerator)
    SendMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(id, 1), 0);
    Pump();
  }
  // The user selects an item: the tree itself tells the dialog, as for a click.
  void UserSelects(HTREEITEM item) {
    SendMessageW(m_shown.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    Pump();
  }
  // The user picks an entry of the closed list: the list's selection, then its notification.
  void UserPicks(const std::string& text) {
    const std::vector<std::string> entries = m_shown.Entries();
    const auto it = std::find(entries.begin(), entries.end(), text);
    ASSERT_NE(it, entries.end()) << text;
    SendMessageW(m_shown.list, CB_SETCURSEL, static_cast<WPARAM>(it - entries.begin()), 0);
    SendMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(IDC_CHANGETO, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(m_shown.list));
    Pump();
  }
  std::uint32_t Dword(std::uint32_t offset) {
    return m_window->Dialog()->Image().ReadMapDword(offset);
  }
  std::string Label(const std::string& section, const std::string& key) {
    return m_shown.ItemText(m_shown.Find(section, key));
  }

  ScratchDir m_out;
  ScriptedDialogs m_dialogs;
  std::unique_ptr<EditorDialog> m_window;
  HWND m_hwnd = nullptr;
  Shown m_shown{};
};

constexpr std::uint32_t kCarbine = 0x0004F120;

TEST_F(WindowTest, StartsEmptyWithItsImagesAndIcon) {
  EXPECT_EQ(WindowText(m_hwnd), "Orvane");
  EXPECT_TRUE(m_shown.Roots().empty());
  EXPECT_TRUE(m_shown.Entries().empty());
  EXPECT_EQ(WindowText(GetDlgItem(m_hwnd, IDC_MAPNAME)), "");
  EXPECT_EQ(ImageList_GetImageCount(m_window->ImageList()), 6);
  EXPECT_EQ(
      reinterpret_cast<HIMAGELIST>(SendMessageW(m_shown.tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)),
      m_window->ImageList());
  ASSERT_NE(m_window->AppIcon(), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(m_hwnd, WM_GETICON, ICON_BIG, 0)),
            m_window->AppIcon());
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(m_hwnd, WM_GETICON, ICON_SMALL, 0)),
            m_window->AppIcon());
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(m_hwnd, WM_QUERYDRAGICON, 0, 0)),
            m_window->AppIcon());
  // The first tab stop has the focus: Enter right after start presses "Open Map".
  EXPECT_EQ(GetFocus(), GetDlgItem(m_hwnd, IDC_OPENMAP));
}

TEST_F(WindowTest, WholeEdit) {
  // Open the example.
  m_dialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  EXPECT_TRUE(m_dialogs.messages.empty());
  EXPECT_EQ(WindowText(GetDlgItem(m_hwnd, IDC_MAPNAME)), "canyon01");
  EXPECT_EQ(WindowText(m_hwnd), "canyon01.map - Orvane");

  // Roots in file order with their category images; children with their root's image.
  const std::vector<HTREEITEM> roots = m_shown.Roots();
  ASSERT_EQ(roots.size(), 5u);
  const std::vector<std::pair<std::string, int>> rootsShown = {
      {"Weapons", 3}, {"Vehicles", 4}, {"Projectiles", 1}, {"Equipment", 2}, {"Spawn Points", 5}};
  std::size_t children = 0;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    EXPECT_EQ(m_shown.ItemText(roots[i]), rootsShown[i].first);
    EXPECT_EQ(m_shown.ItemImage(roots[i], false), rootsShown[i].second);
    for (HTREEITEM child : m_shown.Children(roots[i])) {
      ++children;
      EXPECT_EQ(m_shown.ItemImage(child, false), rootsShown[i].second);
      EXPECT_EQ(m_shown.ItemImage(child, true), 0);  // the arrow when selected
    }
  }
  EXPECT_EQ(children, 7u);

  // The list in its order, and every item labelled with what its place holds.
  EXPECT_EQ(
      m_shown.Entries(),
      (std::vector<std::string>{"[Equipment] Medkit", "[Projectiles] Grenade",
                                "[Spawn Points] North", "[Vehicles] Rover", "[Vehicles] Transport",
                                "[Weapons] Carbine", "[Weapons] Sidearm"}));
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Sidearm");
  EXPECT_EQ(Label("Vehicles", "Rover"), "Rover -> [Vehicles] Rover");

  // Pick: Carbine's place gets the Carbine.
  UserSelects(m_shown.Find("Weapons", "Carbine"));
  EXPECT_EQ(m_shown.SelectedEntry(), "[Weapons] Sidearm");
  UserPicks("[Weapons] Carbine");
  EXPECT_EQ(Dword(kCarbine), 0x00A10001u);
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Carbine");
  EXPECT_EQ(m_shown.SelectedEntry(), "[Weapons] Carbine");
  EXPECT_EQ(WindowText(m_hwnd), "canyon01.map* - Orvane");

  // Undo and redo by their keyboard commands.
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Dword(kCarbine), 0x00A10002u);
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Sidearm");
  EXPECT_EQ(WindowText(m_hwnd), "canyon01.map - Orvane");
  Command(ID_EDIT_REDO);
  EXPECT_EQ(Dword(kCarbine), 0x00A10001u);
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Carbine");

  // Enter outside a push button ends nothing.
  SendMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  Pump();
  ASSERT_TRUE(IsWindow(m_hwnd));

  // Save plain: the file is the image byte for byte.
  const std::string plain = m_out.File("plain.map");
  m_dialogs.savePaths.push_back(plain);
  Click(IDC_SAVEMAP);
  EXPECT_TRUE(m_dialogs.messages.empty());
  EXPECT_EQ(ReadFileBytes(plain), ImageBytes(m_window->Dialog()->Image()));
  EXPECT_EQ(WindowText(m_hwnd), "plain.map - Orvane");

  // Save compressed: shorter, and it loads to the same image.
  const std::string packed = m_out.File("packed.map");
  m_dialogs.savePaths.push_back(packed);
  Click(IDC_COMPRESS);
  EXPECT_TRUE(m_dialogs.messages.empty());
  MapImage reread;
  ASSERT_EQ(LoadMapFile(reread, packed), MapLoadResult::Loaded);
  EXPECT_EQ(ImageBytes(reread), ImageBytes(m_window->Dialog()->Image()));
  EXPECT_LT(ReadFileBytes(packed).size(), ReadFileBytes(plain).size());

  // Reopen the compressed copy: the pick is there.
  m_dialogs.openPaths.push_back(packed);
  Click(IDC_OPENMAP);
  EXPECT_EQ(Label("Weapons", "Carbine"), "Carbine -> [Weapons] Carbine");
  EXPECT_EQ(WindowText(m_hwnd), "packed.map - Orvane");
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
  SendMessageW(m_hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({catalogue})), 0);
  SendMessageW(m_hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({example, example})), 0);
  Pump();
  EXPECT_TRUE(m_shown.Roots().empty());
  EXPECT_EQ(WindowText(m_hwnd), "Orvane");
  SendMessageW(m_hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({example})), 0);
  Pump();
  EXPECT_EQ(m_shown.Roots().size(), 5u);
  EXPECT_EQ(WindowText(m_hwnd), "canyon01.map - Orvane");
  EXPECT_TRUE(m_dialogs.messages.empty());
}

TEST_F(WindowTest, TooltipsGiveThePlacesOffsetAndValue) {
  m_dialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  const std::vector<std::pair<HTREEITEM, std::string>> cases = {
      {m_shown.Find("Weapons", "Carbine"), "Offset 0x0004F120: 0X00A10002"},
      {m_shown.Roots().front(), ""},  // a category has none
  };
  for (const auto& [item, text] : cases) {
    std::vector<wchar_t> buffer(INFOTIPSIZE, L'#');
    NMTVGETINFOTIPW request{};
    request.hdr.hwndFrom = m_shown.tree;
    request.hdr.idFrom = IDC_ITEMTREE;
    request.hdr.code = TVN_GETINFOTIPW;
    request.pszText = buffer.data();
    request.cchTextMax = static_cast<int>(buffer.size());
    request.hItem = item;
    SendMessageW(m_hwnd, WM_NOTIFY, IDC_ITEMTREE, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(pw::Utf8FromWide(buffer.data()).rfind(text, 0), 0u)
        << pw::Utf8FromWide(buffer.data());
    if (text.empty()) {
      EXPECT_EQ(buffer[0], L'\0');
    }
  }
}

TEST_F(WindowTest, UnsavedEditsAreAskedAboutBeforeTheWindowEnds) {
  m_dialogs.openPaths.push_back(kExample);
  Click(IDC_OPENMAP);
  UserSelects(m_shown.Find("Weapons", "Carbine"));
  UserPicks("[Weapons] Carbine");

  // Escape: Cancel keeps the window.
  m_dialogs.choices.push_back(IPrompts::UnsavedChoice::Cancel);
  SendMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  Pump();
  EXPECT_EQ(m_dialogs.unsavedAsks, 1);
  ASSERT_TRUE(IsWindow(m_hwnd));
  // The close box: Discard ends it.
  m_dialogs.choices.push_back(IPrompts::UnsavedChoice::Discard);
  SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(m_dialogs.unsavedAsks, 2);
  EXPECT_FALSE(IsWindow(m_hwnd));
  EXPECT_EQ(m_window->Hwnd(), nullptr);
}

TEST_F(WindowTest, FailuresAreMessages) {
  m_dialogs.savePaths.clear();
  Click(IDC_SAVEMAP);
  Click(IDC_COMPRESS);
  m_dialogs.openPaths.push_back(m_out.File("missing.map"));
  Click(IDC_OPENMAP);
  ASSERT_EQ(m_dialogs.messages.size(), 3u);
  EXPECT_EQ(m_dialogs.messages[0], "You cannot save when you have no file loaded!");
  EXPECT_EQ(m_dialogs.messages[1], "You cannot save when you have no file loaded!");
  EXPECT_EQ(m_dialogs.messages[2].rfind("Open failed on input file.", 0), 0u)
      << m_dialogs.messages[2];
  // Cancelling a file dialog is no failure.
  m_dialogs.openPaths.push_back(std::nullopt);
  Click(IDC_OPENMAP);
  EXPECT_EQ(m_dialogs.messages.size(), 3u);
}

TEST_F(WindowTest, LongWorkShowsProgressAndKeepsCommandsOut) {
  Win32Prompts& prompts = *m_window->Prompts();
  const HWND open = GetDlgItem(m_hwnd, IDC_OPENMAP);
  bool sawBusy = false;
  int percentShown = -1;
  prompts.RunLongTask("Opening Map", [&](const ProgressFn& progress) {
    progress(1, 2);
    // Commands and tree events that arrive meanwhile are not handled (the scripted dialogs
    // would fail on an open), before the progress dialog shows and after.
    PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(IDC_OPENMAP, BN_CLICKED),
                 reinterpret_cast<LPARAM>(open));
    PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(ID_EDIT_UNDO, 1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(Win32Prompts::kProgressDelayMs + 400));
    PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(IDC_OPENMAP, BN_CLICKED),
                 reinterpret_cast<LPARAM>(open));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sawBusy = prompts.Busy();
  });
  EXPECT_TRUE(sawBusy);
  EXPECT_FALSE(prompts.Busy());
  EXPECT_EQ(prompts.ProgressShownCount(), 1);
  percentShown = prompts.LastPercentShown();
  EXPECT_EQ(percentShown, 50);
  EXPECT_EQ(prompts.ProgressDialog(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(m_hwnd));
  Pump();
  EXPECT_TRUE(m_dialogs.messages.empty());

  // Short work shows no dialog.
  prompts.RunLongTask("Saving Map", [](const ProgressFn&) {});
  EXPECT_EQ(prompts.ProgressShownCount(), 1);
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

TEST(WindowParts, TitleNamesTheFileAndItsMark) {
  EXPECT_EQ(DocumentTitle("", false), L"Orvane");
  EXPECT_EQ(DocumentTitle("C:\\maps\\canyon01.map", false), L"canyon01.map - Orvane");
  EXPECT_EQ(DocumentTitle("C:/maps/canyon01.map", true), L"canyon01.map* - Orvane");
  EXPECT_EQ(DocumentTitle("C:\\Users\\Zo\xC3\xAB\\\xE5\x9C\xB0.map", false),
            L"\x5730.map - Orvane");
}

}  // namespace
}  // namespace orvane::ui::win32
