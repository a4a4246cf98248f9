// The controls contract run against the Win32 controls, under Wine: a tree view and a sorted
// drop-down list in a window of their own, whose window procedure passes notifications through
// the controls' own filters exactly as the editor dialog does, and counts what gets through.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/controls_contract.h"
#include "platform/win32/text_win32.h"
#include "ui/win32/win32_controls.h"

namespace orvane::editor::contract {
namespace {

namespace uw = orvane::ui::win32;

constexpr wchar_t kHostClass[] = L"OrvaneContractHost";
constexpr int kTreeId = 1011;
constexpr int kListId = 1014;

class Win32Controls;
Win32Controls* g_current = nullptr;

class Win32Controls final : public ControlsUnderTest {
 public:
  Win32Controls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    m_host = CreateWindowExW(0, kHostClass, L"contract", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400,
                             nullptr, nullptr, instance, nullptr);
    const HWND tree =
        CreateWindowExW(0, WC_TREEVIEWW, L"",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS |
                            TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                        10, 10, 400, 250, m_host,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), instance, nullptr);
    const HWND combo = CreateWindowExW(
        0, WC_COMBOBOXW, L"",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, 10, 270, 400,
        200, m_host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
    m_tree = std::make_unique<uw::Win32ItemTree>(tree);
    m_list = std::make_unique<uw::Win32ChoiceList>(combo);
    g_current = this;
  }
  ~Win32Controls() override {
    g_current = nullptr;
    DestroyWindow(m_host);
  }

  IItemTree& Tree() override { return *m_tree; }
  IChoiceList& List() override { return *m_list; }
  int TreeEvents() override { return m_treeEvents; }
  int ListEvents() override { return m_listEvents; }
  TreeItem LastTreeEventItem() override { return m_lastItem; }

  void UserStepsTreeDown() override {
    SendMessageW(m_tree->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(m_tree->Handle(), WM_KEYUP, VK_DOWN, 0);
  }
  void UserStepsListDown() override {
    SendMessageW(m_list->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(m_list->Handle(), WM_KEYUP, VK_DOWN, 0);
  }

  std::string ShownItemText(TreeItem item) override {
    std::vector<wchar_t> buffer(4096, L'\0');
    TVITEMW get{};
    get.mask = TVIF_TEXT;
    get.hItem = reinterpret_cast<HTREEITEM>(item);
    get.pszText = buffer.data();
    get.cchTextMax = static_cast<int>(buffer.size());
    if (!SendMessageW(m_tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)))
      return {};
    return platform::win32::AnsiFromWide(buffer.data());
  }
  std::string ShownEntryText(int index) override {
    const LRESULT length =
        SendMessageW(m_list->Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
      return {};
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(m_list->Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(buffer.data()));
    return platform::win32::AnsiFromWide(buffer.data());
  }

  // The host window's notifications, through the same filters the editor dialog uses.
  void Notified(const NMHDR& header) {
    if (const std::optional<TreeItem> item = m_tree->UserSelection(header)) {
      ++m_treeEvents;
      m_lastItem = *item;
    }
  }
  void Commanded(WPARAM wParam, LPARAM lParam) {
    if (m_list->IsUserPick(wParam, lParam))
      ++m_listEvents;
  }

 private:
  HWND m_host = nullptr;
  std::unique_ptr<uw::Win32ItemTree> m_tree;
  std::unique_ptr<uw::Win32ChoiceList> m_list;
  int m_treeEvents = 0;
  int m_listEvents = 0;
  TreeItem m_lastItem = kNoItem;
};

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_current != nullptr && message == WM_NOTIFY)
    g_current->Notified(*reinterpret_cast<const NMHDR*>(lParam));
  if (g_current != nullptr && message == WM_COMMAND)
    g_current->Commanded(wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The tree view shows texts it asks the tree for: a relabel before it ever drew the item and one
// after are both shown, and measured anew, so the item's text rectangle follows its length.
TEST(Win32TreeTexts, RelabelledItemsAreShownAndMeasuredAfresh) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const HWND host = CreateWindowExW(0, kHostClass, L"texts", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    600, 400, nullptr, nullptr, instance, nullptr);
  const HWND control = CreateWindowExW(
      0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0, 580,
      380, host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), instance, nullptr);
  {
    uw::Win32ItemTree tree(control);
    const auto shown = [&](TreeItem item) {
      std::vector<wchar_t> buffer(512, L'\0');
      TVITEMW get{};
      get.mask = TVIF_TEXT;
      get.hItem = reinterpret_cast<HTREEITEM>(item);
      get.pszText = buffer.data();
      get.cchTextMax = static_cast<int>(buffer.size());
      SendMessageW(control, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
      return platform::win32::AnsiFromWide(buffer.data());
    };
    const auto width = [&](TreeItem item) {
      // The request names the item in the rectangle's first bytes.
      RECT rect{};
      const auto handle = reinterpret_cast<HTREEITEM>(item);
      std::memcpy(&rect, &handle, sizeof handle);
      if (!SendMessageW(control, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)))
        return -1L;
      return static_cast<long>(rect.right - rect.left);
    };
    tree.SetRedraw(false);
    const TreeItem root = tree.InsertItem(kNoItem, "Weapons", 3, kNoEntry);
    const TreeItem item = tree.InsertItem(root, "a", 3, 0);
    const std::string longLabel = "Carbine -> [Weapons] A rather long replacement name";
    tree.SetItemText(item, longLabel);  // never drawn yet
    tree.SetRedraw(true);
    SendMessageW(control, TVM_EXPAND, TVE_EXPAND, static_cast<LPARAM>(root));
    UpdateWindow(control);
    EXPECT_EQ(shown(item), longLabel);
    const long wide = width(item);
    tree.SetItemText(item, "b");  // drawn: the control must measure it again
    UpdateWindow(control);
    EXPECT_EQ(shown(item), "b");
    const long narrow = width(item);
    EXPECT_GT(wide, narrow);
    tree.SetItemText(item, longLabel);
    UpdateWindow(control);
    EXPECT_EQ(width(item), wide);
    EXPECT_EQ(shown(root), "Weapons");
  }
  DestroyWindow(host);
}

}  // namespace

std::unique_ptr<ControlsUnderTest> MakeControlsUnderTest() {
  return std::make_unique<Win32Controls>();
}

}  // namespace orvane::editor::contract

int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
  WNDCLASSW host{};
  host.lpfnWndProc = orvane::editor::contract::HostProc;
  host.hInstance = GetModuleHandleW(nullptr);
  host.lpszClassName = orvane::editor::contract::kHostClass;
  RegisterClassW(&host);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
