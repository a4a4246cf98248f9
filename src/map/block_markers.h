// The search for `00 00 FF FF`, the end of an empty stored block, where a piece of an
// independent-block stream may begin (parallel_inflate.cpp). A header of its own so that the
// tests hold each platform's search to the plain definition.
//
// Linux searches with the C library's memchr, which is vectorised there. The Windows build runs
// under Wine's msvcrt, whose memchr goes a byte at a time: about 0.05 s of the reader's
// time on a 100 MB body, on the one thread that every piece waits for. There SSE2 tests sixteen
// starts at once. Both give every marker in order; markers cannot overlap (a second one would
// need a zero where the first has FF), so no rule is needed for which of two to take.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(_WIN32) && defined(__SSE2__)
#include <emmintrin.h>
#define ORVANE_MARKERS_SSE2 1
#else
#define ORVANE_MARKERS_SSE2 0
#endif

namespace orvane {

// Calls `found(start)` with the place after each `00 00 FF FF` that begins in [lo, hi) and lies
// wholly before `end`, in order, until `found` says false. False when it was stopped so.
template <typename Found>
bool ScanMarkers(const std::uint8_t* data, std::uint32_t lo, std::uint32_t hi, std::uint32_t end,
                 Found found) {
  if (end < 4)
    return true;
  hi = std::min(hi, end - 3);
  std::uint32_t at = lo;
#if ORVANE_MARKERS_SSE2
  // Sixteen starts at a time while all their four bytes lie before `end`: start at + 15 < hi.
  const __m128i zeros = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(-1);
  while (hi >= 16 && at <= hi - 16) {
    const auto* p = reinterpret_cast<const __m128i*>(data + at);
    const __m128i first = _mm_cmpeq_epi8(_mm_loadu_si128(p), zeros);
    const __m128i second =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1)), zeros);
    const __m128i third =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 2)), ones);
    const __m128i fourth =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 3)), ones);
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_and_si128(first, second), _mm_and_si128(third, fourth))));
    while (bits != 0) {
      const auto offset = static_cast<std::uint32_t>(__builtin_ctz(bits));
      if (!found(at + offset + 4))
        return false;
      bits &= bits - 1;
    }
    at += 16;
  }
#endif
  while (at < hi) {
    const void* zero = std::memchr(data + at, 0, hi - at);
    if (zero == nullptr)
      break;
    at = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(zero) - data);
    if (data[at + 1] == 0 && data[at + 2] == 0xFF && data[at + 3] == 0xFF) {
      if (!found(at + 4))
        return false;
      at += 4;  // the marker cannot overlap itself
    } else {
      ++at;
    }
  }
  return true;
}

}  // namespace orvane
