// The controls vocabulary: everything the editor's logic asks of a window, and nothing more.
//
// The logic (COrvaneDlg) never sees a widget. A front end (Qt, Win32, or a test's fakes)
// implements these interfaces and wires its events to the dialog's handlers. Every
// implementation must pass the one contract test (tests/editor/controls_contract_test.cpp).
//
// Texts are bytes, passed whole and given back exactly as they came, never cut; the controls
// keep copies of them. They are shown through the system's 8-bit code page (the locale's, UTF-8,
// on Linux; the ANSI code page on Windows); a byte that code page cannot show may look wrong, but
// what the control gives back is still the bytes it was given.
//
// Events: the selection-changed events of the tree and the list are raised only by the user's
// own acts (mouse, keyboard). Nothing called here raises one, even where the toolkit's own
// control would (a Win32 tree sends TVN_SELCHANGED when TVM_DELETEITEM removes the selected
// item, or on TVM_SELECTITEM): the front end filters those out.
//
// Items: kNoItem, or an item deleted since, is never followed: questions about it answer none
// (kNoItem, nullopt, kNoEntry) and changes to it do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editor/patch_preview.h"
#include "editor/place_status.h"
#include "map/map_io.h"

namespace orvane::editor {

// A tree item; kNoItem means none.
using TreeItem = std::uintptr_t;
inline constexpr TreeItem kNoItem = 0;

// The catalogue entry a tree item or a list entry was made from, as a number the editor hands out
// (kNoEntry: none, e.g. a category). A control stores it beside the text, unchanged, and gives it
// back; it never derives it from a text. Labels are for display only: a key may itself hold
// " ->" and a section "]", so the logic never recovers an entry from a label. (Win32: the tree
// item's lParam, the combo entry's item data.)
using EntryRef = std::uint32_t;
inline constexpr EntryRef kNoEntry = 0xFFFFFFFFu;

// The item tree (two levels: categories and their items).
class IItemTree {
 public:
  virtual ~IItemTree() = default;
  // Appends an item under `parent` (kNoItem: at the root level) with `text`, `image` and the
  // entry it stands for; it has no image of its own for the selected state, so a selected item
  // shows image 0. Returns kNoItem when `parent` is not an item of this tree.
  virtual TreeItem InsertItem(TreeItem parent, std::string_view text, int image,
                              EntryRef entry) = 0;
  // The entry the item was inserted with; kNoEntry for kNoItem or an item not in the tree.
  // Setting the item's text leaves it as it is.
  virtual EntryRef GetItemEntry(TreeItem item) = 0;
  // The item's whole text; nullopt when the tree cannot supply it.
  virtual std::optional<std::string> GetItemText(TreeItem item) = 0;
  // Replaces the item's text at once. Never raises the selection-changed event.
  virtual void SetItemText(TreeItem item, std::string_view text) = 0;
  virtual TreeItem GetRootItem() = 0;
  virtual TreeItem GetNextSibling(TreeItem item) = 0;
  virtual TreeItem GetChildItem(TreeItem item) = 0;
  virtual TreeItem GetParentItem(TreeItem item) = 0;
  // The item shown selected; kNoItem when none is (a tree whose user can clear the highlight,
  // by a click on empty space, answers kNoItem then, and raises the selection-changed event with
  // kNoItem).
  virtual TreeItem GetSelectedItem() = 0;
  // Makes `item` the selected item, its category opened and the item scrolled into view. Never
  // raises the selection-changed event: the caller refreshes the item itself.
  virtual void SelectItem(TreeItem item) = 0;
  // No item selected afterwards. Never raises the selection-changed event.
  virtual void ClearSelection() {}
  // Whether the user can see `item` in the tree. False for kNoItem, for an item not in the tree,
  // and for one a filter hides or whose category is closed. A front end without a filter shows
  // every item it has; its tree moves the selection off the items of a category it closes.
  virtual bool IsItemShown(TreeItem item) { return item != kNoItem; }
  // Whether a category shows its items, and opening or closing it (nothing for an item that is
  // not a category of this tree). A front end whose categories cannot be told apart may answer
  // false and ignore the change.
  virtual bool IsExpanded(TreeItem /*item*/) { return false; }
  virtual void SetExpanded(TreeItem /*item*/, bool /*expanded*/) {}
  virtual void DeleteAllItems() = 0;
  // false: hold back drawing; true: resume, then repaint the whole control at once.
  virtual void SetRedraw(bool redraw) = 0;
  // The text shown while the pointer rests on the item: its offset and raw value, or why it has
  // none. A front end without tooltips may ignore it.
  virtual void SetItemToolTip(TreeItem /*item*/, std::string_view /*text*/) {}
  // The place's offset, raw value and verdict beside its label, a problem marked as such; the
  // tooltip comes through SetItemToolTip. A front end without columns may ignore it.
  virtual void SetItemDetails(TreeItem /*item*/, const PlaceDetails& /*details*/) {}
  // A text shown in place of items while the tree has none (empty: nothing shown).
  virtual void SetEmptyText(std::string_view /*text*/) {}
};

// The list's order below: negative, zero or positive as `a` sorts before, with or after `b`.
// Every front end sorts by it, so that none can drift from the others.
int CompareChoiceTexts(std::string_view a, std::string_view b);

// The "Change To:" list, in one order on every front end: texts compared byte by byte as unsigned
// values, with A-Z folded to a-z first (nothing else is folded, so bytes above 0x7F compare as
// they are, after every ASCII byte); texts that compare equal stay in the order they were added.
// A toolkit's own sorted list collates differently (Win32's CBS_SORT uses the locale's
// collation), so a front end computes the place itself and inserts there.
class IChoiceList {
 public:
  virtual ~IChoiceList() = default;
  virtual void ResetContent() = 0;
  // Adds `text` in its sorted place, with the entry it stands for kept beside it.
  virtual void AddString(std::string_view text, EntryRef entry) = 0;
  // The index of the first entry equal to `text` with A-Z folded (the order's own equality),
  // searching the whole list; -1 when there is none.
  virtual int FindStringExact(std::string_view text) = 0;
  // Shows `index` as the selection (an index outside the list: nothing selected); never raises
  // the selection-changed event. Adding selects nothing, and an entry added before the selected
  // one leaves that same entry selected.
  virtual void SetCurSel(int index) = 0;
  // -1 when nothing is selected.
  virtual int GetCurSel() = 0;
  // The entry's text; empty for an index outside the list.
  virtual std::string GetText(int index) = 0;
  // The entry `index` was added with; kNoEntry for an index outside the list.
  virtual EntryRef GetEntry(int index) = 0;
  // false: hold back drawing; true: resume, then repaint. Entries added meanwhile answer every
  // question above at once, in their sorted places, as if drawing had never been held.
  virtual void SetRedraw(bool redraw) = 0;
  // Takes picks or refuses them (shown disabled); a front end may ignore it.
  virtual void SetEnabled(bool /*enabled*/) {}
  // Shows entry `index` as one that cannot be written (still selectable), `reason` in its
  // tooltip; a front end may ignore it.
  virtual void SetEntryUnusable(int /*index*/, std::string_view /*reason*/) {}
  // Shows `note` in entry `index`'s tooltip, the entry otherwise as it is (a repeated key); a
  // front end may ignore it.
  virtual void SetEntryNote(int /*index*/, std::string_view /*note*/) {}
};

// The read-only map-name field.
class ITextField {
 public:
  virtual ~ITextField() = default;
  virtual void SetText(std::string_view text) = 0;
};

// What the editor asks of the user and of the window around the controls.
class IPrompts {
 public:
  virtual ~IPrompts() = default;
  // The file dialogs. `current` is the open map's file (empty: none): a dialog starts in its
  // directory (else in the last one used) and a save dialog suggests its name. Each offers the
  // map filter and "All files (*)". nullopt when the user cancelled.
  virtual std::optional<std::string> AskOpenPath(std::string_view current) = 0;
  enum class SaveDialog {
    Plain,       // "Save Map": a plain copy
    Compressed,  // "Compress": a compressed copy, titled so it is not taken for the plain one
    SaveAs,      // "Save As...": the path and the form, `form` offered first
  };
  struct SavePath {
    std::string path;
    MapForm form = MapForm::Plain;  // for Plain and Compressed: that dialog's form
  };
  // A path to save to, the platform's overwrite confirmation included.
  virtual std::optional<SavePath> AskSavePath(SaveDialog dialog, std::string_view current,
                                              MapForm form) = 0;
  // A modal message with one OK button; its text may run to more lines ("\n").
  virtual void ShowMessage(std::string_view text) = 0;
  // The same for a note that tells of no fault (shown as information, not as a warning).
  virtual void ShowInformation(std::string_view text) { ShowMessage(text); }
  enum class UnsavedChoice { Save, Discard, Cancel };
  // What the edits would be lost to.
  enum class UnsavedContext { Opening, Closing };
  // Asked before unsaved edits would be lost; "Save" saves the open file in place.
  virtual UnsavedChoice AskSaveChanges(UnsavedContext context) = 0;
  // Runs `work` to completion and only then returns. A front end may run it off its UI thread
  // behind a modal progress dialog (shown once it has run for about half a second), so no other
  // command starts meanwhile; `work` reports progress through the function it is given.
  virtual void RunLongTask(std::string_view title,
                           const std::function<void(const ProgressFn&)>& work) = 0;
  // The document the window shows: the map file's path (empty: none) and unsaved edits.
  virtual void SetDocument(std::string_view path, bool modified) = 0;
  // Invalidates the whole dialog, background erased.
  virtual void Repaint() = 0;
  // A catalogue file to use for the open map; nullopt when cancelled (or not offered).
  virtual std::optional<std::string> AskCataloguePath() { return std::nullopt; }
  // The status bar's lasting account of the map and its catalogue.
  virtual void ShowStatus(const StatusTexts& /*texts*/) {}
  // A passing note in the status bar (why a pick wrote nothing, a map without catalogue).
  virtual void ShowStatusMessage(std::string_view /*text*/) {}
  // Another map was opened: the window's filter of places, if it has one, is emptied, with
  // nothing left to undo in its field.
  virtual void ClearFilter() {}

  // Patches. A window without them keeps these answers: nothing asked, nothing applied.
  // "Export Edits as Patch...": the title and notes, `suggested` filled in; nullopt: cancelled.
  virtual std::optional<PatchDetails> AskPatchDetails(const PatchDetails& /*suggested*/) {
    return std::nullopt;
  }
  // Where to write the patch (the overwrite confirmation included) and which patch to apply;
  // `current` is the open map's file, whose directory the dialog starts in. nullopt: cancelled.
  virtual std::optional<std::string> AskPatchSavePath(std::string_view /*current*/) {
    return std::nullopt;
  }
  virtual std::optional<std::string> AskPatchOpenPath(std::string_view /*current*/) {
    return std::nullopt;
  }
  // The preview of a patch before anything is written, modal: Apply is offered only when
  // `preview.CanApply()`, and otherwise the preview says why (its summary) and can only be
  // closed, answered as Cancel.
  virtual PreviewChoice ShowPatchPreview(const PatchPreview& /*preview*/) {
    return PreviewChoice::Cancel;
  }
};

// Where the editor's trace lines go; each line is whole and ends in "\n".
class ITraceSink {
 public:
  virtual ~ITraceSink() = default;
  virtual void Trace(std::string_view line) = 0;
};

// The controls a dialog works with; all outlive it.
struct Controls {
  IItemTree& tree;
  IChoiceList& list;
  ITextField& mapName;
  IPrompts& prompts;
  ITraceSink& trace;
};

}  // namespace orvane::editor
