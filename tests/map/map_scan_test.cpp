// The whole-image scans against a byte-by-byte reading of the same bytes: hits at every
// alignment and at both ends, the block edges of the vectorised search, and differences in and
// past the last whole place.
#include "map/map_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/test_support.h"

namespace orvane {
namespace {

using Offsets = std::vector<std::uint32_t>;

Offsets Find(const test::Bytes& bytes, std::uint32_t value, ScanAlignment alignment,
             std::uint32_t size) {
  Offsets hits;
  FindDword(bytes.data(), size, value, alignment, [&](std::uint32_t at) { hits.push_back(at); });
  return hits;
}

// The answer read byte by byte.
Offsets Expected(const test::Bytes& bytes, std::uint32_t value, ScanAlignment alignment,
                 std::uint32_t size) {
  Offsets hits;
  for (std::uint32_t at = 0; at + 4 <= size; ++at) {
    if (alignment == ScanAlignment::Four && at % 4 != 0)
      continue;
    const std::uint32_t held = test::GetBe32(bytes, at);
    if (held == value)
      hits.push_back(at);
  }
  return hits;
}

TEST(FindDword, EveryOffsetAtEveryLengthAroundTheBlockEdges) {
  constexpr std::uint32_t kValue = 0x00A10002;
  // Lengths from too short for a place to several blocks, so that hits land in the vectorised
  // part, in the tail after it and on the very last place.
  for (std::uint32_t size = 0; size <= 70; ++size) {
    for (std::uint32_t at = 0; at + 4 <= size; ++at) {
      test::Bytes bytes(size, 0xA1);
      test::PutBe32(bytes, at, kValue);
      for (const ScanAlignment alignment : {ScanAlignment::Any, ScanAlignment::Four}) {
        EXPECT_EQ(Find(bytes, kValue, alignment, size), Expected(bytes, kValue, alignment, size))
            << "size " << size << " at " << at;
      }
    }
  }
}

TEST(FindDword, OverlappingAndRepeatedHits) {
  // 00 00 00 00 00 00: the zero value sits at three overlapping offsets.
  test::Bytes bytes(40, 0xFF);
  for (std::uint32_t i = 8; i < 14; ++i)
    bytes[i] = 0;
  EXPECT_EQ(Find(bytes, 0, ScanAlignment::Any, 40), (Offsets{8, 9, 10}));
  EXPECT_EQ(Find(bytes, 0, ScanAlignment::Four, 40), (Offsets{8}));
  EXPECT_EQ(Find(bytes, 0xFFFFFFFF, ScanAlignment::Four, 40),
            (Offsets{0, 4, 16, 20, 24, 28, 32, 36}));
}

TEST(FindDword, NoiseAgreesWithTheByteByByteReading) {
  test::Bytes bytes = test::Noise(100003, 7);
  const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
  const std::uint32_t value = 0xDEADBEEF;
  for (const std::uint32_t at : {0u, 3u, 16u, 17u, 4096u, 50001u, size - 19, size - 5, size - 4})
    test::PutBe32(bytes, at, value);
  for (const ScanAlignment alignment : {ScanAlignment::Any, ScanAlignment::Four}) {
    const Offsets expected = Expected(bytes, value, alignment, size);
    EXPECT_EQ(Find(bytes, value, alignment, size), expected);
    EXPECT_FALSE(expected.empty());
  }
  // A byte that is rare in the noise is found wherever it is.
  const std::uint32_t common = test::GetBe32(bytes, 500);
  EXPECT_EQ(Find(bytes, common, ScanAlignment::Any, size),
            Expected(bytes, common, ScanAlignment::Any, size));
}

TEST(FindDword, NothingInTooShortOrMissingImages) {
  const test::Bytes bytes = {0, 0, 0};
  EXPECT_TRUE(Find(bytes, 0, ScanAlignment::Any, 3).empty());
  int calls = 0;
  FindDword(nullptr, 100, 0, ScanAlignment::Any, [&](std::uint32_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

Offsets Differing(const test::Bytes& a, const test::Bytes& b, std::uint32_t length) {
  Offsets places;
  DifferingDwords(a.data(), b.data(), length, [&](std::uint32_t at) { places.push_back(at); });
  return places;
}

TEST(DifferingDwords, EveryChangedPlaceOnce) {
  const test::Bytes a = test::Noise(3 * 4096 + 10, 3);
  struct Case {
    const char* name;
    std::vector<std::uint32_t> changedBytes;
    std::uint32_t length;
    Offsets places;
  };
  const std::uint32_t n = static_cast<std::uint32_t>(a.size());
  const Case cases[] = {
      {"none", {}, n, {}},
      {"first byte", {0}, n, {0}},
      {"two bytes of one place", {5, 7}, n, {4}},
      {"bytes of neighbouring places", {7, 8}, n, {4, 8}},
      {"both sides of a stretch edge", {4095, 4096}, n, {4092, 4096}},
      {"last whole place", {n - 3}, n, {n - 6}},  // n % 4 == 2
      {"only past the last whole place", {n - 1}, n, {}},
      {"past the compared length", {100}, 100, {}},
      {"length not a multiple of 4", {96, 98, 100}, 101, {96}},
  };
  ASSERT_EQ(n % 4, 2u);
  for (const Case& c : cases) {
    test::Bytes b = a;
    for (const std::uint32_t at : c.changedBytes)
      b[at] ^= 0x5A;
    EXPECT_EQ(Differing(a, b, c.length), c.places) << c.name;
  }
}

}  // namespace
}  // namespace orvane
