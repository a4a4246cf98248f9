// The controls vocabulary over the Win32 common controls: the tree view, the drop-down list, the
// map-name field and the debugger trace.
//
// Texts cross as 8-bit bytes and must come back byte for byte, but the wide-character controls
// hold UTF-16, and not every byte string survives the trip through a code page (a DBCS lead
// byte without its trail, an undefined byte). So each item and entry keeps its bytes and its
// entry number here, beside the control, and only the shown text is converted. For the same
// reason the list's order is ours. CBS_SORT stays on the control, as its template gives, but the
// system's collation is not the order the logic relies on. So every entry goes in at the index
// computed here with CB_INSERTSTRING, which never re-sorts. A fill, with drawing held back,
// merges its entries in once and inserts them in that order. Exact search runs over the kept
// bytes. The tree view raises TVN_SELCHANGED for changes made from code (selecting, deleting
// the selected item); the tree marks those so that only the user's acts reach the handlers.
//
// The tree view holds no copy of the labels: its items are inserted with LPSTR_TEXTCALLBACKW and
// the tree answers TVN_GETDISPINFO from the kept bytes when the control draws or measures an
// item, which for a closed category's places is never. The request goes to the control's parent,
// so the tree subclasses the parent for as long as it lives and answers there: every window that
// holds a tree gets the texts without a line of its own.
//
// Nor does the control hold a category's places before it is first opened: only its first
// kShownAtOnce go in when inserted (so it shows its button and a small catalogue is all there at
// once), the rest on TVN_ITEMEXPANDING, or when the editor selects or opens one. Each message
// naming an item costs Wine's control a search of all its items, so a fill of tens of thousands
// of places would grow with their square. A place not yet in the control is handed out under a
// number of this tree's (odd, where the control's handles, being pointers, are even), and each
// item's handle stays what it was when inserted.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/choice_model.h"
#include "editor/controls.h"

namespace orvane::ui::win32 {

// 8-bit text as the controls show it: through the ANSI code page, where a byte the code page
// cannot read shows as the code page's own replacement, never dropping the rest.
std::wstring ShownText(std::string_view bytes);

// Hands every message of one control to a procedure of the window's before the control's own,
// for as long as both live, as SetWindowSubclass would. SetWindowSubclass keeps its data in a
// window property, and Wine asks its server for a property on every call: three times a message
// with one subclass, so a list of tens of thousands of entries filled through one took seconds.
// This finds itself in a table of the thread's hooks instead: a window's messages always run
// on the thread that made it, and a window has few hooked controls. The control's own storage
// is left alone: its user data belongs to its class, which is the system's. A hook put on after
// this one stays in place: detaching puts the control's own procedure back only while this one
// is still the first.
class ControlHook {
 public:
  using Proc = LRESULT (*)(const ControlHook& hook, HWND hwnd, UINT message, WPARAM wParam,
                           LPARAM lParam);
  ControlHook() = default;
  ~ControlHook();
  ControlHook(const ControlHook&) = delete;
  ControlHook& operator=(const ControlHook&) = delete;

  // Sends `control`'s messages to `proc` until the control is destroyed or this is. Fails
  // (returns false, nothing changed) when this already holds a control, another hook holds
  // `control`, `control` belongs to another thread or the system refuses.
  bool Attach(HWND control, Proc proc, void* data);
  // The control's own handling of a message, for `proc` to pass one on.
  LRESULT Next(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) const;
  void* Data() const { return m_pData; }
  HWND Control() const { return m_hWnd; }

 private:
  static LRESULT CALLBACK Entry(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The thread's hook on `hwnd`; null when none holds it.
  static ControlHook* Holding(HWND hwnd);
  void Detach();

  HWND m_hWnd = nullptr;
  WNDPROC m_fnNext = nullptr;
  Proc m_fnProc = nullptr;
  void* m_pData = nullptr;
};

// Hands each WM_NOTIFY the parent of `tree` gets to `answer` first, for as long as this lives;
// one `answer` takes (returns true for) the parent never sees. A tree's requests go to its
// parent, so a tree answers them without a line of the window's.
// The parent is hooked through a ControlHook, since every message the parent gets passes
// through (each row the tree draws is a notification or two); where another hook holds the
// parent already, through SetWindowSubclass.
class ParentNotifications {
 public:
  ParentNotifications(HWND tree, std::function<bool(NMHDR&)> answer);
  ~ParentNotifications();
  ParentNotifications(const ParentNotifications&) = delete;
  ParentNotifications& operator=(const ParentNotifications&) = delete;

 private:
  static LRESULT HookProc(const ControlHook& hook, HWND hwnd, UINT message, WPARAM wParam,
                          LPARAM lParam);
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR self);
  HWND m_hParent;  // hooked while this lives; null when that failed
  std::function<bool(NMHDR&)> m_fnAnswer;
  ControlHook m_oHook;
  bool m_bSubclassed = false;  // through SetWindowSubclass, m_oHook holding nothing
};

// True when `header` is `tree`'s TVN_GETDISPINFO (wide or 8-bit).
bool IsTextRequest(const NMHDR& header, HWND tree);
// Answers a text request with `bytes`, cut to the room it gives: the 8-bit form takes them as
// they are, the wide one through the code page. A request that asks for no text is left alone.
void AnswerTextRequest(NMHDR& header, std::string_view bytes);
// The item a text request names, and the parameter it was inserted with.
HTREEITEM TextRequestItem(const NMHDR& header);
LPARAM TextRequestParam(const NMHDR& header);

class Win32ItemTree final : public editor::IItemTree {
 public:
  explicit Win32ItemTree(HWND tree);
  ~Win32ItemTree() override;
  Win32ItemTree(const Win32ItemTree&) = delete;
  Win32ItemTree& operator=(const Win32ItemTree&) = delete;

  editor::TreeItem InsertItem(editor::TreeItem parent, std::string_view text, int image,
                              editor::EntryRef entry) override;
  editor::EntryRef GetItemEntry(editor::TreeItem item) override;
  std::optional<std::string> GetItemText(editor::TreeItem item) override;
  void SetItemText(editor::TreeItem item, std::string_view text) override;
  editor::TreeItem GetRootItem() override;
  editor::TreeItem GetNextSibling(editor::TreeItem item) override;
  editor::TreeItem GetChildItem(editor::TreeItem item) override;
  editor::TreeItem GetParentItem(editor::TreeItem item) override;
  editor::TreeItem GetSelectedItem() override;
  void SelectItem(editor::TreeItem item) override;
  void ClearSelection() override;
  // Every item of this tree is shown: orvane.exe has no filter.
  bool IsItemShown(editor::TreeItem item) override { return Live(item) != nullptr; }
  bool IsExpanded(editor::TreeItem item) override;
  void SetExpanded(editor::TreeItem item, bool expanded) override;
  void DeleteAllItems() override;
  void SetRedraw(bool redraw) override;
  void SetItemToolTip(editor::TreeItem item, std::string_view text) override;

  // The newly selected item when `header` is the user's selection change of this tree; nothing
  // for any other notification, and for the changes this class makes itself.
  std::optional<editor::TreeItem> UserSelection(const NMHDR& header) const;
  // Fills a TVN_GETINFOTIPW request with the item's tooltip; false when `header` is not one of
  // this tree's.
  bool AnswerInfoTip(NMHDR& header) const;
  // Fills a TVN_GETDISPINFO request (wide or 8-bit) with the item's text; false when `header` is
  // not one of this tree's.
  bool AnswerDispInfo(NMHDR& header) const;
  HWND Handle() const { return m_hWnd; }
  // The control's handle of an item while it is in the control; null otherwise.
  HTREEITEM HandleOf(editor::TreeItem item) const;
  // The item a control handle shows; kNoItem for none.
  editor::TreeItem ItemOf(HTREEITEM handle) const;

  // How many of a category's places go into the control when inserted, before it is opened.
  static constexpr std::size_t kShownAtOnce = 64;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  struct Node {
    std::string text;
    std::string toolTip;
    editor::TreeItem item = editor::kNoItem;  // as handed out
    HTREEITEM shown = nullptr;                // in the control; null while waiting
    editor::EntryRef entry = editor::kNoEntry;
    int image = 0;
    // The tree's shape as inserted, kept here: walking it sends no message.
    std::uint32_t parent = kNone;
    std::uint32_t firstChild = kNone;
    std::uint32_t lastChild = kNone;
    std::uint32_t next = kNone;
    std::uint32_t children = 0;
    // All its places are in the control (it was opened, or the editor reached one).
    bool opened = false;
    // The control has asked for the text, so it may hold a measure of it to be told of a change.
    mutable bool asked = false;
  };
  // The node of an item of this tree; null for kNoItem and one not (or no longer) in the tree.
  Node* Live(editor::TreeItem item);
  const Node* Live(editor::TreeItem item) const;
  const Node* NodeOf(HTREEITEM handle) const;
  editor::TreeItem ItemAt(std::uint32_t index) const {
    return index == kNone ? editor::kNoItem : m_vNodes[index].item;
  }
  // Inserts node `index` into the control under `parent` (TVI_ROOT at the top), with its first
  // kShownAtOnce places; false when the control refused it.
  bool Show(std::uint32_t index, HTREEITEM parent);
  // Puts every place of node `index` into the control.
  void Open(std::uint32_t index);
  // Puts node `index` and the places around it into the control, its ancestors opened.
  HTREEITEM Reveal(std::uint32_t index);

  // The parent's notifications this tree answers: its texts, and a category about to open.
  bool AnswerParent(NMHDR& header);

  HWND m_hWnd;
  std::vector<Node> m_vNodes;
  std::unordered_map<HTREEITEM, std::uint32_t> m_mapShown;  // the control's handles to nodes
  std::uint32_t m_nGeneration = 1;  // in a waiting place's number, so an old one follows nothing
  std::uint32_t m_nFirstRoot = kNone;
  std::uint32_t m_nLastRoot = kNone;
  // The text of the item being inserted, for a request the control makes before its handle is
  // known; null otherwise.
  const std::string_view* m_pInserting = nullptr;
  mutable bool m_bInsertingAsked = false;
  int m_nCodeDepth = 0;           // calls under way that can make the control notify on its own
  ParentNotifications m_oParent;  // last: it calls into the members above
};

class Win32ChoiceList final : public editor::ModelChoiceList {
 public:
  explicit Win32ChoiceList(HWND combo) : m_hWnd(combo) {}

  void ResetContent() override;
  void AddString(std::string_view text, editor::EntryRef entry) override;
  void SetCurSel(int index) override;
  int GetCurSel() override;
  void SetRedraw(bool redraw) override;

  // True when a WM_COMMAND's parameters are the user's change of this list's selection.
  bool IsUserPick(WPARAM wParam, LPARAM lParam) const;
  HWND Handle() const { return m_hWnd; }

 private:
  // Puts the entries added while drawing was held back (a whole catalogue, one at a time) into
  // their places and the control, in one pass. Placing each as it came would move the entries
  // after it every time.
  void Settle() override;
  void Insert(std::string_view text, editor::EntryRef entry);
  // The selection as the logic sees it: while drawing is held back it waits here, since a fill
  // selects once per place and each selection is a message (under Wine, through every subclass
  // of the control, a call to the server).
  int Current() const;

  HWND m_hWnd;
  int m_nCodeDepth = 0;  // as the tree's
  bool m_bSelectionHeld = false;
  int m_nHeldSelection = -1;
};

class Win32TextField final : public editor::ITextField {
 public:
  explicit Win32TextField(HWND edit) : m_hWnd(edit) {}
  void SetText(std::string_view text) override;

 private:
  HWND m_hWnd;
};

// Each trace line goes whole to the debugger output (OutputDebugStringA), where a debugger or
// a tool watching the output reads it; while neither is there the lines are not written. A tool
// that starts watching is noticed within kListenerCheckMs.
class Win32TraceSink final : public editor::ITraceSink {
 public:
  void Trace(std::string_view line) override;
  static constexpr ULONGLONG kListenerCheckMs = 1000;

 private:
  bool Listened();
  bool m_bChecked = false;
  bool m_bListener = false;
  ULONGLONG m_nCheckedAt = 0;
};

}  // namespace orvane::ui::win32
