// The map image: a map file held in memory in its expanded form, the 2048-byte header followed
// by the uncompressed body, and the fixed layout of that header.
//
// The header's own fields are little-endian; the item identifiers stored in the body (at offsets
// counted from the image's first byte, header included) are big-endian. Each keeps its own order.
// The editor and the command-line tool each own one MapImage; only loading replaces its block.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane {

// The names of these constants, of ByteSwap32, of MapImage and of its ReadMapDword and
// WriteMapDword keep their form on purpose: every description of the map uses them.
inline constexpr std::uint32_t kMapHeaderSize = 2048;
inline constexpr std::array<std::uint8_t, 4> kMapMagic = {'d', 'a', 'e', 'h'};
inline constexpr std::uint32_t kExpandedLengthOffset = 8;
inline constexpr std::uint32_t kMapNameOffset = 32;
inline constexpr std::uint32_t kSizeClassOffset = 96;

// Image length of a compressed map, by the size class in its header.
inline constexpr std::array<std::uint32_t, 3> kExpandedSizes = {0x11600000u, 0x2F00000u,
                                                                0x2300000u};

// ByteSwap32: the four bytes of `value` in reverse order.
constexpr std::uint32_t ByteSwap32(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
         (value << 24);
}

// The big-endian 32-bit value at `p`: the order of the identifiers stored in the body (and of
// zlib's checksum).
constexpr std::uint32_t ReadBe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// Stores `value` at `p`, most significant byte first.
constexpr void WriteBe32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value >> 24);
  p[1] = static_cast<std::uint8_t>(value >> 16);
  p[2] = static_cast<std::uint8_t>(value >> 8);
  p[3] = static_cast<std::uint8_t>(value);
}

// Reads the little-endian 32-bit header field at `p`.
constexpr std::uint32_t ReadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

class MapImage {
 public:
  MapImage() = default;
  ~MapImage();
  MapImage(MapImage&& other) noexcept;
  MapImage& operator=(MapImage&& other) noexcept;
  MapImage(const MapImage&) = delete;
  MapImage& operator=(const MapImage&) = delete;

  // A map counts as loaded once a load has succeeded; the save commands test exactly this.
  bool IsLoaded() const { return g_pMapData != nullptr; }
  const std::uint8_t* Data() const { return g_pMapData; }
  std::uint8_t* Data() { return g_pMapData; }
  std::uint32_t Size() const { return g_nMapSize; }

  // True when the four bytes from `offset` lie wholly inside the image, computed without
  // overflow. Callers test this before ReadMapDword and WriteMapDword.
  bool HoldsDword(std::uint32_t offset) const {
    return g_nMapSize >= 4 && offset <= g_nMapSize - 4;
  }

  // ReadMapDword: the big-endian 32-bit value at image byte `offset`.
  // Precondition: HoldsDword(offset).
  std::uint32_t ReadMapDword(std::uint32_t offset) const;
  // How many times ReadMapDword has read this image, so that a test can hold an operation to
  // the reads it costs. A move leaves each image its own count.
  std::uint64_t DwordReads() const { return m_nDwordReads; }

  // WriteMapDword: stores `value` at image byte `offset`, most significant byte first. Only the
  // image changes. Precondition: HoldsDword(offset).
  void WriteMapDword(std::uint32_t offset, std::uint32_t value);

  // The map name: the bytes from offset 32 up to the first NUL, or up to offset 96 (the next
  // field) when there is none before it. Valid until the image next changes its block.
  std::string_view MapName() const;

  // Header fields, for reports; 0 when the image is shorter than the header.
  std::uint32_t ExpandedLength() const;
  std::uint32_t SizeClass() const;

  // The bytes that followed the compressed stream in the file this image was loaded from; empty
  // for a plain file. They are no part of the image, but a compressed save writes them back after
  // the new stream, so that nothing of the file is lost.
  const std::vector<std::uint8_t>& TrailingBytes() const { return m_vTrailingBytes; }

  // Takes ownership of `block` (from std::malloc or std::calloc, `size` bytes long or longer) as
  // the new image, releasing the old block, with `trailing` as its trailing bytes. Loading is the
  // only caller outside tests.
  void Adopt(std::uint8_t* block, std::uint32_t size, std::vector<std::uint8_t> trailing = {});

 private:
  // g_pMapData and g_nMapSize keep the form of their names on purpose: they are the names every
  // description of the map image uses. Don't rename them to member style.
  std::uint8_t* g_pMapData = nullptr;  // null until the first successful load
  std::uint32_t g_nMapSize = 0;
  std::vector<std::uint8_t> m_vTrailingBytes;
  // A tally only: one thread at a time reads an image.
  mutable std::uint64_t m_nDwordReads = 0;
};

}  // namespace orvane
