// The edit type's functions (see map_edit.h).
#include "map/map_edit.h"

namespace orvane {
namespace {

// Both directions go through here, so applying and reverting refuse on the same terms. The range
// is tested before the read, and the write comes last, after both checks have passed.
EditApply Write(MapImage& image, std::uint32_t offset, std::uint32_t expected,
                std::uint32_t value) {
  if (!image.HoldsDword(offset))
    return EditApply::OutOfRange;
  if (image.ReadMapDword(offset) != expected)
    return EditApply::NotAsBefore;
  image.WriteMapDword(offset, value);
  return EditApply::Applied;
}

}  // namespace

MapEdit MakeEdit(const MapImage& image, std::uint32_t offset, std::uint32_t after) {
  return MapEdit{offset, image.ReadMapDword(offset), after};
}

EditApply ApplyEdit(MapImage& image, const MapEdit& edit) {
  return Write(image, edit.offset, edit.before, edit.after);
}

EditApply RevertEdit(MapImage& image, const MapEdit& edit) {
  return Write(image, edit.offset, edit.after, edit.before);
}

void WriteEditsInto(std::uint8_t* image, std::uint32_t begin, std::uint32_t end,
                    const std::vector<MapEdit>& edits) {
  WriteEditsIntoPiece(image + begin, begin, end - begin, edits);
}

void WriteEditsIntoPiece(std::uint8_t* piece, std::uint32_t at, std::uint32_t size,
                         const std::vector<MapEdit>& edits) {
  // Sums are taken in 64 bits: in 32, an offset of 0xFFFFFFFE plus 2 would wrap to 0 and pass for
  // the image's start.
  const std::uint64_t end = std::uint64_t{at} + size;
  for (const MapEdit& edit : edits) {
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint64_t place = std::uint64_t{edit.offset} + k;
      // Testing each byte lets an edit straddle the piece's edge: for offset 98 and a piece at
      // 100, only k = 2 and 3 land, in piece[0] and piece[1].
      if (place >= at && place < end)
        piece[place - at] = static_cast<std::uint8_t>(edit.after >> (24 - 8 * k));
    }
  }
}

}  // namespace orvane
