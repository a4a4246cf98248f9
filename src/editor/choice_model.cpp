// The list's entries in their one order (see choice_model.h).
#include "editor/choice_model.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

namespace orvane::editor {

namespace {

bool Before(const ChoiceModel::Entry& a, const ChoiceModel::Entry& b) {
  return CompareChoiceTexts(a.text, b.text) < 0;
}

// FNV-1a over the text with A-Z folded, as CompareChoiceTexts folds it: texts it calls equal
// hash alike.
std::uint64_t FoldedHash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    hash = (hash ^ byte) * 1099511628211ull;
  }
  // Its low bits, which pick the slot, mixed with the high ones that the last bytes reached.
  hash ^= hash >> 32;
  hash *= 0xD6E8FEB86659FD93ull;
  return hash ^ (hash >> 32);
}

}  // namespace

void ChoiceModel::Clear() {
  m_entries.clear();
  m_waiting.clear();
  m_vSlots.clear();
  m_bIndexed = false;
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
  m_bIndexed = false;
  m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(index),
                   Entry{std::string(text), entry, {}, {}});
  return index;
}

bool ChoiceModel::Merge(int& selected) {
  if (m_waiting.empty())
    return false;
  // Stable both ways: waiting entries that compare equal keep the order they came in, and the
  // placed ones (added earlier) stay before them. Their numbers are sorted, not the entries:
  // moving an entry moves four strings.
  std::vector<std::size_t> order(m_waiting.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return Before(m_waiting[a], m_waiting[b]);
  });
  if (selected >= 0 && static_cast<std::size_t>(selected) < m_entries.size()) {
    // Waiting entries equal to the selected one go after it: only the lesser ones count.
    const Entry& chosen = m_entries[static_cast<std::size_t>(selected)];
    const auto ahead =
        std::lower_bound(order.begin(), order.end(), chosen,
                         [this](std::size_t a, const Entry& b) { return Before(m_waiting[a], b); });
    selected += static_cast<int>(ahead - order.begin());
  } else {
    selected = -1;
  }
  std::vector<Entry> merged;
  merged.reserve(m_entries.size() + m_waiting.size());
  auto placed = m_entries.begin();
  for (const std::size_t next : order) {
    Entry& waiting = m_waiting[next];
    for (; placed != m_entries.end() && !Before(waiting, *placed); ++placed)
      merged.push_back(std::move(*placed));
    merged.push_back(std::move(waiting));
  }
  std::move(placed, m_entries.end(), std::back_inserter(merged));
  m_entries = std::move(merged);
  m_waiting.clear();
  m_bIndexed = false;
  return true;
}

void ChoiceModel::Erase(std::size_t index) {
  if (index < m_entries.size()) {
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    m_bIndexed = false;
  }
}

void ChoiceModel::IndexEntries() const {
  m_bIndexed = true;
  m_vSlots.clear();
  if (m_entries.empty() || m_entries.size() >= kEmptySlot)
    return;
  // At most half full, so a probe ends soon.
  std::size_t size = 16;
  while (size < 2 * m_entries.size())
    size *= 2;
  m_vSlots.assign(size, kEmptySlot);
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    // Equal texts stand together: only the first of a run is indexed.
    if (i > 0 && CompareChoiceTexts(m_entries[i - 1].text, m_entries[i].text) == 0)
      continue;
    std::size_t slot = FoldedHash(m_entries[i].text) & (size - 1);
    while (m_vSlots[slot] != kEmptySlot)
      slot = (slot + 1) & (size - 1);
    m_vSlots[slot] = static_cast<std::uint32_t>(i);
  }
}

int ChoiceModel::Find(std::string_view text) const {
  if (!m_bIndexed)
    IndexEntries();
  if (m_vSlots.empty())
    return FindSorted(text);
  const std::size_t mask = m_vSlots.size() - 1;
  for (std::size_t slot = FoldedHash(text) & mask; m_vSlots[slot] != kEmptySlot;
       slot = (slot + 1) & mask) {
    const std::uint32_t index = m_vSlots[slot];
    if (CompareChoiceTexts(m_entries[index].text, text) == 0)
      return static_cast<int>(index);
  }
  return -1;
}

int ChoiceModel::FindSorted(std::string_view text) const {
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
