// The controls over the Win32 common controls (see win32_controls.h for why texts and the
// list's order are kept here).
#include "ui/win32/win32_controls.h"

#include <algorithm>

namespace orvane::ui::win32 {

namespace {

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
  explicit FromCode(int& depth) : m_depth(depth) { ++m_depth; }
  ~FromCode() { --m_depth; }
  FromCode(const FromCode&) = delete;
  FromCode& operator=(const FromCode&) = delete;

 private:
  int& m_depth;
};

}  // namespace

std::wstring ShownText(std::string_view bytes) {
  if (bytes.empty())
    return {};
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
  const int wide = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  if (wide <= 0)
    return {};
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), wide);
  return text;
}

// ---- Item tree ------------------------------------------------------------------------------

Win32ItemTree::Win32ItemTree(HWND tree) : m_hwnd(tree), m_hParent(GetParent(tree)) {
  if (m_hParent != nullptr &&
      !SetWindowSubclass(m_hParent, &Win32ItemTree::ParentProc, reinterpret_cast<UINT_PTR>(this),
                         reinterpret_cast<DWORD_PTR>(this)))
    m_hParent = nullptr;
}

Win32ItemTree::~Win32ItemTree() {
  if (m_hParent != nullptr)
    RemoveWindowSubclass(m_hParent, &Win32ItemTree::ParentProc, reinterpret_cast<UINT_PTR>(this));
}

LRESULT CALLBACK Win32ItemTree::ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR self) {
  if (message == WM_NOTIFY && lParam != 0 &&
      reinterpret_cast<const Win32ItemTree*>(self)->AnswerDispInfo(
          *reinterpret_cast<NMHDR*>(lParam)))
    return 0;
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

bool Win32ItemTree::AnswerDispInfo(NMHDR& header) const {
  if (header.hwndFrom != m_hwnd ||
      (header.code != TVN_GETDISPINFOW && header.code != TVN_GETDISPINFOA))
    return false;
  auto& request = reinterpret_cast<NMTVDISPINFOW&>(header);
  if ((request.item.mask & TVIF_TEXT) == 0 || request.item.pszText == nullptr ||
      request.item.cchTextMax <= 0)
    return true;
  const auto it = m_nodes.find(request.item.hItem);
  std::string_view bytes;
  if (it != m_nodes.end()) {
    bytes = it->second.text;
    it->second.asked = true;
  } else if (m_pInserting != nullptr) {
    bytes = *m_pInserting;
    m_bInsertingAsked = true;
  }
  const std::size_t room = static_cast<std::size_t>(request.item.cchTextMax) - 1;
  if (header.code == TVN_GETDISPINFOA) {
    // The 8-bit form shows the bytes through the same code page: they go as they are.
    auto& narrow = reinterpret_cast<NMTVDISPINFOA&>(header);
    const std::size_t length = std::min(bytes.size(), room);
    std::copy_n(bytes.data(), length, narrow.item.pszText);
    narrow.item.pszText[length] = '\0';
    return true;
  }
  const std::wstring shown = ShownText(bytes);
  const std::size_t length = std::min(shown.size(), room);
  std::copy_n(shown.data(), length, request.item.pszText);
  request.item.pszText[length] = L'\0';
  return true;
}

HTREEITEM Win32ItemTree::Live(editor::TreeItem item) const {
  const HTREEITEM handle = ToHandle(item);
  return (item != editor::kNoItem && m_nodes.count(handle) != 0) ? handle : nullptr;
}

editor::TreeItem Win32ItemTree::InsertItem(editor::TreeItem parent, std::string_view text,
                                           int image, editor::EntryRef entry) {
  HTREEITEM parentHandle = TVI_ROOT;
  if (parent != editor::kNoItem) {
    parentHandle = Live(parent);
    if (parentHandle == nullptr)
      return editor::kNoItem;
  }
  TVINSERTSTRUCTW insert{};
  insert.hParent = parentHandle;
  insert.hInsertAfter = TVI_LAST;
  // No selected image: a selected item shows image 0, the arrow.
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM;
  insert.item.pszText = LPSTR_TEXTCALLBACKW;
  insert.item.iImage = image;
  insert.item.lParam = static_cast<LPARAM>(entry);
  const FromCode guard(m_codeDepth);
  m_pInserting = &text;
  m_bInsertingAsked = false;
  const auto handle = reinterpret_cast<HTREEITEM>(
      Send(m_hwnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  m_pInserting = nullptr;
  if (handle == nullptr)
    return editor::kNoItem;
  Node& node = m_nodes[handle];
  node = Node{std::string(text), entry, {}};
  node.asked = m_bInsertingAsked;
  HTREEITEM& last = parentHandle == TVI_ROOT ? m_hLastRoot : m_nodes.at(parentHandle).lastChild;
  if (last != nullptr)
    m_nodes.at(last).next = handle;
  else if (parentHandle == TVI_ROOT)
    m_hFirstRoot = handle;
  else
    m_nodes.at(parentHandle).firstChild = handle;
  last = handle;
  if (parentHandle != TVI_ROOT)
    node.parent = parentHandle;
  return FromHandle(handle);
}

editor::EntryRef Win32ItemTree::GetItemEntry(editor::TreeItem item) {
  const HTREEITEM handle = Live(item);
  return handle == nullptr ? editor::kNoEntry : m_nodes.at(handle).entry;
}

std::optional<std::string> Win32ItemTree::GetItemText(editor::TreeItem item) {
  const HTREEITEM handle = Live(item);
  if (handle == nullptr)
    return std::nullopt;
  return m_nodes.at(handle).text;
}

void Win32ItemTree::SetItemText(editor::TreeItem item, std::string_view text) {
  const HTREEITEM handle = Live(item);
  if (handle == nullptr)
    return;
  Node& node = m_nodes.at(handle);
  node.text = std::string(text);
  // A text the control never asked for is read afresh when it first draws the item; one it has
  // drawn is set again as a callback, so the control measures and draws it afresh.
  if (!node.asked)
    return;
  node.asked = false;
  TVITEMW change{};
  change.mask = TVIF_TEXT;
  change.hItem = handle;
  change.pszText = LPSTR_TEXTCALLBACKW;
  const FromCode guard(m_codeDepth);
  Send(m_hwnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
}

editor::TreeItem Win32ItemTree::GetRootItem() {
  return FromHandle(m_hFirstRoot);
}

editor::TreeItem Win32ItemTree::GetNextSibling(editor::TreeItem item) {
  const HTREEITEM handle = Live(item);
  return handle == nullptr ? editor::kNoItem : FromHandle(m_nodes.at(handle).next);
}

editor::TreeItem Win32ItemTree::GetChildItem(editor::TreeItem item) {
  const HTREEITEM handle = Live(item);
  return handle == nullptr ? editor::kNoItem : FromHandle(m_nodes.at(handle).firstChild);
}

editor::TreeItem Win32ItemTree::GetParentItem(editor::TreeItem item) {
  const HTREEITEM handle = Live(item);
  return handle == nullptr ? editor::kNoItem : FromHandle(m_nodes.at(handle).parent);
}

editor::TreeItem Win32ItemTree::GetSelectedItem() {
  return FromHandle(reinterpret_cast<HTREEITEM>(
      Send(m_hwnd, TVM_GETNEXTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(nullptr))));
}

void Win32ItemTree::SelectItem(editor::TreeItem item) {
  const HTREEITEM handle = Live(item);
  if (handle == nullptr)
    return;
  const FromCode guard(m_codeDepth);
  // Selecting as the caret opens the item's category and scrolls it into view.
  Send(m_hwnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(handle));
  Send(m_hwnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(handle));
}

void Win32ItemTree::ClearSelection() {
  const FromCode guard(m_codeDepth);
  Send(m_hwnd, TVM_SELECTITEM, TVGN_CARET, 0);
}

bool Win32ItemTree::IsExpanded(editor::TreeItem item) {
  const HTREEITEM handle = Live(item);
  if (handle == nullptr || m_nodes.at(handle).parent != nullptr)
    return false;
  return (Send(m_hwnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(handle), TVIS_EXPANDED) &
          TVIS_EXPANDED) != 0;
}

void Win32ItemTree::SetExpanded(editor::TreeItem item, bool expanded) {
  const HTREEITEM handle = Live(item);
  if (handle == nullptr || m_nodes.at(handle).parent != nullptr)
    return;
  const FromCode guard(m_codeDepth);
  Send(m_hwnd, TVM_EXPAND, expanded ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(handle));
}

void Win32ItemTree::DeleteAllItems() {
  const FromCode guard(m_codeDepth);
  Send(m_hwnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  m_nodes.clear();
  m_hFirstRoot = m_hLastRoot = nullptr;
}

void Win32ItemTree::SetRedraw(bool redraw) {
  Send(m_hwnd, WM_SETREDRAW, redraw ? TRUE : FALSE);
  if (redraw) {
    InvalidateRect(m_hwnd, nullptr, TRUE);
    UpdateWindow(m_hwnd);
  }
}

void Win32ItemTree::SetItemToolTip(editor::TreeItem item, std::string_view text) {
  if (const HTREEITEM handle = Live(item))
    m_nodes.at(handle).toolTip = std::string(text);
}

std::optional<editor::TreeItem> Win32ItemTree::UserSelection(const NMHDR& header) const {
  if (header.hwndFrom != m_hwnd || m_codeDepth != 0)
    return std::nullopt;
  // The control sends the wide or the 8-bit form as its parent asked; the item is at the same
  // place in both.
  if (header.code != TVN_SELCHANGEDW && header.code != TVN_SELCHANGEDA)
    return std::nullopt;
  const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
  return FromHandle(change.itemNew.hItem);
}

bool Win32ItemTree::AnswerInfoTip(NMHDR& header) const {
  if (header.hwndFrom != m_hwnd || header.code != TVN_GETINFOTIPW)
    return false;
  auto& request = reinterpret_cast<NMTVGETINFOTIPW&>(header);
  if (request.pszText == nullptr || request.cchTextMax <= 0)
    return true;
  const auto it = m_nodes.find(request.hItem);
  const std::wstring tip = it == m_nodes.end() ? std::wstring() : ShownText(it->second.toolTip);
  const std::size_t room = static_cast<std::size_t>(request.cchTextMax) - 1;
  const std::size_t length = std::min(tip.size(), room);
  std::copy_n(tip.data(), length, request.pszText);
  request.pszText[length] = L'\0';
  return true;
}

// ---- Choice list ----------------------------------------------------------------------------

void Win32ChoiceList::ResetContent() {
  const FromCode guard(m_codeDepth);
  Send(m_hwnd, CB_RESETCONTENT);
  m_entries.Clear();
}

void Win32ChoiceList::AddString(std::string_view text, editor::EntryRef entry) {
  if (m_entries.Holding())
    m_entries.Add(text, entry);
  else
    Insert(text, entry);
}

void Win32ChoiceList::Insert(std::string_view text, editor::EntryRef entry) {
  const std::size_t index = m_entries.PlaceOf(text);
  const int selected = GetCurSel();
  const std::wstring shown = ShownText(text);
  const FromCode guard(m_codeDepth);
  const LRESULT placed = Send(m_hwnd, CB_INSERTSTRING, static_cast<WPARAM>(index),
                              reinterpret_cast<LPARAM>(shown.c_str()));
  if (placed < 0)
    return;
  Send(m_hwnd, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(entry));
  // The selected entry stays the selected one, whatever the control does with the index.
  const int want = editor::ChoiceModel::SelectionAfterInsert(selected, index);
  if (GetCurSel() != want)
    Send(m_hwnd, CB_SETCURSEL, static_cast<WPARAM>(want));
  m_entries.Add(text, entry);
}

void Win32ChoiceList::Settle() {
  if (!m_entries.HasWaiting())
    return;
  const LRESULT selectedIndex = Send(m_hwnd, CB_GETCURSEL);
  int selected = selectedIndex < 0 ? -1 : static_cast<int>(selectedIndex);
  m_entries.Merge(selected);

  std::size_t characters = 0;
  for (const editor::ChoiceModel::Entry& entry : m_entries.Entries())
    characters += entry.text.size() + 1;
  const FromCode guard(m_codeDepth);
  Send(m_hwnd, CB_RESETCONTENT);
  Send(m_hwnd, CB_INITSTORAGE, m_entries.Size(), static_cast<LPARAM>(characters * sizeof(wchar_t)));
  for (std::size_t i = 0; i < m_entries.Size();) {
    const editor::ChoiceModel::Entry& entry = m_entries.Entries()[i];
    const std::wstring shown = ShownText(entry.text);
    // -1: at the end, which CB_INSERTSTRING never re-sorts.
    const LRESULT placed = Send(m_hwnd, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(shown.c_str()));
    if (placed < 0) {
      // Refused by the control: no longer in the list, and the selection after it moves up.
      m_entries.Erase(i);
      if (selected > static_cast<int>(i))
        --selected;
      else if (selected == static_cast<int>(i))
        selected = -1;
      continue;
    }
    Send(m_hwnd, CB_SETITEMDATA, static_cast<WPARAM>(placed), static_cast<LPARAM>(entry.entry));
    ++i;
  }
  if (selected >= 0)
    Send(m_hwnd, CB_SETCURSEL, static_cast<WPARAM>(selected));
}

void Win32ChoiceList::SetCurSel(int index) {
  Settle();
  const FromCode guard(m_codeDepth);
  Send(m_hwnd, CB_SETCURSEL, static_cast<WPARAM>(m_entries.At(index) != nullptr ? index : -1));
}

int Win32ChoiceList::GetCurSel() {
  Settle();
  const LRESULT index = Send(m_hwnd, CB_GETCURSEL);
  return index < 0 ? -1 : static_cast<int>(index);
}

void Win32ChoiceList::SetRedraw(bool redraw) {
  m_entries.Hold(!redraw);
  if (redraw)
    Settle();
  Send(m_hwnd, WM_SETREDRAW, redraw ? TRUE : FALSE);
  if (redraw) {
    InvalidateRect(m_hwnd, nullptr, TRUE);
    UpdateWindow(m_hwnd);
  }
}

bool Win32ChoiceList::IsUserPick(WPARAM wParam, LPARAM lParam) const {
  return HIWORD(wParam) == CBN_SELCHANGE && reinterpret_cast<HWND>(lParam) == m_hwnd &&
         m_codeDepth == 0;
}

// ---- Map-name field and trace ---------------------------------------------------------------

void Win32TextField::SetText(std::string_view text) {
  SetWindowTextW(m_hwnd, ShownText(text).c_str());
}

bool Win32TraceSink::Listened() {
  if (IsDebuggerPresent())
    return true;
  // A tool watching the debugger output without debugging the program makes these events.
  const ULONGLONG now = GetTickCount64();
  if (!m_checked || now - m_checkedAt >= kListenerCheckMs) {
    m_checked = true;
    m_checkedAt = now;
    m_listener = false;
    for (const wchar_t* name : {L"DBWIN_BUFFER_READY", L"Global\\DBWIN_BUFFER_READY"}) {
      if (const HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name)) {
        CloseHandle(event);
        m_listener = true;
      }
    }
  }
  return m_listener;
}

void Win32TraceSink::Trace(std::string_view line) {
  // Unread, a line would still cost the system an exception (tens of microseconds each under
  // Wine, with fourteen lines a place when a catalogue is filled in).
  if (!Listened())
    return;
  const std::string whole(line);
  OutputDebugStringA(whole.c_str());
}

}  // namespace orvane::ui::win32
