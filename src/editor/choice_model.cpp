// The list's entries in their one order (see choice_model.h).
#include "editor/choice_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace orvane::editor {

namespace {

bool Before(const ChoiceModel::Entry& a, const ChoiceModel::Entry& b) {
  return CompareChoiceTexts(a.text, b.text) < 0;
}

}  // namespace

void ChoiceModel::Clear() {
  m_entries.clear();
  m_waiting.clear();
}

std::size_t ChoiceModel::PlaceOf(std::string_view text) const {
  const auto at = std::upper_bound(
      m_entries.begin(), m_entries.end(), text,
      [](std::string_view a, const Entry& b) { return CompareChoiceTexts(a, b.text) < 0; });
  return static_cast<std::size_t>(at - m_entries.begin());
}

std::optional<std::size_t> ChoiceModel::Add(std::string_view text, EntryRef entry) {
  if (m_bHolding) {
    m_waiting.push_back(Entry{std::string(text), entry, {}, {}});
    return std::nullopt;
  }
  const std::size_t index = PlaceOf(text);
  m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(index),
                   Entry{std::string(text), entry, {}, {}});
  return index;
}

bool ChoiceModel::Merge(int& selected) {
  if (m_waiting.empty())
    return false;
  // Stable both ways: waiting entries that compare equal keep the order they came in, and the
  // placed ones (added earlier) stay before them.
  std::stable_sort(m_waiting.begin(), m_waiting.end(), Before);
  if (selected >= 0 && static_cast<std::size_t>(selected) < m_entries.size()) {
    // Waiting entries equal to the selected one go after it: only the lesser ones count.
    const Entry& chosen = m_entries[static_cast<std::size_t>(selected)];
    const auto ahead = std::lower_bound(m_waiting.begin(), m_waiting.end(), chosen, Before);
    selected += static_cast<int>(ahead - m_waiting.begin());
  } else {
    selected = -1;
  }
  std::vector<Entry> merged;
  merged.reserve(m_entries.size() + m_waiting.size());
  std::merge(std::make_move_iterator(m_entries.begin()), std::make_move_iterator(m_entries.end()),
             std::make_move_iterator(m_waiting.begin()), std::make_move_iterator(m_waiting.end()),
             std::back_inserter(merged), Before);
  m_entries = std::move(merged);
  m_waiting.clear();
  return true;
}

void ChoiceModel::Erase(std::size_t index) {
  if (index < m_entries.size())
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

int ChoiceModel::Find(std::string_view text) const {
  // Entries equal but for case stand together in the sorted list; the first of them is sought.
  const auto at = std::lower_bound(
      m_entries.begin(), m_entries.end(), text,
      [](const Entry& a, std::string_view b) { return CompareChoiceTexts(a.text, b) < 0; });
  if (at == m_entries.end() || CompareChoiceTexts(at->text, text) != 0)
    return -1;
  return static_cast<int>(at - m_entries.begin());
}

const ChoiceModel::Entry* ChoiceModel::At(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
    return nullptr;
  return &m_entries[static_cast<std::size_t>(index)];
}

bool ChoiceModel::SetUnusable(int index, std::string_view reason) {
  if (At(index) == nullptr)
    return false;
  m_entries[static_cast<std::size_t>(index)].unusable = std::string(reason);
  return true;
}

bool ChoiceModel::SetNote(int index, std::string_view note) {
  if (At(index) == nullptr)
    return false;
  m_entries[static_cast<std::size_t>(index)].note = std::string(note);
  return true;
}

std::string ChoiceModel::ToolTip(const Entry& entry) {
  if (entry.note.empty() || entry.unusable.empty())
    return entry.note + entry.unusable;
  return entry.note + "\n" + entry.unusable;
}

int ChoiceModel::SelectionAfterInsert(int selected, std::size_t index) {
  if (selected < 0)
    return -1;
  return static_cast<std::size_t>(selected) >= index ? selected + 1 : selected;
}

int ModelChoiceList::FindStringExact(std::string_view text) {
  Settle();
  return m_entries.Find(text);
}

std::string ModelChoiceList::GetText(int index) {
  Settle();
  const ChoiceModel::Entry* entry = m_entries.At(index);
  return entry == nullptr ? std::string() : entry->text;
}

EntryRef ModelChoiceList::GetEntry(int index) {
  Settle();
  const ChoiceModel::Entry* entry = m_entries.At(index);
  return entry == nullptr ? kNoEntry : entry->entry;
}

}  // namespace orvane::editor
