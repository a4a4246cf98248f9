#include "map/body_expand.h"

#include <zlib.h>

#if ORVANE_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "map/map_transfer.h"
#include "map/parallel_inflate.h"

namespace orvane {

ExpandOutcome ExpandWithZlib(const std::uint8_t* source, std::uint32_t sourceLength,
                             std::uint8_t* dest, std::uint32_t room) {
  // uncompress2 gives back in `used` how much of the source the stream took.
  uLongf produced = room;
  uLong used = sourceLength;
  switch (uncompress2(dest, &produced, source, &used)) {
    case Z_OK:
      return {ExpandStatus::Done, static_cast<std::uint32_t>(used),
              static_cast<std::uint32_t>(produced)};
    case Z_BUF_ERROR:  // the room is full and the stream goes on
      return {ExpandStatus::TooLong};
    case Z_MEM_ERROR:
      return {ExpandStatus::OutOfMemory};
    default:
      return {ExpandStatus::Damaged};
  }
}

namespace {

// libdeflate's fast loop writes whole words ahead of its output (at most a long match and a few
// words past the last byte it reports), anywhere in the room it was given; this covers it with
// margin. The image past the body must read as zeros whichever engine expanded it.
constexpr std::uint32_t kWriteAhead = 4096;

ExpandOutcome ExpandInOneGo(const std::uint8_t* source, std::uint32_t sourceLength,
                            std::uint8_t* dest, std::uint32_t room) {
#if ORVANE_HAVE_LIBDEFLATE
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (inflater == nullptr)
    return {ExpandStatus::OutOfMemory};
  // Asking for the lengths taken and produced lets a stream that ends before the source, or
  // expands to less than the room, succeed.
  std::size_t used = 0;
  std::size_t produced = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress_ex(inflater, source, sourceLength, dest, room, &used, &produced);
  libdeflate_free_decompressor(inflater);
  switch (result) {
    case LIBDEFLATE_SUCCESS:
      return {ExpandStatus::Done, static_cast<std::uint32_t>(used),
              static_cast<std::uint32_t>(produced)};
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return {ExpandStatus::TooLong};
    default:
      return {ExpandStatus::Damaged};
  }
#else
  return ExpandWithZlib(source, sourceLength, dest, room);
#endif
}

}  // namespace

ExpandOutcome ExpandMapBody(const std::uint8_t* source, std::uint32_t sourceLength,
                            std::uint8_t* dest, std::uint32_t room) {
  // With libdeflate in every piece the split wins from two cores on: on two busy cores of this
  // machine, 0.30 to 0.40 s against 0.55 to 0.70 s in one go (bench/README.md).
  const SplitOptions options;
  return ExpandMapBodyWith(source, sourceLength, dest, room, options);
}

ExpandOutcome ExpandMapBodyWith(const std::uint8_t* source, std::uint32_t sourceLength,
                                std::uint8_t* dest, std::uint32_t room,
                                const SplitOptions& options) {
  const SplitOutcome split = ExpandIndependentBlocks(source, sourceLength, dest, room, options);
  if (split.result == SplitExpand::Expanded) {
    // The first piece's appended block, or the last piece's fast loop, may have written past it.
    const std::uint32_t produced = split.outcome.produced;
    if (split.touched > produced)
      std::memset(dest + produced, 0, std::min(split.touched, room) - produced);
    return split.outcome;
  }
  ExpandOutcome outcome;
  {
    // One thread fills the room from its start: a helper backs the pages ahead of it.
    const BlockPreparer prepare(dest, room);
    outcome = ExpandInOneGo(source, sourceLength, dest, room);
  }
  if (outcome.status == ExpandStatus::Done) {
    // Whatever a refused split or the engine's fast loop left past the body goes.
    const std::uint32_t dirty =
        std::max(split.touched, outcome.produced + std::min(kWriteAhead, room - outcome.produced));
    if (dirty > outcome.produced)
      std::memset(dest + outcome.produced, 0, dirty - outcome.produced);
  }
  return outcome;
}

bool ExpandsWithLibdeflate() {
#if ORVANE_HAVE_LIBDEFLATE
  return true;
#else
  return false;
#endif
}

}  // namespace orvane
