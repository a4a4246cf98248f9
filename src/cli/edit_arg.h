// The EDIT argument of `set`: "[S] K=[S2] K2", the item [S] K and the entry whose identifier is
// written at that item's offset.
//
// The form is checked before the map is even opened, so that a typing error costs nothing; whether
// the names exist is the catalogue's business (ResolveEdit in set_command.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"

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

}  // namespace orvane::cli
