// The edit history (see edit_history.h).
#include "editor/edit_history.h"

#include <utility>

namespace orvane::editor {

void EditHistory::Reset() {
  m_steps.clear();
  m_done = 0;
  m_places.clear();
}

void EditHistory::MarkSaved() {
  m_places.clear();
}

void EditHistory::Touch(std::uint32_t offset, std::uint32_t from, std::uint32_t to, TreeItem item) {
  // The first touch since the save learns what the place held then.
  Place& place = m_places.try_emplace(offset, Place{from, from, item}).first->second;
  place.current = to;
  place.item = item;
}

void EditHistory::Record(Step step) {
  m_steps.resize(m_done);
  Touch(step.edit.offset, step.edit.before, step.edit.after, step.item);
  m_steps.push_back(std::move(step));
  m_done = m_steps.size();
}

const EditHistory::Step* EditHistory::NextUndo() const {
  return m_done == 0 ? nullptr : &m_steps[m_done - 1];
}

const EditHistory::Step* EditHistory::NextRedo() const {
  return m_done == m_steps.size() ? nullptr : &m_steps[m_done];
}

void EditHistory::Undone() {
  if (const Step* step = NextUndo()) {
    Touch(step->edit.offset, step->edit.after, step->edit.before, step->item);
    --m_done;
  }
}

void EditHistory::Redone() {
  if (const Step* step = NextRedo()) {
    Touch(step->edit.offset, step->edit.before, step->edit.after, step->item);
    ++m_done;
  }
}

std::uint32_t EditHistory::SavedValue(std::uint32_t offset, std::uint32_t current) const {
  const auto it = m_places.find(offset);
  return it == m_places.end() ? current : it->second.saved;
}

std::vector<EditHistory::Change> EditHistory::Changes() const {
  std::vector<Change> changes;
  for (const auto& [offset, place] : m_places)
    if (place.saved != place.current)
      changes.push_back(Change{offset, place.saved, place.current, place.item});
  return changes;
}

bool EditHistory::Modified() const {
  for (const auto& entry : m_places)
    if (entry.second.saved != entry.second.current)
      return true;
  return false;
}

std::vector<TreeItem> EditHistory::Items() const {
  std::set<TreeItem> items;
  for (const Step& step : m_steps)
    items.insert(step.item);
  for (const auto& entry : m_places)
    items.insert(entry.second.item);
  items.erase(kNoItem);
  return {items.begin(), items.end()};
}

void EditHistory::RemapItems(const std::function<TreeItem(TreeItem)>& map) {
  for (Step& step : m_steps)
    step.item = map(step.item);
  for (auto& entry : m_places)
    entry.second.item = map(entry.second.item);
}

}  // namespace orvane::editor
