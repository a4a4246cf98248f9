// The workbench's controls (see workbench_controls.h for why the tree keeps its own model).
#include "ui/win32/workbench_controls.h"

#include <algorithm>
#include <cstring>

#include "catalogue/labels.h"
#include "editor/place_status.h"

namespace orvane::ui::win32 {

namespace {

// Returns the control's own answer to a message. The two parameters default to zero, so a plain
// query such as CB_GETCOUNT names only its message.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(hwnd, message, wParam, lParam);
}

// As the tree of orvane.exe marks its own calls: what the view raises meanwhile is not the
// user's.
class FromCode {
 public:
  // A count and not a flag, because guarded calls nest: Rebuild holds one guard while each Show
  // takes another, so the depth goes 1, 2, 1 and stays above zero until the outermost guard ends.
  // The guard must outlive the messages it covers, so it is a named local in each method.
  explicit FromCode(int& depth) : m_nDepth(depth) { ++m_nDepth; }
  ~FromCode() { --m_nDepth; }
  FromCode(const FromCode&) = delete;
  FromCode& operator=(const FromCode&) = delete;

 private:
  int& m_nDepth;
};

char Fold(char c) {
  // Only A to Z change. Any other byte, those above 0x7F included, passes through, so the result
  // does not depend on the locale.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte by byte, returning -1, 0 or 1. When one text begins the other, the shorter comes first:
// "Tab" against "table" agrees over three bytes, then 3 < 5 gives -1. Digits compare as text too,
// so "10" comes before "9".
int CompareFolded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so bytes above 0x7F sort after ASCII whether or not plain char is signed.
    const auto x = static_cast<unsigned char>(Fold(a[i]));
    const auto y = static_cast<unsigned char>(Fold(b[i]));
    if (x != y)
      return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The one source of column texts for both drawing (ColumnText) and sorting (Before), so the order
// always matches what is read on screen. A place without details gives empty texts beyond the
// first column, and so sorts first there when ascending.
std::string TextOfColumn(std::string_view label, const editor::PlaceDetails* details, int column) {
  if (column == kPlaceColumn)
    return std::string(label);
  if (details == nullptr)
    return {};
  switch (column) {
    case kOffsetColumn:
      return details->offsetText;
    case kValueColumn:
      return details->valueText;
    case kStatusColumn:
      return details->StatusColumnText();
    default:
      return {};
  }
}

}  // namespace

// ---- Tree -----------------------------------------------------------------------------------

WorkbenchTree::WorkbenchTree(HWND tree)
    : m_hWnd(tree), m_oParent(tree, [this](NMHDR& header) { return AnswerParentNotify(header); }) {}

WorkbenchTree::~WorkbenchTree() = default;

bool WorkbenchTree::AnswerParentNotify(NMHDR& header) {
  // The parent receives the notifications of its other controls as well, and those must pass
  // through untouched.
  if (header.hwndFrom != m_hWnd)
    return false;
  // Kept here too, so the view's state is known whatever window holds it.
  NoteExpanded(header);
  // This notification comes before the view opens the category, so the places Open adds now are
  // there when the children are drawn.
  if (header.code == TVN_ITEMEXPANDINGW || header.code == TVN_ITEMEXPANDINGA) {
    // The wide and the 8-bit form hold the action and the item at the same places; the window
    // hears of it too.
    const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
    // The action says which way the category goes. On closing nothing is added, and the places
    // already in the view stay there.
    if ((change.action & TVE_EXPAND) != 0)
      Open(ItemOf(change.itemNew.hItem));
    return false;
  }
  if (!IsTextRequest(header, m_hWnd))
    return false;
  // The item's number is its parameter, which the request carries (and holds even while the
  // item is being inserted, before its handle is known); else by the handle.
  const Node* node = Find(static_cast<editor::TreeItem>(TextRequestParam(header)));
  const HTREEITEM handle = TextRequestItem(header);
  // A null `shown` is accepted, since it is what an item has during its own insertion. A `shown`
  // that differs from the request's handle means the parameter does not identify this item, so the
  // handle decides.
  if (node == nullptr || (node->shown != nullptr && node->shown != handle))
    node = Find(ItemOf(handle));
  // An unknown item is answered with an empty text, so the request never goes on unanswered.
  AnswerTextRequest(header, node == nullptr ? std::string_view() : node->text);
  return true;
}

// The pointer stays good while other nodes are added, since an unordered_map does not move its
// elements when it grows. InsertItem and SelectItem rely on this. Only DeleteAllItems ends it.
WorkbenchTree::Node* WorkbenchTree::Find(editor::TreeItem item) {
  const auto it = m_mapNodes.find(item);
  return it == m_mapNodes.end() ? nullptr : &it->second;
}

const WorkbenchTree::Node* WorkbenchTree::Find(editor::TreeItem item) const {
  const auto it = m_mapNodes.find(item);
  return it == m_mapNodes.end() ? nullptr : &it->second;
}

// A null handle is never entered in the map, so it gives kNoItem like an unknown one.
editor::TreeItem WorkbenchTree::ItemOf(HTREEITEM handle) const {
  const auto it = m_mapByHandle.find(handle);
  return it == m_mapByHandle.end() ? editor::kNoItem : it->second;
}

std::string WorkbenchTree::ColumnText(editor::TreeItem item, int column) const {
  const Node* node = Find(item);
  if (node == nullptr)
    return {};
  return TextOfColumn(node->text, node->details ? &*node->details : nullptr, column);
}

HTREEITEM WorkbenchTree::HandleOf(editor::TreeItem item) const {
  const Node* node = Find(item);
  return node == nullptr ? nullptr : node->shown;
}

const editor::PlaceDetails* WorkbenchTree::DetailsOf(editor::TreeItem item) const {
  const Node* node = Find(item);
  return node == nullptr || !node->details ? nullptr : &*node->details;
}

// Puts one node into the view and records the link both ways: the handle in the node and the
// number in m_mapByHandle. The item must exist, as `at` throws otherwise, and must not be in the
// view yet, or its earlier handle would be left pointing at the same number.
HTREEITEM WorkbenchTree::Show(editor::TreeItem item, HTREEITEM parent) {
  Node& node = m_mapNodes.at(item);
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent == nullptr ? TVI_ROOT : parent;
  // Always at the end, so the order in the view is the order of the calls; Open and Rebuild
  // therefore pass the places already sorted.
  insert.hInsertAfter = TVI_LAST;
  // No selected image: a selected item shows image 0, the arrow. The item's number is its
  // parameter, so the view's own sort and drawing find the model's node.
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM;
  insert.item.pszText = LPSTR_TEXTCALLBACKW;
  insert.item.iImage = node.image;
  insert.item.lParam = static_cast<LPARAM>(item);
  const FromCode guard(m_nCodeDepth);
  const auto handle = reinterpret_cast<HTREEITEM>(
      Send(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  // A failed insertion leaves this null and adds nothing to the map or the count, so
  // `shownChildren` counts only what the view really holds.
  node.shown = handle;
  if (handle != nullptr) {
    m_mapByHandle[handle] = item;
    if (node.parent != editor::kNoItem)
      ++m_mapNodes.at(node.parent).shownChildren;
  }
  return handle;
}

// Starts from the catalogue order kept in `children`, which is never reordered itself; only this
// copy is sorted.
std::vector<editor::TreeItem> WorkbenchTree::ShownChildren(const Node& category) const {
  std::vector<editor::TreeItem> children;
  for (const editor::TreeItem child : category.children)
    if (!m_mapNodes.at(child).hidden)
      children.push_back(child);
  std::stable_sort(children.begin(), children.end(),
                   [this](editor::TreeItem a, editor::TreeItem b) { return Before(a, b); });
  return children;
}

// Completes a category that holds only its first places. It does nothing for one already complete,
// hidden or not in the view, so callers need not check first.
void WorkbenchTree::Open(editor::TreeItem category) {
  Node* node = Find(category);
  if (node == nullptr || node->opened || node->shown == nullptr || node->hidden)
    return;
  // Set before the insertions, so a call that comes back here through a notification returns at
  // the check above.
  node->opened = true;
  const HTREEITEM parent = node->shown;
  const FromCode guard(m_nCodeDepth);
  // The places already in the view are the first of the current order, so skipping them and
  // appending the rest keeps the whole in order.
  for (const editor::TreeItem child : ShownChildren(*node))
    if (m_mapNodes.at(child).shown == nullptr)
      Show(child, parent);
}

// Adds to the model first and to the view only where needed, so the number returned is good even
// when nothing is shown. The tree has two levels, categories and places: a parent that is unknown
// or is itself a place is refused with kNoItem.
editor::TreeItem WorkbenchTree::InsertItem(editor::TreeItem parent, std::string_view text,
                                           int image, editor::EntryRef entry) {
  Node* parentNode = nullptr;
  if (parent != editor::kNoItem) {
    parentNode = Find(parent);
    if (parentNode == nullptr || parentNode->parent != editor::kNoItem)
      return editor::kNoItem;
  }
  // Numbers are never reused, not even after DeleteAllItems. A number kept from an earlier fill
  // finds nothing instead of a different place, and a smaller number always means an earlier
  // insertion.
  const editor::TreeItem item = m_hNext++;
  Node node;
  node.text = std::string(text);
  node.image = image;
  node.entry = entry;
  node.parent = parent;
  m_mapNodes.emplace(item, std::move(node));
  if (parentNode != nullptr) {
    // Taken before the push, so it is the position the item is about to get: with three children
    // already there, the new one gets index 3. GetNextSibling depends on this matching.
    m_mapNodes.at(item).index = parentNode->children.size();
    parentNode->children.push_back(item);
    // Into the view while the category is open or short of its first places; a sort pending
    // puts what it holds in order.
    if (parentNode->shown != nullptr && !parentNode->hidden &&
        (parentNode->opened || parentNode->shownChildren < kShownAtOnce))
      Show(item, parentNode->shown);
    // Only marked here. SetRedraw(true), or SetItemDetails outside a hold, does the sorting, so a
    // long fill sorts once at its end and not at each insertion.
    if (!m_bCatalogueOrder)
      m_bSortPending = true;
  } else {
    m_mapNodes.at(item).index = m_vRoots.size();
    m_vRoots.push_back(item);
    Show(item, nullptr);
  }
  // True only for the very first item of an empty tree, so later insertions do not repaint the
  // whole view.
  if (m_vRoots.size() == 1 && m_mapNodes.size() == 1 && !m_strEmptyText.empty())
    InvalidateRect(m_hWnd, nullptr, TRUE);  // the empty text goes
  return item;
}

editor::EntryRef WorkbenchTree::GetItemEntry(editor::TreeItem item) {
  const Node* node = Find(item);
  return node == nullptr ? editor::kNoEntry : node->entry;
}

std::optional<std::string> WorkbenchTree::GetItemText(editor::TreeItem item) {
  const Node* node = Find(item);
  if (node == nullptr)
    return std::nullopt;
  return node->text;
}

// The model changes whether or not the place is in the view; a place inserted later takes its text
// from the node in any case.
void WorkbenchTree::SetItemText(editor::TreeItem item, std::string_view text) {
  Node* node = Find(item);
  if (node == nullptr)
    return;
  node->text = std::string(text);
  // Noted once per call, so an item set twice is listed twice until TakeRelabelled empties the
  // list.
  m_vRelabelled.push_back(item);
  if (node->shown == nullptr)
    return;
  // Set again as a callback: the view measures and draws it afresh.
  TVITEMW change{};
  change.mask = TVIF_TEXT;
  change.hItem = node->shown;
  change.pszText = LPSTR_TEXTCALLBACKW;
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
}

editor::TreeItem WorkbenchTree::GetRootItem() {
  return m_vRoots.empty() ? editor::kNoItem : m_vRoots.front();
}

// Follows the catalogue order, whatever the sort or filter shows, and returns hidden places as
// well. The last of three siblings has index 2, and 2 + 1 < 3 fails, so the walk ends with
// kNoItem.
editor::TreeItem WorkbenchTree::GetNextSibling(editor::TreeItem item) {
  const Node* node = Find(item);
  if (node == nullptr)
    return editor::kNoItem;
  // By its index, not a search: the editor walks whole categories one sibling at a time.
  const std::vector<editor::TreeItem>& siblings =
      node->parent == editor::kNoItem ? m_vRoots : m_mapNodes.at(node->parent).children;
  return node->index + 1 < siblings.size() ? siblings[node->index + 1] : editor::kNoItem;
}

editor::TreeItem WorkbenchTree::GetChildItem(editor::TreeItem item) {
  const Node* node = Find(item);
  return node == nullptr || node->children.empty() ? editor::kNoItem : node->children.front();
}

editor::TreeItem WorkbenchTree::GetParentItem(editor::TreeItem item) {
  const Node* node = Find(item);
  return node == nullptr ? editor::kNoItem : node->parent;
}

// Weighs the view's caret against the remembered place. The caret wins when both agree, when the
// remembered place is in sight (so the caret truly moved), or when that place no longer exists.
// Otherwise the remembered one wins: if place 7 is selected and its category 2 is closed over it,
// a caret on 2 still gives 7.
editor::TreeItem WorkbenchTree::GetSelectedItem() {
  const editor::TreeItem caret =
      ItemOf(reinterpret_cast<HTREEITEM>(Send(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0)));
  if (caret != editor::kNoItem &&
      (caret == m_hSelected || IsItemShown(m_hSelected) || Find(m_hSelected) == nullptr))
    return caret;
  // The view moved its caret off a place it hid (or has none): the place is still the one
  // selected, out of sight.
  return Find(m_hSelected) != nullptr ? m_hSelected : caret;
}

// Makes the place reachable in stages: unhide it, put it into the view, then move the caret. Only
// this place and its category are unhidden; the filter goes on hiding the others.
void WorkbenchTree::SelectItem(editor::TreeItem item) {
  Node* node = Find(item);
  if (node == nullptr)
    return;
  // A place the filter hides is shown again: the selection is never out of sight.
  if (node->hidden || (node->parent != editor::kNoItem && m_mapNodes.at(node->parent).hidden)) {
    node->hidden = false;
    if (node->parent != editor::kNoItem)
      m_mapNodes.at(node->parent).hidden = false;
    // Every handle is replaced here, but `node` still points at the same node, so `node->shown`
    // read further down is the new handle.
    Rebuild();
  }
  if (node->parent != editor::kNoItem) {
    // The place may lie beyond the first kShownAtOnce of a closed category and so have no handle
    // until this call.
    Open(node->parent);
    m_mapNodes.at(node->parent).expanded = true;
  }
  if (node->shown == nullptr)
    return;
  // Remembered here because UserSelection, which otherwise records the selection, ignores changes
  // made under the guard.
  m_hSelected = item;
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node->shown));
  Send(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(node->shown));
}

// Empties the view and the model together. The sort settings and the filter text stay; ResetFilter
// is what forgets the filter.
void WorkbenchTree::DeleteAllItems() {
  {
    // The view is emptied while the model still stands, so whatever it asks during the deletion
    // can be looked up.
    const FromCode guard(m_nCodeDepth);
    Send(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  }
  m_mapNodes.clear();
  m_mapByHandle.clear();
  m_vRoots.clear();
  m_hSelected = editor::kNoItem;
  m_vExpandedBefore.clear();
  m_bSortPending = false;
  m_vRelabelled.clear();
  // Lets a holder of an earlier Fills() value see that its item numbers are out of date.
  ++m_nFills;
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

// While drawing is held, changes that affect the order only set m_bSortPending; letting go does
// the one sort they need.
void WorkbenchTree::SetRedraw(bool redraw) {
  m_bHeld = !redraw;
  // Before the repaint below, so the old order is not what gets painted.
  if (redraw && m_bSortPending)
    SortShown();
  Send(m_hWnd, WM_SETREDRAW, redraw ? TRUE : FALSE);
  if (redraw) {
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
  }
}

void WorkbenchTree::SetItemToolTip(editor::TreeItem item, std::string_view text) {
  if (Node* node = Find(item))
    node->toolTip = std::string(text);
}

void WorkbenchTree::SetItemDetails(editor::TreeItem item, const editor::PlaceDetails& details) {
  Node* node = Find(item);
  if (node == nullptr)
    return;
  node->details = details;
  // Any detail may be the text sorted by, so new details can move the place. In catalogue order
  // they cannot, and nothing is sorted.
  if (!m_bCatalogueOrder) {
    m_bSortPending = true;
    if (!m_bHeld)
      SortShown();
  }
  // After the sort, which may rebuild the view and replace the handle. Under a hold nothing is
  // repainted here, as SetRedraw(true) repaints everything.
  if (node->shown != nullptr && !m_bHeld) {
    RECT row{};
    std::memcpy(&row, &node->shown, sizeof node->shown);  // the message takes the item in it
    // FALSE asks for the whole row, not the label alone, because the details are in the other
    // columns. The call fails for an item that is not visible, and then there is nothing to
    // repaint.
    if (Send(m_hWnd, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row)))
      InvalidateRect(m_hWnd, &row, TRUE);
  }
}

void WorkbenchTree::SetEmptyText(std::string_view text) {
  m_strEmptyText = std::string(text);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Works in three steps: mark each node hidden or not, settle which categories are open, then let
// Rebuild carry both to the view. The view is not touched before the last step.
void WorkbenchTree::Filter(std::string_view needle) {
  // Only on going from no filter to one. Typing "a", then "ab", keeps the state saved at "a", so
  // categories opened by the filter itself are not mistaken for the user's.
  if (m_strFilter.empty() && !needle.empty()) {
    m_vExpandedBefore.clear();
    for (const editor::TreeItem root : m_vRoots)
      if (m_mapNodes.at(root).expanded)
        m_vExpandedBefore.push_back(root);
  }
  const bool cleared = !m_strFilter.empty() && needle.empty();
  m_strFilter = std::string(needle);
  // Read before the flags change, since GetSelectedItem consults them through IsItemShown.
  const editor::TreeItem selected = GetSelectedItem();
  std::size_t shownItems = 0;
  std::vector<editor::TreeItem> matched;
  for (const editor::TreeItem root : m_vRoots) {
    Node& category = m_mapNodes.at(root);
    bool any = false;
    for (const editor::TreeItem child : category.children) {
      Node& place = m_mapNodes.at(child);
      const std::string offset = place.details ? place.details->offsetText : std::string();
      const bool shown = editor::PlaceMatchesFilter(needle, RecoverItemName(place.text),
                                                    category.text, place.text, offset);
      place.hidden = !shown;
      if (shown) {
        any = true;
        ++shownItems;
      }
    }
    // A category with no place shown is hidden; one without places only while filtering.
    category.hidden = !(needle.empty() || any);
    if (any && !needle.empty())
      matched.push_back(root);
  }
  // The count is over all categories together: 2000 matches open every category holding one, while
  // 2001 leave each as it was. With an empty needle `matched` is empty and nothing opens here.
  if (shownItems <= kFilterOpensAtMost)
    for (const editor::TreeItem root : matched)
      m_mapNodes.at(root).expanded = true;
  if (cleared) {
    // As before the filtering, and the category of a place selected meanwhile stays open.
    const Node* chosen = Find(selected);
    // A selected category has no parent, so this is kNoItem and keeps nothing extra open.
    const editor::TreeItem keep = chosen != nullptr ? chosen->parent : editor::kNoItem;
    for (const editor::TreeItem root : m_vRoots)
      m_mapNodes.at(root).expanded =
          root == keep || std::find(m_vExpandedBefore.begin(), m_vExpandedBefore.end(), root) !=
                              m_vExpandedBefore.end();
    m_vExpandedBefore.clear();
  }
  Rebuild();
}

// Drops the saved open categories without restoring them, as they are numbers of the map being
// left.
void WorkbenchTree::ResetFilter() {
  m_strFilter.clear();
  m_vExpandedBefore.clear();
  bool anyHidden = false;
  for (auto& [item, node] : m_mapNodes) {
    anyHidden = anyHidden || node.hidden;
    node.hidden = false;
  }
  // With nothing hidden the view already shows the right places, and refilling it would be wasted
  // work.
  if (anyHidden)
    Rebuild();
}

// Both the memory and the caret must go: with the remembered place left in, GetSelectedItem would
// still return it.
void WorkbenchTree::ClearSelection() {
  m_hSelected = editor::kNoItem;
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, TVM_SELECTITEM, TVGN_CARET, 0);
}

// True means the item is in the view and not inside a closed or hidden category; it may still be
// scrolled out of sight.
bool WorkbenchTree::IsItemShown(editor::TreeItem item) {
  const Node* node = Find(item);
  if (node == nullptr || node->hidden || node->shown == nullptr)
    return false;
  if (node->parent == editor::kNoItem)
    return true;
  const Node& category = m_mapNodes.at(node->parent);
  return !category.hidden && category.expanded;
}

bool WorkbenchTree::IsExpanded(editor::TreeItem item) {
  const Node* node = Find(item);
  return node != nullptr && node->parent == editor::kNoItem && node->expanded;
}

void WorkbenchTree::SetExpanded(editor::TreeItem item, bool expanded) {
  Node* node = Find(item);
  if (node == nullptr || node->parent != editor::kNoItem)
    return;
  // Recorded even for a category the filter keeps out of the view, so the next Rebuild that shows
  // it opens or closes it accordingly.
  node->expanded = expanded;
  if (node->shown == nullptr)
    return;
  // Before the view is told to expand, so the category opens with all its places and not just its
  // first ones.
  if (expanded)
    Open(item);
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, TVM_EXPAND, expanded ? TVE_EXPAND : TVE_COLLAPSE,
       reinterpret_cast<LPARAM>(node->shown));
  // The view moves its caret to a category closed over it; the place stays the selection, now
  // out of sight, until the editor lets go of it.
  const Node* selected = Find(m_hSelected);
  // With no caret, GetSelectedItem falls back to m_hSelected, so the place is still reported as
  // selected.
  if (!expanded && selected != nullptr && selected->parent == item)
    Send(m_hWnd, TVM_SELECTITEM, TVGN_CARET, 0);
}

// A strict order with no ties between different items, as equal texts are settled by number.
// Descending reverses only the texts: places 5 and 9 with the same value stand as 5, 9 both ways.
bool WorkbenchTree::Before(editor::TreeItem a, editor::TreeItem b) const {
  if (!m_bCatalogueOrder) {
    const Node& x = m_mapNodes.at(a);
    const Node& y = m_mapNodes.at(b);
    const auto details = [](const Node& node) { return node.details ? &*node.details : nullptr; };
    const int byText = CompareFolded(TextOfColumn(x.text, details(x), m_nSortColumn),
                                     TextOfColumn(y.text, details(y), m_nSortColumn));
    if (byText != 0)
      return m_bAscending ? byText < 0 : byText > 0;
  }
  return a < b;  // numbers are handed out in catalogue order
}

// A column outside the four, such as -1 or 4, means the catalogue order.
void WorkbenchTree::Sort(int column, bool ascending) {
  if (column < kPlaceColumn || column >= kWorkbenchColumnCount) {
    SortByCatalogue();
    return;
  }
  m_nSortColumn = column;
  m_bAscending = ascending;
  m_bCatalogueOrder = false;
  SortShown();
}

void WorkbenchTree::SortByCatalogue() {
  m_nSortColumn = kPlaceColumn;
  m_bAscending = true;
  m_bCatalogueOrder = true;
  SortShown();
}

// Uses the view's own sort when every place is in the view, which keeps handles, caret and scroll
// position, and a full Rebuild otherwise.
void WorkbenchTree::SortShown() {
  m_bSortPending = false;
  // A category whose first places alone are in the view gets the first ones of the new order.
  for (const editor::TreeItem root : m_vRoots) {
    const Node& category = m_mapNodes.at(root);
    // The view can sort only what it holds, and the new order's first places may not be among
    // them. One such category is enough to rebuild the tree, which puts all the others in order
    // too.
    if (category.shown != nullptr && !category.opened &&
        category.shownChildren < category.children.size()) {
      Rebuild();
      return;
    }
  }
  TVSORTCB sort{};
  // The view passes the two items' parameters, which are their numbers, so no handle is looked up.
  // The tree itself arrives through lParam, as a function pointer can capture nothing.
  sort.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM self) -> int {
    const auto& tree = *reinterpret_cast<const WorkbenchTree*>(self);
    const auto x = static_cast<editor::TreeItem>(a);
    const auto y = static_cast<editor::TreeItem>(b);
    return tree.Before(x, y) ? -1 : (tree.Before(y, x) ? 1 : 0);
  };
  sort.lParam = reinterpret_cast<LPARAM>(this);
  const FromCode guard(m_nCodeDepth);
  // Only the places within each category are sorted; the categories keep the file's order.
  for (const editor::TreeItem root : m_vRoots) {
    const Node& category = m_mapNodes.at(root);
    if (category.shown == nullptr)
      continue;
    sort.hParent = category.shown;
    Send(m_hWnd, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
  }
}

// Only the view's side is thrown away. Every handle taken before this call is invalid after it,
// while item numbers and node pointers stay good.
void WorkbenchTree::Rebuild() {
  const editor::TreeItem selected = m_hSelected;
  const FromCode guard(m_nCodeDepth);
  Send(m_hWnd, WM_SETREDRAW, FALSE);
  Send(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  m_mapByHandle.clear();
  // All nodes are reset before the first Show, because Show counts upward in `shownChildren`, and
  // a stale handle would make Open skip a place.
  for (auto& [item, node] : m_mapNodes) {
    node.shown = nullptr;
    node.shownChildren = 0;
    node.opened = false;
  }
  for (const editor::TreeItem root : m_vRoots) {
    Node& category = m_mapNodes.at(root);
    if (category.hidden)
      continue;
    const HTREEITEM parent = Show(root, nullptr);
    const std::vector<editor::TreeItem> children = ShownChildren(category);
    // A closed category of few places counts as complete from the start; a closed one with more
    // than kShownAtOnce gets only the first of the sorted list and waits for Open.
    category.opened = category.expanded || children.size() <= kShownAtOnce;
    const std::size_t shown = category.opened ? children.size() : kShownAtOnce;
    for (std::size_t i = 0; i < shown; ++i)
      Show(children[i], parent);
    // After the places are in, since the view does not expand an item without children.
    if (category.expanded)
      Send(m_hWnd, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
  }
  // A selected place that was not put into the view has no handle; m_hSelected goes on remembering
  // it.
  if (const HTREEITEM handle = HandleOf(selected)) {
    Send(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(handle));
    Send(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(handle));
  }
  Send(m_hWnd, WM_SETREDRAW, TRUE);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Besides reporting the change, records it in m_hSelected, so each user selection must pass
// through here for GetSelectedItem to stay right. A result holding kNoItem means the user's change
// left nothing selected, which differs from no result at all.
std::optional<editor::TreeItem> WorkbenchTree::UserSelection(const NMHDR& header) {
  if (header.hwndFrom != m_hWnd || m_nCodeDepth != 0)
    return std::nullopt;
  if (header.code != TVN_SELCHANGEDW && header.code != TVN_SELCHANGEDA)
    return std::nullopt;
  const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
  m_hSelected = ItemOf(change.itemNew.hItem);
  return m_hSelected;
}

bool WorkbenchTree::AnswerInfoTip(NMHDR& header) const {
  if (header.hwndFrom != m_hWnd || header.code != TVN_GETINFOTIPW)
    return false;
  auto& request = reinterpret_cast<NMTVGETINFOTIPW&>(header);
  // The request is this tree's, so it counts as answered, but without room for even the terminator
  // nothing may be written.
  if (request.pszText == nullptr || request.cchTextMax <= 0)
    return true;
  const Node* node = Find(ItemOf(request.hItem));
  const std::wstring tip = node == nullptr ? std::wstring() : ShownText(node->toolTip);
  // One place is kept for the terminator: with cchTextMax at 80, a tip of 100 characters is cut to
  // 79 and the null goes at index 79.
  const std::size_t room = static_cast<std::size_t>(request.cchTextMax) - 1;
  const std::size_t length = std::min(tip.size(), room);
  std::copy_n(tip.data(), length, request.pszText);
  request.pszText[length] = L'\0';
  return true;
}

// Reacts to the notification sent after the change, so the model holds what really happened. It
// sets the state and does not toggle it, so hearing the same notification twice does no harm.
void WorkbenchTree::NoteExpanded(const NMHDR& header) {
  if (header.hwndFrom != m_hWnd ||
      (header.code != TVN_ITEMEXPANDEDW && header.code != TVN_ITEMEXPANDEDA))
    return;
  const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
  if (Node* node = Find(ItemOf(change.itemNew.hItem)))
    node->expanded = (change.action & TVE_EXPAND) != 0;
}

// ---- List -----------------------------------------------------------------------------------

void WorkbenchList::ResetContent() {
  // Marks are kept by entry, not by row, so they would otherwise reappear on the same entries in
  // the next filling.
  m_mapMarks.clear();
  m_oList.ResetContent();
}

void WorkbenchList::AddString(std::string_view text, editor::EntryRef entry) {
  m_oList.AddString(text, entry);
}

void WorkbenchList::SetEnabled(bool enabled) {
  EnableWindow(m_hWnd, enabled ? TRUE : FALSE);
}

void WorkbenchList::SetEntryUnusable(int index, std::string_view reason) {
  const editor::EntryRef entry = m_oList.GetEntry(index);
  // A row without an entry cannot be marked. As kNoEntry is never a key, the lookups below find
  // nothing for such rows.
  if (entry == editor::kNoEntry)
    return;
  // Touches the reason alone, so a note set earlier for the same entry stays.
  m_mapMarks[entry].unusable = std::string(reason);
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Needs no repaint, unlike the reason: the note appears only in the tooltip.
void WorkbenchList::SetEntryNote(int index, std::string_view note) {
  const editor::EntryRef entry = m_oList.GetEntry(index);
  if (entry != editor::kNoEntry)
    m_mapMarks[entry].note = std::string(note);
}

// Empty both for an entry never marked and for one that has only a note, so an empty text means
// usable.
std::string WorkbenchList::UnusableReason(int index) {
  const auto it = m_mapMarks.find(m_oList.GetEntry(index));
  return it == m_mapMarks.end() ? std::string() : it->second.unusable;
}

std::string WorkbenchList::EntryToolTip(int index) {
  const auto it = m_mapMarks.find(m_oList.GetEntry(index));
  return it == m_mapMarks.end() ? std::string() : editor::ChoiceModel::ToolTip(it->second);
}

// Asks the control itself, so the rows must have reached it first.
int WorkbenchList::Count() {
  m_oList.GetCurSel();  // places entries added while drawing was held back
  const LRESULT count = Send(m_hWnd, CB_GETCOUNT);
  // The control reports failure as a negative number, which is taken as an empty list.
  return count < 0 ? 0 : static_cast<int>(count);
}

// ---- Prompts --------------------------------------------------------------------------------

void WorkbenchPrompts::SetDocument(std::string_view path, bool modified) {
  m_oPrompts.SetDocument(path, modified);
  // An empty path is not reported, so a document without a file does not reach the listener.
  if (!path.empty() && m_fnOnDocument)
    m_fnOnDocument(path);
}

void WorkbenchPrompts::ShowStatus(const editor::StatusTexts& texts) {
  // Each listener is optional; calling an empty std::function would throw.
  if (m_fnOnStatus)
    m_fnOnStatus(texts);
}

void WorkbenchPrompts::ShowStatusMessage(std::string_view text) {
  if (m_fnOnStatusMessage)
    m_fnOnStatusMessage(text);
}

}  // namespace orvane::ui::win32
