// COrvaneDlg: the editor's logic. It owns the map image, the catalogue reader and the working
// strings, and reaches the window only through the controls vocabulary (controls.h), so every
// front end (Qt, Win32, tests) drives the very same handlers.
//
// The class, its On... handlers and its item methods (PopulateTree to LookupEntryValue) keep the
// names the dialog's design gives them: front ends, trace lines and notes refer to them so, and
// their form is fixed. Names added since follow the project's own conventions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue_model.h"
#include "catalogue/entry_value.h"
#include "catalogue/labels.h"
#include "catalogue/profile_file.h"
#include "editor/controls.h"
#include "editor/edit_history.h"
#include "editor/patch_session.h"
#include "editor/place_status.h"
#include "map/map_image.h"

namespace orvane::editor {

class COrvaneDlg {
 public:
  // `startDir` is the working directory captured at program start: the catalogue is looked for
  // there first (then beside the map file).
  COrvaneDlg(Controls controls, std::string startDir);
  ~COrvaneDlg();
  COrvaneDlg(const COrvaneDlg&) = delete;
  COrvaneDlg& operator=(const COrvaneDlg&) = delete;

  // Event handlers, wired by the front end.
  void OnOpenMap();   // "Open Map" clicked
  void OnSaveMap();   // "Save Map" clicked
  void OnCompress();  // "Compress" clicked
  // "Save": the open map back to its own file in the form it has (opened or last saved in),
  // without a dialog. "Save As...": a path and a form asked for; the file saved becomes the open
  // document. Both refuse with the no-map message before a map is open.
  void OnSave();
  void OnSaveAs();
  void OnChangeTo();                      // the user picked an entry of the "Change To:" list
  void OnItemSelected(TreeItem newItem);  // the tree's selection changed
  // The user entered a raw identifier for the selected place (one no entry need carry): written
  // as a pick of an entry carrying it would be, one step that can be undone. Nothing without a
  // selected place the user can see.
  void OnChangeToIdentifier(std::uint32_t identifier);
  // The window has just hidden or shown places (a filter, a category closed). A selected place
  // now out of sight is selected no longer, so the list shows nothing and takes no pick: no edit
  // reaches a place the user cannot see.
  void OnShownPlacesChanged();

  // The edit history. Undo writes the last step's old identifier back, redo its new one again;
  // either selects the edited item (its category opened) and refreshes it as a pick refreshes
  // the selected item, trace lines included. Each does nothing when there is no such step.
  // After every write (a pick, undo, redo, revert) each place whose four bytes it touched shows
  // what the map now holds: its label (the bare key when no entry carries its value), columns
  // and tooltip; the edited item's refresh keeps its trace lines, the others write none.
  void OnUndo();
  void OnRedo();
  // Puts the selected item's place back to what it held at the last open or save, as one step
  // that can be undone; nothing when it holds that already or has no usable place.
  void OnRevertPlace();
  // True when the selected item's place differs from the last open or save.
  bool CanRevertPlace();
  bool CanUndo() const { return m_oHistory.NextUndo() != nullptr; }
  bool CanRedo() const { return m_oHistory.NextRedo() != nullptr; }
  // "Export Edits as Patch...": the places that differ from the last open or save (never the
  // steps: an edit undone is no change), as a patch file with the title and notes asked for;
  // nothing without such a place. "Apply Patch...": a patch file read, judged against the open
  // map and shown in a preview; applied, when nothing conflicts and the user agrees, as one step
  // that undo takes back whole, every place it wrote relabelled and pending. A patch whose
  // changes are all in place already is said to be so and records nothing.
  void OnExportPatch();
  void OnApplyPatch();
  bool CanExportPatch() const { return m_oHistory.Modified(); }
  // The text of the step undo or redo would take ("Carbine: [Weapons] Sidearm -> ..."), or empty.
  std::string UndoText() const;
  std::string RedoText() const;

  // A place whose four bytes differ from the last open or save: one a step wrote, or one whose
  // bytes a step wrote through an overlapping place. `place` is the choice label of the item the
  // place was last edited through (else of its first item); `from` and `to` are the choice
  // labels of the identifiers (or their value texts when no entry carries them).
  struct PendingChange {
    TreeItem item = kNoItem;
    std::string place;
    std::uint32_t offset = 0;
    std::string from;
    std::string to;
  };
  // Every pending change, by offset.
  std::vector<PendingChange> PendingChanges();
  // Selects `item` as the user's selection would (a pending change's row was chosen).
  void SelectPlace(TreeItem item);

  // Opens `path` exactly as "Open Map" does after its file dialog (command line, a dropped file).
  void OpenMapPath(const std::string& path);

  // "Open Catalogue...": asks for a catalogue and uses it for the open map until another map is
  // opened. "Reload Catalogue": reads the catalogue in use again and relabels every place,
  // keeping the selected place selected. Both do nothing without an open map.
  void OnOpenCatalogue();
  void OnReloadCatalogue();
  // Uses `path` as the open map's catalogue, as "Open Catalogue..." does after its dialog.
  void UseCatalogue(const std::string& path);

  // Before the window ends (Escape, the close box): true when it may close. With unsaved edits it
  // asks Save / Discard / Cancel; Save closes only when the save succeeded.
  bool QueryClose();

  bool IsModified() const { return m_bModified; }
  const MapImage& Image() const { return m_oImage; }
  const std::string& MapFilePath() const { return m_strMapPath; }

  // The item methods, public so that tests can drive them one by one.
  void PopulateTree(std::string_view mapName);
  TreeItem GetParentItem(TreeItem child);
  std::string GetItemName(TreeItem targetItem);
  std::string GetParentName(TreeItem targetItem);
  std::string GetCurrentValue(std::string_view itemName, std::string_view categoryName);
  void SetComboSelection(TreeItem item, std::string_view valueText);
  void FixEntry(TreeItem item);
  TreeItem GetSelectedItem();
  std::string LookupEntryValue(std::string key, std::string section);

  // Everything shown of a place beside its label (columns, verdict, tooltip); nullopt for a
  // category or no item. Writes no trace lines and changes nothing.
  std::optional<PlaceDetails> DescribeItem(TreeItem item);
  // The status bar's account: the catalogue in use or where it was looked for, the counts, the
  // open file's form.
  const CatalogueStatus& Status() const { return m_oStatus; }

 private:
  enum class SaveOutcome { Saved, Cancelled, Failed };
  enum class Proceed { Yes, No };
  enum class Discarded { No, Yes };

  // Asks with `dialog` and saves; SaveTo saves without asking. Both report any failure.
  SaveOutcome AskAndSave(IPrompts::SaveDialog dialog, MapForm form);
  SaveOutcome SaveTo(const std::string& path, MapForm form);
  // With unsaved edits, asks what to do with them before `context`; `discarded` (may be null)
  // learns whether the user let them go.
  Proceed ConfirmDiscardEdits(IPrompts::UnsavedContext context, Discarded* discarded);
  // The one place that sets the open document: its path, the modified mark, and the window's
  // title through IPrompts::SetDocument.
  void SetCurrentFile(std::string path, bool modified);
  // What a fill's FixEntry read of one place: the scan of the value it looked up (when it got
  // that far) and what the place holds (when it lies inside the image).
  struct PlaceRead {
    bool looked = false;
    EntryValue value;
    std::optional<std::uint32_t> held;
  };
  // What a fill's FixEntry calls read, by entry: what each place holds (when it lies inside the
  // image) and whether the lookup was made; the value it scanned is the fill's model's.
  struct FillReads {
    HeldValues held;
    std::vector<bool> looked;
    PlaceRead Of(const CatalogueModel& model, EntryRef entry) const;
  };
  // PopulateTree's steps. Fill runs them on one read of the catalogue and returns its model,
  // which the caller may use for the rest of its operation.
  std::shared_ptr<const CatalogueModel> Fill(std::string_view mapName);
  // The history's items with the entries they were made from, before the tree is emptied.
  std::map<TreeItem, ChoiceParts> HistoryEntries();
  // Empties the tree, the list and everything kept per entry or per place.
  void ClearTree();
  // A category per section and an item and a list entry per entry, in catalogue order.
  void InsertEntries(const CatalogueModel& model);
  // FixEntry on every place, in tree order; what each read, by entry.
  FillReads FixEntries();
  // Every place's details from what FixEntry read of it, so that each place is read once.
  void ShowPlaceDetails(const CatalogueModel& model, const FillReads& reads);
  // The list entries that cannot be written, and those of a repeated key, marked.
  void MarkListEntries(const CatalogueModel& model);
  // No selection, the status and the empty text, the window redrawn, an unreadable catalogue told.
  void FinishFill();
  // FixEntry and GetCurrentValue, telling `*read` (may be null) what they read.
  void FixEntry(TreeItem item, PlaceRead* read);
  std::string GetCurrentValue(std::string_view itemName, std::string_view categoryName,
                              PlaceRead* read);
  // An item's details from `read` against `model`; the place is read only when `read` did not
  // get as far as the lookup.
  std::optional<PlaceDetails> DescribeRead(TreeItem item, const CatalogueModel& model,
                                           const PlaceRead& read,
                                           std::optional<std::uint32_t>* heldAt);
  // After a refill of the tree: the history's items found again by the entries they stood for.
  void RemapHistory(const std::map<TreeItem, ChoiceParts>& before, const CatalogueModel& model);
  // The first item of the entry named as `entry` in `model`, the model the tree was filled
  // from (names matched as the reader matches them), or kNoItem.
  TreeItem FirstItem(const CatalogueModel& model, const ChoiceParts& entry) const;
  // Sets the modified mark to what the history says, when it differs.
  void UpdateModifiedMark();
  // The map-name field as the header now holds it, when that differs from what it shows.
  void ShowMapName();
  // Applies `edit`, made through `item`, to the image as one step of the history, `text` its
  // words.
  void Perform(const MapEdit& edit, std::string text, TreeItem item);
  // After a step of several edits was applied, undone or redone: every place over their bytes
  // relabelled, the selected place shown anew, the modified mark as the history says.
  void ShowEditedBytes(const std::vector<ByteEdit>& edits);
  // The patch's words from the catalogue in use (patch_session.h).
  PatchLabeller MakePatchLabeller();
  // The items whose places' four bytes share a byte with [offset, offset+length), in offset
  // order.
  std::vector<std::pair<std::uint32_t, TreeItem>> PlacesOverlappingBytes(
      std::uint32_t offset, std::uint32_t length) const;
  // Selects an item undo or redo changed and shows the write at `offset` (RelabelWrite).
  void ShowEditedItem(TreeItem item, std::uint32_t offset);
  // After a write at `offset` (nullopt: none) through `item`, FixEntry having refreshed `item`
  // already: `item` and every place whose four bytes the write touched relabelled as the map
  // now holds them (RelabelPlace).
  void RelabelWrite(TreeItem item, std::optional<std::uint32_t> offset);
  // An item's label, columns and tooltip as the map now holds its place, without trace lines or
  // touching the list: what FixEntry would label it, or its bare key when no entry carries its
  // value. A category, an item without a usable place or one outside the image is left as it is.
  void RelabelPlace(TreeItem item);
  // DescribeItem, and the item's place in `*heldAt` when its four bytes lie inside the image.
  std::optional<PlaceDetails> DescribeItem(TreeItem item, std::optional<std::uint32_t>* heldAt);
  // The items whose places' four bytes overlap the four from `offset`, with their places'
  // offsets, in offset order.
  std::vector<std::pair<std::uint32_t, TreeItem>> PlacesOverlapping(std::uint32_t offset) const;
  // The choice label of the first entry carrying `identifier`, else its value text.
  std::string IdentifierLabel(std::uint32_t identifier);
  // The place of an item's entry, when its value is usable and inside the image.
  std::optional<std::uint32_t> PlaceOffset(const ChoiceParts& entry);
  void Trace(std::string_view line);
  // After a selection or a pick: the place's columns and tooltip, the list showing what the
  // place holds (no entry when no entry carries it; disabled for a category or no item), and the
  // counts in the status bar.
  void ShowPlace(TreeItem item);
  // Selects `item` as undo, redo or a chosen row does; when the user cannot see it (a filter
  // hides it) the tree is left with no selection instead. True when it is selected and shown.
  bool SelectShown(TreeItem item);
  // The catalogue check's counts of the catalogue text last checked, against the image now.
  void CountCheckFindings();
  // `details` on the tree (tooltip, columns) and in the problem count.
  void ShowDetails(TreeItem item, const PlaceDetails& details);
  // The catalogue's search, or the one the user chose, bound to the reader; fills m_oStatus.
  void BindCatalogue(std::string_view mapName);
  void PublishStatus();
  // Runs the catalogue check on the text `model` was read from and the open map as `reads` found
  // its places: each entry's remarks and the counts in m_oStatus.
  void CheckCatalogueInUse(const std::shared_ptr<const CatalogueModel>& model,
                           const FillReads& reads);
  // The place's problem mark is counted once: `entry`'s mark now, and the count adjusted.
  void CountProblem(EntryRef entry, bool problem);
  // The catalogue entry a control's item was made from; nullopt for kNoEntry or a stale number.
  std::optional<ChoiceParts> EntryOf(EntryRef entry) const;

  Controls m_oControls;
  MapImage m_oImage;
  // These members keep the names the dialog's design gives them, type prefixes included; other
  // code and notes refer to them by these names, so their form is fixed.
  CProfileFile m_oProfile;
  std::string m_strIniPath;
  // The working strings: every operation sets them before reading them; what each operation
  // leaves in them is part of its contract (tests check it).
  std::string m_strKeyName;
  std::string m_strSectionName;
  std::string m_strKeyValue;
  std::string m_szStartDir;
  // The model the tree was filled from: EntryRef numbers are its entries' numbers, and it names
  // them. Only the entries' names and the text the check read are taken from it; every read of
  // the catalogue still goes to the reader.
  std::shared_ptr<const CatalogueModel> m_pFilled = CatalogueModel::Empty();
  std::vector<TreeItem> m_vEntryItems;  // by entry: its item
  EditHistory m_oHistory;
  // Every item with a usable place inside the image, by offset (tree order among equal ones),
  // as the catalogue gave them when the tree was filled: how a write finds the places it
  // touched. Each holds its entry, whose item m_vEntryItems gives.
  std::vector<std::pair<std::uint32_t, EntryRef>> m_vPlaceItems;
  // Per entry: its key repeats an earlier one of its section (the reader gives the first's value),
  // and whether its place was last counted as a problem.
  std::vector<bool> m_vRepeatedKey;
  std::vector<bool> m_vProblem;
  // The catalogue check's remarks (FindingRemark), as the catalogue was when the tree was
  // filled, by entry and in the check's order for each. Few entries have any, so they are kept
  // apart from the entries.
  std::vector<std::pair<EntryRef, std::string>> m_vRemarks;
  // The check ran on m_pFilled's text (for its counts after a save).
  bool m_bChecked = false;
  std::string m_strChosenCatalogue;  // "Open Catalogue..." for the open map; empty: the search's
  CatalogueStatus m_oStatus;
  std::string m_strMapPath;          // the file the image was loaded from or last saved to
  std::string m_strShownMapName;     // what the map-name field shows
  MapForm m_eForm = MapForm::Plain;  // that file's form
  bool m_bModified = false;
};

}  // namespace orvane::editor
