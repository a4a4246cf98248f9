// The controls vocabulary as the workbench shows it: a tree that can be filtered and sorted, a
// list that greys the entries it cannot write, and prompts that also feed the status bar.
//
// A Win32 tree view cannot hide an item, and sorting it reorders what TVM_GETNEXTITEM walks, so
// the workbench's tree keeps the places itself, in catalogue order, under numbers of its own
// that stay valid whatever the view shows; the view is only a picture of that model, filled
// again when the filter or the sort changes. The editor walks and edits the model and never
// sees a view handle. The list and the prompts wrap orvane.exe's own (win32_controls.h,
// win32_prompts.h), adding only what the workbench shows besides.
//
// As orvane.exe's tree, the view holds no copy of the labels (LPSTR_TEXTCALLBACKW, answered
// from the model through a subclass of the view's parent) and a closed category's places beyond
// its first kShownAtOnce go into the view only when it is opened: each message naming an item
// costs Wine's control a search of all its items.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/choice_model.h"
#include "editor/controls.h"
#include "ui/win32/win32_controls.h"
#include "ui/win32/win32_prompts.h"

namespace orvane::ui::win32 {

// The tree's columns, in header order.
enum WorkbenchColumn : int {
  kPlaceColumn = 0,
  kOffsetColumn = 1,
  kValueColumn = 2,
  kStatusColumn = 3,
  kWorkbenchColumnCount = 4
};

class WorkbenchTree final : public editor::IItemTree {
 public:
  explicit WorkbenchTree(HWND tree);
  ~WorkbenchTree() override;
  WorkbenchTree(const WorkbenchTree&) = delete;
  WorkbenchTree& operator=(const WorkbenchTree&) = delete;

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
  bool IsItemShown(editor::TreeItem item) override;
  bool IsExpanded(editor::TreeItem item) override;
  void SetExpanded(editor::TreeItem item, bool expanded) override;
  void DeleteAllItems() override;
  void SetRedraw(bool redraw) override;
  void SetItemToolTip(editor::TreeItem item, std::string_view text) override;
  void SetItemDetails(editor::TreeItem item, const editor::PlaceDetails& details) override;
  void SetEmptyText(std::string_view text) override;

  // Shows only the places whose texts contain `needle` (editor::PlaceMatchesFilter); the
  // categories holding matches open unless there are more than kFilterOpensAtMost. Empty: every
  // place, the categories open as they were before the filtering began, and the one holding
  // the selected place. The window then tells the editor, which lets go of a hidden selection.
  void Filter(std::string_view needle);
  // Forgets the filter (another map is opened) and shows every place.
  void ResetFilter();
  static constexpr std::size_t kFilterOpensAtMost = 2000;
  // How many of a closed category's places the view holds before it is opened.
  static constexpr std::size_t kShownAtOnce = Win32ItemTree::kShownAtOnce;
  // Sorts each category's places by `column`'s text (ASCII letter case ignored, ties in
  // catalogue order); SortByCatalogue puts them back in the file's order.
  void Sort(int column, bool ascending);
  void SortByCatalogue();
  int SortColumn() const { return m_nSortColumn; }
  bool SortAscending() const { return m_bAscending; }
  bool InCatalogueOrder() const { return m_bCatalogueOrder; }

  // The item a view handle shows; kNoItem for none.
  editor::TreeItem ItemOf(HTREEITEM handle) const;
  // The view handle of an item while it is shown; null otherwise.
  HTREEITEM HandleOf(editor::TreeItem item) const;
  // The place's details, when the editor gave them.
  const editor::PlaceDetails* DetailsOf(editor::TreeItem item) const;
  // What column `column` shows of `item` (the label in kPlaceColumn), as drawn and sorted by.
  std::string ColumnText(editor::TreeItem item, int column) const;
  const std::string& EmptyText() const { return m_strEmptyText; }
  bool Empty() const { return m_vRoots.empty(); }
  // Counts the times the tree was emptied to be filled again.
  std::uint64_t Fills() const { return m_nFills; }
  // The items whose text was set since the last call (or the last fill), so the window fits its
  // Place column to what changed without measuring every label again.
  std::vector<editor::TreeItem> TakeRelabelled() { return std::exchange(m_vRelabelled, {}); }

  // The user's selection change of this tree; nothing for the changes this class makes itself.
  std::optional<editor::TreeItem> UserSelection(const NMHDR& header);
  // Fills a TVN_GETINFOTIPW request; false when `header` is not one of this tree's.
  bool AnswerInfoTip(NMHDR& header) const;
  // Keeps a category's opened state when the user opens or closes it.
  void NoteExpanded(const NMHDR& header);
  HWND Handle() const { return m_hWnd; }

 private:
  struct Node {
    std::string text;
    int image = 0;
    editor::EntryRef entry = editor::kNoEntry;
    std::string toolTip;
    std::optional<editor::PlaceDetails> details;
    editor::TreeItem parent = editor::kNoItem;
    std::size_t index = 0;  // among its parent's children (or the roots)
    std::vector<editor::TreeItem> children;
    HTREEITEM shown = nullptr;
    std::size_t shownChildren = 0;  // of its places, how many the view holds
    bool opened = false;            // the view holds all its places
    bool expanded = false;
    bool hidden = false;  // by the filter
  };
  Node* Find(editor::TreeItem item);
  const Node* Find(editor::TreeItem item) const;
  HTREEITEM Show(editor::TreeItem item, HTREEITEM parent);
  // The category's places the filter leaves, in the view's order.
  std::vector<editor::TreeItem> ShownChildren(const Node& category) const;
  // Puts every place of the category the filter leaves into the view.
  void Open(editor::TreeItem category);
  // Answers the view's requests for texts and opens a category about to be opened.
  bool AnswerParentNotify(NMHDR& header);
  // The view filled afresh from the model: what is not hidden, in the sort's order.
  void Rebuild();
  void SortShown();
  bool Before(editor::TreeItem a, editor::TreeItem b) const;

  HWND m_hWnd;
  std::unordered_map<editor::TreeItem, Node> m_mapNodes;
  std::unordered_map<HTREEITEM, editor::TreeItem> m_mapByHandle;
  std::vector<editor::TreeItem> m_vRoots;
  editor::TreeItem m_hNext = 1;
  // The place last selected: still the selection while a filter or a closed category hides it,
  // until the editor lets go of it (ClearSelection).
  editor::TreeItem m_hSelected = editor::kNoItem;
  std::string m_strEmptyText;
  std::string m_strFilter;
  std::vector<editor::TreeItem> m_vExpandedBefore;  // opened categories when filtering began
  int m_nSortColumn = kPlaceColumn;                 // with m_bCatalogueOrder: the file's order
  bool m_bCatalogueOrder = true;
  bool m_bAscending = true;
  bool m_bHeld = false;
  bool m_bSortPending = false;
  std::uint64_t m_nFills = 0;
  std::vector<editor::TreeItem> m_vRelabelled;
  int m_nCodeDepth = 0;           // calls under way that can make the view notify on its own
  ParentNotifications m_oParent;  // last: it calls into the members above
};

class WorkbenchList final : public editor::IChoiceList {
 public:
  explicit WorkbenchList(HWND combo) : m_oList(combo), m_hWnd(combo) {}

  void ResetContent() override;
  void AddString(std::string_view text, editor::EntryRef entry) override;
  int FindStringExact(std::string_view text) override { return m_oList.FindStringExact(text); }
  void SetCurSel(int index) override { m_oList.SetCurSel(index); }
  int GetCurSel() override { return m_oList.GetCurSel(); }
  std::string GetText(int index) override { return m_oList.GetText(index); }
  editor::EntryRef GetEntry(int index) override { return m_oList.GetEntry(index); }
  void SetRedraw(bool redraw) override { m_oList.SetRedraw(redraw); }
  void SetEnabled(bool enabled) override;
  void SetEntryUnusable(int index, std::string_view reason) override;
  void SetEntryNote(int index, std::string_view note) override;

  // Why entry `index` writes nothing; empty when it is usable.
  std::string UnusableReason(int index);
  // What entry `index`'s tooltip would say (editor::ChoiceModel::ToolTip): its note, then why it
  // writes nothing; empty for neither.
  std::string EntryToolTip(int index);
  // The entries' count and texts as the editor gave them.
  int Count();
  // True when a closed list's selection change is the user's (an arrow key, the wheel).
  bool IsUserPick(WPARAM wParam, LPARAM lParam) const { return m_oList.IsUserPick(wParam, lParam); }
  HWND Handle() const { return m_hWnd; }

 private:
  Win32ChoiceList m_oList;
  HWND m_hWnd;
  // Each marked entry's reason and note, by the entry it stands for (the list's own model is
  // orvane.exe's, which shows neither).
  std::unordered_map<editor::EntryRef, editor::ChoiceModel::Entry> m_mapMarks;
};

// orvane.exe's prompts, and the status bar and the recent maps besides.
class WorkbenchPrompts final : public editor::IPrompts {
 public:
  WorkbenchPrompts(HWND window, HINSTANCE instance, IUserDialogs& dialogs)
      : m_oPrompts(window, instance, dialogs, editor::DialogStyle::Working) {}

  std::optional<std::string> AskOpenPath(std::string_view current) override {
    return m_oPrompts.AskOpenPath(current);
  }
  std::optional<SavePath> AskSavePath(SaveDialog dialog, std::string_view current,
                                      MapForm form) override {
    return m_oPrompts.AskSavePath(dialog, current, form);
  }
  void ShowMessage(std::string_view text) override { m_oPrompts.ShowMessage(text); }
  void ShowInformation(std::string_view text) override { m_oPrompts.ShowInformation(text); }
  UnsavedChoice AskSaveChanges(UnsavedContext context) override {
    return m_oPrompts.AskSaveChanges(context);
  }
  void RunLongTask(std::string_view title,
                   const std::function<void(const ProgressFn&)>& work) override {
    m_oPrompts.RunLongTask(title, work);
  }
  void SetDocument(std::string_view path, bool modified) override;
  void Repaint() override { m_oPrompts.Repaint(); }
  std::optional<std::string> AskCataloguePath() override { return m_oPrompts.AskCataloguePath(); }
  std::optional<editor::PatchDetails> AskPatchDetails(
      const editor::PatchDetails& suggested) override {
    return m_oPrompts.AskPatchDetails(suggested);
  }
  std::optional<std::string> AskPatchSavePath(std::string_view current) override {
    return m_oPrompts.AskPatchSavePath(current);
  }
  std::optional<std::string> AskPatchOpenPath(std::string_view current) override {
    return m_oPrompts.AskPatchOpenPath(current);
  }
  editor::PreviewChoice ShowPatchPreview(const editor::PatchPreview& preview) override {
    return m_oPrompts.ShowPatchPreview(preview);
  }
  void ShowStatus(const editor::StatusTexts& texts) override;
  void ShowStatusMessage(std::string_view text) override;
  void ClearFilter() override {
    if (m_fnOnClearFilter)
      m_fnOnClearFilter();
  }

  bool Busy() const { return m_oPrompts.Busy(); }
  Win32Prompts& Inner() { return m_oPrompts; }

  std::function<void(const editor::StatusTexts&)> m_fnOnStatus;
  std::function<void(std::string_view)> m_fnOnStatusMessage;
  std::function<void(std::string_view)> m_fnOnDocument;  // a map opened or saved as `path`
  std::function<void()> m_fnOnClearFilter;

 private:
  Win32Prompts m_oPrompts;
};

}  // namespace orvane::ui::win32
