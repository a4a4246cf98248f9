// The EDIT argument of `set`: "[S] K=[S2] K2", the item [S] K and the entry whose identifier is
// written at that item's offset, or "[S] K=0x<identifier>", a raw identifier no entry needs to
// carry (for trying an item the catalogue does not name yet).
//
// The form is checked before the map is even opened, so that a typing error costs nothing; whether
// the names exist is the catalogue's business (ResolveEdit, against the catalogue's model).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue_model.h"
#include "catalogue/labels.h"
#include "map/map_edit.h"
#include "map/map_image.h"

namespace orvane::cli {

struct EditArg {
  std::string text;  // the argument as given, for messages
  ChoiceParts item;  // [S] K
  // The target: the entry [S2] K2, or a raw identifier; exactly one is set.
  std::optional<ChoiceParts> target;
  std::optional<std::uint32_t> identifier;
  // The target as the messages name it: the label "[S2] K2" (names trimmed) or the value text
  // "0X%08X" of the identifier.
  std::string targetLabel;
};

// ParseEdit: blanks count as the catalogue reader counts them: around the whole text, around the
// names and around "=" they are dropped, and none is needed after a "]". The item's section runs
// from after the leading "[" to the first "]", its key from after that "]" to the first "=".
// After the "=" comes a choice label, split as the window splits one (its section to the first
// "]", its key the rest), or "0x" (or "0X") and one to eight hexadecimal digits. nullopt when the
// text does not have this form or a name is empty (a catalogue has no empty names).
std::optional<EditArg> ParseEdit(std::string_view text);

// ResolveEdit: one EDIT as an edit of `image`: its place and the identifier it gets. A key listed
// more than once in its section is what the window makes of it: every lookup gives its first
// line's value, so that line's place is written, or that line's identifier; a note on standard
// error says so. What the place holds (`before`) and the text are left to whoever applies it,
// since only then is the place read (by MakeEdit); `image` is asked only for its size. nullopt
// after a diagnostic naming the EDIT when its item or entry is missing, lacks a usable value, or
// the item's four bytes do not lie inside `image`.
std::optional<MapEdit> ResolveEdit(const EditArg& edit, const CatalogueModel& catalogue,
                                   const MapImage& image);

}  // namespace orvane::cli
