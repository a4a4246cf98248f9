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

std::string_view ChoiceModel::Keep(std::string_view text) {
  if (text.empty())
    return {};
  // No blocks: none yet, or a model moved from, whose room went with its blocks.
  if (m_vTextBlocks.empty() || text.size() > m_nBlockFree) {
    // A text longer than a block gets one of its own; the last block's rest stays unused.
    const std::size_t size = std::max(kTextBlock, text.size());
    m_vTextBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    m_pBlockNext = m_vTextBlocks.back().get();
    m_nBlockFree = size;
  }
  char* const kept = m_pBlockNext;
  std::copy(text.begin(), text.end(), kept);
  m_pBlockNext += text.size();
  m_nBlockFree -= text.size();
  return {kept, text.size()};
}

void ChoiceModel::Clear() {
  m_vEntries.clear();
  m_vWaiting.clear();
  m_vTextBlocks.clear();
  m_pBlockNext = nullptr;
  m_nBlockFree = 0;
  m_vSlots.clear();
  m_bIndexed = false;
}

std::size_t ChoiceModel::PlaceOf(std::string_view text) const {
  const auto at = std::upper_bound(
      m_vEntries.begin(), m_vEntries.end(), text,
      [](std::string_view a, const Entry& b) { return CompareChoiceTexts(a, b.text) < 0; });
  return static_cast<std::size_t>(at - m_vEntries.begin());
}

std::optional<std::size_t> ChoiceModel::Add(std::string_view text, EntryRef entry) {
  if (m_bHolding) {
    m_vWaiting.push_back(Entry{Keep(text), entry, {}, {}});
    return std::nullopt;
  }
  const std::size_t index = PlaceOf(text);
  m_bIndexed = false;
  m_vEntries.insert(m_vEntries.begin() + static_cast<std::ptrdiff_t>(index),
                    Entry{Keep(text), entry, {}, {}});
  return index;
}

bool ChoiceModel::Merge(int& selected) {
  if (m_vWaiting.empty())
    return false;
  // Stable both ways: waiting entries that compare equal keep the order they came in, and the
  // placed ones (added earlier) stay before them. Their numbers are sorted, not the entries:
  // moving an entry moves four strings.
  std::vector<std::size_t> order(m_vWaiting.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return Before(m_vWaiting[a], m_vWaiting[b]);
  });
  if (selected >= 0 && static_cast<std::size_t>(selected) < m_vEntries.size()) {
    // Waiting entries equal to the selected one go after it: only the lesser ones count.
    const Entry& chosen = m_vEntries[static_cast<std::size_t>(selected)];
    const auto ahead = std::lower_bound(
        order.begin(), order.end(), chosen,
        [this](std::size_t a, const Entry& b) { return Before(m_vWaiting[a], b); });
    selected += static_cast<int>(ahead - order.begin());
  } else {
    selected = -1;
  }
  if (m_vEntries.empty()) {
    // A fill: the waiting entries are put in order where they stand, so no second list of them
    // is made.
    PermuteWaiting(order);
    m_vEntries.swap(m_vWaiting);
    m_vWaiting = std::vector<Entry>();
    m_bIndexed = false;
    return true;
  }
  std::vector<Entry> merged;
  merged.reserve(m_vEntries.size() + m_vWaiting.size());
  auto placed = m_vEntries.begin();
  for (const std::size_t next : order) {
    Entry& waiting = m_vWaiting[next];
    for (; placed != m_vEntries.end() && !Before(waiting, *placed); ++placed)
      merged.push_back(std::move(*placed));
    merged.push_back(std::move(waiting));
  }
  std::move(placed, m_vEntries.end(), std::back_inserter(merged));
  m_vEntries = std::move(merged);
  // Freed, not only emptied: a fill's waiting entries would otherwise keep their room for as
  // long as the list lives.
  m_vWaiting = std::vector<Entry>();
  m_bIndexed = false;
  return true;
}

void ChoiceModel::PermuteWaiting(std::vector<std::size_t>& order) {
  // Each cycle of the permutation is walked once: the slot it starts at is kept aside, every
  // other slot takes its entry from the one `order` names, and the last takes the one kept.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start)
      continue;
    Entry kept = std::move(m_vWaiting[start]);
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      m_vWaiting[at] = std::move(m_vWaiting[from]);
      order[at] = at;
      at = from;
    }
    m_vWaiting[at] = std::move(kept);
    order[at] = at;
  }
}

void ChoiceModel::Erase(std::size_t index) {
  if (index < m_vEntries.size()) {
    m_vEntries.erase(m_vEntries.begin() + static_cast<std::ptrdiff_t>(index));
    m_bIndexed = false;
  }
}

void ChoiceModel::IndexEntries() const {
  m_bIndexed = true;
  m_vSlots.clear();
  if (m_vEntries.empty() || m_vEntries.size() >= kEmptySlot)
    return;
  // At most half full, so a probe ends soon.
  std::size_t size = 16;
  while (size < 2 * m_vEntries.size())
    size *= 2;
  m_vSlots.assign(size, kEmptySlot);
  for (std::size_t i = 0; i < m_vEntries.size(); ++i) {
    // Equal texts stand together: only the first of a run is indexed.
    if (i > 0 && CompareChoiceTexts(m_vEntries[i - 1].text, m_vEntries[i].text) == 0)
      continue;
    std::size_t slot = FoldedHash(m_vEntries[i].text) & (size - 1);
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
    if (CompareChoiceTexts(m_vEntries[index].text, text) == 0)
      return static_cast<int>(index);
  }
  return -1;
}

int ChoiceModel::FindSorted(std::string_view text) const {
  // Entries equal but for case stand together in the sorted list; the first of them is sought.
  const auto at = std::lower_bound(
      m_vEntries.begin(), m_vEntries.end(), text,
      [](const Entry& a, std::string_view b) { return CompareChoiceTexts(a.text, b) < 0; });
  if (at == m_vEntries.end() || CompareChoiceTexts(at->text, text) != 0)
    return -1;
  return static_cast<int>(at - m_vEntries.begin());
}

const ChoiceModel::Entry* ChoiceModel::At(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_vEntries.size())
    return nullptr;
  return &m_vEntries[static_cast<std::size_t>(index)];
}

bool ChoiceModel::SetUnusable(int index, std::string_view reason) {
  if (At(index) == nullptr)
    return false;
  m_vEntries[static_cast<std::size_t>(index)].unusable = std::string(reason);
  return true;
}

bool ChoiceModel::SetNote(int index, std::string_view note) {
  if (At(index) == nullptr)
    return false;
  m_vEntries[static_cast<std::size_t>(index)].note = std::string(note);
  return true;
}

std::string ChoiceModel::ToolTip(const Entry& entry) {
  std::string tip(entry.note.View());
  if (!entry.note.empty() && !entry.unusable.empty())
    tip += "\n";
  tip += entry.unusable.View();
  return tip;
}

int ChoiceModel::SelectionAfterInsert(int selected, std::size_t index) {
  if (selected < 0)
    return -1;
  return static_cast<std::size_t>(selected) >= index ? selected + 1 : selected;
}

int ModelChoiceList::FindStringExact(std::string_view text) {
  Settle();
  return m_oEntries.Find(text);
}

std::string ModelChoiceList::GetText(int index) {
  Settle();
  const ChoiceModel::Entry* entry = m_oEntries.At(index);
  return entry == nullptr ? std::string() : std::string(entry->text);
}

EntryRef ModelChoiceList::GetEntry(int index) {
  Settle();
  const ChoiceModel::Entry* entry = m_oEntries.At(index);
  return entry == nullptr ? kNoEntry : entry->entry;
}

}  // namespace orvane::editor
