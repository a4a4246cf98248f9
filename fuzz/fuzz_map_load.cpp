// Any bytes as a map file. Beyond not crashing: a load either leaves the open map exactly as it
// was or gives an image of exactly the file's length (plain) or the size class's length
// (compressed) with the file's header; no file stays open; a plain image saved plain loads back
// as the same image, and saved compressed either holds exactly its body as one zlib stream or,
// when such a file would not load back as the same map, is refused with nothing written. Every
// way of expanding a stream the split does not take (whole, or as it is read) gives the same load:
// the same image and trailing bytes, or the same failure in every detail.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "fuzz_check.h"
#include "map/map_io.h"
#include "memory_platform.h"
#include "sentinel_image.h"

namespace {

using orvane::kExpandedSizes;
using orvane::kMapHeaderSize;
using orvane::MapFailure;
using orvane::MapImage;
using orvane::MapLoadResult;
using orvane::MapSaveResult;
using orvane::fuzz::IsSentinel;
using orvane::fuzz::LoadSentinel;

orvane::fuzz::MemoryPlatform& Os() {
  static orvane::fuzz::MemoryPlatform os;
  return os;
}

// The plain save writes the image as it is; loading it gives the image back whenever the
// header's expanded length lets the file count as plain.
void CheckPlainRoundTrip(const MapImage& image) {
  ORVANE_FUZZ_CHECK(orvane::SaveMapFile(image, "/fuzz/plain.map") == MapSaveResult::Saved);
  ORVANE_FUZZ_CHECK(Os().OpenCount() == 0);
  const auto& file = Os().m_mapFiles["/fuzz/plain.map"];
  ORVANE_FUZZ_CHECK(file.size() == image.Size());
  ORVANE_FUZZ_CHECK(std::equal(file.begin(), file.end(), image.Data()));
  if (image.ExpandedLength() > image.Size())
    return;  // the same bytes would read as compressed
  MapImage back;
  ORVANE_FUZZ_CHECK(orvane::LoadMapFile(back, "/fuzz/plain.map") == MapLoadResult::Loaded);
  ORVANE_FUZZ_CHECK(back.Size() == image.Size());
  ORVANE_FUZZ_CHECK(std::memcmp(back.Data(), image.Data(), image.Size()) == 0);
}

// The compressed save writes the header and then one zlib stream that expands to exactly the
// body. (Loading such a file is this target's main subject; expanding it here with zlib itself
// keeps each run free of a size-class allocation.) A plain map may have no compressed form that
// loads back as itself (a body that does not shrink, a size class with no image): then the save
// is refused for that reason and leaves no file behind.
void CheckCompressedSave(const MapImage& image) {
  orvane::MapSaveReport report;
  const MapSaveResult saved = orvane::SaveCompressedMapFile(image, "/fuzz/packed.map", {}, &report);
  ORVANE_FUZZ_CHECK(Os().OpenCount() == 0);
  if (saved != MapSaveResult::Saved) {
    ORVANE_FUZZ_CHECK(saved == MapSaveResult::WriteFailed);
    const MapFailure reason = report.failure.reason;
    const bool classHasRoom = image.SizeClass() < kExpandedSizes.size() &&
                              image.Size() <= kExpandedSizes[image.SizeClass()];
    ORVANE_FUZZ_CHECK(reason == MapFailure::WouldLoadAsPlain ||
                      (!classHasRoom && (reason == MapFailure::WouldHaveUnknownSizeClass ||
                                         reason == MapFailure::WouldOverflowSizeClass)));
    ORVANE_FUZZ_CHECK(Os().m_mapFiles.size() == 2);  // the input and the plain copy: no temporary
    ORVANE_FUZZ_CHECK(Os().m_mapFiles.count("/fuzz/packed.map") == 0);
    return;
  }
  const auto& file = Os().m_mapFiles["/fuzz/packed.map"];
  ORVANE_FUZZ_CHECK(file.size() > kMapHeaderSize);
  ORVANE_FUZZ_CHECK(file.size() < image.ExpandedLength());  // else it would read back as plain
  ORVANE_FUZZ_CHECK(std::equal(file.begin(), file.begin() + kMapHeaderSize, image.Data()));
  const std::uint32_t bodyLength = image.Size() - kMapHeaderSize;
  std::vector<std::uint8_t> body(bodyLength + 1u);  // one spare byte shows a longer stream
  uLongf produced = static_cast<uLongf>(body.size());
  uLong consumed = static_cast<uLong>(file.size() - kMapHeaderSize);
  ORVANE_FUZZ_CHECK(uncompress2(body.data(), &produced, file.data() + kMapHeaderSize, &consumed) ==
                    Z_OK);
  ORVANE_FUZZ_CHECK(consumed == file.size() - kMapHeaderSize);
  ORVANE_FUZZ_CHECK(produced == bodyLength);
  ORVANE_FUZZ_CHECK(std::memcmp(body.data(), image.Data() + kMapHeaderSize, bodyLength) == 0);
}

// The load again, each way of expanding a stream the split does not take, against the first.
void CheckEveryWayAlike(MapLoadResult result, const orvane::MapLoadReport& report,
                        const MapImage& image) {
  for (const orvane::WholeStreamRead way :
       {orvane::WholeStreamRead::Whole, orvane::WholeStreamRead::AsRead}) {
    orvane::MapLoadOptions options;
    options.wholeStream = way;
    MapImage again;
    LoadSentinel(again);
    orvane::MapLoadReport told;
    ORVANE_FUZZ_CHECK(orvane::LoadMapFileWith(again, "/fuzz/in.map", options, {}, &told) == result);
    ORVANE_FUZZ_CHECK(Os().OpenCount() == 0);
    const orvane::MapFailureDetail& a = report.failure;
    const orvane::MapFailureDetail& b = told.failure;
    ORVANE_FUZZ_CHECK(a.reason == b.reason && a.systemError == b.systemError &&
                      a.figure == b.figure && a.headerBodyLength == b.headerBodyLength &&
                      a.fileBodyLength == b.fileBodyLength);
    if (result != MapLoadResult::Loaded) {
      ORVANE_FUZZ_CHECK(IsSentinel(again));
      continue;
    }
    ORVANE_FUZZ_CHECK(told.form == report.form && told.trailingBytes == report.trailingBytes);
    ORVANE_FUZZ_CHECK(again.Size() == image.Size());
    ORVANE_FUZZ_CHECK(std::memcmp(again.Data(), image.Data(), image.Size()) == 0);
    ORVANE_FUZZ_CHECK(again.TrailingBytes() == image.TrailingBytes());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static orvane::platform::ScopedPlatform scope(Os());
  Os().Reset();
  Os().SetFile("/fuzz/in.map", data, size);

  MapImage image;
  LoadSentinel(image);
  orvane::MapLoadReport report;
  const MapLoadResult result = orvane::LoadMapFile(image, "/fuzz/in.map", {}, &report);
  ORVANE_FUZZ_CHECK(Os().OpenCount() == 0);
  CheckEveryWayAlike(result, report, image);
  if (result != MapLoadResult::Loaded) {
    ORVANE_FUZZ_CHECK(IsSentinel(image));
    ORVANE_FUZZ_CHECK(!orvane::LoadResultMessage(result).empty());
    return 0;
  }
  ORVANE_FUZZ_CHECK(size >= kMapHeaderSize);
  ORVANE_FUZZ_CHECK(std::memcmp(image.Data(), data, kMapHeaderSize) == 0);
  const std::uint32_t expandedLength = image.ExpandedLength();
  if (expandedLength <= size) {
    ORVANE_FUZZ_CHECK(image.Size() == size);
    ORVANE_FUZZ_CHECK(std::memcmp(image.Data(), data, size) == 0);
    CheckPlainRoundTrip(image);
    CheckCompressedSave(image);
  } else {
    ORVANE_FUZZ_CHECK(image.SizeClass() < kExpandedSizes.size());
    ORVANE_FUZZ_CHECK(image.Size() == kExpandedSizes[image.SizeClass()]);
  }
  return 0;
}
