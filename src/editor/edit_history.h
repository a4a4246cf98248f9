// The edits made since a map was opened, as steps that can be undone and redone, and what every
// byte they wrote held at the last open or save.
//
// The history knows each written byte as it was at the last open or save and as it is now. So
// the modified mark, the pending changes and "revert place" need neither the file nor a copy of
// the image, and a map of hundreds of megabytes costs nothing more than its edits. It keeps
// bytes, not places. Places may overlap, and a place's four bytes may have been written through
// several places, so a place's saved value is always put together from its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/controls.h"
#include "map/map_edit.h"

namespace orvane::editor {

// Bytes from `offset` going from `before` to `after` (same length, at least one byte): one
// change of a patch, which may be of any length.
struct ByteEdit {
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
};

class EditHistory {
 public:
  // One step: an edit, its text for the Edit menu (EditText), and the tree item it was made
  // through (kept valid across a refill of the tree by RemapItems). A step of several edits (a
  // patch applied) holds them in `edits` instead, `edit` unused: one undo takes back all of them.
  struct Step {
    Step() = default;
    Step(MapEdit oneEdit, std::string words, TreeItem through)
        : edit(oneEdit), text(std::move(words)), item(through) {}
    MapEdit edit;
    std::string text;
    TreeItem item = kNoItem;
    std::vector<ByteEdit> edits;
    bool IsMulti() const { return !edits.empty(); }
  };
  // Bytes a step wrote, as one run of places that overlap: what they held at the last open or
  // save and what they hold now.
  struct Run {
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> saved;
    std::vector<std::uint8_t> current;
  };
  // A place a step wrote whose four bytes differ from the last open or save.
  struct Change {
    std::uint32_t offset = 0;
    std::uint32_t saved = 0;    // at the last open or save
    std::uint32_t current = 0;  // now
    TreeItem item = kNoItem;    // the item of the last step that wrote the place
  };

  // A map was opened: no steps, every byte as in the file.
  void Reset();
  // The image was saved: the steps stay; every byte counts as saved as it is now.
  void MarkSaved();

  // Records a step already applied to the image. Any steps that were undone are dropped.
  // A step must change its place (before != after); a step of several edits, every edit's
  // before and after of one non-zero length, the edits never overlapping.
  void Record(Step step);

  // The step the next undo reverts / the next redo applies again; nullptr when there is none.
  const Step* NextUndo() const;
  const Step* NextRedo() const;
  // Moves past the step NextUndo / NextRedo gave, once the image has been changed accordingly.
  void Undone();
  void Redone();

  // The four bytes from `offset` as the file last opened or saved holds them, big-endian. A byte
  // a step has written since then is taken as it was before that write. The others come from
  // `current`, what the image holds there now; those bytes have not changed.
  std::uint32_t SavedValue(std::uint32_t offset, std::uint32_t current) const;
  // True when one of the four bytes from `offset` differs from the last open or save.
  bool Differs(std::uint32_t offset) const;

  // Every place a step wrote whose bytes differ from the last open or save, by offset.
  std::vector<Change> Changes() const;
  // Every place a step wrote (a pick's four bytes, a patch change's bytes) that holds a byte
  // differing from the last open or save, places that share a byte joined into one run, by
  // offset: the changes a patch of the edits holds. An edit undone, or a place edited and edited
  // back, is no run.
  std::vector<Run> DifferingRuns() const;
  // True when some byte differs from the last open or save.
  bool Modified() const { return m_nDiffering != 0; }
  // Every byte that differs from the last open or save, in order.
  std::vector<std::uint32_t> DifferingBytes() const;

  std::size_t StepCount() const { return m_vSteps.size(); }

  // Every tree item the steps and written places name, each once.
  std::vector<TreeItem> Items() const;
  // After the tree was filled anew: each item named becomes `map(item)` (kNoItem: gone).
  void RemapItems(const std::function<TreeItem(TreeItem)>& map);

 private:
  struct Byte {
    std::uint8_t saved = 0;
    std::uint8_t current = 0;
  };
  // Notes that the four bytes from `offset` go from `from` to `to` through `item`.
  void Touch(std::uint32_t offset, std::uint32_t from, std::uint32_t to, TreeItem item);
  // The same for the bytes from `offset`, `from` and `to` of one length.
  void TouchBytes(std::uint32_t offset, const std::vector<std::uint8_t>& from,
                  const std::vector<std::uint8_t>& to, TreeItem item);
  // A step's edits as applied (`forward`) or taken back.
  void TouchStep(const Step& step, bool forward);

  std::vector<Step> m_vSteps;
  std::size_t m_nDone = 0;  // steps [0, m_nDone) are applied
  // Every byte a step wrote since the last open or save, and how many of them differ.
  std::map<std::uint32_t, Byte> m_mapBytes;
  std::size_t m_nDiffering = 0;
  // Every place a step wrote since then, with the item of the last step that wrote it.
  std::map<std::uint32_t, TreeItem> m_mapPlaces;
  // Every place a step wrote since then, by offset: its length, the longest written there.
  std::map<std::uint32_t, std::uint32_t> m_mapWritten;
};

}  // namespace orvane::editor
