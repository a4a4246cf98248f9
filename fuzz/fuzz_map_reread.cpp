// Any two versions of a map file, the second written over the first while the file is loaded:
// when the seek that starts the second read of a refused split begins, or when a chosen read
// begins. A target of its own, since its input is not a map file but two and a moment.
//
// Beyond not crashing, no file left open and a failed load leaving the open map as it was and
// naming a reason: when every length and read the load made met one version, it gives exactly
// what that version alone gives read in one pass and expanded sequentially by zlib (or fails as
// that does); when only the second read met one version, the load is refused as FileChanged
// exactly when that version differs in length from what was first measured or in the first piece
// from what was first read, and else gives exactly that version's image; FileChanged only ever for
// a file that changed. A rewrite during one read is a mix no reader can tell, held to no image.
//
// A stream the split does not take is expanded whole or as it is read, as the input's bit 1 says;
// either is held to the same.
//
// Input: one byte (bit 0 clear: at the seek; set: at a read; bit 1 set: expanded as it is read,
// clear: whole), one byte the number of reads made
// before the rewrite, four bytes (little-endian) the first version's length, the first version,
// then the second.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "map/body_expand.h"
#include "map/map_io.h"
#include "map/map_pieces.h"
#include "map/map_transfer.h"
#include "memory_platform.h"
#include "sentinel_image.h"

namespace {

using orvane::kExpandedSizes;
using orvane::kMapHeaderSize;
using orvane::MapFailure;
using orvane::MapImage;
using orvane::MapLoadResult;
using orvane::fuzz::IsSentinel;
using orvane::fuzz::LoadSentinel;
using orvane::fuzz::MemoryPlatform;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPath = "/fuzz/in.map";

MemoryPlatform& Os() {
  static MemoryPlatform os;
  return os;
}

std::uint32_t Le32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// What one version alone gives by the plainest reading: the header checked, a plain file taken
// whole, a compressed body expanded by zlib in one pass into its size class's room (zero past
// what it produces), the bytes after the stream kept.
struct Sequential {
  bool loads = false;
  std::uint32_t length = 0;
  std::uint32_t produced = 0;
  std::unique_ptr<std::uint8_t, decltype(&std::free)> image{nullptr, &std::free};
  Bytes trailing;
};

Sequential LoadSequentially(const Bytes& file) {
  Sequential out;
  if (file.size() < kMapHeaderSize || !orvane::HasMagic(file.data()))
    return out;
  const auto size = static_cast<std::uint32_t>(file.size());
  if (Le32(file.data() + orvane::kExpandedLengthOffset) <= size) {
    out.image.reset(static_cast<std::uint8_t*>(std::malloc(size)));
    ORVANE_FUZZ_CHECK(out.image != nullptr);
    std::memcpy(out.image.get(), file.data(), size);
    out.length = out.produced = size;
    out.loads = true;
    return out;
  }
  const std::uint32_t sizeClass = Le32(file.data() + orvane::kSizeClassOffset);
  if (sizeClass >= kExpandedSizes.size())
    return out;
  const std::uint32_t length = kExpandedSizes[sizeClass];
  out.image.reset(static_cast<std::uint8_t*>(std::calloc(length, 1)));
  ORVANE_FUZZ_CHECK(out.image != nullptr);
  std::memcpy(out.image.get(), file.data(), kMapHeaderSize);
  const orvane::ExpandOutcome expanded =
      orvane::ExpandWithZlib(file.data() + kMapHeaderSize, size - kMapHeaderSize,
                             out.image.get() + kMapHeaderSize, length - kMapHeaderSize);
  if (expanded.status != orvane::ExpandStatus::Done)
    return out;
  out.length = length;
  out.produced = kMapHeaderSize + expanded.produced;
  out.trailing.assign(file.begin() + kMapHeaderSize + expanded.consumed, file.end());
  out.loads = true;
  return out;
}

// The load gave exactly what `version` alone gives, or failed where that fails.
void CheckLoadedAs(const Bytes& version, MapLoadResult result, const MapImage& image) {
  const Sequential expected = LoadSequentially(version);
  if (!expected.loads) {
    ORVANE_FUZZ_CHECK(result != MapLoadResult::Loaded);
    return;
  }
  ORVANE_FUZZ_CHECK(result == MapLoadResult::Loaded);
  ORVANE_FUZZ_CHECK(image.Size() == expected.length);
  ORVANE_FUZZ_CHECK(std::memcmp(image.Data(), expected.image.get(), expected.produced) == 0);
  ORVANE_FUZZ_CHECK(std::all_of(image.Data() + expected.produced, image.Data() + image.Size(),
                                [](std::uint8_t b) { return b == 0; }));
  ORVANE_FUZZ_CHECK(image.TrailingBytes() == expected.trailing);
}

// Whether every length and read logged from `from` on met `version`.
bool AllMet(std::size_t from, int version) {
  const auto& seen = Os().m_vSeen;
  return std::all_of(seen.begin() + static_cast<std::ptrdiff_t>(from), seen.end(),
                     [version](const MemoryPlatform::Seen& s) {
                       return s.access == MemoryPlatform::Access::Seek || s.version == version;
                     });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6)
    return 0;
  const bool atSeek = (data[0] & 1) == 0;
  const unsigned afterReads = data[1];
  const std::size_t firstLength = std::min<std::size_t>(Le32(data + 2), size - 6);
  const Bytes first(data + 6, data + 6 + firstLength);
  const Bytes second(data + 6 + firstLength, data + size);

  static orvane::platform::ScopedPlatform scope(Os());
  Os().Reset();
  Os().SetFile(kPath, first.data(), first.size());
  Os().PlanRewrite({kPath, second, atSeek, afterReads});

  MapImage image;
  LoadSentinel(image);
  orvane::MapLoadReport report;
  orvane::MapLoadOptions options;
  options.wholeStream =
      (data[0] & 2) != 0 ? orvane::WholeStreamRead::AsRead : orvane::WholeStreamRead::Whole;
  const MapLoadResult result = orvane::LoadMapFileWith(image, kPath, options, {}, &report);
  ORVANE_FUZZ_CHECK(Os().OpenCount() == 0);
  const MapFailure reason = report.failure.reason;
  if (result != MapLoadResult::Loaded) {
    ORVANE_FUZZ_CHECK(IsSentinel(image));
    ORVANE_FUZZ_CHECK(reason != MapFailure::None);
    ORVANE_FUZZ_CHECK(!orvane::MapFailureReason(report.failure).empty());
  } else {
    ORVANE_FUZZ_CHECK(reason == MapFailure::None);
  }

  const auto& seen = Os().m_vSeen;
  const auto seek = std::find_if(seen.begin(), seen.end(), [](const MemoryPlatform::Seen& s) {
    return s.access == MemoryPlatform::Access::Seek;
  });
  const bool changed = !seen.empty() && !AllMet(0, seen.front().version);
  if (reason == MapFailure::FileChanged)
    ORVANE_FUZZ_CHECK(seek != seen.end() && changed);
  if (!changed) {
    CheckLoadedAs(seen.empty() || seen.front().version == 0 ? first : second, result, image);
    return 0;
  }
  if (seek == seen.end())
    return 0;  // the rewrite fell inside the one read
  const auto afterSeek = static_cast<std::size_t>(seek - seen.begin()) + 1;
  if (afterSeek == seen.size())
    return 0;  // nothing was read after the seek: a load that failed there
  const int secondRead = seen[afterSeek].version;
  if (!AllMet(afterSeek, secondRead))
    return 0;  // the rewrite fell inside the second read
  // The second read compares the file as it is with the length first measured and the first
  // piece first read, whichever version each met.
  const auto versionOf = [&](MemoryPlatform::Access access) {
    const auto at = std::find_if(seen.begin(), seen.end(), [access](const MemoryPlatform::Seen& s) {
      return s.access == access;
    });
    return at->version == 0 ? &first : &second;
  };
  const Bytes& measured = *versionOf(MemoryPlatform::Access::Length);
  const Bytes& pieceFrom = *versionOf(MemoryPlatform::Access::Read);
  const Bytes& now = secondRead == 0 ? first : second;
  const auto piece =
      static_cast<std::ptrdiff_t>(std::min<std::size_t>(measured.size(), orvane::kMapIoChunk));
  const bool same = now.size() == measured.size() &&
                    pieceFrom.size() >= static_cast<std::size_t>(piece) &&
                    std::equal(now.begin(), now.begin() + piece, pieceFrom.begin());
  if (!same) {
    ORVANE_FUZZ_CHECK(reason == MapFailure::FileChanged);
    return 0;
  }
  ORVANE_FUZZ_CHECK(reason != MapFailure::FileChanged);
  CheckLoadedAs(now, result, image);
  return 0;
}
