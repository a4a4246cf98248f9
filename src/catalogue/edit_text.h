// What an edit of a map says to people, in the catalogue's words: the window's undo steps and
// pending changes, and orvane-cli's refusals, all word an edit so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

class CProfileFile;

// The text of an edit: the item's key, ": ", what the place held, " -> ", what it gets, e.g.
// "Carbine: [Weapons] Sidearm -> [Vehicles] Rover". Each side is a choice label, or the value
// text ("0X%08X") of an identifier no entry carries.
std::string EditText(std::string_view key, std::string_view from, std::string_view to);

// A side of an edit's text: the choice label of the first entry of `profile` carrying
// `identifier`, else its value text.
std::string IdentifierLabel(CProfileFile& profile, std::uint32_t identifier);

}  // namespace orvane
