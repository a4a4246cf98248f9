// The controls over the Win32 common controls (see win32_controls.h for why texts and the
// list's order are kept here).
#include "ui/win32/win32_controls.h"

#include <algorithm>
#include <utility>

namespace orvane::ui::win32 {

namespace {

// For a place inserted into the control at once, the item number is the control's handle itself.
// Live and InsertItem deal with the other kind of number.
HTREEITEM ToHandle(editor::TreeItem item) {
  return reinterpret_cast<HTREEITEM>(item);
}

editor::TreeItem FromHandle(HTREEITEM item) {
  return reinterpret_cast<editor::TreeItem>(item);
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(hwnd, message, wParam, lParam);
}

// Marks a call that can make the control notify on its own, for as long as it runs: the
// notifications it raises are then not the user's.
class FromCode {
 public:
  // A depth and not a flag, because guarded calls nest: Show calls itself for children. The
  // control counts as driven by code until the outermost guard is gone.
  explicit FromCode(int& depth) : m_nDepth(depth) { ++m_nDepth; }
  ~FromCode() { --m_nDepth; }
  FromCode(const FromCode&) = delete;
  FromCode& operator=(const FromCode&) = delete;

 private:
  int& m_nDepth;
};

}  // namespace

// Reads the bytes in the system's ANSI code page. The first conversion only measures and the
// second fills a string of that size. The length is passed explicitly, so the bytes need no
// terminator and none is counted. Text that cannot be converted comes back empty.
std::wstring ShownText(std::string_view bytes) {
  if (bytes.empty())
    return {};
  // The conversion takes an int, so the length is capped at its largest value.
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
  const int wide = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  if (wide <= 0)
    return {};
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), wide);
  return text;
}

// A tree view sends its notifications to its parent, so they have to be met there. A ControlHook
// is tried first and a common-controls subclass stands in when it refuses, for instance because
// another hook already holds this parent. If both fail, m_hParent becomes null and `answer` is
// never called.
ParentNotifications::ParentNotifications(HWND tree, std::function<bool(NMHDR&)> answer)
    : m_hParent(GetParent(tree)), m_fnAnswer(std::move(answer)) {
  if (m_hParent == nullptr || m_oHook.Attach(m_hParent, &ParentNotifications::HookProc, this))
    return;
  // The object's address serves as the subclass id, so several objects can sit on one parent and
  // each removes only its own entry.
  m_bSubclassed =
      SetWindowSubclass(m_hParent, &ParentNotifications::Proc, reinterpret_cast<UINT_PTR>(this),
                        reinterpret_cast<DWORD_PTR>(this)) != FALSE;
  if (!m_bSubclassed)
    m_hParent = nullptr;
}

// Only the subclass is removed here; an attached m_oHook detaches in its own destructor.
ParentNotifications::~ParentNotifications() {
  if (m_bSubclassed)
    RemoveWindowSubclass(m_hParent, &ParentNotifications::Proc, reinterpret_cast<UINT_PTR>(this));
}

LRESULT ParentNotifications::HookProc(const ControlHook& hook, HWND hwnd, UINT message,
                                      WPARAM wParam, LPARAM lParam) {
  // An answered notification ends here and the parent's own procedure does not see it. Everything
  // else goes on down the chain.
  if (message == WM_NOTIFY && lParam != 0 &&
      static_cast<ParentNotifications*>(hook.Data())->m_fnAnswer(*reinterpret_cast<NMHDR*>(lParam)))
    return 0;
  return hook.Next(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK ParentNotifications::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR self) {
  if (message == WM_NOTIFY && lParam != 0 &&
      reinterpret_cast<ParentNotifications*>(self)->m_fnAnswer(*reinterpret_cast<NMHDR*>(lParam)))
    return 0;
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

namespace {

// The thread's attached hooks. A window has a few; a search through them asks nobody.
thread_local std::vector<ControlHook*> g_vHooks;

}  // namespace

ControlHook::~ControlHook() {
  Detach();
}

ControlHook* ControlHook::Holding(HWND hwnd) {
  for (ControlHook* hook : g_vHooks)
    if (hook->m_hWnd == hwnd)
      return hook;
  return nullptr;
}

// Refuses a second control for the same hook, a second hook on the same control, and a control of
// another thread. The last matters because the list of hooks is per thread: Entry runs on the
// window's thread and would not find a hook recorded on this one.
bool ControlHook::Attach(HWND control, Proc proc, void* data) {
  if (m_hWnd != nullptr || control == nullptr || proc == nullptr || Holding(control) != nullptr ||
      GetWindowThreadProcessId(control, nullptr) != GetCurrentThreadId())
    return false;
  m_fnProc = proc;
  m_pData = data;
  // All is in place before the procedure is: a message may come through it before
  // SetWindowLongPtrW returns.
  m_fnNext = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
  m_hWnd = control;
  g_vHooks.push_back(this);
  // SetWindowLongPtrW returns 0 both on failure and when the old value was 0. Only an error code
  // cleared beforehand tells the two apart.
  SetLastError(0);
  const LONG_PTR previous =
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlHook::Entry));
  if (previous == 0 && GetLastError() != 0) {
    g_vHooks.pop_back();
    m_hWnd = nullptr;
    m_fnNext = nullptr;
    return false;
  }
  // The value returned by the exchange is the procedure actually replaced, so it takes the place
  // of the one read earlier.
  m_fnNext = reinterpret_cast<WNDPROC>(previous);
  return true;
}

LRESULT ControlHook::Next(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) const {
  if (m_fnNext == nullptr)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  // The stored value may be a handle standing for a procedure of the other character width, which
  // only CallWindowProcW can call, so it must not be called as a plain function.
  return CallWindowProcW(m_fnNext, hwnd, message, wParam, lParam);
}

// The old procedure is put back only when Entry is still the outermost one. If somebody has hooked
// the control since, writing here would cut them off, so Entry stays in the chain and finds no
// hook for the window. m_fnNext keeps its value, so a procedure that detaches its own hook can
// still pass the current message on through Next.
void ControlHook::Detach() {
  if (m_hWnd == nullptr)
    return;
  if (GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ControlHook::Entry))
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_fnNext));
  std::erase(g_vHooks, this);
  m_hWnd = nullptr;
}

LRESULT CALLBACK ControlHook::Entry(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlHook* hook = Holding(hwnd);
  if (hook == nullptr) {
    // Only a detached hook's control can get here (a hook put on later kept this procedure as
    // its next): the class's own procedure still handles the message.
    const auto own = reinterpret_cast<WNDPROC>(GetClassLongPtrW(hwnd, GCLP_WNDPROC));
    return own != nullptr ? CallWindowProcW(own, hwnd, message, wParam, lParam)
                          : DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // The window's last message: the hook lets go by itself, so a control may die before its hook
  // object. The next procedure is copied first and still gets the message, since it may have state
  // of its own to free. The hook's own procedure is not told.
  if (message == WM_NCDESTROY) {
    const WNDPROC next = hook->m_fnNext;
    hook->Detach();
    return next != nullptr ? CallWindowProcW(next, hwnd, message, wParam, lParam)
                           : DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return hook->m_fnProc(*hook, hwnd, message, wParam, lParam);
}

// The tree sends the wide or the 8-bit code depending on how its parent answered WM_NOTIFYFORMAT,
// so both have to be recognised.
bool IsTextRequest(const NMHDR& header, HWND tree) {
  return header.hwndFrom == tree &&
         (header.code == TVN_GETDISPINFOW || header.code == TVN_GETDISPINFOA);
}

// The wide and the 8-bit request hold the item, its parameter and the room at the same places.
HTREEITEM TextRequestItem(const NMHDR& header) {
  return reinterpret_cast<const NMTVDISPINFOW&>(header).item.hItem;
}

LPARAM TextRequestParam(const NMHDR& header) {
  return reinterpret_cast<const NMTVDISPINFOW&>(header).item.lParam;
}

// Writes into the control's own buffer, cutting the text so that the terminator fits: with room
// for 260 characters, a text of 300 is shown as its first 259. A request that does not ask for the
// text, or brings no buffer, is left untouched.
void AnswerTextRequest(NMHDR& header, std::string_view bytes) {
  auto& request = reinterpret_cast<NMTVDISPINFOW&>(header);
  if ((request.item.mask & TVIF_TEXT) == 0 || request.item.pszText == nullptr ||
      request.item.cchTextMax <= 0)
    return;
  const std::size_t room = static_cast<std::size_t>(request.item.cchTextMax) - 1;
  if (header.code == TVN_GETDISPINFOA) {
    // The 8-bit form shows the bytes through the same code page: they go as they are.
    auto& narrow = reinterpret_cast<NMTVDISPINFOA&>(header);
    const std::size_t length = std::min(bytes.size(), room);
    std::copy_n(bytes.data(), length, narrow.item.pszText);
    narrow.item.pszText[length] = '\0';
    return;
  }
  const std::wstring shown = ShownText(bytes);
  const std::size_t length = std::min(shown.size(), room);
  std::copy_n(shown.data(), length, request.item.pszText);
  request.item.pszText[length] = L'\0';
}

// ---- Item tree ------------------------------------------------------------------------------

static_assert(sizeof(editor::TreeItem) >= 8, "a waiting place's number holds a fill and an index");

// The callback captures this object's address, so the tree object must stay where it was built for
// as long as the parent is hooked.
Win32ItemTree::Win32ItemTree(HWND tree)
    : m_hWnd(tree), m_oParent(tree, [this](NMHDR& header) { return AnswerParent(header); }) {}

Win32ItemTree::~Win32ItemTree() = default;

// Text requests are answered in full and go no further. An expansion is only used as the moment to
// put the waiting children into the control, before it opens the item. It returns false, so the
// dialog still gets that notification.
bool Win32ItemTree::AnswerParent(NMHDR& header) {
  if (AnswerDispInfo(header))
    return true;
  if (header.hwndFrom == m_hWnd &&
      (header.code == TVN_ITEMEXPANDINGW || header.code == TVN_ITEMEXPANDINGA)) {
    // The wide and the 8-bit form hold the action and the item at the same places.
    const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
    if ((change.action & TVE_EXPAND) != 0) {
      const auto it = m_mapShown.find(change.itemNew.hItem);
      if (it != m_mapShown.end())
        Open(it->second);
    }
  }
  return false;
}

bool Win32ItemTree::AnswerDispInfo(NMHDR& header) const {
  if (!IsTextRequest(header, m_hWnd))
    return false;
  std::string_view bytes;
  if (const Node* node = NodeOf(TextRequestItem(header))) {
    bytes = node->text;
    node->asked = true;
  } else if (m_pInserting != nullptr) {
    bytes = *m_pInserting;
    m_bInsertingAsked = true;
  }
  AnswerTextRequest(header, bytes);
  return true;
}

const Win32ItemTree::Node* Win32ItemTree::NodeOf(HTREEITEM handle) const {
  const auto it = m_mapShown.find(handle);
  return it == m_mapShown.end() ? nullptr : &m_vNodes[it->second];
}

// An item number comes in two kinds, told apart by bit 0. An even one is a control handle, looked
// up in the map. An odd one was given to a place that was still waiting, and packs the fill's
// generation from bit 33 up and the node's index from bit 1. Generation 2 and index 5 make (2 <<
// 33) | (5 << 1) | 1 = 17179869195, from which the shifts below take 2 and 5 again.
const Win32ItemTree::Node* Win32ItemTree::Live(editor::TreeItem item) const {
  if (item == editor::kNoItem)
    return nullptr;
  if ((item & 1u) == 0)
    return NodeOf(ToHandle(item));
  const auto number = static_cast<std::uint64_t>(item);
  const auto generation = static_cast<std::uint32_t>(number >> 33);
  const auto index = static_cast<std::size_t>((number >> 1) & 0xFFFFFFFFu);
  // A number from before the last DeleteAllItems fails on its generation. The final comparison
  // rejects an index whose node goes by another number.
  if (generation != m_nGeneration || index >= m_vNodes.size() || m_vNodes[index].item != item)
    return nullptr;
  return &m_vNodes[index];
}

Win32ItemTree::Node* Win32ItemTree::Live(editor::TreeItem item) {
  return const_cast<Node*>(std::as_const(*this).Live(item));
}

HTREEITEM Win32ItemTree::HandleOf(editor::TreeItem item) const {
  const Node* node = Live(item);
  return node == nullptr ? nullptr : node->shown;
}

// Returns the number the place was given when it was added, even if it has gained a handle since.
// Callers can therefore compare items directly, but must not take a TreeItem for a handle:
// HandleOf translates.
editor::TreeItem Win32ItemTree::ItemOf(HTREEITEM handle) const {
  const Node* node = NodeOf(handle);
  return node == nullptr ? editor::kNoItem : node->item;
}

// Inserts one node at the end of `parent`, then its first children up to kShownAtOnce; the others
// wait for Open. TVI_LAST keeps the order because nodes are shown in the order of their links. It
// returns false only when the node itself was refused: a refused child just ends the loop.
bool Win32ItemTree::Show(std::uint32_t index, HTREEITEM parent) {
  Node& node = m_vNodes[index];
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  // No selected image: a selected item shows image 0, the arrow.
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM;
  // The control keeps no text of its own but asks for it when needed, which AnswerDispInfo serves
  // from the node.
  insert.item.pszText = LPSTR_TEXTCALLBACKW;
  insert.item.iImage = node.image;
  insert.item.lParam = static_cast<LPARAM>(node.entry);
  const std::string_view text = node.text;
  const FromCode guard(m_nCodeDepth);
  // Points at a local view, so it must be cleared again as soon as the insertion returns.
  m_pInserting = &text;
  m_bInsertingAsked = false;
  const auto handle = reinterpret_cast<HTREEITEM>(
      Send(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  m_pInserting = nullptr;
  if (handle == nullptr)
    return false;
  // Nodes are not added while this runs: `node` still names the same one.
  node.shown = handle;
  node.asked = m_bInsertingAsked;
  m_mapShown.emplace(handle, index);
  std::size_t count = 0;
  for (std::uint32_t child = node.firstChild; child != kNone && count < kShownAtOnce;
       child = m_vNodes[child].next, ++count)
    if (m_vNodes[child].shown == nullptr && !Show(child, handle))
      break;
  return true;
}

// Puts all the children still waiting into the control. It works once per node, and from then on
// InsertItem shows new children of it straight away.
void Win32ItemTree::Open(std::uint32_t index) {
  Node& node = m_vNodes[index];
  if (node.opened || node.shown == nullptr)
    return;
  // Set before the insertions, so that an expansion notified while they run does not start the
  // same work again.
  node.opened = true;
  const HTREEITEM handle = node.shown;
  for (std::uint32_t child = node.firstChild; child != kNone; child = m_vNodes[child].next)
    if (m_vNodes[child].shown == nullptr)
      Show(child, handle);
}

// Makes sure that a place is in the control, working upwards: the parent is revealed first, and
// opening it then inserts this place together with its waiting siblings. The result is null when
// the control refused the place or one above it.
HTREEITEM Win32ItemTree::Reveal(std::uint32_t index) {
  if (m_vNodes[index].shown != nullptr)
    return m_vNodes[index].shown;
  const std::uint32_t parent = m_vNodes[index].parent;
  if (parent != kNone && Reveal(parent) != nullptr)
    Open(parent);
  return m_vNodes[index].shown;
}

editor::TreeItem Win32ItemTree::InsertItem(editor::TreeItem parent, std::string_view text,
                                           int image, editor::EntryRef entry) {
  std::uint32_t parentIndex = kNone;
  if (parent != editor::kNoItem) {
    const Node* parentNode = Live(parent);
    if (parentNode == nullptr)
      return editor::kNoItem;
    // Kept as an index, because adding to m_vNodes below may move the nodes and leave parentNode
    // dangling.
    parentIndex = static_cast<std::uint32_t>(parentNode - m_vNodes.data());
  }
  // kNone means "no node" in the links, so no node may ever get it as its index.
  if (m_vNodes.size() >= kNone)
    return editor::kNoItem;
  const auto index = static_cast<std::uint32_t>(m_vNodes.size());
  Node added;
  added.text = std::string(text);
  added.entry = entry;
  added.image = image;
  added.parent = parentIndex;
  m_vNodes.push_back(std::move(added));
  // Into the control now when its parent is there and open, or still short of its first places.
  bool now = parentIndex == kNone;
  if (!now) {
    const Node& up = m_vNodes[parentIndex];
    now = up.shown != nullptr && (up.opened || up.children < kShownAtOnce);
  }
  if (now && !Show(index, parentIndex == kNone ? TVI_ROOT : m_vNodes[parentIndex].shown)) {
    // The new node is linked to nothing yet, so taking it off the end undoes the whole insertion.
    m_vNodes.pop_back();
    return editor::kNoItem;
  }
  Node& node = m_vNodes[index];
  // The number is fixed here for the life of the node: the handle if it is in the control,
  // otherwise the packed form that Live reads. Show does not change it later, so numbers already
  // handed out stay good when a waiting place gets its handle.
  node.item =
      node.shown != nullptr
          ? FromHandle(node.shown)
          : static_cast<editor::TreeItem>((static_cast<std::uint64_t>(m_nGeneration) << 33) |
                                          (static_cast<std::uint64_t>(index) << 1) | 1u);
  // Remembering the last sibling lets a place be appended without walking the list. The reference
  // stays good because no node is added between here and the assignment to it.
  std::uint32_t& last = parentIndex == kNone ? m_nLastRoot : m_vNodes[parentIndex].lastChild;
  if (last != kNone)
    m_vNodes[last].next = index;
  else if (parentIndex == kNone)
    m_nFirstRoot = index;
  else
    m_vNodes[parentIndex].firstChild = index;
  last = index;
  // Counted only now, so the test against kShownAtOnce above saw just the siblings that came
  // before.
  if (parentIndex != kNone)
    ++m_vNodes[parentIndex].children;
  return node.item;
}

editor::EntryRef Win32ItemTree::GetItemEntry(editor::TreeItem item) {
  const Node* node = Live(item);
  return node == nullptr ? editor::kNoEntry : node->entry;
}

std::optional<std::string> Win32ItemTree::GetItemText(editor::TreeItem item) {
  const Node* node = Live(item);
  if (node == nullptr)
    return std::nullopt;
  return node->text;
}

void Win32ItemTree::SetItemText(editor::TreeItem item, std::string_view text) {
  Node* node = Live(item);
  if (node == nullptr)
    return;
  node->text = std::string(text);
  // A text the control never asked for is read afresh when it first draws the item; one it has
  // drawn is set again as a callback, so the control measures and draws it afresh.
  if (!node->asked || node->shown == nullptr)
    return;
  // Cleared before the message, so a request the control makes while handling it marks the new
  // text as read. Until the control asks again, further changes of the text send it nothing.
  node->asked = false;
  TVITEMW change{};
  change.mask = TVIF_TEXT;
  change.hItem = node->shown;
  change.pszText = LPSTR_TEXTCALLBACKW;
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
}

// The walk from root to sibling, child and parent follows the nodes' own links and not the
// control, so places still waiting are found like the others.
editor::TreeItem Win32ItemTree::GetRootItem() {
  return ItemAt(m_nFirstRoot);
}

editor::TreeItem Win32ItemTree::GetNextSibling(editor::TreeItem item) {
  const Node* node = Live(item);
  return node == nullptr ? editor::kNoItem : ItemAt(node->next);
}

editor::TreeItem Win32ItemTree::GetChildItem(editor::TreeItem item) {
  const Node* node = Live(item);
  return node == nullptr ? editor::kNoItem : ItemAt(node->firstChild);
}

editor::TreeItem Win32ItemTree::GetParentItem(editor::TreeItem item) {
  const Node* node = Live(item);
  return node == nullptr ? editor::kNoItem : ItemAt(node->parent);
}

editor::TreeItem Win32ItemTree::GetSelectedItem() {
  // Only the control knows the selection. With nothing selected it returns a null handle, which is
  // not in the map and so becomes kNoItem.
  return ItemOf(reinterpret_cast<HTREEITEM>(
      Send(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(nullptr))));
}

void Win32ItemTree::SelectItem(editor::TreeItem item) {
  const Node* node = Live(item);
  if (node == nullptr)
    return;
  // A waiting place has no handle to select, so it is brought into the control first. Nothing is
  // selected if that fails.
  const HTREEITEM handle = Reveal(static_cast<std::uint32_t>(node - m_vNodes.data()));
  if (handle == nullptr)
    return;
  // Under the guard the change does not count as the user's. UserSelection passes it over, and
  // whoever called has to act on the new selection.
  const FromCode guard(m_nCodeDepth);
  // Selecting as the caret opens the item's category and scrolls it into view.
  Send(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(handle));
  Send(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(handle));
}

void Win32ItemTree::ClearSelection() {
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, TVM_SELECTITEM, TVGN_CARET, 0);
}

// Answers for the roots alone: an item with a parent, or one not in the control, counts as closed.
bool Win32ItemTree::IsExpanded(editor::TreeItem item) {
  const Node* node = Live(item);
  if (node == nullptr || node->parent != kNone || node->shown == nullptr)
    return false;
  // The reply may carry state bits other than the one asked for, hence the second mask.
  return (Send(m_hWnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(node->shown), TVIS_EXPANDED) &
          TVIS_EXPANDED) != 0;
}

void Win32ItemTree::SetExpanded(editor::TreeItem item, bool expanded) {
  const Node* node = Live(item);
  if (node == nullptr || node->parent != kNone || node->shown == nullptr)
    return;
  const auto index = static_cast<std::uint32_t>(node - m_vNodes.data());
  const HTREEITEM handle = node->shown;
  // The waiting children go in before the control opens the item, so it opens with the full list.
  if (expanded)
    Open(index);
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, TVM_EXPAND, expanded ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(handle));
}

// The control is emptied first, while the nodes and the map still exist, so requests it makes on
// the way can be answered. The new generation then makes the packed numbers of the old places
// invalid, even where an index is used again.
void Win32ItemTree::DeleteAllItems() {
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  m_vNodes.clear();
  m_mapShown.clear();
  ++m_nGeneration;
  m_nFirstRoot = m_nLastRoot = kNone;
}

void Win32ItemTree::SetRedraw(bool redraw) {
  Send(m_hWnd, WM_SETREDRAW, redraw ? TRUE : FALSE);
  if (redraw) {
    // Turning redrawing on again paints nothing by itself; what changed in the meantime shows only
    // after the whole control is invalidated.
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
  }
}

void Win32ItemTree::SetItemToolTip(editor::TreeItem item, std::string_view text) {
  if (Node* node = Live(item))
    node->toolTip = std::string(text);
}

// Empty for another control, for another notification, and for any change made under a FromCode
// guard. A selection that has become empty is reported as kNoItem instead.
std::optional<editor::TreeItem> Win32ItemTree::UserSelection(const NMHDR& header) const {
  if (header.hwndFrom != m_hWnd || m_nCodeDepth != 0)
    return std::nullopt;
  // The control sends the wide or the 8-bit form as its parent asked; the item is at the same
  // place in both.
  if (header.code != TVN_SELCHANGEDW && header.code != TVN_SELCHANGEDA)
    return std::nullopt;
  const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
  return ItemOf(change.itemNew.hItem);
}

bool Win32ItemTree::AnswerInfoTip(NMHDR& header) const {
  if (header.hwndFrom != m_hWnd || header.code != TVN_GETINFOTIPW)
    return false;
  auto& request = reinterpret_cast<NMTVGETINFOTIPW&>(header);
  // Without a usable buffer there is nothing to write, but the request is still this tree's and
  // counts as answered.
  if (request.pszText == nullptr || request.cchTextMax <= 0)
    return true;
  // An item without a node or a tip gets an empty text, and the control then shows no tooltip.
  const Node* node = NodeOf(request.hItem);
  const std::wstring tip = node == nullptr ? std::wstring() : ShownText(node->toolTip);
  const std::size_t room = static_cast<std::size_t>(request.cchTextMax) - 1;
  const std::size_t length = std::min(tip.size(), room);
  std::copy_n(tip.data(), length, request.pszText);
  request.pszText[length] = L'\0';
  return true;
}

// ---- Choice list ----------------------------------------------------------------------------

void Win32ChoiceList::ResetContent() {
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, CB_RESETCONTENT);
  m_oEntries.Clear();
  // The remembered index would point into entries that are gone.
  m_nHeldSelection = -1;
}

// While a selection is held back, the remembered index is the true one and the control's is out of
// date. CB_GETCURSEL answers with a negative value for no selection, which becomes -1.
int Win32ChoiceList::Current() const {
  if (m_bSelectionHeld)
    return m_nHeldSelection;
  const LRESULT index = Send(m_hWnd, CB_GETCURSEL);
  return index < 0 ? -1 : static_cast<int>(index);
}

// While the model is holding, between SetRedraw(false) and SetRedraw(true), entries only gather
// there and Settle puts them in together. At other times each goes straight into the control.
void Win32ChoiceList::AddString(std::string_view text, editor::EntryRef entry) {
  if (m_oEntries.Holding())
    m_oEntries.Add(text, entry);
  else
    Insert(text, entry);
}

void Win32ChoiceList::Insert(std::string_view text, editor::EntryRef entry) {
  // The model chooses the place, and the control is told to insert exactly there, so the same
  // index means the same entry in both.
  const std::size_t index = m_oEntries.PlaceOf(text);
  const int selected = GetCurSel();
  const std::wstring shown = ShownText(text);
  const FromCode guard(m_nCodeDepth);
  const LRESULT placed = Send(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(index),
                              reinterpret_cast<LPARAM>(shown.c_str()));
  // The model has not been touched yet, so after a refusal the two still agree.
  if (placed < 0)
    return;
  Send(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(entry));
  // The selected entry stays the selected one, whatever the control does with the index.
  const int want = editor::ChoiceModel::SelectionAfterInsert(selected, index);
  if (GetCurSel() != want)
    Send(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(want));
  m_oEntries.Add(text, entry);
}

// Merges the waiting entries into the model and then refills the control from it. GetCurSel and
// SetCurSel call it first, so an index always refers to the merged list.
void Win32ChoiceList::Settle() {
  if (!m_oEntries.HasWaiting())
    return;
  int selected = Current();
  m_oEntries.Merge(selected);

  std::size_t characters = 0;
  // One more for each terminator: texts of 3 and 5 bytes count as 4 + 6 = 10 characters, so 20
  // bytes are reserved. This only spares the control repeated growing.
  for (const editor::ChoiceModel::Entry& entry : m_oEntries.Entries())
    characters += entry.text.size() + 1;
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, CB_RESETCONTENT);
  Send(m_hWnd, CB_INITSTORAGE, m_oEntries.Size(),
       static_cast<LPARAM>(characters * sizeof(wchar_t)));
  for (std::size_t i = 0; i < m_oEntries.Size();) {
    const editor::ChoiceModel::Entry& entry = m_oEntries.Entries()[i];
    const std::wstring shown = ShownText(entry.text);
    // -1: at the end, which CB_INSERTSTRING never re-sorts.
    const LRESULT placed = Send(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(shown.c_str()));
    if (placed < 0) {
      // Refused by the control: no longer in the list, and the selection after it moves up.
      m_oEntries.Erase(i);
      if (selected > static_cast<int>(i))
        --selected;
      else if (selected == static_cast<int>(i))
        selected = -1;
      continue;
    }
    Send(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(placed), static_cast<LPARAM>(entry.entry));
    ++i;
  }
  // A held selection is only corrected here and is sent by SetRedraw later. Otherwise the reset
  // has already left the control without a selection, so -1 needs no message.
  if (m_bSelectionHeld)
    m_nHeldSelection = selected;
  else if (selected >= 0)
    Send(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(selected));
}

void Win32ChoiceList::SetCurSel(int index) {
  Settle();
  // An index with no entry behind it clears the selection.
  const int wanted = m_oEntries.At(index) != nullptr ? index : -1;
  if (m_oEntries.Holding()) {
    m_bSelectionHeld = true;
    m_nHeldSelection = wanted;
    return;
  }
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(wanted));
}

int Win32ChoiceList::GetCurSel() {
  Settle();
  return Current();
}

// Order matters when drawing comes back. Holding ends, the entries are filled in and the held
// selection is set, all while the control still draws nothing, and only then is it switched on and
// painted once. Settle must run while m_bSelectionHeld is still set, so that it corrects the
// remembered index before it is sent.
void Win32ChoiceList::SetRedraw(bool redraw) {
  m_oEntries.Hold(!redraw);
  if (redraw)
    Settle();
  if (redraw && m_bSelectionHeld) {
    m_bSelectionHeld = false;
    const FromCode guard(m_nCodeDepth);
    Send(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(m_nHeldSelection));
  }
  Send(m_hWnd, WM_SETREDRAW, redraw ? TRUE : FALSE);
  if (redraw) {
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
  }
}

// The depth test leaves out changes made while this object is itself sending to the control.
bool Win32ChoiceList::IsUserPick(WPARAM wParam, LPARAM lParam) const {
  return HIWORD(wParam) == CBN_SELCHANGE && reinterpret_cast<HWND>(lParam) == m_hWnd &&
         m_nCodeDepth == 0;
}

// ---- Map-name field and trace ---------------------------------------------------------------

void Win32TextField::SetText(std::string_view text) {
  SetWindowTextW(m_hWnd, ShownText(text).c_str());
}

bool Win32TraceSink::Listened() {
  if (IsDebuggerPresent())
    return true;
  // A tool watching the debugger output without debugging the program makes these events.
  const ULONGLONG now = GetTickCount64();
  // Looking for the events costs system calls, so the answer is kept for kListenerCheckMs, and a
  // tool started meanwhile is noticed only after that. m_bChecked makes the first call look in any
  // case.
  if (!m_bChecked || now - m_nCheckedAt >= kListenerCheckMs) {
    m_bChecked = true;
    m_nCheckedAt = now;
    m_bListener = false;
    // The plain name is looked up in the program's own session, the other in the one shared by all
    // sessions.
    for (const wchar_t* name : {L"DBWIN_BUFFER_READY", L"Global\\DBWIN_BUFFER_READY"}) {
      if (const HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name)) {
        CloseHandle(event);
        m_bListener = true;
      }
    }
  }
  return m_bListener;
}

void Win32TraceSink::Trace(std::string_view line) {
  // Unread, a line would still cost the system an exception (tens of microseconds each under
  // Wine, with fourteen lines a place when a catalogue is filled in).
  if (!Listened())
    return;
  // A string_view need not end in a null, which OutputDebugStringA relies on, so the line is
  // copied first.
  const std::string whole(line);
  OutputDebugStringA(whole.c_str());
}

}  // namespace orvane::ui::win32
