// The marker search against its definition: every start s in [lo, min(hi, end - 3)) whose four
// bytes are 00 00 FF FF gives s + 4, in order. The Windows build searches sixteen starts at a
// time, so the cases put markers and near misses at every place against those sixteen and
// against lo, hi and end, where a vector search goes wrong first; the Linux build runs the same
// cases through its memchr search.
#include "map/block_markers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace orvane {
namespace {

using Starts = std::vector<std::uint32_t>;

Starts ByDefinition(const std::vector<std::uint8_t>& data, std::uint32_t lo, std::uint32_t hi,
                    std::uint32_t end) {
  Starts starts;
  for (std::uint64_t s = lo; s < hi && s + 4 <= end; ++s) {
    if (data[s] == 0 && data[s + 1] == 0 && data[s + 2] == 0xFF && data[s + 3] == 0xFF)
      starts.push_back(static_cast<std::uint32_t>(s + 4));
  }
  return starts;
}

// The search over exactly `end` bytes (a copy of that length, so that a read past it is a read
// past the buffer), taking at most `most` starts.
Starts Searched(const std::vector<std::uint8_t>& data, std::uint32_t lo, std::uint32_t hi,
                std::uint32_t end, std::size_t most = SIZE_MAX, bool* whole = nullptr) {
  const std::vector<std::uint8_t> exact(data.begin(), data.begin() + end);
  Starts starts;
  const bool done = ScanMarkers(exact.data(), lo, hi, end, [&](std::uint32_t start) {
    starts.push_back(start);
    return starts.size() < most;
  });
  if (whole != nullptr)
    *whole = done;
  return starts;
}

void Put(std::vector<std::uint8_t>& data, std::size_t at, std::vector<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size() && at + i < data.size(); ++i)
    data[at + i] = bytes[i];
}

TEST(BlockMarkersTest, EachPlaceAgainstTheBoundsAgreesWithTheDefinition) {
  // What is put at each place: a marker, two back to back, a marker with a zero before it (the
  // marker starts one later), and near misses that a search testing fewer bytes would take.
  const std::vector<std::vector<std::uint8_t>> patterns = {
      {0x00, 0x00, 0xFF, 0xFF},       {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF},
      {0x00, 0x00, 0x00, 0xFF, 0xFF}, {0x00, 0x00, 0xFF, 0xFE},
      {0x00, 0x01, 0xFF, 0xFF},       {0x01, 0x00, 0xFF, 0xFF},
      {0x00, 0x00, 0xFE, 0xFF},       {0x00, 0x00, 0xFF},
  };
  constexpr std::uint32_t kLength = 80;
  for (const auto& pattern : patterns) {
    for (std::uint32_t at = 0; at < kLength; ++at) {
      std::vector<std::uint8_t> data(kLength, 0x5A);
      Put(data, at, pattern);
      for (std::uint32_t end : {0u, 3u, 4u, 19u, 20u, 35u, 36u, 51u, 79u, 80u}) {
        for (std::uint32_t lo : {0u, 1u, 3u, at > 0 ? at - 1 : 0u, at, at + 1, at + 17}) {
          for (std::uint32_t hi :
               {lo, lo + 1, lo + 15, lo + 16, lo + 17, at + 1, end, kLength + 9}) {
            if (lo > end)
              continue;
            EXPECT_EQ(Searched(data, lo, hi, end), ByDefinition(data, lo, hi, end))
                << "pattern of " << pattern.size() << " bytes at " << at << ", lo " << lo << ", hi "
                << hi << ", end " << end;
          }
        }
      }
    }
  }
}

TEST(BlockMarkersTest, DenseMarkersAndStoppingEarly) {
  // Bytes drawn from zeros, FF and one other, so markers and near misses crowd every block of
  // sixteen; then the same stopped after each number of starts.
  std::mt19937 random(22);
  for (int round = 0; round < 40; ++round) {
    const auto end = static_cast<std::uint32_t>(200 + random() % 300);
    std::vector<std::uint8_t> data(end);
    for (std::uint8_t& byte : data) {
      const auto pick = static_cast<unsigned>(random() % 5);
      byte = pick < 2 ? 0x00 : pick < 4 ? 0xFF : 0x17;
    }
    const auto lo = static_cast<std::uint32_t>(random() % 40);
    const Starts all = ByDefinition(data, lo, end, end);
    ASSERT_FALSE(all.empty());
    bool whole = false;
    EXPECT_EQ(Searched(data, lo, end, end, SIZE_MAX, &whole), all) << "round " << round;
    EXPECT_TRUE(whole);
    for (std::size_t most = 1; most <= all.size(); ++most) {
      const Starts taken = Searched(data, lo, end, end, most, &whole);
      EXPECT_EQ(taken, Starts(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(most)))
          << "round " << round << ", stopped after " << most;
      EXPECT_EQ(whole, false) << "round " << round << ", stopped after " << most;
    }
  }
}

}  // namespace
}  // namespace orvane
