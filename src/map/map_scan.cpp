// The search compares 16 candidate offsets at a time with SSE2 where the compiler offers it (every
// x86-64 build, the Windows one included); elsewhere the same comparison runs byte by byte. The
// difference scan lets memcmp (the C library's vectorised compare) skip equal stretches and looks
// at single places only inside a stretch that differs.
#include "map/map_scan.h"

#include <algorithm>
#include <cstring>

#include "map/map_image.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {
namespace {

bool HoldsAt(const std::uint8_t* p, const std::uint8_t (&bytes)[4]) {
  return p[0] == bytes[0] && p[1] == bytes[1] && p[2] == bytes[2] && p[3] == bytes[3];
}

// How many bits a mask word has below its lowest set bit.
int LowestBit(unsigned mask) {
  return __builtin_ctz(mask);
}

}  // namespace

void FindDword(const std::uint8_t* data, std::uint32_t size, std::uint32_t value,
               ScanAlignment alignment, const OffsetFn& hit) {
  if (data == nullptr || size < 4)
    return;
  std::uint8_t bytes[4];
  WriteBe32(bytes, value);
  const std::uint32_t last = size - 4;  // the last offset whose four bytes lie inside
  std::uint32_t offset = 0;
#if defined(__SSE2__)
  // A block of 16 offsets reads 19 bytes: it may start only up to size - 19.
  if (size >= 19) {
    const std::uint32_t blockEnd = size - 19;
    if (alignment == ScanAlignment::Any) {
      const __m128i b0 = _mm_set1_epi8(static_cast<char>(bytes[0]));
      const __m128i b1 = _mm_set1_epi8(static_cast<char>(bytes[1]));
      const __m128i b2 = _mm_set1_epi8(static_cast<char>(bytes[2]));
      const __m128i b3 = _mm_set1_epi8(static_cast<char>(bytes[3]));
      for (; offset <= blockEnd; offset += 16) {
        const std::uint8_t* p = data + offset;
        const auto load = [p](int at) {
          return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        };
        const __m128i same =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load(0), b0), _mm_cmpeq_epi8(load(1), b1)),
                          _mm_and_si128(_mm_cmpeq_epi8(load(2), b2), _mm_cmpeq_epi8(load(3), b3)));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(same));
        while (mask != 0) {
          hit(offset + static_cast<std::uint32_t>(LowestBit(mask)));
          mask &= mask - 1;
        }
      }
    } else {
      std::uint32_t stored;  // the four bytes as memory holds them
      std::memcpy(&stored, bytes, 4);
      const __m128i wanted = _mm_set1_epi32(static_cast<int>(stored));
      for (; offset <= blockEnd; offset += 16) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
        // One bit per byte; the lowest bit of each 4-bit group tells its word.
        auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(words, wanted))) & 0x1111u;
        while (mask != 0) {
          hit(offset + static_cast<std::uint32_t>(LowestBit(mask)));
          mask &= mask - 1;
        }
      }
    }
  }
#endif
  const std::uint32_t step = alignment == ScanAlignment::Four ? 4 : 1;
  for (; offset <= last; offset += step) {
    if (HoldsAt(data + offset, bytes))
      hit(offset);
    if (last - offset < step)
      break;
  }
}

void DifferingDwords(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t length,
                     const OffsetFn& differs) {
  if (a == nullptr || b == nullptr)
    return;
  constexpr std::uint32_t kStretch = 4096;
  const std::uint32_t whole = length - length % 4;  // the bytes of whole places
  for (std::uint32_t start = 0; start < whole;) {
    const std::uint32_t span = std::min(kStretch, whole - start);
    if (std::memcmp(a + start, b + start, span) != 0) {
      for (std::uint32_t offset = start; offset < start + span; offset += 4) {
        if (std::memcmp(a + offset, b + offset, 4) != 0)
          differs(offset);
      }
    }
    start += span;
  }
}

}  // namespace orvane
