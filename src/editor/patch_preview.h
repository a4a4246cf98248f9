// What a window shows and asks around a patch: the title and notes asked before one is exported,
// and the preview of one about to be applied, in the pending changes' form. Bare data, so that
// the prompts (controls.h) can carry it without knowing the patch logic (patch_session.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvane::editor {

// What the user gives an exported patch.
struct PatchDetails {
  std::string title;
  std::string notes;  // may run to several lines ("\n")
};

// What a patch's change meets at its place in the open map.
enum class PatchRowState {
  Written,         // the place holds the change's `before`: applying writes `after`
  AlreadyApplied,  // the place holds `after` already: nothing to write
  Conflict,        // the place holds something else
  OutsideImage,    // the change does not lie wholly inside the map
};

// One row of the preview: the place, what the map holds there now, what the patch makes it and
// the state, each as shown.
struct PatchPreviewRow {
  std::string place;   // "[Weapons] Carbine", or the offset text where no catalogue place is
  std::string offset;  // "0x0004F120"
  std::string now;     // what the map holds: the entry carrying it, else its value text
  std::string after;   // what the patch writes: likewise
  PatchRowState state = PatchRowState::Written;
};

struct PatchPreview {
  std::string path;                   // the patch file
  std::string title;                  // the patch's own title, as shown
  std::vector<PatchPreviewRow> rows;  // by offset
  std::size_t written = 0;
  std::size_t alreadyApplied = 0;
  std::size_t conflicts = 0;  // conflicts and changes outside the map
  // What applying does, or why it is refused; notes on a map that differs elsewhere follow.
  std::string summary;
  // Applying is offered only without a conflict and with something to write.
  bool CanApply() const { return conflicts == 0 && written > 0; }
};

enum class PreviewChoice { Apply, Cancel };

}  // namespace orvane::editor
