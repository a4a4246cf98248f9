// One edit of a map image: one place (an offset) going from one identifier to another, with a
// text that says so in the catalogue's words. The window's picks, its undo and redo, and
// orvane-cli's `set` all change a map through this one type and these functions, so every face
// writes a place by the same rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "map/map_image.h"

namespace orvane {
class CProfileFile;
}

namespace orvane::editor {

struct MapEdit {
  std::uint32_t offset = 0;
  std::uint32_t before = 0;  // the identifier at `offset` before the edit
  std::uint32_t after = 0;   // the identifier the edit writes there
  std::string text;          // e.g. "Carbine: [Weapons] Sidearm -> [Vehicles] Rover"
};

// MakeEdit: the edit that writes `after` at `offset` of `image`, `before` read from the image.
// Precondition: image.HoldsDword(offset).
MapEdit MakeEdit(const MapImage& image, std::uint32_t offset, std::uint32_t after,
                 std::string text);

// The text of an edit: the item's key, ": ", what the place held, " -> ", what it gets. Each side
// is a choice label, or the value text ("0X%08X") of an identifier no entry carries.
std::string EditText(std::string_view key, std::string_view from, std::string_view to);

// A side of an edit's text: the choice label of the first entry of `profile` carrying
// `identifier`, else its value text.
std::string IdentifierLabel(CProfileFile& profile, std::uint32_t identifier);

enum class EditApply {
  Applied,     // the image now holds the new identifier at the place
  OutOfRange,  // the place does not lie wholly inside the image; nothing written
  NotAsBefore  // the place does not hold the identifier the edit starts from; nothing written
};

// ApplyEdit: writes `edit.after` at `edit.offset`, most significant byte first, when the image
// holds `edit.before` there. RevertEdit: the other way round, `before` written where `after` is.
// A refusal changes nothing, so an edit never lands on a place it was not made for.
EditApply ApplyEdit(MapImage& image, const MapEdit& edit);
EditApply RevertEdit(MapImage& image, const MapEdit& edit);

}  // namespace orvane::editor
