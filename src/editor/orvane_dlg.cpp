// COrvaneDlg's handlers and item methods.
//
// Every handler reaches the window only through the controls it was given, so the same logic runs
// under Qt, Win32 and the tests' fakes. Each tree item and list entry carries the catalogue entry
// it was made from (controls.h), and every handler acts on that entry, never on what a label reads
// as; each refresh reads the catalogue and the image afresh. Loads and saves
// run as long tasks, and their outcome is turned into a message only once they have returned.
#include "editor/orvane_dlg.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "catalogue/catalogue_model.h"
#include "catalogue/catalogue_path.h"
#include "catalogue/edit_text.h"
#include "catalogue/entry_value.h"
#include "catalogue/item_report.h"
#include "catalogue/labels.h"
#include "editor/file_requests.h"
#include "editor/window_texts.h"
#include "map/map_edit.h"
#include "map/patch_apply.h"
#include "map/patch_file.h"

namespace orvane::editor {
namespace {

constexpr std::string_view kNoMapMessage = "You cannot save when you have no file loaded!";
constexpr std::string_view kLabelArrow = " -> ";

// The value text "0X" and eight hexadecimal digits, back to its number; nullopt for anything else.
std::optional<std::uint32_t> ParseValueText(std::string_view text) {
  if (text.size() != 10 || text[0] != '0' || text[1] != 'X')
    return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text.substr(2)) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else
      return std::nullopt;
    value = value << 4 | digit;
  }
  return value;
}

std::string FormText(MapForm form) {
  return form == MapForm::Compressed ? "compressed" : "plain";
}

// The fixed first line of a failure, then the file and the reason.
std::string FailureMessage(std::string_view fixed, const MapFailureDetail& detail) {
  std::string message(fixed);
  const std::string line = MapFailureLine(detail);
  if (!line.empty())
    message += "\n" + line;
  return message;
}

}  // namespace

COrvaneDlg::COrvaneDlg(Controls controls, std::string startDir)
    : m_oControls(controls), m_szStartDir(std::move(startDir)) {}

COrvaneDlg::~COrvaneDlg() = default;

void COrvaneDlg::Trace(std::string_view line) {
  m_oControls.trace.Trace(line);
}

void COrvaneDlg::SetCurrentFile(std::string path, bool modified) {
  m_strMapPath = std::move(path);
  m_bModified = modified;
  m_oControls.prompts.SetDocument(m_strMapPath, m_bModified);
}

// ---- Map file commands --------------------------------------------------------------------

void COrvaneDlg::OnOpenMap() {
  const std::optional<std::string> path = m_oControls.prompts.AskOpenPath(m_strMapPath);
  if (!path)
    return;
  OpenMapPath(*path);
}

COrvaneDlg::Proceed COrvaneDlg::ConfirmDiscardEdits(IPrompts::UnsavedContext context,
                                                    Discarded* discarded) {
  if (!m_bModified)
    return Proceed::Yes;
  switch (m_oControls.prompts.AskSaveChanges(context)) {
    case IPrompts::UnsavedChoice::Discard:
      if (discarded != nullptr)
        *discarded = Discarded::Yes;
      return Proceed::Yes;
    case IPrompts::UnsavedChoice::Save:
      return SaveTo(m_strMapPath, m_eForm) == SaveOutcome::Saved ? Proceed::Yes : Proceed::No;
    case IPrompts::UnsavedChoice::Cancel:
      return Proceed::No;
  }
  return Proceed::No;
}

void COrvaneDlg::OpenMapPath(const std::string& path) {
  Discarded discarded = Discarded::No;
  if (ConfirmDiscardEdits(IPrompts::UnsavedContext::Opening, &discarded) == Proceed::No)
    return;

  // A task that never ran must not pass for a load.
  MapLoadResult result = MapLoadResult::ReadFailed;
  MapLoadReport report;
  m_oControls.prompts.RunLongTask("Opening Map", [&](const ProgressFn& progress) {
    result = LoadMapFile(m_oImage, path, progress, &report);
  });

  if (result == MapLoadResult::Loaded) {
    // The catalogue is looked for beside the new map, so the path is set before the fill.
    m_oHistory.Reset();
    m_eForm = report.form;
    SetCurrentFile(path, false);
    m_strChosenCatalogue.clear();  // a catalogue chosen by the user served the map before
    m_oStatus.form = FormText(m_eForm);
    const std::string name(m_oImage.MapName());
    PopulateTree(name);
    m_strShownMapName = name;
    m_oControls.mapName.SetText(name);
    // A filter typed for the map before has no meaning for this one.
    m_oControls.prompts.ClearFilter();
    if (m_oStatus.cataloguePath.empty() && m_oStatus.unreadablePath.empty())
      m_oControls.prompts.ShowStatusMessage(
          "This map has no catalogue: " + CatalogueLookedIn(m_oStatus) + ".");
    // Nothing is wrong: the bytes are kept.
    if (report.trailingBytes > 0)
      m_oControls.prompts.ShowInformation(
          TrailingBytesKeptNote(report.trailingBytes, path, NoteStyle::Message));
  } else {
    std::string message = FailureMessage(LoadResultMessage(result), report.failure);
    // The edits the user let go are still there, since a failed load changes nothing.
    if (discarded == Discarded::Yes)
      message += "\nThe map that was open is still open, with its unsaved changes.";
    m_oControls.prompts.ShowMessage(message);
  }
  m_oControls.prompts.Repaint();
}

COrvaneDlg::SaveOutcome COrvaneDlg::AskAndSave(IPrompts::SaveDialog dialog, MapForm form) {
  if (!m_oImage.IsLoaded()) {
    m_oControls.prompts.ShowMessage(kNoMapMessage);
    return SaveOutcome::Failed;
  }
  const std::optional<IPrompts::SavePath> target =
      m_oControls.prompts.AskSavePath(dialog, m_strMapPath, form);
  if (!target)
    return SaveOutcome::Cancelled;
  return SaveTo(target->path, dialog == IPrompts::SaveDialog::SaveAs ? target->form : form);
}

COrvaneDlg::SaveOutcome COrvaneDlg::SaveTo(const std::string& path, MapForm form) {
  if (!m_oImage.IsLoaded()) {
    m_oControls.prompts.ShowMessage(kNoMapMessage);
    return SaveOutcome::Failed;
  }
  MapSaveResult result = MapSaveResult::WriteFailed;
  MapSaveReport report;
  m_oControls.prompts.RunLongTask(form == MapForm::Compressed ? "Compressing Map" : "Saving Map",
                                  [&](const ProgressFn& progress) {
                                    result = SaveMapFileAs(m_oImage, path, form, progress, &report);
                                  });

  SaveOutcome outcome = SaveOutcome::Failed;
  if (result == MapSaveResult::Saved) {
    // The file saved is the open document now, in the form it was saved in.
    m_oHistory.MarkSaved();
    m_eForm = form;
    SetCurrentFile(path, false);
    m_oStatus.form = FormText(m_eForm);
    // The check's counts are those of the file now on disk.
    CountCheckFindings();
    PublishStatus();
    m_oControls.prompts.ShowStatusMessage("Saved the " + FormText(m_eForm) + " map to " + path +
                                          ".");
    if (report.trailingBytesLeftOut > 0)
      m_oControls.prompts.ShowMessage(
          TrailingBytesLeftOutNote(report.trailingBytesLeftOut, path, NoteStyle::Message));
    outcome = SaveOutcome::Saved;
  } else {
    m_oControls.prompts.ShowMessage(FailureMessage(SaveResultMessage(result), report.failure));
  }
  m_oControls.prompts.Repaint();
  return outcome;
}

void COrvaneDlg::OnSaveMap() {
  AskAndSave(IPrompts::SaveDialog::Plain, MapForm::Plain);
}

void COrvaneDlg::OnCompress() {
  AskAndSave(IPrompts::SaveDialog::Compressed, MapForm::Compressed);
}

void COrvaneDlg::OnSave() {
  // The user's own open file, in its own form: no dialog and no overwrite question.
  SaveTo(m_strMapPath, m_eForm);
}

void COrvaneDlg::OnSaveAs() {
  AskAndSave(IPrompts::SaveDialog::SaveAs, m_eForm);
}

bool COrvaneDlg::QueryClose() {
  return ConfirmDiscardEdits(IPrompts::UnsavedContext::Closing, nullptr) == Proceed::Yes;
}

// ---- Item tree population -----------------------------------------------------------------

void COrvaneDlg::BindCatalogue(std::string_view mapName) {
  m_oStatus.mapName = std::string(mapName);
  m_oStatus.chosenByUser = !m_strChosenCatalogue.empty();
  m_oStatus.cataloguePath.clear();
  m_oStatus.unreadablePath.clear();
  m_oStatus.unreadableReason.clear();
  // One search for every face; without a start directory (it could not be read) it looks only
  // beside the map.
  std::string candidate;
  if (m_oStatus.chosenByUser) {
    candidate = m_strChosenCatalogue;
    m_oStatus.candidates = {candidate};
  } else {
    const CatalogueSearch search = FindCatalogue(m_szStartDir, m_strMapPath, mapName);
    m_oStatus.candidates = search.candidates;
    if (search.outcome == CatalogueFind::Unreadable) {
      m_oStatus.unreadablePath = search.found;
      m_oStatus.unreadableReason = ProfileReadReason(search.failure, search.error);
    } else if (search.outcome == CatalogueFind::Found) {
      candidate = search.found;
    }
  }
  if (m_oStatus.unreadablePath.empty() && !candidate.empty()) {
    m_strIniPath = candidate;
    m_oProfile.SetPath(m_strIniPath);
    const ProfileRead read = m_oProfile.Refresh();
    // A catalogue the search found that has gone since counts as none; one the user chose
    // and every one that is there but fails to read is told as such.
    if (read == ProfileRead::Read)
      m_oStatus.cataloguePath = m_strIniPath;
    else if (read != ProfileRead::Missing || m_oStatus.chosenByUser) {
      m_oStatus.unreadablePath = m_strIniPath;
      m_oStatus.unreadableReason = ProfileReadReason(read, m_oProfile.LastReadError());
    }
  }
  if (!m_oStatus.cataloguePath.empty())
    return;
  // No catalogue to read: the reader is bound to none, so the map shows unlabelled and
  // nothing half-read is ever shown.
  m_strIniPath = !m_oStatus.unreadablePath.empty() ? m_oStatus.unreadablePath
                 : !m_oStatus.candidates.empty()   ? m_oStatus.candidates.front()
                                                   : std::string();
  m_oProfile.SetPath(std::string());
}

void COrvaneDlg::PopulateTree(std::string_view mapName) {
  Fill(mapName);
}

std::shared_ptr<const CatalogueModel> COrvaneDlg::Fill(std::string_view mapName) {
  // The whole fill sees the catalogue as the binding's read found it, rather than reading it at
  // each of the several reads per entry, and every step takes the model of that one read.
  const CProfileFile::Hold hold(m_oProfile);
  BindCatalogue(mapName);
  const std::shared_ptr<const CatalogueModel> model = m_oProfile.Model();
  // A refill for the open map (another catalogue, or the same read again) keeps the history:
  // its items are found again by their entries.
  const std::map<TreeItem, ChoiceParts> historyEntries = HistoryEntries();
  ClearTree();
  m_pFilled = model;
  InsertEntries(*model);
  RemapHistory(historyEntries, *model);
  const FillReads reads = FixEntries();
  CheckCatalogueInUse(model, reads);
  ShowPlaceDetails(*model, reads);
  MarkListEntries(*model);
  FinishFill();
  return model;
}

std::map<TreeItem, ChoiceParts> COrvaneDlg::HistoryEntries() {
  std::map<TreeItem, ChoiceParts> entries;
  for (const TreeItem item : m_oHistory.Items())
    if (const std::optional<ChoiceParts> entry = EntryOf(m_oControls.tree.GetItemEntry(item)))
      entries.emplace(item, *entry);
  return entries;
}

void COrvaneDlg::ClearTree() {
  m_oControls.tree.SetRedraw(false);
  m_oControls.tree.DeleteAllItems();
  m_oControls.list.SetRedraw(false);
  m_oControls.list.ResetContent();
  m_pFilled = CatalogueModel::Empty();
  m_vEntryItems.clear();
  m_vRepeatedKey.clear();
  m_vProblem.clear();
  m_vPlaceItems.clear();
  m_oStatus.problems = 0;
}

void COrvaneDlg::InsertEntries(const CatalogueModel& model) {
  IItemTree& tree = m_oControls.tree;
  IChoiceList& list = m_oControls.list;
  m_vRepeatedKey.reserve(model.Entries().size());
  m_vProblem.reserve(model.Entries().size());
  m_vEntryItems.reserve(model.Entries().size());
  for (const std::string& section : m_oProfile.ListSections()) {
    m_strSectionName = section;
    const int image = CategoryImage(m_strSectionName);
    const TreeItem root = tree.InsertItem(kNoItem, m_strSectionName, image, kNoEntry);
    for (const std::string& line : m_oProfile.ListSectionLines(m_strSectionName)) {
      const std::optional<std::string_view> key = EntryLineKey(line);
      if (!key)
        continue;
      // The lists are the model's own lines, so the entries come in the model's order.
      const auto entry = static_cast<EntryRef>(m_vEntryItems.size());
      m_vRepeatedKey.push_back(entry < model.Entries().size() &&
                               model.Entries()[entry].repeatedKey);
      m_vProblem.push_back(false);
      m_vEntryItems.push_back(tree.InsertItem(root, *key, image, entry));
      list.AddString(ChoiceLabel(m_strSectionName, *key), entry);
    }
  }
}

COrvaneDlg::FillReads COrvaneDlg::FixEntries() {
  IItemTree& tree = m_oControls.tree;
  FillReads reads;
  reads.held.resize(m_vEntryItems.size());
  reads.looked.resize(m_vEntryItems.size());
  for (TreeItem root = tree.GetRootItem(); root != kNoItem; root = tree.GetNextSibling(root)) {
    for (TreeItem child = tree.GetChildItem(root); child != kNoItem;
         child = tree.GetNextSibling(child)) {
      const EntryRef entry = tree.GetItemEntry(child);
      PlaceRead read;
      FixEntry(child, entry < reads.held.size() ? &read : nullptr);
      if (entry < reads.held.size()) {
        reads.held[entry] = read.held;
        reads.looked[entry] = read.looked;
      }
    }
  }
  return reads;
}

COrvaneDlg::PlaceRead COrvaneDlg::FillReads::Of(const CatalogueModel& model, EntryRef entry) const {
  PlaceRead read;
  if (entry >= held.size())
    return read;
  // What FixEntry's lookup gave is the model's value: the lookup named the model's own entry
  // and the fill holds the read it made.
  read.looked = looked[entry];
  if (read.looked)
    read.value = model.Entries()[entry].value;
  read.held = held[entry];
  return read;
}

void COrvaneDlg::ShowPlaceDetails(const CatalogueModel& model, const FillReads& reads) {
  m_vPlaceItems.reserve(m_vEntryItems.size());
  for (EntryRef entry = 0; entry < m_vEntryItems.size(); ++entry) {
    const TreeItem item = m_vEntryItems[entry];
    std::optional<std::uint32_t> offset;
    if (const std::optional<PlaceDetails> details =
            DescribeRead(item, model, reads.Of(model, entry), &offset))
      ShowDetails(item, *details);
    if (offset)
      m_vPlaceItems.emplace_back(*offset, entry);
  }
  std::stable_sort(m_vPlaceItems.begin(), m_vPlaceItems.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void COrvaneDlg::MarkListEntries(const CatalogueModel& model) {
  IChoiceList& list = m_oControls.list;
  // Entries that cannot be written stay listed, as the catalogue has them, marked as such.
  for (int index = 0;; ++index) {
    const EntryRef entry = list.GetEntry(index);
    if (entry == kNoEntry || entry >= model.Entries().size())
      break;
    const CatalogueEntry& found = model.Entries()[entry];
    if (const std::optional<std::string> reason = UnusableEntryReason(found.value))
      list.SetEntryUnusable(index, *reason);
    if (found.repeatedKey)
      list.SetEntryNote(index, RepeatedKeyNote(model.Label(model.FirstOfKey(entry))));
  }
}

void COrvaneDlg::FinishFill() {
  IItemTree& tree = m_oControls.tree;
  IChoiceList& list = m_oControls.list;
  // No place is selected yet, so the list shows none and takes no pick.
  list.SetCurSel(-1);
  list.SetEnabled(false);

  m_oStatus.mapOpen = m_oImage.IsLoaded();
  m_oStatus.places = m_vEntryItems.size();
  tree.SetEmptyText(m_vEntryItems.empty() ? NoCatalogueText(m_oStatus) : std::string());
  tree.SetRedraw(true);
  list.SetRedraw(true);
  PublishStatus();
  // Told once the window shows the map as it now stands.
  if (!m_oStatus.unreadablePath.empty()) {
    m_oControls.prompts.ShowMessage(UnreadableCatalogueText(m_oStatus) +
                                    ".\nThe map is open without its labels and can be saved.");
  }
}

void COrvaneDlg::CheckCatalogueInUse(const std::shared_ptr<const CatalogueModel>& model,
                                     const FillReads& reads) {
  m_vRemarks.clear();
  m_oStatus.checkErrors = 0;
  m_oStatus.checkWarnings = 0;
  m_bChecked = false;
  if (m_oStatus.cataloguePath.empty())
    return;
  // The text the tree was filled from, so every finding names the item it was made for, and the
  // places as FixEntry read them, so none is read twice.
  const std::vector<CatalogueFinding> findings = CheckCatalogue(model, &m_oImage, &reads.held);
  // Every finding is counted, as the command-line check counts them; only the remarks leave out
  // what the places' own verdicts say.
  m_oStatus.checkErrors = CountFindings(findings, FindingSeverity::Error);
  m_oStatus.checkWarnings = CountFindings(findings, FindingSeverity::Warning);
  m_bChecked = true;
  for (const CatalogueFinding& finding : findings) {
    if (!ShownAsRemark(finding.code))
      continue;
    if (!finding.item || *finding.item >= m_vEntryItems.size())
      continue;
    m_vRemarks.emplace_back(static_cast<EntryRef>(*finding.item), FindingRemark(finding));
  }
  std::stable_sort(m_vRemarks.begin(), m_vRemarks.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void COrvaneDlg::CountCheckFindings() {
  if (m_oStatus.cataloguePath.empty())
    return;
  const std::vector<CatalogueFinding> findings =
      m_bChecked ? CheckCatalogue(m_pFilled, &m_oImage) : CheckCatalogue("", &m_oImage);
  m_oStatus.checkErrors = CountFindings(findings, FindingSeverity::Error);
  m_oStatus.checkWarnings = CountFindings(findings, FindingSeverity::Warning);
}

void COrvaneDlg::PublishStatus() {
  m_oStatus.checkOfSavedMap = m_bModified;
  m_oControls.prompts.ShowStatus(DescribeStatus(m_oStatus));
}

void COrvaneDlg::ShowDetails(TreeItem item, const PlaceDetails& details) {
  m_oControls.tree.SetItemToolTip(item, details.ToolTip());
  m_oControls.tree.SetItemDetails(item, details);
  // The count is of the verdicts; the check's own findings are counted apart.
  CountProblem(m_oControls.tree.GetItemEntry(item), details.status != PlaceStatus::Ok);
}

void COrvaneDlg::CountProblem(EntryRef entry, bool problem) {
  if (entry >= m_vProblem.size() || m_vProblem[entry] == problem)
    return;
  m_vProblem[entry] = problem;
  if (problem)
    ++m_oStatus.problems;
  else
    --m_oStatus.problems;
}

// ---- Current-value display ----------------------------------------------------------------

// The trace lines are fixed texts that tools watching the debug output match: "ERRROR" in some
// of them is spelt so on purpose and must stay so.
TreeItem COrvaneDlg::GetParentItem(TreeItem child) {
  Trace("->GetParentItem()\n");
  if (child == kNoItem) {
    Trace("GetParentItem()->XX ERRROR XX Child == NULL\n");
    return kNoItem;
  }
  const TreeItem parent = m_oControls.tree.GetParentItem(child);
  Trace("GetParentItem()->\n");
  return parent;
}

std::string COrvaneDlg::GetItemName(TreeItem targetItem) {
  Trace("->GetItemName()\n");
  if (targetItem == kNoItem) {
    Trace("GetItemName()->XX ERROR XX TargetItem == NULL\n");
    return "Unknown";
  }
  std::string name = m_oControls.tree.GetItemText(targetItem).value_or("Unknown");
  Trace("GetItemName()->\n");
  return name;
}

std::string COrvaneDlg::GetParentName(TreeItem targetItem) {
  Trace("->GetParentName()\n");
  if (targetItem == kNoItem) {
    Trace("GetParentName()->XX ERRROR XX TargetItem == NULL\n");
    return {};
  }
  const TreeItem parent = GetParentItem(targetItem);
  if (parent == kNoItem) {
    Trace("GetParentName()->XX ERRROR XX hParent == NULL\n");
    return {};
  }
  std::string name = GetItemName(parent);
  Trace("GetParentName()->\n");
  return name;
}

std::string COrvaneDlg::GetCurrentValue(std::string_view itemName, std::string_view categoryName) {
  return GetCurrentValue(itemName, categoryName, nullptr);
}

std::string COrvaneDlg::GetCurrentValue(std::string_view itemName, std::string_view categoryName,
                                        PlaceRead* read) {
  Trace("->GetCurrentValue()\n");
  m_strKeyValue = m_oProfile.LookupValue(itemName, categoryName);
  const EntryValue entry = ScanEntryValue(m_strKeyValue);
  if (read != nullptr) {
    read->looked = true;
    read->value = entry;
  }
  if (!entry.Usable()) {
    Trace("GetCurrentValue()->XX ERROR XX No match made.\n");
    return {};
  }
  if (!m_oImage.HoldsDword(entry.offset)) {
    Trace("GetCurrentValue()->XX ERROR XX Address Out Of Range.\n");
    return {};
  }
  const std::uint32_t held = m_oImage.ReadMapDword(entry.offset);
  if (read != nullptr)
    read->held = held;
  std::string text = FormatValueText(held);
  Trace("GetCurrentValue()->\n");
  return text;
}

void COrvaneDlg::SetComboSelection(TreeItem item, std::string_view valueText) {
  Trace("->SetComboSelection()\n");
  // The carriers come from the model of the catalogue as it is now, whose identifier index makes
  // labelling every item of a big catalogue linear.
  const std::optional<std::uint32_t> value = ParseValueText(valueText);
  const std::shared_ptr<const CatalogueModel> model = m_oProfile.Model();
  const std::span<const std::uint32_t> carriers =
      value ? model->Carriers(*value) : std::span<const std::uint32_t>();
  for (const std::uint32_t carrier : carriers) {
    m_strKeyName = m_oControls.tree.GetItemText(item).value_or(std::string());
    m_strKeyName = std::string(RecoverItemName(m_strKeyName));
    const std::string label = model->Label(carrier);
    m_strKeyName += kLabelArrow;
    m_strKeyName += label;
    m_oControls.tree.SetItemText(item, m_strKeyName);
    const int index = m_oControls.list.FindStringExact(label);
    if (index >= 0) {
      m_oControls.list.SetCurSel(index);
      Trace("SetComboSelection()->\n");
      return;
    }
  }
  Trace("SetComboSelection()->XX ERROR XX Combo Item Not Found.\n");
}

void COrvaneDlg::FixEntry(TreeItem item) {
  FixEntry(item, nullptr);
}

void COrvaneDlg::FixEntry(TreeItem item, PlaceRead* read) {
  Trace("->FixEntry()\n");
  m_strKeyName = GetItemName(item);
  if (m_strKeyName.empty())
    return;
  m_strSectionName = GetParentName(item);
  if (m_strSectionName.empty())
    return;
  // The entry the item was made from names the place; its label is only shown.
  std::optional<ChoiceParts> entry = EntryOf(m_oControls.tree.GetItemEntry(item));
  if (!entry)
    return;
  m_strKeyName = std::move(entry->key);
  m_strSectionName = std::move(entry->section);
  m_strKeyValue = GetCurrentValue(m_strKeyName, m_strSectionName, read);
  if (m_strKeyValue.empty())
    return;
  SetComboSelection(item, m_strKeyValue);
  Trace("FixEntry()->\n");
}

void COrvaneDlg::OnItemSelected(TreeItem newItem) {
  FixEntry(newItem);
  ShowPlace(newItem);
}

void COrvaneDlg::ShowPlace(TreeItem item) {
  const std::optional<PlaceDetails> details = DescribeItem(item);
  IChoiceList& list = m_oControls.list;
  // A place the user cannot see takes no pick, though its text stays.
  if (!details || !m_oControls.tree.IsItemShown(item)) {
    list.SetCurSel(-1);
    list.SetEnabled(false);
    if (details)
      ShowDetails(item, *details);
    PublishStatus();
    return;
  }
  ShowDetails(item, *details);
  // The refresh leaves the list on the last entry it showed when no entry carries what the
  // place holds; the list must not claim that the place holds it.
  if (!details->carried)
    list.SetCurSel(-1);
  list.SetEnabled(true);
  PublishStatus();
}

// ---- Item replacement ---------------------------------------------------------------------

TreeItem COrvaneDlg::GetSelectedItem() {
  return m_oControls.tree.GetSelectedItem();
}

std::string COrvaneDlg::LookupEntryValue(std::string key, std::string section) {
  return m_oProfile.LookupValue(key, section);
}

bool COrvaneDlg::SelectShown(TreeItem item) {
  m_oControls.tree.SelectItem(item);
  if (m_oControls.tree.IsItemShown(item))
    return true;
  m_oControls.tree.ClearSelection();
  return false;
}

void COrvaneDlg::OnShownPlacesChanged() {
  const TreeItem item = GetSelectedItem();
  if (item == kNoItem || m_oControls.tree.IsItemShown(item))
    return;
  m_oControls.tree.ClearSelection();
  ShowPlace(kNoItem);
  m_oControls.prompts.ShowStatusMessage("The selected place is out of sight: none is selected.");
}

void COrvaneDlg::OnChangeToIdentifier(std::uint32_t identifier) {
  const TreeItem item = GetSelectedItem();
  if (!m_oControls.tree.IsItemShown(item))
    return;
  std::optional<ChoiceParts> place = EntryOf(m_oControls.tree.GetItemEntry(item));
  if (!place)
    return;
  std::optional<std::uint32_t> written;
  if (const std::optional<std::uint32_t> offset = PlaceOffset(*place)) {
    const std::uint32_t before = m_oImage.ReadMapDword(*offset);
    if (before != identifier) {
      Perform(MakeEdit(m_oImage, *offset, identifier),
              EditText(place->key, IdentifierLabel(before), IdentifierLabel(identifier)), item);
      written = offset;
    }
  } else {
    m_oControls.prompts.ShowStatusMessage(ChoiceLabel(place->section, place->key) +
                                          " has no place inside the map: nothing was written.");
  }
  // FixEntry leaves the label of an entry no longer carried, and the neighbours as they were.
  FixEntry(item);
  RelabelWrite(item, written);
  ShowPlace(item);
}

void COrvaneDlg::OnChangeTo() {
  TreeItem item = GetSelectedItem();
  // A place out of sight is no place to write to: the pick is handled as with none selected.
  if (!m_oControls.tree.IsItemShown(item))
    item = kNoItem;
  m_strKeyName = GetItemName(item);
  m_strSectionName = GetParentName(item);
  m_strKeyName = std::string(RecoverItemName(m_strKeyName));
  // The place is the entry the selected item was made from, never what its label reads as.
  std::optional<ChoiceParts> place = EntryOf(m_oControls.tree.GetItemEntry(item));
  if (place.has_value()) {
    m_strKeyName = place->key;
    m_strSectionName = place->section;
  }
  m_strKeyValue =
      place.has_value() ? m_oProfile.LookupValue(m_strKeyName, m_strSectionName) : std::string();

  const EntryValue placeValue = ScanEntryValue(m_strKeyValue);
  std::optional<std::uint32_t> written;
  if (place.has_value() && placeValue.Usable() && m_oImage.HoldsDword(placeValue.offset)) {
    const int index = m_oControls.list.GetCurSel();
    if (index == -1)
      return;
    if (m_oControls.list.GetText(index).empty())
      return;
    // Likewise the pick is the entry the list entry was made from, not a split of its text.
    if (const std::optional<ChoiceParts> picked = EntryOf(m_oControls.list.GetEntry(index))) {
      m_strSectionName = picked->section;
      m_strKeyName = picked->key;
      const EntryValue pickedValue =
          ScanEntryValue(LookupEntryValue(m_strKeyName, m_strSectionName));
      if (!pickedValue.Usable())
        m_oControls.prompts.ShowStatusMessage(ChoiceLabel(picked->section, picked->key) +
                                              " has no usable value in the catalogue: nothing "
                                              "was written.");
      // Writing what the place already holds changes nothing and is no step.
      if (pickedValue.Usable() &&
          m_oImage.ReadMapDword(placeValue.offset) != pickedValue.identifier) {
        const std::uint32_t before = m_oImage.ReadMapDword(placeValue.offset);
        // Both sides as the tree labels them: a repeated key's pick writes, and so reads as,
        // its first line.
        Perform(
            MakeEdit(m_oImage, placeValue.offset, pickedValue.identifier),
            EditText(place->key, IdentifierLabel(before), IdentifierLabel(pickedValue.identifier)),
            item);
        written = placeValue.offset;
      }
    }
  }
  FixEntry(item);
  RelabelWrite(item, written);
  ShowPlace(item);
}

// ---- Edit history -------------------------------------------------------------------------

std::string COrvaneDlg::IdentifierLabel(std::uint32_t identifier) {
  return orvane::IdentifierLabel(m_oProfile, identifier);
}

std::optional<std::uint32_t> COrvaneDlg::PlaceOffset(const ChoiceParts& entry) {
  const EntryValue value = ScanEntryValue(m_oProfile.LookupValue(entry.key, entry.section));
  if (!value.Usable() || !m_oImage.HoldsDword(value.offset))
    return std::nullopt;
  return value.offset;
}

void COrvaneDlg::RemapHistory(const std::map<TreeItem, ChoiceParts>& before,
                              const CatalogueModel& model) {
  if (before.empty())
    return;
  m_oHistory.RemapItems([&](TreeItem old) {
    const auto was = before.find(old);
    return was == before.end() ? kNoItem : FirstItem(model, was->second);
  });
}

TreeItem COrvaneDlg::FirstItem(const CatalogueModel& model, const ChoiceParts& entry) const {
  const std::size_t first = model.FindName(entry.section, entry.key).first;
  return first < m_vEntryItems.size() ? m_vEntryItems[first] : kNoItem;
}

void COrvaneDlg::UpdateModifiedMark() {
  if (m_oHistory.Modified() != m_bModified) {
    SetCurrentFile(m_strMapPath, m_oHistory.Modified());
    PublishStatus();  // the check's counts are said to be the saved file's, or no longer
  }
}

void COrvaneDlg::ShowMapName() {
  // A place or a patch may lie over the header's name.
  const std::string_view name = m_oImage.MapName();
  if (name == m_strShownMapName)
    return;
  m_strShownMapName = std::string(name);
  m_oControls.mapName.SetText(m_strShownMapName);
}

void COrvaneDlg::Perform(const MapEdit& edit, std::string text, TreeItem item) {
  if (ApplyEdit(m_oImage, edit) != EditApply::Applied)
    return;
  m_oHistory.Record(EditHistory::Step{edit, std::move(text), item});
  UpdateModifiedMark();
  ShowMapName();
}

// ---- Patches ------------------------------------------------------------------------------

PatchLabeller COrvaneDlg::MakePatchLabeller() {
  PatchLabeller labels;
  labels.places = [this](std::uint32_t offset, std::uint32_t length) -> std::optional<std::string> {
    std::string joined;
    for (const auto& [place, item] : PlacesOverlappingBytes(offset, length)) {
      std::optional<ChoiceParts> entry = EntryOf(m_oControls.tree.GetItemEntry(item));
      if (!entry)
        continue;
      const std::string label = ChoiceLabel(entry->section, entry->key);
      if (joined.find(label) == std::string::npos)
        joined += (joined.empty() ? "" : ", ") + label;
    }
    if (joined.empty())
      return std::nullopt;
    return joined;
  };
  labels.entry = [this](std::uint32_t identifier) -> std::optional<std::string> {
    const std::vector<ChoiceParts> carriers = EntriesCarrying(m_oProfile, identifier);
    if (carriers.empty())
      return std::nullopt;
    return ChoiceLabel(carriers.front().section, carriers.front().key);
  };
  return labels;
}

void COrvaneDlg::OnExportPatch() {
  if (!m_oImage.IsLoaded() || !m_oHistory.Modified())
    return;
  const std::optional<PatchDetails> details = m_oControls.prompts.AskPatchDetails(PatchDetails{});
  if (!details)
    return;
  const std::optional<std::string> path = m_oControls.prompts.AskPatchSavePath(m_strMapPath);
  if (!path)
    return;
  const std::vector<EditHistory::Run> runs = m_oHistory.DifferingRuns();
  std::uint32_t crc = 0;
  m_oControls.prompts.RunLongTask(
      "Exporting Patch", [&](const ProgressFn&) { crc = UneditedImageCrc32(m_oImage, runs); });
  // The labels are read while the catalogue is held, as a fill reads them.
  const CProfileFile::Hold hold(m_oProfile);
  std::size_t dropped = 0;
  const Patch patch = PatchOfEdits(m_oImage, runs, crc, *details, MakePatchLabeller(), &dropped);
  platform::FileError error;
  const PatchWriteResult written = WritePatchFile(*path, patch, &error);
  if (written != PatchWriteResult::Written) {
    m_oControls.prompts.ShowMessage(std::string(kPatchWriteFailed) + "\n" +
                                    MapFailureLine(PatchWriteFailure(written, error, *path)));
    return;
  }
  m_oControls.prompts.ShowStatusMessage(PatchExportedText(*path, patch.changes.size()));
}

void COrvaneDlg::OnApplyPatch() {
  if (!m_oImage.IsLoaded())
    return;
  const std::optional<std::string> path = m_oControls.prompts.AskPatchOpenPath(m_strMapPath);
  if (!path)
    return;
  Patch patch;
  PatchReadError error;
  if (ReadPatchFile(*path, &patch, &error) != PatchReadResult::Read) {
    m_oControls.prompts.ShowMessage(std::string(kPatchReadFailed) + "\n" +
                                    PatchReadErrorLine(*path, error));
    return;
  }
  const std::string name = "\"" + (patch.title.empty() ? PathFileName(*path) : patch.title) + "\"";
  PatchRunReport report;
  // The judge reads the whole image for its CRC: long work on a big map.
  m_oControls.prompts.RunLongTask("Checking Patch", [&](const ProgressFn&) {
    ApplyPatches(m_oImage, {&patch}, PatchDirection::Forward, PatchRun::DryRun, &report);
  });
  if (report.patches.front().fit == MapFit::OtherClass) {
    m_oControls.prompts.ShowMessage(
        PatchOtherClassText(*path, patch.map.sizeClass, m_oImage.SizeClass()));
    return;
  }
  const CProfileFile::Hold hold(m_oProfile);
  const PatchPreview preview = PreviewPatch(patch, report, MakePatchLabeller(), *path);
  if (preview.conflicts == 0 && preview.written == 0) {
    m_oControls.prompts.ShowInformation(PatchAlreadyAppliedText(name, patch.changes.size()));
    return;
  }
  if (m_oControls.prompts.ShowPatchPreview(preview) != PreviewChoice::Apply || !preview.CanApply())
    return;
  // The map is as the dry run saw it: the preview is modal and only the history writes places.
  PatchApplyResult applied = PatchApplyResult::Refused;
  m_oControls.prompts.RunLongTask("Applying Patch", [&](const ProgressFn&) {
    applied = ApplyPatches(m_oImage, {&patch}, PatchDirection::Forward, PatchRun::Apply, &report);
  });
  if (applied != PatchApplyResult::Applied)
    return;
  std::vector<ByteEdit> edits = WrittenEdits(patch, report);
  EditHistory::Step step;
  step.text = ApplyPatchStepText(patch.title, *path);
  step.edits = edits;
  m_oHistory.Record(std::move(step));
  ShowEditedBytes(edits);
  m_oControls.prompts.ShowStatusMessage(PatchAppliedText(name, report.patches.front().written,
                                                         report.patches.front().alreadyApplied));
}

void COrvaneDlg::ShowEditedBytes(const std::vector<ByteEdit>& edits) {
  const TreeItem selected = GetSelectedItem();
  std::set<TreeItem> touched;
  for (const ByteEdit& edit : edits)
    for (const auto& [offset, item] :
         PlacesOverlappingBytes(edit.offset, static_cast<std::uint32_t>(edit.before.size())))
      touched.insert(item);
  for (const TreeItem item : touched)
    if (item != selected)
      RelabelPlace(item);
  // The selected place is refreshed as a pick refreshes it, so the list shows what it holds.
  if (selected != kNoItem && touched.count(selected) != 0) {
    FixEntry(selected);
    RelabelPlace(selected);
    ShowPlace(selected);
  } else {
    PublishStatus();
  }
  UpdateModifiedMark();
  ShowMapName();
}

void COrvaneDlg::ShowEditedItem(TreeItem item, std::uint32_t offset) {
  // An item the catalogue in use no longer has: the image changed, only the places it touched
  // are shown anew.
  if (item != kNoItem) {
    SelectShown(item);  // a place the filter hides is written, but not left selected
    FixEntry(item);
  }
  RelabelWrite(item, offset);
  if (item != kNoItem)
    ShowPlace(item);
  else
    PublishStatus();
  UpdateModifiedMark();
  ShowMapName();
}

void COrvaneDlg::RelabelWrite(TreeItem item, std::optional<std::uint32_t> offset) {
  // The edited item first: its label may name an entry that no longer carries its value.
  RelabelPlace(item);
  if (offset) {
    for (const auto& [place, touched] : PlacesOverlapping(*offset))
      if (touched != item)
        RelabelPlace(touched);
  }
}

void COrvaneDlg::RelabelPlace(TreeItem item) {
  std::optional<ChoiceParts> entry = EntryOf(m_oControls.tree.GetItemEntry(item));
  if (!entry || m_oControls.tree.GetParentItem(item) == kNoItem)
    return;
  const std::optional<std::uint32_t> offset = PlaceOffset(*entry);
  if (!offset)
    return;
  // The label FixEntry gives: the first carrier the list has, else the last one tried.
  std::string label = entry->key;
  const std::vector<ChoiceParts> carriers =
      EntriesCarrying(m_oProfile, m_oImage.ReadMapDword(*offset));
  if (!carriers.empty()) {
    const std::string name(
        RecoverItemName(m_oControls.tree.GetItemText(item).value_or(std::string())));
    for (const ChoiceParts& carrier : carriers) {
      const std::string choice = ChoiceLabel(carrier.section, carrier.key);
      label = name + std::string(kLabelArrow) + choice;
      if (m_oControls.list.FindStringExact(choice) >= 0)
        break;
    }
  }
  if (m_oControls.tree.GetItemText(item) != label)
    m_oControls.tree.SetItemText(item, label);
  if (const std::optional<PlaceDetails> details = DescribeItem(item))
    ShowDetails(item, *details);
}

std::vector<std::pair<std::uint32_t, TreeItem>> COrvaneDlg::PlacesOverlapping(
    std::uint32_t offset) const {
  return PlacesOverlappingBytes(offset, 4);
}

std::vector<std::pair<std::uint32_t, TreeItem>> COrvaneDlg::PlacesOverlappingBytes(
    std::uint32_t offset, std::uint32_t length) const {
  // A place overlaps when it starts less than four bytes before `offset` or before the end.
  const std::uint32_t first = offset < 3 ? 0 : offset - 3;
  const std::uint64_t last = std::uint64_t{offset} + length - 1;
  auto it = std::lower_bound(m_vPlaceItems.begin(), m_vPlaceItems.end(), first,
                             [](const auto& place, std::uint32_t at) { return place.first < at; });
  std::vector<std::pair<std::uint32_t, TreeItem>> places;
  for (; it != m_vPlaceItems.end() && it->first <= last; ++it)
    places.emplace_back(it->first, m_vEntryItems[it->second]);
  return places;
}

void COrvaneDlg::OnUndo() {
  const EditHistory::Step* step = m_oHistory.NextUndo();
  if (step != nullptr && step->IsMulti()) {
    if (ApplyByteEdits(m_oImage, step->edits, EditsWay::Revert) == EditApply::Applied) {
      const std::vector<ByteEdit> edits = step->edits;
      m_oHistory.Undone();
      ShowEditedBytes(edits);
    }
    return;
  }
  // A step always meets its place as it left it, since only the history writes places.
  if (step != nullptr && RevertEdit(m_oImage, step->edit) == EditApply::Applied) {
    const TreeItem item = step->item;
    const std::uint32_t offset = step->edit.offset;
    m_oHistory.Undone();
    ShowEditedItem(item, offset);
  }
}

void COrvaneDlg::OnRedo() {
  const EditHistory::Step* step = m_oHistory.NextRedo();
  if (step != nullptr && step->IsMulti()) {
    if (ApplyByteEdits(m_oImage, step->edits, EditsWay::Apply) == EditApply::Applied) {
      const std::vector<ByteEdit> edits = step->edits;
      m_oHistory.Redone();
      ShowEditedBytes(edits);
    }
    return;
  }
  if (step != nullptr && ApplyEdit(m_oImage, step->edit) == EditApply::Applied) {
    const TreeItem item = step->item;
    const std::uint32_t offset = step->edit.offset;
    m_oHistory.Redone();
    ShowEditedItem(item, offset);
  }
}

void COrvaneDlg::OnRevertPlace() {
  const TreeItem item = GetSelectedItem();
  std::optional<ChoiceParts> entry = EntryOf(m_oControls.tree.GetItemEntry(item));
  if (!entry)
    return;
  const std::optional<std::uint32_t> offset = PlaceOffset(*entry);
  if (!offset)
    return;
  const std::uint32_t current = m_oImage.ReadMapDword(*offset);
  const std::uint32_t saved = m_oHistory.SavedValue(*offset, current);
  if (saved == current)
    return;
  Perform(MakeEdit(m_oImage, *offset, saved),
          EditText(entry->key, IdentifierLabel(current), IdentifierLabel(saved)), item);
  FixEntry(item);
  RelabelWrite(item, *offset);
  ShowPlace(item);
}

bool COrvaneDlg::CanRevertPlace() {
  std::optional<ChoiceParts> entry = EntryOf(m_oControls.tree.GetItemEntry(GetSelectedItem()));
  const std::optional<std::uint32_t> offset =
      entry.has_value() ? PlaceOffset(*entry) : std::nullopt;
  if (!offset)
    return false;
  const std::uint32_t current = m_oImage.ReadMapDword(*offset);
  return m_oHistory.SavedValue(*offset, current) != current;
}

std::string COrvaneDlg::UndoText() const {
  const EditHistory::Step* step = m_oHistory.NextUndo();
  return step == nullptr ? std::string() : step->text;
}

std::string COrvaneDlg::RedoText() const {
  const EditHistory::Step* step = m_oHistory.NextRedo();
  return step == nullptr ? std::string() : step->text;
}

std::vector<COrvaneDlg::PendingChange> COrvaneDlg::PendingChanges() {
  // Places a step wrote, then every other place whose bytes those writes reached.
  std::map<std::uint32_t, EditHistory::Change> changes;
  for (const EditHistory::Change& change : m_oHistory.Changes())
    changes.emplace(change.offset, change);
  for (const std::uint32_t byte : m_oHistory.DifferingBytes()) {
    for (const auto& [offset, item] : PlacesOverlapping(byte)) {
      // Only places that hold the byte itself, each once.
      if (offset > byte || changes.count(offset) != 0)
        continue;
      const std::uint32_t current = m_oImage.ReadMapDword(offset);
      changes.emplace(offset, EditHistory::Change{offset, m_oHistory.SavedValue(offset, current),
                                                  current, item});
    }
  }
  std::vector<PendingChange> rows;
  // Bytes a patch wrote where no place of the catalogue lies: a row of their own, by offset.
  std::map<std::uint32_t, PendingChange> strays;
  for (const EditHistory::Run& run : m_oHistory.DifferingRuns()) {
    bool covered = true;
    for (std::size_t k = 0; k < run.saved.size() && covered; ++k) {
      if (run.saved[k] == run.current[k])
        continue;
      const auto byte = static_cast<std::uint32_t>(run.offset + k);
      const auto after = changes.upper_bound(byte);
      covered = after != changes.begin() && byte - std::prev(after)->first < 4;
    }
    if (covered)
      continue;
    PendingChange row;
    row.offset = run.offset;
    const bool dword = run.saved.size() == 4;
    row.from = dword ? IdentifierLabel(ReadBe32(run.saved.data())) : PatchBytesText(run.saved);
    row.to = dword ? IdentifierLabel(ReadBe32(run.current.data())) : PatchBytesText(run.current);
    strays.emplace(run.offset, std::move(row));
  }
  for (const auto& [offset, change] : changes) {
    while (!strays.empty() && strays.begin()->first < offset) {
      rows.push_back(std::move(strays.begin()->second));
      strays.erase(strays.begin());
    }
    PendingChange row;
    row.item = change.item;
    if (const std::optional<ChoiceParts> entry =
            EntryOf(m_oControls.tree.GetItemEntry(change.item)))
      row.place = ChoiceLabel(entry->section, entry->key);
    row.offset = change.offset;
    row.from = IdentifierLabel(change.saved);
    row.to = IdentifierLabel(change.current);
    rows.push_back(std::move(row));
  }
  for (auto& [offset, row] : strays)
    rows.push_back(std::move(row));
  return rows;
}

void COrvaneDlg::SelectPlace(TreeItem item) {
  if (m_oControls.tree.GetItemEntry(item) == kNoEntry)
    return;
  OnItemSelected(SelectShown(item) ? item : kNoItem);
}

std::optional<ChoiceParts> COrvaneDlg::EntryOf(EntryRef entry) const {
  if (entry >= m_pFilled->Entries().size())
    return std::nullopt;
  return m_pFilled->Parts(entry);
}

// ---- Place details ------------------------------------------------------------------------

std::optional<PlaceDetails> COrvaneDlg::DescribeItem(TreeItem item) {
  return DescribeItem(item, nullptr);
}

std::optional<PlaceDetails> COrvaneDlg::DescribeItem(TreeItem item,
                                                     std::optional<std::uint32_t>* heldAt) {
  if (item == kNoItem || m_oControls.tree.GetParentItem(item) == kNoItem)
    return std::nullopt;
  const EntryRef ref = m_oControls.tree.GetItemEntry(item);
  std::optional<ChoiceParts> place = EntryOf(ref);
  if (!place)
    return std::nullopt;
  const std::shared_ptr<const CatalogueModel> model = m_oProfile.Model();
  PlaceRead read;
  read.looked = true;
  read.value = ScanEntryValue(m_oProfile.LookupValue(place->key, place->section));
  if (read.value.Usable() && m_oImage.HoldsDword(read.value.offset))
    read.held = m_oImage.ReadMapDword(read.value.offset);
  return DescribeRead(item, *model, read, heldAt);
}

std::optional<PlaceDetails> COrvaneDlg::DescribeRead(TreeItem item, const CatalogueModel& model,
                                                     const PlaceRead& read,
                                                     std::optional<std::uint32_t>* heldAt) {
  if (item == kNoItem || m_oControls.tree.GetParentItem(item) == kNoItem)
    return std::nullopt;
  const EntryRef ref = m_oControls.tree.GetItemEntry(item);
  if (ref >= m_pFilled->Entries().size())
    return std::nullopt;
  // A read FixEntry left off before the lookup: the value as this fill's model has it.
  const EntryValue value = read.looked                    ? read.value
                           : ref < model.Entries().size() ? model.Entries()[ref].value
                                                          : EntryValue{};
  std::optional<std::uint32_t> held = read.held;
  if (!read.looked && value.Usable() && m_oImage.HoldsDword(value.offset))
    held = m_oImage.ReadMapDword(value.offset);
  if (held && heldAt != nullptr)
    *heldAt = value.offset;
  const bool carried = held && !model.Carriers(*held).empty();
  PlaceDetails details = DescribePlace(value, m_vRepeatedKey[ref], m_oImage.Size(), held, carried);
  const auto remarks = std::equal_range(
      m_vRemarks.begin(), m_vRemarks.end(), std::pair<EntryRef, std::string>(ref, std::string()),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto remark = remarks.first; remark != remarks.second; ++remark)
    details.findings.push_back(remark->second);
  return details;
}

// ---- Catalogue commands -------------------------------------------------------------------

void COrvaneDlg::OnOpenCatalogue() {
  if (!m_oImage.IsLoaded())
    return;
  if (const std::optional<std::string> path = m_oControls.prompts.AskCataloguePath())
    UseCatalogue(*path);
}

void COrvaneDlg::UseCatalogue(const std::string& path) {
  if (!m_oImage.IsLoaded())
    return;
  m_strChosenCatalogue = path;
  OnReloadCatalogue();
}

void COrvaneDlg::OnReloadCatalogue() {
  if (!m_oImage.IsLoaded())
    return;
  // The selected place is found again by its entry: section and key, as the catalogue now has
  // them (the first item with both, ignoring case as the reader does).
  std::optional<ChoiceParts> selected;
  if (const std::optional<ChoiceParts> entry =
          EntryOf(m_oControls.tree.GetItemEntry(GetSelectedItem())))
    selected = *entry;
  // The categories the user opened stay open, found again by name as the reader matches them.
  IItemTree& tree = m_oControls.tree;
  std::unordered_set<std::string, NoCaseHash, NoCaseEqual> opened;
  for (TreeItem root = tree.GetRootItem(); root != kNoItem; root = tree.GetNextSibling(root))
    if (tree.IsExpanded(root))
      opened.insert(tree.GetItemText(root).value_or(std::string()));
  const std::shared_ptr<const CatalogueModel> model = Fill(m_oImage.MapName());
  if (!opened.empty())
    for (TreeItem root = tree.GetRootItem(); root != kNoItem; root = tree.GetNextSibling(root))
      if (opened.count(tree.GetItemText(root).value_or(std::string())) != 0)
        tree.SetExpanded(root, true);
  m_oControls.prompts.ShowStatusMessage(
      !m_oStatus.cataloguePath.empty()    ? "Catalogue read: " + m_oStatus.cataloguePath
      : !m_oStatus.unreadablePath.empty() ? "Catalogue unreadable: " + m_oStatus.unreadablePath
                                          : std::string("No catalogue found."));
  if (!selected)
    return;
  // Found in the model the refill read, whatever the file holds by now.
  const TreeItem found = FirstItem(*model, *selected);
  if (found == kNoItem)
    return;
  // Raises no event: the refresh follows here.
  OnItemSelected(SelectShown(found) ? found : kNoItem);
}

}  // namespace orvane::editor
