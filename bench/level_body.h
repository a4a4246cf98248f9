// Synthetic map bodies for the benchmarks.
//
// Real maps cannot be shipped, so the benchmarks use bodies with their mix: runs of zero bytes
// (40 % of the body), runs of small records (30 %) and runs of random bytes (30 %), run lengths
// of 64 bytes to 4 KiB. A fixed seed makes every machine time the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/map_image.h"

namespace orvane::bench {

inline constexpr std::uint64_t kBodySeed = 0x0A7E'5EED;

// splitmix64: fast, and fully defined by its seed on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : m_nState(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t m_nState;
};

// Fills `length` bytes at `out` with a level-like body.
inline void FillLevelLikeBody(std::uint8_t* out, std::size_t length,
                              std::uint64_t seed = kBodySeed) {
  Random random(seed);
  std::size_t i = 0;
  while (i < length) {
    const std::uint64_t pick = random.Next();
    const std::size_t run = std::min<std::size_t>(length - i, 64 + (pick >> 32) % 4033);
    const unsigned kind = static_cast<unsigned>(pick % 10);
    if (kind < 4) {
      std::fill(out + i, out + i + run, std::uint8_t{0});
    } else if (kind < 7) {
      // Records of 16 bytes: a few fields that vary a little, like positions and identifiers.
      const std::uint64_t base = random.Next();
      for (std::size_t k = 0; k < run; ++k) {
        const auto field = static_cast<unsigned>(k % 16);
        out[i + k] =
            static_cast<std::uint8_t>((base >> (field * 4)) + (field < 4 ? random.Next() % 8 : 0));
      }
    } else {
      std::size_t k = 0;
      for (; k + 8 <= run; k += 8) {
        const std::uint64_t r = random.Next();
        for (unsigned b = 0; b < 8; ++b)
          out[i + k + b] = static_cast<std::uint8_t>(r >> (8 * b));
      }
      const std::uint64_t r = random.Next();
      for (unsigned b = 0; k < run; ++k, ++b)
        out[i + k] = static_cast<std::uint8_t>(r >> (8 * b));
    }
    i += run;
  }
}

// A whole plain map image of size class `sizeClass`: a header whose expanded length is the
// class's image length, then a level-like body.
inline std::vector<std::uint8_t> MakeLevelLikeImage(std::uint32_t sizeClass,
                                                    std::uint64_t seed = kBodySeed) {
  const std::uint32_t length = kExpandedSizes[sizeClass];
  std::vector<std::uint8_t> image(length, 0);
  for (std::size_t i = 0; i < kMapMagic.size(); ++i)
    image[i] = kMapMagic[i];
  const auto putLe32 = [&](std::size_t at, std::uint32_t v) {
    for (unsigned b = 0; b < 4; ++b)
      image[at + b] = static_cast<std::uint8_t>(v >> (8 * b));
  };
  putLe32(kExpandedLengthOffset, length);
  const char name[] = "benchmark";
  for (std::size_t i = 0; i < sizeof name; ++i)
    image[kMapNameOffset + i] = static_cast<std::uint8_t>(name[i]);
  putLe32(kSizeClassOffset, sizeClass);
  FillLevelLikeBody(&image[kMapHeaderSize], length - kMapHeaderSize, seed);
  return image;
}

}  // namespace orvane::bench
