// The edit history (see edit_history.h).
#include "editor/edit_history.h"

#include <algorithm>
#include <utility>

namespace orvane::editor {
namespace {

// Byte `k` (0 the most significant) of a big-endian dword.
std::uint8_t ByteOf(std::uint32_t value, std::uint32_t k) {
  // Precedence matters less than range here: `k` must be 0 to 3, since a larger one would wrap the
  // unsigned shift count past the width of the value. For 0x11223344 and k = 1 the shift is 16,
  // leaving 0x1122, and the cast keeps 0x22.
  return static_cast<std::uint8_t>(value >> (24 - 8 * k));
}

}  // namespace

void EditHistory::Reset() {
  m_vSteps.clear();
  m_nDone = 0;
  MarkSaved();
}

// Dropping the records is what makes every byte count as saved, because the queries take a byte
// without a record as unchanged. A step undone afterwards starts a new record: with 0x01 changed
// to 0x02 and then saved, the undo notes saved 0x02, current 0x01, and the map is modified again.
void EditHistory::MarkSaved() {
  m_mapBytes.clear();
  m_nDiffering = 0;
  m_mapPlaces.clear();
  m_mapWritten.clear();
}

void EditHistory::Touch(std::uint32_t offset, std::uint32_t from, std::uint32_t to, TreeItem item) {
  for (std::uint32_t k = 0; k < 4; ++k) {
    // The first write since the save learns what the byte held then: until that write, only
    // steps change bytes, so it still holds it.
    const auto [it, first] =
        m_mapBytes.try_emplace(offset + k, Byte{ByteOf(from, k), ByteOf(from, k)});
    Byte& byte = it->second;
    // Only a crossing between equal and different moves the count. With 0x10 saved, writing 0x20
    // adds one, then 0x30 changes nothing, and 0x10 again takes the one back.
    const bool differed = byte.saved != byte.current;
    byte.current = ByteOf(to, k);
    const bool differs = byte.saved != byte.current;
    if (differs && !differed)
      ++m_nDiffering;
    else if (differed && !differs)
      --m_nDiffering;
  }
  m_mapPlaces[offset] = item;
  std::uint32_t& length = m_mapWritten[offset];
  // A patch change may begin at the same offset with another length, so the longer one stays;
  // undoing does not shorten it.
  length = std::max<std::uint32_t>(length, 4);
}

void EditHistory::TouchBytes(std::uint32_t offset, const std::vector<std::uint8_t>& from,
                             const std::vector<std::uint8_t>& to, TreeItem /*item*/) {
  // `to` is read at every index of `from`, so it must not be shorter.
  for (std::size_t k = 0; k < from.size(); ++k) {
    const auto at = static_cast<std::uint32_t>(offset + k);
    const auto [it, first] = m_mapBytes.try_emplace(at, Byte{from[k], from[k]});
    Byte& byte = it->second;
    const bool differed = byte.saved != byte.current;
    byte.current = to[k];
    const bool differs = byte.saved != byte.current;
    if (differs && !differed)
      ++m_nDiffering;
    else if (differed && !differs)
      --m_nDiffering;
  }
  // Not among m_mapPlaces, whose places are four bytes each: a patch's places are found again
  // through the catalogue's places over the bytes (and as runs where none is).
  std::uint32_t& length = m_mapWritten[offset];
  length = std::max(length, static_cast<std::uint32_t>(from.size()));
}

void EditHistory::TouchStep(const Step& step, bool forward) {
  if (!step.IsMulti()) {
    if (forward)
      Touch(step.edit.offset, step.edit.before, step.edit.after, step.item);
    else
      Touch(step.edit.offset, step.edit.after, step.edit.before, step.item);
    return;
  }
  // Taking a step back needs no reversed order, because its edits never overlap.
  for (const ByteEdit& edit : step.edits)
    TouchBytes(edit.offset, forward ? edit.before : edit.after, forward ? edit.after : edit.before,
               step.item);
}

void EditHistory::Record(Step step) {
  // Undone steps need no further bookkeeping when dropped: Undone has already put their bytes back
  // in the records.
  m_vSteps.resize(m_nDone);
  // Must come before the move below, which leaves `step` without dependable contents.
  TouchStep(step, true);
  m_vSteps.push_back(std::move(step));
  m_nDone = m_vSteps.size();
}

// The pointer leads into the step vector, so a later Record or Reset can leave it dangling.
const EditHistory::Step* EditHistory::NextUndo() const {
  return m_nDone == 0 ? nullptr : &m_vSteps[m_nDone - 1];
}

const EditHistory::Step* EditHistory::NextRedo() const {
  return m_nDone == m_vSteps.size() ? nullptr : &m_vSteps[m_nDone];
}

void EditHistory::Undone() {
  if (const Step* step = NextUndo()) {
    TouchStep(*step, false);
    --m_nDone;
  }
}

void EditHistory::Redone() {
  if (const Step* step = NextRedo()) {
    TouchStep(*step, true);
    ++m_nDone;
  }
}

// With current 0x11223344 at 0x100 and only byte 0x102 recorded, saved as 0x55, the result is
// 0x11225544.
std::uint32_t EditHistory::SavedValue(std::uint32_t offset, std::uint32_t current) const {
  std::uint32_t saved = 0;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const auto it = m_mapBytes.find(offset + k);
    const std::uint8_t byte = it == m_mapBytes.end() ? ByteOf(current, k) : it->second.saved;
    saved = saved << 8 | byte;
  }
  return saved;
}

bool EditHistory::Differs(std::uint32_t offset) const {
  for (std::uint32_t k = 0; k < 4; ++k) {
    const auto it = m_mapBytes.find(offset + k);
    if (it != m_mapBytes.end() && it->second.saved != it->second.current)
      return true;
  }
  return false;
}

std::vector<EditHistory::Change> EditHistory::Changes() const {
  std::vector<Change> changes;
  // Bytes are shared between overlapping places, so a place is listed even when the differing byte
  // was written through another place or by a patch.
  for (const auto& [offset, item] : m_mapPlaces) {
    if (!Differs(offset))
      continue;
    Change change{offset, 0, 0, item};
    for (std::uint32_t k = 0; k < 4; ++k) {
      const Byte& byte = m_mapBytes.at(offset + k);  // a written place has all four
      change.saved = change.saved << 8 | byte.saved;
      change.current = change.current << 8 | byte.current;
    }
    changes.push_back(change);
  }
  return changes;
}

std::vector<EditHistory::Run> EditHistory::DifferingRuns() const {
  std::vector<Run> runs;
  bool differs = false;  // whether the run being joined holds a differing byte
  const auto close = [&] {
    if (!runs.empty() && !differs)
      runs.pop_back();
  };
  // The map yields ascending offsets, so a place can only overlap the last run. Four-byte places
  // at 0x10 and 0x12 become one run of six bytes, while places at 0x10 and 0x14 stay two.
  for (const auto& [offset, length] : m_mapWritten) {
    // Summed in 64 bits so that a place near the top of the 32-bit range does not wrap to a small
    // end.
    const std::uint64_t end = std::uint64_t{offset} + length;
    // A place that shares a byte with the run before joins it; one that only touches it does not.
    if (runs.empty() || offset >= runs.back().offset + runs.back().saved.size()) {
      // The previous run is complete only now, as a later place might still have joined it with a
      // differing byte.
      close();
      runs.push_back(Run{offset, {}, {}});
      differs = false;
    }
    Run& run = runs.back();
    // Starts after the bytes the run already holds, so shared bytes are not added twice; a place
    // wholly inside the run adds none.
    for (std::uint64_t at = run.offset + run.saved.size(); at < end; ++at) {
      const Byte& byte =
          m_mapBytes.at(static_cast<std::uint32_t>(at));  // every written byte is kept
      run.saved.push_back(byte.saved);
      run.current.push_back(byte.current);
    }
    for (std::uint64_t at = offset; at < end && !differs; ++at) {
      const Byte& byte = m_mapBytes.at(static_cast<std::uint32_t>(at));
      differs = byte.saved != byte.current;
    }
  }
  // No further place follows to close the last run.
  close();
  return runs;
}

std::vector<std::uint32_t> EditHistory::DifferingBytes() const {
  std::vector<std::uint32_t> bytes;
  bytes.reserve(m_nDiffering);
  for (const auto& [offset, byte] : m_mapBytes)
    if (byte.saved != byte.current)
      bytes.push_back(offset);
  return bytes;
}

std::vector<TreeItem> EditHistory::Items() const {
  std::set<TreeItem> items;
  for (const Step& step : m_vSteps)
    items.insert(step.item);
  // A written place can still name the item of a step that Record dropped, so the steps alone
  // would not give every item.
  for (const auto& entry : m_mapPlaces)
    items.insert(entry.second);
  items.erase(kNoItem);
  return {items.begin(), items.end()};
}

// `map` is called per step and per place, so it may see one item repeatedly and must answer alike
// each time. It also receives kNoItem, which Items leaves out.
void EditHistory::RemapItems(const std::function<TreeItem(TreeItem)>& map) {
  for (Step& step : m_vSteps)
    step.item = map(step.item);
  for (auto& entry : m_mapPlaces)
    entry.second = map(entry.second);
}

}  // namespace orvane::editor
