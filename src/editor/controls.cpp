// The one order of the "Change To:" list (see controls.h).
#include "editor/controls.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace orvane::editor {

int CompareChoiceTexts(std::string_view a, std::string_view b) {
  // Labels share long prefixes ("[Weapons] ..."): equal bytes are skipped whole and only where
  // the bytes differ is letter case looked at.
  const auto fold = [](char c) {
    return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  };
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n) {
    const auto differ = std::mismatch(a.begin() + static_cast<std::ptrdiff_t>(i),
                                      a.begin() + static_cast<std::ptrdiff_t>(n),
                                      b.begin() + static_cast<std::ptrdiff_t>(i));
    i = static_cast<std::size_t>(differ.first - a.begin());
    if (i == n)
      break;
    const unsigned char ca = fold(a[i]);
    const unsigned char cb = fold(b[i]);
    if (ca != cb)
      return ca < cb ? -1 : 1;
    ++i;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string UnsavedChangesQuestion(IPrompts::UnsavedContext context, std::string_view path) {
  // The file's name, as Windows and POSIX paths alike end in it.
  const std::size_t cut = path.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  std::string text = name.empty() ? std::string("The map") : "The map " + std::string(name);
  text += context == IPrompts::UnsavedContext::Opening
              ? " has unsaved changes. Save them before opening another map?"
              : " has unsaved changes. Save them before closing?";
  return text;
}

}  // namespace orvane::editor
