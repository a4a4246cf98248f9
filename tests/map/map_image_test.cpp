/*
 * Tests big-endian dword access, dword bounds, name reading and moves on small map images built in
 * memory, with no file involved. Most cases take their image from one helper that zero-fills a
 * block, so a test states only the leading bytes it cares about.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "map/map_image.h"

namespace orvane {
namespace {

// `size` must be at least the number of bytes given, since the copy is unchecked; the rest of the
// block stays zero from calloc.
MapImage ImageOf(std::initializer_list<std::uint8_t> bytes, std::size_t size) {
  auto* block = static_cast<std::uint8_t*>(std::calloc(size, 1));
  std::copy(bytes.begin(), bytes.end(), block);
  MapImage image;
  image.Adopt(block, static_cast<std::uint32_t>(size));
  return image;
}

TEST(ByteSwap32, ReversesTheFourBytes) {
  EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);
  EXPECT_EQ(ByteSwap32(ByteSwap32(0xA1B2C3D4u)), 0xA1B2C3D4u);
  EXPECT_EQ(ByteSwap32(0x000000FFu), 0xFF000000u);
}

TEST(MapImage, DwordsAreBigEndianAtImageOffsets) {
  MapImage image = ImageOf({0, 0, 1, 2}, 100);
  EXPECT_EQ(image.ReadMapDword(0), 0x00000102u);
  image.WriteMapDword(10, 0x0A0B0C0Du);
  EXPECT_EQ(std::memcmp(image.Data() + 10, "\x0A\x0B\x0C\x0D", 4), 0);
  EXPECT_EQ(image.ReadMapDword(10), 0x0A0B0C0Du);
  // The little-endian word there, swapped, is the same value.
  std::uint32_t le = 0;
  // Offset 10 is not a multiple of 4, so memcpy avoids a misaligned read.
  std::memcpy(&le, image.Data() + 10, 4);
  EXPECT_EQ(ByteSwap32(le), 0x0A0B0C0Du);
}

TEST(MapImage, HoldsDwordBoundsWithoutOverflow) {
  const MapImage image = ImageOf({}, 100);
  EXPECT_TRUE(image.HoldsDword(0));
  EXPECT_TRUE(image.HoldsDword(96));
  // The last dword of 100 bytes starts at 96. In 32 bits 0xFFFFFFFC + 4 wraps to 0, so a bound
  // tested as offset + 4 <= size would accept it.
  for (std::uint32_t offset : {97u, 98u, 99u, 100u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
    EXPECT_FALSE(image.HoldsDword(offset)) << offset;
  }
  // Here an unsigned size - 4 would wrap to a huge limit.
  const MapImage tiny = ImageOf({}, 3);
  EXPECT_FALSE(tiny.HoldsDword(0));
  const MapImage empty;
  EXPECT_FALSE(empty.HoldsDword(0));
  EXPECT_FALSE(empty.IsLoaded());
}

TEST(MapImage, MapNameEndsAtNulOrAtOffset96) {
  MapImage image = ImageOf({}, kMapHeaderSize);
  EXPECT_EQ(image.MapName(), "");  // NUL at offset 32
  std::memcpy(image.Data() + kMapNameOffset, "canyon01", 8);
  EXPECT_EQ(image.MapName(), "canyon01");
  // Fills all 64 name bytes, leaving no NUL to stop at.
  std::memset(image.Data() + kMapNameOffset, 'x', kSizeClassOffset - kMapNameOffset);
  image.Data()[kSizeClassOffset] = 'y';  // the size class, not part of the name
  EXPECT_EQ(image.MapName(), std::string(64, 'x'));
}

TEST(MapImage, MoveHandsOverTheBlock) {
  MapImage a = ImageOf({1, 2, 3, 4}, 8);
  MapImage b = std::move(a);
  EXPECT_FALSE(a.IsLoaded());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  EXPECT_EQ(a.Size(), 0u);
  EXPECT_EQ(b.Size(), 8u);
  EXPECT_EQ(b.ReadMapDword(0), 0x01020304u);
}

}  // namespace
}  // namespace orvane
