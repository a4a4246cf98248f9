// The controls contract run against the workbench's controls, under Wine: its tree (a model
// the tree view only pictures) and its list (drawn by the window, as the workbench's template
// gives it) in a window of their own, whose window procedure passes notifications through the
// controls' own filters exactly as the workbench does, and counts what gets through.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "editor/controls_contract.h"
#include "platform/win32/text_win32.h"
#include "ui/win32/workbench_controls.h"

namespace orvane::editor::contract {
namespace {

namespace uw = orvane::ui::win32;

constexpr wchar_t kHostClass[] = L"OrvaneWorkbenchContractHost";
constexpr int kTreeId = 1011;
constexpr int kListId = 1014;

class WorkbenchControls;
WorkbenchControls* g_current = nullptr;

class WorkbenchControls final : public ControlsUnderTest {
 public:
  WorkbenchControls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    m_host = CreateWindowExW(0, kHostClass, L"contract", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400,
                             nullptr, nullptr, instance, nullptr);
    const HWND tree =
        CreateWindowExW(0, WC_TREEVIEWW, L"",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS |
                            TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                        10, 10, 400, 250, m_host,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), instance, nullptr);
    const HWND combo =
        CreateWindowExW(0, WC_COMBOBOXW, L"",
                        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST |
                            CBS_SORT | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                        10, 270, 400, 200, m_host,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
    m_tree = std::make_unique<uw::WorkbenchTree>(tree);
    m_list = std::make_unique<uw::WorkbenchList>(combo);
    g_current = this;
  }
  ~WorkbenchControls() override {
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
    get.hItem = m_tree->HandleOf(item);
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
  std::unique_ptr<uw::WorkbenchTree> m_tree;
  std::unique_ptr<uw::WorkbenchList> m_list;
  int m_treeEvents = 0;
  int m_listEvents = 0;
  TreeItem m_lastItem = kNoItem;
};

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_current != nullptr && message == WM_NOTIFY)
    g_current->Notified(*reinterpret_cast<const NMHDR*>(lParam));
  if (message == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 16;
    return TRUE;
  }
  if (g_current != nullptr && message == WM_COMMAND)
    g_current->Commanded(wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<ControlsUnderTest> MakeControlsUnderTest() {
  return std::make_unique<WorkbenchControls>();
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
