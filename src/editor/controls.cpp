// The one order of the "Change To:" list (see controls.h).
#include "editor/controls.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace orvane::editor {

int CompareChoiceTexts(std::string_view a, std::string_view b) {
  // Labels share long prefixes ("[Weapons] ..."): equal bytes are skipped whole, eight at a
  // time, and only where the bytes differ is letter case looked at.
  const auto fold = [](char c) {
    return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  };
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n) {
    for (std::uint64_t wa = 0, wb = 0; i + sizeof wa <= n; i += sizeof wa) {
      std::memcpy(&wa, a.data() + i, sizeof wa);
      std::memcpy(&wb, b.data() + i, sizeof wb);
      if (wa != wb)
        break;
    }
    while (i < n && a[i] == b[i])
      ++i;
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
