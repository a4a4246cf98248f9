// The controls contract run against the Win32 controls, under Wine: a tree view and a sorted
// drop-down list in a window of their own, whose window procedure passes notifications through
// the controls' own filters exactly as the editor dialog does, and counts what gets through.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/controls_contract.h"
#include "platform/win32/text_win32.h"
#include "ui/win32/win32_controls.h"
#include "window_properties.h"

namespace orvane::editor::contract {
namespace {

namespace uw = orvane::ui::win32;

constexpr wchar_t kHostClass[] = L"OrvaneContractHost";
constexpr int kTreeId = 1011;
constexpr int kListId = 1014;

class Win32Controls;
Win32Controls* g_current = nullptr;

// The text the tree view shows for `item`, as it asks the tree for it; empty when it has none.
std::string ShownText(HWND control, TreeItem item) {
  std::vector<wchar_t> buffer(4096, L'\0');
  TVITEMW get{};
  get.mask = TVIF_TEXT;
  get.hItem = reinterpret_cast<HTREEITEM>(item);
  get.pszText = buffer.data();
  get.cchTextMax = static_cast<int>(buffer.size());
  if (!SendMessageW(control, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)))
    return {};
  return platform::win32::AnsiFromWide(buffer.data());
}

class Win32Controls final : public ControlsUnderTest {
 public:
  Win32Controls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    m_hHost = CreateWindowExW(0, kHostClass, L"contract", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400,
                              nullptr, nullptr, instance, nullptr);
    const HWND tree =
        CreateWindowExW(0, WC_TREEVIEWW, L"",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS |
                            TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                        10, 10, 400, 250, m_hHost,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), instance, nullptr);
    const HWND combo = CreateWindowExW(
        0, WC_COMBOBOXW, L"",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, 10, 270, 400,
        200, m_hHost, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
    m_pTree = std::make_unique<uw::Win32ItemTree>(tree);
    m_pList = std::make_unique<uw::Win32ChoiceList>(combo);
    g_current = this;
  }
  ~Win32Controls() override {
    g_current = nullptr;
    DestroyWindow(m_hHost);
  }

  IItemTree& Tree() override { return *m_pTree; }
  uw::Win32ItemTree& ItemTree() { return *m_pTree; }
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

  std::string ShownItemText(TreeItem item) override { return ShownText(m_pTree->Handle(), item); }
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
  std::unique_ptr<uw::Win32ItemTree> m_pTree;
  std::unique_ptr<uw::Win32ChoiceList> m_pList;
  int m_nTreeEvents = 0;
  int m_nListEvents = 0;
  TreeItem m_hLastItem = kNoItem;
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
    const auto shown = [&](TreeItem item) { return ShownText(control, item); };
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

// Two trees in one window each answer their own texts through the parent (the first hooks it,
// the second subclasses it), whichever of them goes first; the window's own procedure still
// gets what neither takes.
TEST(Win32TreeTexts, TwoTreesInOneWindowEachAnswerTheirOwnTexts) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const bool firstGoesFirst : {true, false}) {
    const HWND host = CreateWindowExW(0, kHostClass, L"two", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400,
                                      nullptr, nullptr, instance, nullptr);
    const auto make = [&](int x) {
      return CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE, x, 0, 280, 380, host,
                             nullptr, instance, nullptr);
    };
    const HWND leftControl = make(0);
    const HWND rightControl = make(300);
    auto left = std::make_unique<uw::Win32ItemTree>(leftControl);
    auto right = std::make_unique<uw::Win32ItemTree>(rightControl);
    const TreeItem leftItem = left->InsertItem(kNoItem, "Left", 3, kNoEntry);
    const TreeItem rightItem = right->InsertItem(kNoItem, "Right", 3, kNoEntry);
    EXPECT_EQ(ShownText(leftControl, leftItem), "Left");
    EXPECT_EQ(ShownText(rightControl, rightItem), "Right");
    if (firstGoesFirst)
      left.reset();
    else
      right.reset();
    if (right != nullptr) {
      EXPECT_EQ(ShownText(rightControl, rightItem), "Right");
    } else {
      EXPECT_EQ(ShownText(leftControl, leftItem), "Left");
    }
    wchar_t title[16] = {};
    GetWindowTextW(host, title, 16);  // the window's own procedure still answers
    EXPECT_STREQ(title, L"two");
    left.reset();
    right.reset();
    SetWindowTextW(host, L"none");
    GetWindowTextW(host, title, 16);
    EXPECT_STREQ(title, L"none");
    DestroyWindow(host);
  }
}

// A category's places beyond the first few reach the control only once it is opened, by the
// user or by the editor, and every place answers through the tree all along, in order.
TEST(Win32TreeTexts, PlacesOfAClosedCategoryWaitUntilItOpens) {
  Win32Controls controls;
  {
    uw::Win32ItemTree& tree = controls.ItemTree();
    const std::size_t many = uw::Win32ItemTree::kShownAtOnce * 2 + 3;
    const auto label = [](std::size_t i) { return "place " + std::to_string(i); };
    tree.SetRedraw(false);
    const TreeItem first = tree.InsertItem(kNoItem, "Weapons", 3, kNoEntry);
    const TreeItem second = tree.InsertItem(kNoItem, "Vehicles", 4, kNoEntry);
    std::vector<TreeItem> firsts, seconds;
    for (std::size_t i = 0; i < many; ++i) {
      firsts.push_back(tree.InsertItem(first, label(i), 3, static_cast<EntryRef>(i)));
      seconds.push_back(tree.InsertItem(second, label(i), 4, static_cast<EntryRef>(many + i)));
    }
    tree.SetRedraw(true);
    const HWND control = tree.Handle();
    // The places the control holds, in its order, as the tree names them.
    const auto inControl = [&](HTREEITEM root) {
      std::vector<std::string> held;
      for (auto c = TreeView_GetChild(control, root); c != nullptr;
           c = TreeView_GetNextSibling(control, c)) {
        const TreeItem item = tree.ItemOf(c);
        EXPECT_EQ(tree.GetParentItem(item), tree.ItemOf(root));
        held.push_back(tree.GetItemText(item).value_or("?") + "#" +
                       std::to_string(tree.GetItemEntry(item)));
      }
      return held;
    };
    const std::vector<TreeItem> walked = [&] {
      std::vector<TreeItem> items;
      for (TreeItem c = tree.GetChildItem(first); c != kNoItem; c = tree.GetNextSibling(c))
        items.push_back(c);
      return items;
    }();
    EXPECT_EQ(walked, firsts);
    const HTREEITEM firstHandle = tree.HandleOf(first);
    const HTREEITEM secondHandle = tree.HandleOf(second);
    ASSERT_NE(firstHandle, nullptr);
    ASSERT_NE(secondHandle, nullptr);
    EXPECT_EQ(inControl(firstHandle).size(), uw::Win32ItemTree::kShownAtOnce);
    // A waiting place answers as any other, a relabel included, and has no control handle yet.
    const TreeItem last = firsts.back();
    EXPECT_EQ(tree.HandleOf(last), nullptr);
    EXPECT_EQ(tree.GetParentItem(last), first);
    EXPECT_EQ(tree.GetItemEntry(last), static_cast<EntryRef>(many - 1));
    tree.SetItemText(last, "relabelled");
    EXPECT_EQ(tree.GetItemText(last), "relabelled");

    // The user opens the first category from the keyboard: all its places, in order.
    SendMessageW(control, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(firstHandle));
    SendMessageW(control, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(control, WM_KEYUP, VK_RIGHT, 0);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < many; ++i)
      expected.push_back((i + 1 == many ? std::string("relabelled") : label(i)) + "#" +
                         std::to_string(i));
    EXPECT_EQ(inControl(firstHandle), expected);
    for (const TreeItem item : firsts)
      EXPECT_EQ(tree.ItemOf(tree.HandleOf(item)), item);
    EXPECT_EQ(inControl(secondHandle).size(), uw::Win32ItemTree::kShownAtOnce);

    // The editor selects a waiting place of the closed one: it is there, and is the selection.
    tree.SelectItem(seconds.back());
    EXPECT_EQ(tree.GetSelectedItem(), seconds.back());
    EXPECT_EQ(inControl(secondHandle).size(), many);
    EXPECT_NE(SendMessageW(control, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(secondHandle),
                           TVIS_EXPANDED) &
                  TVIS_EXPANDED,
              0);

    // A place added to an opened category goes in at once, at the end.
    const TreeItem added = tree.InsertItem(first, "added", 3, 999);
    EXPECT_NE(tree.HandleOf(added), nullptr);
    EXPECT_EQ(inControl(firstHandle).back(), "added#999");

    // After a refill, a number from before follows nothing, waiting or not.
    tree.DeleteAllItems();
    const TreeItem again = tree.InsertItem(kNoItem, "Weapons", 3, kNoEntry);
    for (std::size_t i = 0; i < many; ++i)
      tree.InsertItem(again, label(i), 3, static_cast<EntryRef>(i));
    EXPECT_EQ(tree.GetItemText(last), std::nullopt);
    EXPECT_EQ(tree.GetItemEntry(firsts.front()), kNoEntry);
    EXPECT_EQ(tree.GetParentItem(seconds.back()), kNoItem);
  }
}

// While drawing is held back a selection waits in the list (a fill makes one per place) and
// the combo box hears of the last only when drawing resumes, moved with its entry by a merge.
TEST(Win32ListSelection, ASelectionMadeWhileHeldReachesTheControlOnceAtTheEnd) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const HWND host = CreateWindowExW(0, kHostClass, L"held", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400,
                                    nullptr, nullptr, instance, nullptr);
  const HWND combo = CreateWindowExW(
      0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 10,
      10, 400, 200, host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance,
      nullptr);
  {
    uw::Win32ChoiceList list(combo);
    const auto shown = [&] { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); };
    list.AddString("[B] Beta", 1);
    list.SetCurSel(0);
    ASSERT_EQ(shown(), 0);
    list.SetRedraw(false);
    list.AddString("[C] Gamma", 2);
    list.AddString("[A] Alpha", 3);
    EXPECT_EQ(list.GetCurSel(), 1);  // merged: "[B] Beta" now second
    list.SetCurSel(2);
    list.SetCurSel(0);
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_NE(shown(), 0);  // the control still shows the one before the merge's
    list.SetCurSel(2);
    list.SetCurSel(7);  // outside: none
    EXPECT_EQ(list.GetCurSel(), -1);
    list.SetCurSel(2);
    list.SetRedraw(true);
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.GetText(2), "[C] Gamma");
    // Held, then emptied: nothing selected when drawing resumes.
    list.SetRedraw(false);
    list.SetCurSel(1);
    list.ResetContent();
    EXPECT_EQ(list.GetCurSel(), -1);
    list.SetRedraw(true);
    EXPECT_EQ(shown(), -1);
  }
  DestroyWindow(host);
}

// A hook's procedure: counts what it sees, swallows WM_USER + 1, answers WM_USER + 2 itself and
// passes the rest on.
struct HookLog {
  int seen = 0;
  int destroyedSeen = 0;
};

LRESULT CountingHook(const uw::ControlHook& hook, HWND hwnd, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  auto& log = *static_cast<HookLog*>(hook.Data());
  ++log.seen;
  if (message == WM_NCDESTROY)
    ++log.destroyedSeen;
  if (message == WM_USER + 1)
    return 0;
  if (message == WM_USER + 2)
    return 42;
  return hook.Next(hwnd, message, wParam, lParam);
}

WNDPROC g_laterNext = nullptr;
int g_laterSeen = 0;

LRESULT CALLBACK LaterSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ++g_laterSeen;
  return CallWindowProcW(g_laterNext, hwnd, message, wParam, lParam);
}

HWND MakeEdit(HWND host) {
  return CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 24, host,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// The hook sees the control's messages before the control does, passes them on, and keeps no
// window property: a subclass's property is a call to Wine's server on every message.
TEST(Win32ControlHook, SeesEveryMessageFirstAndKeepsNoProperty) {
  const HWND host = CreateWindowExW(0, kHostClass, L"hook", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200,
                                    nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  const HWND edit = MakeEdit(host);
  const int properties = orvane::test::PropertyCount(edit);
  const LONG_PTR own = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  HookLog log;
  {
    uw::ControlHook hook;
    ASSERT_TRUE(hook.Attach(edit, CountingHook, &log));
    EXPECT_EQ(hook.Control(), edit);
    EXPECT_EQ(orvane::test::PropertyCount(edit), properties);
    EXPECT_FALSE(hook.Attach(edit, CountingHook, &log));  // one control a hook

    SetWindowTextW(edit, L"typed");  // passed on: the control holds it
    wchar_t text[16] = {};
    GetWindowTextW(edit, text, 16);
    EXPECT_STREQ(text, L"typed");
    const int seen = log.seen;
    EXPECT_GE(seen, 2);
    EXPECT_EQ(SendMessageW(edit, WM_USER + 2, 0, 0), 42);
    SendMessageW(edit, WM_USER + 1, 0, 0);
    EXPECT_EQ(log.seen, seen + 2);
  }
  // Gone with the hook: the control's own procedure, its user data never touched.
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), own);
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_USERDATA), 0);
  const int seen = log.seen;
  SetWindowTextW(edit, L"after");
  EXPECT_EQ(log.seen, seen);
  DestroyWindow(host);
}

// The hook leaves the control's user data to its class and a control another hook holds to
// that one; a control destroyed first lets go of its hook; one hooked later keeps its own
// when ours goes.
TEST(Win32ControlHook, LeavesOtherUsersOfTheControlInPlace) {
  const HWND host = CreateWindowExW(0, kHostClass, L"hook", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200,
                                    nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  HookLog log;
  {
    const HWND taken = MakeEdit(host);
    SetWindowLongPtrW(taken, GWLP_USERDATA, 7);
    uw::ControlHook hook;
    ASSERT_TRUE(hook.Attach(taken, CountingHook, &log));
    EXPECT_EQ(GetWindowLongPtrW(taken, GWLP_USERDATA), 7);
    const LONG_PTR first = GetWindowLongPtrW(taken, GWLP_WNDPROC);
    HookLog other;
    uw::ControlHook second;
    EXPECT_FALSE(second.Attach(taken, CountingHook, &other));
    EXPECT_EQ(second.Control(), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(taken, GWLP_WNDPROC), first);
    EXPECT_EQ(SendMessageW(taken, WM_USER + 2, 0, 0), 42);
    EXPECT_EQ(other.seen, 0);
  }
  {
    const HWND edit = MakeEdit(host);
    uw::ControlHook hook;
    ASSERT_TRUE(hook.Attach(edit, CountingHook, &log));
    DestroyWindow(edit);
    EXPECT_EQ(log.destroyedSeen, 0);  // the hook lets go; the control ends as its own
    EXPECT_EQ(hook.Control(), nullptr);
    const HWND again = MakeEdit(host);
    EXPECT_TRUE(hook.Attach(again, CountingHook, &log));  // free once more
  }
  {
    const HWND edit = MakeEdit(host);
    uw::ControlHook hook;
    ASSERT_TRUE(hook.Attach(edit, CountingHook, &log));
    g_laterSeen = 0;
    g_laterNext = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterSubclass)));
    ASSERT_NE(g_laterNext, nullptr);
    EXPECT_EQ(SendMessageW(edit, WM_USER + 2, 0, 0), 42);  // through both
    EXPECT_EQ(g_laterSeen, 1);
  }
  // Ours gone, the later one stays first and the control still works behind it.
  HWND edit = nullptr;
  EnumChildWindows(
      host,
      [](HWND child, LPARAM found) -> BOOL {
        if (GetWindowLongPtrW(child, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&LaterSubclass))
          *reinterpret_cast<HWND*>(found) = child;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&edit));
  ASSERT_NE(edit, nullptr);
  const int seen = log.seen;
  SetWindowTextW(edit, L"still");
  wchar_t text[16] = {};
  GetWindowTextW(edit, text, 16);
  EXPECT_STREQ(text, L"still");
  EXPECT_EQ(log.seen, seen);
  EXPECT_GT(g_laterSeen, 1);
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
