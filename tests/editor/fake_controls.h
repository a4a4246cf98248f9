// Fakes of the controls vocabulary that keep the window's contracts: the list sits on the editor's
// choice model, as the windows' lists do, selecting from code raises nothing, setting a text raises
// nothing, inserted items have no selected image. User actions (selecting an item, picking an
// entry) are separate calls that then run the dialog's handler, as a window would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/choice_model.h"
#include "editor/controls.h"
#include "editor/orvane_dlg.h"

namespace orvane::editor::test {

class FakeTree : public IItemTree {
 public:
  struct Node {
    TreeItem parent = kNoItem;
    std::string text;
    int image = -1;
    EntryRef entry = kNoEntry;
    std::vector<TreeItem> children;
  };

  TreeItem InsertItem(TreeItem parent, std::string_view text, int image, EntryRef entry) override {
    if (parent != kNoItem && m_mapNodes.count(parent) == 0)
      return kNoItem;
    const TreeItem item = m_hNext++;
    m_mapNodes[item] = Node{parent, std::string(text), image, entry, {}};
    (parent == kNoItem ? m_vRoots : m_mapNodes.at(parent).children).push_back(item);
    return item;
  }
  std::optional<std::string> GetItemText(TreeItem item) override {
    const auto it = m_mapNodes.find(item);
    if (it == m_mapNodes.end() || m_mapUnreadable.count(item) != 0)
      return std::nullopt;
    return it->second.text;
  }
  EntryRef GetItemEntry(TreeItem item) override {
    const auto it = m_mapNodes.find(item);
    return it == m_mapNodes.end() ? kNoEntry : it->second.entry;
  }
  void SetItemText(TreeItem item, std::string_view text) override {
    const auto it = m_mapNodes.find(item);
    if (it == m_mapNodes.end())
      return;
    it->second.text = std::string(text);
    ++m_nTextWrites;
  }
  TreeItem GetRootItem() override { return m_vRoots.empty() ? kNoItem : m_vRoots.front(); }
  TreeItem GetNextSibling(TreeItem item) override {
    if (m_mapNodes.count(item) == 0)
      return kNoItem;
    const auto& level = Siblings(item);
    const auto it = std::find(level.begin(), level.end(), item);
    return (it == level.end() || it + 1 == level.end()) ? kNoItem : *(it + 1);
  }
  TreeItem GetChildItem(TreeItem item) override {
    const auto it = m_mapNodes.find(item);
    return (it == m_mapNodes.end() || it->second.children.empty()) ? kNoItem
                                                                   : it->second.children.front();
  }
  TreeItem GetParentItem(TreeItem item) override {
    const auto it = m_mapNodes.find(item);
    return it == m_mapNodes.end() ? kNoItem : it->second.parent;
  }
  TreeItem GetSelectedItem() override { return m_hSelected; }
  void SelectItem(TreeItem item) override {
    m_hSelected = m_mapNodes.count(item) != 0 ? item : kNoItem;
    if (m_hSelected != kNoItem && m_mapNodes.at(item).parent != kNoItem)
      m_mapOpened.insert(m_mapNodes.at(item).parent);
    ++m_nCodeSelections;
  }
  void ClearSelection() override {
    m_hSelected = kNoItem;
    ++m_nCodeSelections;
  }
  // A filter's work: an item in `hidden`, or under a category in it, is out of sight.
  bool IsItemShown(TreeItem item) override {
    if (m_mapNodes.count(item) == 0 || m_mapHidden.count(item) != 0)
      return false;
    const TreeItem parent = m_mapNodes.at(item).parent;
    return parent == kNoItem || m_mapHidden.count(parent) == 0;
  }
  bool IsExpanded(TreeItem item) override { return m_mapExpanded.count(item) != 0; }
  void SetExpanded(TreeItem item, bool on) override {
    if (m_mapNodes.count(item) == 0 || m_mapNodes.at(item).parent != kNoItem)
      return;
    if (on)
      m_mapExpanded.insert(item);
    else
      m_mapExpanded.erase(item);
  }
  void DeleteAllItems() override {
    m_mapNodes.clear();
    m_vRoots.clear();
    m_mapTooltips.clear();
    m_mapOpened.clear();
    m_mapHidden.clear();
    m_mapExpanded.clear();
    m_hSelected = kNoItem;
    ++m_nDeletes;
  }
  void SetRedraw(bool redraw) override { m_vRedraws.push_back(redraw); }
  void SetItemToolTip(TreeItem item, std::string_view text) override {
    m_mapTooltips[item] = std::string(text);
  }
  void SetItemDetails(TreeItem item, const PlaceDetails& placeDetails) override {
    m_mapDetails[item] = placeDetails;
  }
  void SetEmptyText(std::string_view text) override { m_strEmptyText = std::string(text); }

  // The user selects `item`; the window then runs the handler.
  void Select(COrvaneDlg& dlg, TreeItem item) {
    m_hSelected = item;
    dlg.OnItemSelected(item);
  }

  const std::vector<TreeItem>& Roots() const { return m_vRoots; }
  const Node& At(TreeItem item) const { return m_mapNodes.at(item); }
  std::string Text(TreeItem item) const { return m_mapNodes.at(item).text; }
  std::size_t Count() const { return m_mapNodes.size(); }
  // The item with this text (before any " ->") under the root with text `section`.
  TreeItem Find(std::string_view section, std::string_view key) const {
    for (TreeItem root : m_vRoots) {
      if (m_mapNodes.at(root).text != section)
        continue;
      for (TreeItem child : m_mapNodes.at(root).children) {
        const std::string& text = m_mapNodes.at(child).text;
        if (text == key || text.rfind(std::string(key) + " ->", 0) == 0)
          return child;
      }
    }
    return kNoItem;
  }
  TreeItem Root(std::string_view section) const {
    for (TreeItem root : m_vRoots)
      if (m_mapNodes.at(root).text == section)
        return root;
    return kNoItem;
  }

  std::set<TreeItem> m_mapUnreadable;
  std::set<TreeItem> m_mapOpened;    // categories SelectItem opened
  std::set<TreeItem> m_mapHidden;    // what a filter hides
  std::set<TreeItem> m_mapExpanded;  // categories shown open
  int m_nCodeSelections = 0;
  std::map<TreeItem, std::string> m_mapTooltips;
  std::map<TreeItem, PlaceDetails> m_mapDetails;
  std::string m_strEmptyText;
  std::vector<bool> m_vRedraws;
  int m_nDeletes = 0;
  int m_nTextWrites = 0;

 private:
  const std::vector<TreeItem>& Siblings(TreeItem item) const {
    const TreeItem parent = m_mapNodes.at(item).parent;
    return parent == kNoItem ? m_vRoots : m_mapNodes.at(parent).children;
  }

  std::map<TreeItem, Node> m_mapNodes;
  std::vector<TreeItem> m_vRoots;
  TreeItem m_hNext = 1;
  TreeItem m_hSelected = kNoItem;
};

// The list on the editor's own model, as the windows' lists are: only the selection and what
// the logic asked of it are the fake's.
class FakeList : public ModelChoiceList {
 public:
  void ResetContent() override {
    m_oEntries.Clear();
    selected = -1;
    ++resets;
  }
  void AddString(std::string_view text, EntryRef entry) override {
    // The selected entry stays selected when one is put before it, as in a real list.
    if (const std::optional<std::size_t> at = m_oEntries.Add(text, entry))
      selected = ChoiceModel::SelectionAfterInsert(selected, *at);
  }
  void SetCurSel(int index) override { selected = m_oEntries.At(index) != nullptr ? index : -1; }
  int GetCurSel() override { return selected; }
  std::string GetText(int index) override {
    const auto shown = shownTexts.find(index);
    return shown != shownTexts.end() ? shown->second : ModelChoiceList::GetText(index);
  }
  void SetRedraw(bool redraw) override { redraws.push_back(redraw); }
  void SetEnabled(bool on) override { enabled = on; }
  void SetEntryUnusable(int index, std::string_view reason) override {
    unusable[GetText(index)] = std::string(reason);
  }
  void SetEntryNote(int index, std::string_view note) override {
    notes[GetText(index)] = std::string(note);
  }

  // The user picks the entry `text`; the window then runs the handler.
  void Pick(COrvaneDlg& dlg, std::string_view text) {
    selected = FindStringExact(text);
    ASSERT_GE(selected, 0) << text;
    dlg.OnChangeTo();
  }
  std::string SelectedText() { return GetText(selected); }
  // Every entry's text, in the list's order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ChoiceModel::Entry& entry : m_oEntries.Entries())
      texts.emplace_back(entry.text);
    return texts;
  }

  const ChoiceModel& Model() const { return m_oEntries; }

  int selected = -1;
  bool enabled = true;
  std::map<std::string, std::string> unusable;  // entry text -> reason
  std::map<std::string, std::string> notes;     // entry text -> note
  // Texts shown in place of an entry's own, by index: a list whose shown text and entry differ.
  std::map<int, std::string> shownTexts;
  int resets = 0;
  std::vector<bool> redraws;

 private:
  void Settle() override {}  // nothing waits: every entry is placed as it comes
};

class FakeField : public ITextField {
 public:
  void SetText(std::string_view value) override {
    text = std::string(value);
    ++writes;
  }
  std::string text;
  int writes = 0;
};

// Answers each question from a script; a question the script does not expect fails the test.
class ScriptedPrompts : public IPrompts {
 public:
  std::optional<std::string> AskOpenPath(std::string_view current) override {
    ++openAsks;
    openCurrents.emplace_back(current);
    return Next(openPaths, "AskOpenPath");
  }
  // Answers with the next of `savePaths`, in the dialog's form, or for Save As the next of
  // `saveAsForms` (the form offered when there is none).
  std::optional<SavePath> AskSavePath(SaveDialog dialog, std::string_view current,
                                      MapForm form) override {
    ++saveAsks;
    saveDialogs.push_back(SaveAsked{dialog, std::string(current), form});
    const std::optional<std::string> path = Next(savePaths, "AskSavePath");
    if (!path)
      return std::nullopt;
    MapForm chosen = form;
    if (dialog == SaveDialog::SaveAs && !saveAsForms.empty()) {
      chosen = saveAsForms.front();
      saveAsForms.pop_front();
    }
    return SavePath{*path, chosen};
  }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void ShowInformation(std::string_view text) override {
    messages.emplace_back(text);
    informations.emplace_back(text);
  }
  void ClearFilter() override { ++filterClears; }
  UnsavedChoice AskSaveChanges(UnsavedContext context) override {
    ++unsavedAsks;
    unsavedContexts.push_back(context);
    if (choices.empty()) {
      ADD_FAILURE() << "unexpected AskSaveChanges";
      return UnsavedChoice::Cancel;
    }
    const UnsavedChoice choice = choices.front();
    choices.pop_front();
    return choice;
  }
  void RunLongTask(std::string_view title,
                   const std::function<void(const ProgressFn&)>& work) override {
    taskTitles.emplace_back(title);
    work([this](std::uint64_t done, std::uint64_t total) {
      ++progressCalls;
      EXPECT_LE(done, total);
    });
  }
  void SetDocument(std::string_view path, bool modified) override {
    documents.emplace_back(std::string(path), modified);
  }
  void Repaint() override { ++repaints; }
  std::optional<std::string> AskCataloguePath() override {
    return Next(cataloguePaths, "AskCataloguePath");
  }
  void ShowStatus(const StatusTexts& texts) override { status = texts; }
  void ShowStatusMessage(std::string_view text) override { statusMessages.emplace_back(text); }
  std::optional<PatchDetails> AskPatchDetails(const PatchDetails& suggested) override {
    detailsSuggested.push_back(suggested);
    if (patchDetails.empty()) {
      ADD_FAILURE() << "unexpected AskPatchDetails";
      return std::nullopt;
    }
    const std::optional<PatchDetails> details = patchDetails.front();
    patchDetails.pop_front();
    return details;
  }
  std::optional<std::string> AskPatchSavePath(std::string_view current) override {
    patchCurrents.emplace_back(current);
    return Next(patchSavePaths, "AskPatchSavePath");
  }
  std::optional<std::string> AskPatchOpenPath(std::string_view current) override {
    patchCurrents.emplace_back(current);
    return Next(patchOpenPaths, "AskPatchOpenPath");
  }
  PreviewChoice ShowPatchPreview(const PatchPreview& preview) override {
    previews.push_back(preview);
    if (previewChoices.empty()) {
      ADD_FAILURE() << "unexpected ShowPatchPreview";
      return PreviewChoice::Cancel;
    }
    const PreviewChoice choice = previewChoices.front();
    previewChoices.pop_front();
    return choice;
  }

  std::deque<std::optional<std::string>> openPaths;
  std::deque<std::optional<std::string>> savePaths;
  std::deque<MapForm> saveAsForms;
  struct SaveAsked {
    SaveDialog dialog;
    std::string current;
    MapForm form;
  };
  std::vector<SaveAsked> saveDialogs;
  std::vector<std::string> openCurrents;
  std::vector<UnsavedContext> unsavedContexts;
  std::deque<UnsavedChoice> choices;
  std::deque<std::optional<std::string>> cataloguePaths;
  std::deque<std::optional<PatchDetails>> patchDetails;
  std::vector<PatchDetails> detailsSuggested;
  std::deque<std::optional<std::string>> patchSavePaths;
  std::deque<std::optional<std::string>> patchOpenPaths;
  std::vector<std::string> patchCurrents;
  std::deque<PreviewChoice> previewChoices;
  std::vector<PatchPreview> previews;
  std::vector<std::string> messages;
  StatusTexts status;
  std::vector<std::string> statusMessages;
  std::vector<std::string> taskTitles;
  std::vector<std::pair<std::string, bool>> documents;
  std::vector<std::string> informations;  // those of `messages` shown as information
  int filterClears = 0;
  int openAsks = 0;
  int saveAsks = 0;
  int unsavedAsks = 0;
  int repaints = 0;
  int progressCalls = 0;

 private:
  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& queue,
                                         const char* what) {
    if (queue.empty()) {
      ADD_FAILURE() << "unexpected " << what;
      return std::nullopt;
    }
    auto value = queue.front();
    queue.pop_front();
    return value;
  }
};

// The fourteen lines of a refresh that selects a list entry, in their order.
inline const std::vector<std::string> kRefreshLines = {
    "->FixEntry()\n",          "->GetItemName()\n",     "GetItemName()->\n",
    "->GetParentName()\n",     "->GetParentItem()\n",   "GetParentItem()->\n",
    "->GetItemName()\n",       "GetItemName()->\n",     "GetParentName()->\n",
    "->GetCurrentValue()\n",   "GetCurrentValue()->\n", "->SetComboSelection()\n",
    "SetComboSelection()->\n", "FixEntry()->\n"};

class RecordingTrace : public ITraceSink {
 public:
  void Trace(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// A dialog wired to fresh fakes.
struct Harness {
  explicit Harness(std::string startDir)
      : dlg(Controls{tree, list, mapName, prompts, trace}, std::move(startDir)) {}
  FakeTree tree;
  FakeList list;
  FakeField mapName;
  ScriptedPrompts prompts;
  RecordingTrace trace;
  COrvaneDlg dlg;

  void Open(const std::string& path) {
    prompts.openPaths.push_back(path);
    dlg.OnOpenMap();
  }
};

}  // namespace orvane::editor::test
