// How a place is named on screen: its category's image, the choice label and its split, the item
// name recovered from a tree label, and the value and offset texts.
//
// The windows, the CLI and the notes written to disk all make their labels here, so a label a
// user picks always splits back into the section and key it was made from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Tree image indices, in the order the window adds its images. These names and CategoryImage
// keep their form on purpose (the g_n prefix included): every description of the tree uses them.
inline constexpr int g_nImageArrow = 0;
inline constexpr int g_nImageProjectile = 1;
inline constexpr int g_nImageEquipment = 2;
inline constexpr int g_nImageWeapon = 3;
inline constexpr int g_nImageVehicle = 4;
inline constexpr int g_nImageOther = 5;

// CategoryImage: the image of a section and its items, chosen by the name's first four bytes.
int CategoryImage(std::string_view section);

// The choice label "[%s] %s" and its split: the section runs from the second character to the
// first "]", the key is what follows that "]" and one more character. nullopt when there is no
// "]" after the first character.
std::string ChoiceLabel(std::string_view section, std::string_view key);
struct ChoiceParts {
  std::string section;
  std::string key;
};
std::optional<ChoiceParts> SplitChoiceLabel(std::string_view label);

// The item name of a tree label: the text before its first " ->", unless that is at the start.
std::string_view RecoverItemName(std::string_view label);

// The value text "0X%08X".
std::string FormatValueText(std::uint32_t value);

// A number as the catalogue writes it and as offsets are shown, "0x%08X".
std::string FormatOffsetText(std::uint32_t offset);

}  // namespace orvane
