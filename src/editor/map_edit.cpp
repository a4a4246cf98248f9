// The edit type's functions (see map_edit.h).
#include "editor/map_edit.h"

#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/item_report.h"

namespace orvane::editor {
namespace {

EditApply Write(MapImage& image, std::uint32_t offset, std::uint32_t expected,
                std::uint32_t value) {
  // Must come first: the read below needs all four bytes inside the image.
  if (!image.HoldsDword(offset))
    return EditApply::OutOfRange;
  // An edit from 5 to 9 applied twice is refused the second time, since the place then holds 9,
  // not 5.
  if (image.ReadMapDword(offset) != expected)
    return EditApply::NotAsBefore;
  image.WriteMapDword(offset, value);
  return EditApply::Applied;
}

}  // namespace

MapEdit MakeEdit(const MapImage& image, std::uint32_t offset, std::uint32_t after,
                 std::string text) {
  // `before` is fixed here, so if the place changes before ApplyEdit runs, the edit is refused.
  return MapEdit{offset, image.ReadMapDword(offset), after, std::move(text)};
}

std::string EditText(std::string_view key, std::string_view from, std::string_view to) {
  std::string text(key);
  text += ": ";
  text += from;
  text += " -> ";
  text += to;
  return text;
}

std::string IdentifierLabel(CProfileFile& profile, std::uint32_t identifier) {
  // Several entries may carry one identifier; the first names it, even when the user picked
  // another.
  const std::vector<ChoiceParts> carriers = EntriesCarrying(profile, identifier);
  return carriers.empty() ? FormatValueText(identifier)
                          : ChoiceLabel(carriers.front().section, carriers.front().key);
}

EditApply ApplyEdit(MapImage& image, const MapEdit& edit) {
  return Write(image, edit.offset, edit.before, edit.after);
}

// Swaps the two values: undoing 5 to 9 expects 9 and writes 5. Edits whose bytes overlap must
// therefore be reverted newest first.
EditApply RevertEdit(MapImage& image, const MapEdit& edit) {
  return Write(image, edit.offset, edit.after, edit.before);
}

}  // namespace orvane::editor
