// The EDIT argument of `set`: "[S] K=[S2] K2", the item [S] K and the entry whose identifier is
// written at that item's offset.
//
// The form is checked before the map is even opened, so that a typing error costs nothing; whether
// the names exist is the catalogue's business (ResolveEdit, against an EntryIndex built once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/profile_file.h"
#include "map/map_edit.h"
#include "map/map_image.h"

namespace orvane::cli {

struct EditArg {
  std::string text;    // the argument as given, for messages
  ChoiceParts item;    // [S] K
  ChoiceParts target;  // [S2] K2
  std::string targetLabel;
};

// ParseEdit: the section runs from after the leading "[" to the first "]", which a blank
// follows; the key from after that blank to the first "="; the rest is the target label, which
// must itself be a choice label "[S2] K2" (it is split by the catalogue's own rule and must
// rebuild to the same text). nullopt when the text does not have this form.
std::optional<EditArg> ParseEdit(std::string_view text);

enum class EntryFind { Found, Missing, Repeated };

struct FoundEntry {
  EntryFind find = EntryFind::Missing;
  std::size_t occurrences = 0;
  std::string value;  // the value as the reader looks it up
};

// The parsed catalogue indexed by section and key once, so that finding an EDIT's two entries
// costs the same however long the catalogue is: a whole run stays linear in EDITs plus lines.
// It refers to `sections`, which must outlive it unchanged.
class EntryIndex {
 public:
  explicit EntryIndex(const std::vector<ProfileSection>& sections);

  // The entry named `parts`, names matched as the reader matches them (ASCII case ignored);
  // Repeated when its section lists the key more than once.
  FoundEntry Find(const ChoiceParts& parts) const;

 private:
  struct Keys {
    const ProfileSection* section = nullptr;
    std::unordered_map<std::string, std::size_t, NoCaseHash, NoCaseEqual> occurrences;
  };
  std::unordered_map<std::string, Keys, NoCaseHash, NoCaseEqual> m_sections;
};

// ResolveEdit: one EDIT as an edit of `image`: its place and the identifier it gets. What the
// place holds (`before`) and the text are left to whoever applies it, since only then is the
// place read (by MakeEdit); `image` is asked only for its size. nullopt after a
// diagnostic naming the EDIT when its item or entry is missing or listed twice, lacks a usable
// value, or the item's four bytes do not lie inside `image`.
std::optional<MapEdit> ResolveEdit(const EditArg& edit, const EntryIndex& index,
                                   const MapImage& image);

}  // namespace orvane::cli
