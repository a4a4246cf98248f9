// The controls contract run against the workbench's controls, under Wine: its tree (a model
// the tree view only pictures) and its list (drawn by the window, as the workbench's template
// gives it) in a window of their own, whose window procedure passes notifications through the
// controls' own filters exactly as the workbench does, and counts what gets through.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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
    m_hHost = CreateWindowExW(0, kHostClass, L"contract", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400,
                              nullptr, nullptr, instance, nullptr);
    const HWND tree =
        CreateWindowExW(0, WC_TREEVIEWW, L"",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS |
                            TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                        10, 10, 400, 250, m_hHost,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), instance, nullptr);
    const HWND combo =
        CreateWindowExW(0, WC_COMBOBOXW, L"",
                        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST |
                            CBS_SORT | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                        10, 270, 400, 200, m_hHost,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
    m_pTree = std::make_unique<uw::WorkbenchTree>(tree);
    m_pList = std::make_unique<uw::WorkbenchList>(combo);
    g_current = this;
  }
  ~WorkbenchControls() override {
    g_current = nullptr;
    DestroyWindow(m_hHost);
  }

  IItemTree& Tree() override { return *m_pTree; }
  uw::WorkbenchTree& ItemTree() { return *m_pTree; }
  IChoiceList& List() override { return *m_pList; }
  int TreeEvents() override { return m_nTreeEvents; }
  int ListEvents() override { return m_nListEvents; }
  TreeItem LastTreeEventItem() override { return m_hLastItem; }

  void UserStepsTreeDown() override {
    SendMessageW(m_pTree->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(m_pTree->Handle(), WM_KEYUP, VK_DOWN, 0);
  }
  void UserStepsListDown() override {
    SendMessageW(m_pList->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(m_pList->Handle(), WM_KEYUP, VK_DOWN, 0);
  }

  std::string ShownItemText(TreeItem item) override {
    std::vector<wchar_t> buffer(4096, L'\0');
    TVITEMW get{};
    get.mask = TVIF_TEXT;
    get.hItem = m_pTree->HandleOf(item);
    get.pszText = buffer.data();
    get.cchTextMax = static_cast<int>(buffer.size());
    if (!SendMessageW(m_pTree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)))
      return {};
    return platform::win32::AnsiFromWide(buffer.data());
  }
  std::string ShownEntryText(int index) override {
    const LRESULT length =
        SendMessageW(m_pList->Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
      return {};
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(m_pList->Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(buffer.data()));
    return platform::win32::AnsiFromWide(buffer.data());
  }

  // The host window's notifications, through the same filters the editor dialog uses.
  void Notified(const NMHDR& header) {
    if (const std::optional<TreeItem> item = m_pTree->UserSelection(header)) {
      ++m_nTreeEvents;
      m_hLastItem = *item;
    }
  }
  void Commanded(WPARAM wParam, LPARAM lParam) {
    if (m_pList->IsUserPick(wParam, lParam))
      ++m_nListEvents;
  }

 private:
  HWND m_hHost = nullptr;
  std::unique_ptr<uw::WorkbenchTree> m_pTree;
  std::unique_ptr<uw::WorkbenchList> m_pList;
  int m_nTreeEvents = 0;
  int m_nListEvents = 0;
  TreeItem m_hLastItem = kNoItem;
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

// A closed category's places beyond the first few reach the view only once it is opened; the
// view shows them with the model's texts, in the sort's order, and a sort or a filter of a
// category only partly in the view puts the right places in it.
TEST(WorkbenchTreeView, PlacesOfAClosedCategoryWaitUntilItOpens) {
  WorkbenchControls controls;
  uw::WorkbenchTree& tree = controls.ItemTree();
  const HWND control = tree.Handle();
  {
    // The labels of the places the view holds, in its order.
    const auto inView = [&](TreeItem category) {
      std::vector<std::string> labels;
      HTREEITEM c = TreeView_GetChild(control, tree.HandleOf(category));
      while (c != nullptr) {
        labels.push_back(tree.ColumnText(tree.ItemOf(c), uw::kPlaceColumn));
        c = TreeView_GetNextSibling(control, c);
      }
      return labels;
    };
    const std::size_t many = uw::WorkbenchTree::kShownAtOnce * 2 + 3;
    // Catalogue order runs 000, 001, ...; the label order the other way (z999 first).
    const auto label = [&](std::size_t i) {
      const std::string number = std::to_string(1000 + i).substr(1);
      return std::string(1, static_cast<char>('z' - i % 26)) + number;
    };
    tree.SetRedraw(false);
    const TreeItem first = tree.InsertItem(kNoItem, "Weapons", 3, kNoEntry);
    const TreeItem second = tree.InsertItem(kNoItem, "Vehicles", 4, kNoEntry);
    std::vector<TreeItem> firsts, seconds;
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < many; ++i) {
      labels.push_back(label(i));
      firsts.push_back(tree.InsertItem(first, labels.back(), 3, static_cast<EntryRef>(i)));
      seconds.push_back(tree.InsertItem(second, labels.back(), 4, static_cast<EntryRef>(i)));
    }
    tree.SetRedraw(true);
    const std::vector<std::string> firstFew(labels.begin(),
                                            labels.begin() + uw::WorkbenchTree::kShownAtOnce);
    EXPECT_EQ(inView(first), firstFew);
    EXPECT_EQ(tree.HandleOf(firsts.back()), nullptr);
    tree.SetItemText(firsts.back(), "relabelled");
    labels.back() = "relabelled";

    // The user opens it from the keyboard: every place, the model's texts, in catalogue order.
    SendMessageW(control, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(tree.HandleOf(first)));
    SendMessageW(control, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(control, WM_KEYUP, VK_RIGHT, 0);
    EXPECT_EQ(inView(first), labels);
    EXPECT_EQ(inView(second).size(), uw::WorkbenchTree::kShownAtOnce);

    // Sorted by label: the closed one holds the first places of that order, the open one all.
    tree.Sort(uw::kPlaceColumn, true);
    std::vector<std::string> sorted(labels.begin(), labels.end() - 1);
    sorted.push_back(label(many - 1));  // the second category's last keeps its own label
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(
        inView(second),
        std::vector<std::string>(sorted.begin(), sorted.begin() + uw::WorkbenchTree::kShownAtOnce));
    std::vector<std::string> sortedFirst = labels;
    std::stable_sort(sortedFirst.begin(), sortedFirst.end());
    EXPECT_EQ(inView(first), sortedFirst);

    // The editor selects a place the closed category's view does not hold yet.
    tree.SelectItem(seconds.front());  // among the last in label order
    EXPECT_EQ(tree.GetSelectedItem(), seconds.front());
    EXPECT_EQ(inView(second), sorted);
    EXPECT_TRUE(tree.IsItemShown(seconds.front()));

    // A filter opens the categories it matches in: all their matches in the view, in order.
    tree.SetExpanded(second, false);
    tree.SortByCatalogue();
    tree.Filter("0");
    std::vector<std::string> matching;
    for (std::size_t i = 0; i < many; ++i)
      if (label(i).find('0') != std::string::npos)
        matching.push_back(label(i));
    ASSERT_GT(matching.size(), uw::WorkbenchTree::kShownAtOnce);
    EXPECT_TRUE(tree.IsExpanded(second));
    EXPECT_EQ(inView(second), matching);
  }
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
