// One edit of a map image: one place (an offset) going from one identifier to another.
//
// The window's picks, its undo and redo, orvane-cli's `set` and a map compressed while it is read
// all change a map through this one type, so every face writes a place by the same rule. The
// edit is bare data: what it says to people comes from the catalogue (catalogue/edit_text.h).
#pragma once

#include <cstdint>
#include <vector>

#include "map/map_image.h"

namespace orvane {

struct MapEdit {
  std::uint32_t offset = 0;
  std::uint32_t before = 0;  // the identifier at `offset` before the edit
  std::uint32_t after = 0;   // the identifier the edit writes there
};

// MakeEdit: the edit that writes `after` at `offset` of `image`, `before` read from the image.
// Precondition: image.HoldsDword(offset).
MapEdit MakeEdit(const MapImage& image, std::uint32_t offset, std::uint32_t after);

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

// WriteEditsInto: writes, in order, the bytes of `edits`' `after` values that fall in
// [begin, end) of the image whose first byte is `image`. Those bytes end as writing each whole
// dword in order would leave them. `before` plays no part: a map read piece by piece has not read
// the place when its edits are made.
void WriteEditsInto(std::uint8_t* image, std::uint32_t begin, std::uint32_t end,
                    const std::vector<MapEdit>& edits);

// WriteEditsIntoPiece: the same for a piece of the image held apart: `piece` holds the image's
// bytes [at, at + size).
void WriteEditsIntoPiece(std::uint8_t* piece, std::uint32_t at, std::uint32_t size,
                         const std::vector<MapEdit>& edits);

}  // namespace orvane
