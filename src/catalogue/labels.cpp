// The labels and texts of a place, kept in one place so that the window and the command-line
// tool can never disagree on a category, a value or a label.
#include "catalogue/labels.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace orvane {

int CategoryImage(std::string_view section) {
  struct Stem {
    std::array<std::string_view, 3> spellings;
    int image;
  };
  // Only these three spellings of each stem match, byte for byte: "Weapons" gets the weapon image,
  // but "wEAP" falls through to the other image, although catalogue lookups ignore ASCII case.
  static constexpr std::array<Stem, 4> kStems = {{
      {{"weap", "Weap", "WEAP"}, g_nImageWeapon},
      {{"vehi", "Vehi", "VEHI"}, g_nImageVehicle},
      {{"equi", "Equi", "EQUI"}, g_nImageEquipment},
      {{"proj", "Proj", "PROJ"}, g_nImageProjectile},
  }};
  if (section.size() < 4)
    return g_nImageOther;
  const std::string_view head = section.substr(0, 4);
  for (const Stem& stem : kStems) {
    for (const std::string_view spelling : stem.spellings) {
      if (head == spelling)
        return stem.image;
    }
  }
  return g_nImageOther;
}

std::string ChoiceLabel(std::string_view section, std::string_view key) {
  std::string label;
  // The 3 counts "[", "]" and the blank.
  label.reserve(section.size() + key.size() + 3);
  label.append("[").append(section).append("] ").append(key);
  return label;
}

std::optional<ChoiceParts> SplitChoiceLabel(std::string_view label) {
  const std::size_t close = label.find(']');
  // With "]" at 0, close - 1 below would wrap round and take the whole rest as the section.
  if (close == std::string_view::npos || close == 0)
    return std::nullopt;
  ChoiceParts parts;
  parts.section = std::string(label.substr(1, close - 1));
  // substr throws when it starts past the end. "[weap]" has size 6 and close 5, so 7 > 6 leaves
  // the key empty.
  if (close + 2 <= label.size())
    parts.key = std::string(label.substr(close + 2));
  return parts;
}

// The result is a view into the caller's text, which must outlive it.
std::string_view RecoverItemName(std::string_view label) {
  const std::size_t arrow = label.find(" ->");
  if (arrow == std::string_view::npos || arrow == 0)
    return label;
  return label.substr(0, arrow);
}

std::string FormatValueText(std::uint32_t value) {
  // Ten characters, "0X" and eight digits, plus snprintf's terminating zero, which the returned
  // string leaves out: 26 gives "0X0000001A".
  std::array<char, 11> text{};
  std::snprintf(text.data(), text.size(), "0X%08X", static_cast<unsigned>(value));
  return std::string(text.data(), 10);
}

std::string FormatOffsetText(std::uint32_t offset) {
  std::array<char, 11> text{};
  std::snprintf(text.data(), text.size(), "0x%08X", static_cast<unsigned>(offset));
  return std::string(text.data(), 10);
}

}  // namespace orvane
