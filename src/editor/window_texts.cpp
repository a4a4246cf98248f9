// Texts around the places (see window_texts.h).
#include "editor/window_texts.h"

#include <algorithm>

namespace orvane::editor {

std::string RecentMapLabel(std::size_t index, std::string_view shownPath) {
  // The tenth row's mnemonic is its "0", as menus number them; past ten there is none.
  std::string label = index < 9    ? "&" + std::to_string(index + 1)
                      : index == 9 ? std::string("1&0")
                                   : std::to_string(index + 1);
  label += ' ';
  for (const char c : shownPath) {
    if (c == '&')
      label += "&&";
    else
      label += c;
  }
  return label;
}

std::string MissingRecentMapText(std::string_view shownPath) {
  return "The map " + std::string(shownPath) +
         " is no longer there; it was removed from the recent maps.";
}

std::string PendingChangesSummary(std::size_t places) {
  if (places == 0)
    return "No place differs from the file.";
  if (places == 1)
    return "1 place differs from the file.";
  return std::to_string(places) + " places differ from the file.";
}

std::string AboutText(std::string_view version) {
  return "Orvane " + std::string(version) + "\n\nChanges which item a map places at a given spot.";
}

bool ChoiceMatchesSearch(std::string_view needle, std::string_view text) {
  const auto fold = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const auto at = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                              [&fold](char a, char b) { return fold(a) == fold(b); });
  return needle.empty() || at != text.end();
}

}  // namespace orvane::editor
