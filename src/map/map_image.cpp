/*
 * Owns one heap block holding a map's bytes, together with its length and the bytes that trailed
 * the compressed stream. Adopt and the two moves replace these three together, so a null block
 * goes with size 0. The readers work straight on the block and rely on that size for their bounds.
 */
#include "map/map_image.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/platform.h"

namespace orvane {

// A large image's pages are handed back on several threads (platform::FreeLargeBlock).
MapImage::~MapImage() {
  platform::FreeLargeBlock(g_pMapData, g_nMapSize);
}

MapImage::MapImage(MapImage&& other) noexcept
    : g_pMapData(std::exchange(other.g_pMapData, nullptr)),
      g_nMapSize(std::exchange(other.g_nMapSize, 0)),
      m_vTrailingBytes(std::exchange(other.m_vTrailingBytes, {})) {}

MapImage& MapImage::operator=(MapImage&& other) noexcept {
  // Without this test a self-move would free the block and then keep pointing at it.
  if (this != &other) {
    platform::FreeLargeBlock(g_pMapData, g_nMapSize);
    g_pMapData = std::exchange(other.g_pMapData, nullptr);
    g_nMapSize = std::exchange(other.g_nMapSize, 0);
    m_vTrailingBytes = std::exchange(other.m_vTrailingBytes, {});
  }
  return *this;
}

std::uint32_t MapImage::ReadMapDword(std::uint32_t offset) const {
  assert(HoldsDword(offset));
  ++m_nDwordReads;
  return ReadBe32(g_pMapData + offset);
}

void MapImage::WriteMapDword(std::uint32_t offset, std::uint32_t value) {
  assert(HoldsDword(offset));
  WriteBe32(g_pMapData + offset, value);
}

std::string_view MapImage::MapName() const {
  // An image of 32 bytes or fewer has no name byte, and the subtraction for the room would wrap.
  if (g_nMapSize <= kMapNameOffset)
    return {};
  const std::uint32_t end = g_nMapSize < kSizeClassOffset ? g_nMapSize : kSizeClassOffset;
  const char* first = reinterpret_cast<const char*>(g_pMapData) + kMapNameOffset;
  // A full header gives 96 - 32 = 64 bytes; a 40-byte image gives 8.
  const std::size_t room = end - kMapNameOffset;
  const void* nul = std::memchr(first, '\0', room);
  return {first,
          nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - first) : room};
}

std::uint32_t MapImage::ExpandedLength() const {
  return g_nMapSize >= kMapHeaderSize ? ReadLe32(g_pMapData + kExpandedLengthOffset) : 0;
}

std::uint32_t MapImage::SizeClass() const {
  return g_nMapSize >= kMapHeaderSize ? ReadLe32(g_pMapData + kSizeClassOffset) : 0;
}

// The old block is freed first, so `block` must not be the one already held.
void MapImage::Adopt(std::uint8_t* block, std::uint32_t size, std::vector<std::uint8_t> trailing) {
  platform::FreeLargeBlock(g_pMapData, g_nMapSize);
  g_pMapData = block;
  g_nMapSize = block != nullptr ? size : 0;
  m_vTrailingBytes = block != nullptr ? std::move(trailing) : std::vector<std::uint8_t>{};
}

}  // namespace orvane
