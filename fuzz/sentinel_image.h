// The map that is open before each load in the load targets, so that a failed load can be seen
// to leave the open map exactly as it was.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "map/map_image.h"

namespace orvane::fuzz {

inline constexpr std::uint32_t kSentinelSize = 2100;

inline void LoadSentinel(MapImage& image) {
  auto* block = static_cast<std::uint8_t*>(std::malloc(kSentinelSize));
  for (std::uint32_t i = 0; i < kSentinelSize; ++i)
    block[i] = static_cast<std::uint8_t>(i * 31);
  image.Adopt(block, kSentinelSize);
}

inline bool IsSentinel(const MapImage& image) {
  if (image.Size() != kSentinelSize)
    return false;
  for (std::uint32_t i = 0; i < kSentinelSize; ++i) {
    if (image.Data()[i] != static_cast<std::uint8_t>(i * 31))
      return false;
  }
  return true;
}

}  // namespace orvane::fuzz
