// The edits made since a map was opened, as steps that can be undone and redone, and what every
// place held at the last open or save.
//
// The history knows each changed place's identifier at the last open or save and now, so the
// modified mark, the pending changes and "revert place" need neither the file nor a copy of the
// image: a map of hundreds of megabytes costs nothing more than its edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/controls.h"
#include "map/map_edit.h"

namespace orvane::editor {

class EditHistory {
 public:
  // One step: an edit, its text for the Edit menu (EditText), and the tree item it was made
  // through (kept valid across a refill of the tree by RemapItems).
  struct Step {
    MapEdit edit;
    std::string text;
    TreeItem item = kNoItem;
  };
  // A place whose identifier differs from the last open or save.
  struct Change {
    std::uint32_t offset = 0;
    std::uint32_t saved = 0;    // at the last open or save
    std::uint32_t current = 0;  // now
    TreeItem item = kNoItem;    // the item of the last step that changed the place
  };

  // A map was opened: no steps, every place as in the file.
  void Reset();
  // The image was saved: the steps stay; every place counts as saved as it is now.
  void MarkSaved();

  // Records a step already applied to the image. Any steps that were undone are dropped.
  // A step must change its place (before != after).
  void Record(Step step);

  // The step the next undo reverts / the next redo applies again; nullptr when there is none.
  const Step* NextUndo() const;
  const Step* NextRedo() const;
  // Moves past the step NextUndo / NextRedo gave, once the image has been changed accordingly.
  void Undone();
  void Redone();

  // The identifier `offset` held at the last open or save, when a step has changed it since;
  // otherwise `current` (the place holds what it held then).
  std::uint32_t SavedValue(std::uint32_t offset, std::uint32_t current) const;

  // Every place that differs from the last open or save, by offset.
  std::vector<Change> Changes() const;
  // True when some place differs from the last open or save.
  bool Modified() const;

  std::size_t StepCount() const { return m_steps.size(); }

  // Every tree item the steps and changed places name, each once.
  std::vector<TreeItem> Items() const;
  // After the tree was filled anew: each item named becomes `map(item)` (kNoItem: gone).
  void RemapItems(const std::function<TreeItem(TreeItem)>& map);

 private:
  struct Place {
    std::uint32_t saved = 0;
    std::uint32_t current = 0;
    TreeItem item = kNoItem;
  };
  // Notes that `offset` goes from `from` to `to` through `item`.
  void Touch(std::uint32_t offset, std::uint32_t from, std::uint32_t to, TreeItem item);

  std::vector<Step> m_steps;
  std::size_t m_done = 0;                   // steps [0, m_done) are applied
  std::map<std::uint32_t, Place> m_places;  // every place a step touched since the last save
};

}  // namespace orvane::editor
