// The windows' shared texts (see window_texts.h).
#include "editor/window_texts.h"

#include <algorithm>

namespace orvane::editor {

namespace {

char Fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string AboutText(std::string_view version) {
  return "Orvane " + std::string(version) + "\n\nChanges which item a map places at a given spot.";
}

std::string RecentMenuLabel(std::size_t index, std::string_view shownPath) {
  std::string label = index + 1 < 10 ? "&" + std::to_string(index + 1) : "1&0";
  label += ' ';
  for (const char c : shownPath) {
    if (c == '&')
      label += '&';
    label += c;
  }
  return label;
}

std::string MissingRecentMapText(std::string_view shownPath) {
  return "The map " + std::string(shownPath) +
         " is no longer there; it was removed from the recent maps.";
}

std::string PendingChangesSummary(std::size_t count) {
  if (count == 0)
    return "No place differs from the file.";
  if (count == 1)
    return "1 place differs from the file.";
  return std::to_string(count) + " places differ from the file.";
}

bool ChoiceMatchesSearch(std::string_view needle, std::string_view text) {
  if (needle.empty())
    return true;
  const auto at = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                              [](char a, char b) { return Fold(a) == Fold(b); });
  return at != text.end();
}

}  // namespace orvane::editor
