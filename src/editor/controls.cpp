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

}  // namespace orvane::editor
