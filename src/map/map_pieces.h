// The piece sizes every transfer of a map file goes in. A header of its own, below both the public
// map_io.h and the library's internal map_transfer.h, so that neither includes the other for them.
#pragma once

#include <cstdint>

namespace orvane {

// kMapIoChunk keeps its form on purpose: every description of loading and saving uses the name.
// A transfer goes in pieces of at most kMapIoChunk bytes, or, for a transfer of
// kMapIoLargeTransfer bytes or more, of kMapIoLargeChunk bytes.
inline constexpr std::uint32_t kMapIoChunk = 8192;
inline constexpr std::uint32_t kMapIoLargeTransfer = 1024 * 1024;
inline constexpr std::uint32_t kMapIoLargeChunk = 1024 * 1024;

}  // namespace orvane
