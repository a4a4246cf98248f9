// Loading a map file into a MapImage and writing one back, plain or with its body compressed.
//
// A load reads into a new block and puts it in place only when the whole load has succeeded, so
// a rejected file never replaces the open map. A save writes a temporary file beside the target,
// pushes it to the disk and renames it over the target, so the old file survives every failure.
// All transfers go in pieces with a yield after each: of at most kMapIoChunk bytes, or, for a
// transfer of kMapIoLargeTransfer bytes or more, of kMapIoLargeChunk bytes (far fewer system calls
// for the same data). A compressed save deflates on all cores.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "map/map_image.h"
#include "map/parallel_deflate.h"
#include "platform/platform.h"

namespace orvane {

inline constexpr std::uint32_t kMapIoChunk = 8192;
inline constexpr std::uint32_t kMapIoLargeTransfer = 1024 * 1024;
inline constexpr std::uint32_t kMapIoLargeChunk = 1024 * 1024;

enum class MapLoadResult { Loaded, OpenFailed, ReadFailed, BadMagic };
enum class MapSaveResult { Saved, OpenFailed, WriteFailed };

// Reports how far a long transfer has come: `done` of `total` units (bytes of the body). It may be
// called from any one thread the work runs on, never from two at once; it must not throw.
using ProgressFn = std::function<void(std::uint64_t done, std::uint64_t total)>;

// LoadMapFile: reads the map file at `path` into `image`.
//   Loaded      the image now holds the file: its own bytes when plain, or, when the file is
//               shorter than its header's expanded length, the header followed by the expanded
//               body in an image of the size class's length (the rest zero bytes).
//   OpenFailed  the file cannot be opened (missing, no access, not a regular file).
//   ReadFailed  a read failed, the file shrank, it is 4 GiB or longer, memory ran out, or its
//               compressed body does not expand whole into the room its size class leaves.
//   BadMagic    shorter than the header, no "daeh" at offset 0, or compressed with a size class
//               other than 0, 1 or 2.
// On every outcome but Loaded the image is exactly as it was.
MapLoadResult LoadMapFile(MapImage& image, const std::string& path,
                          const ProgressFn& progress = {});

// SaveMapFile: writes the image unchanged to `path`.
// SaveCompressedMapFile: writes the 2048-byte header unchanged, then the body as one zlib
// (RFC 1950) stream at zlib's default level. The image must be at least 2048 bytes long.
//   Saved        the file at `path` (the file it links to, for a symbolic link) is the new one.
//   OpenFailed   the temporary file beside the target cannot be created.
//   WriteFailed  a write, flush or rename failed, compression failed, or the image is too short
//                to compress.
// On every outcome but Saved the file at `path` is exactly as it was (absent if it was absent)
// and no temporary file remains. The image is never changed.
MapSaveResult SaveMapFile(const MapImage& image, const std::string& path,
                          const ProgressFn& progress = {});
MapSaveResult SaveCompressedMapFile(const MapImage& image, const std::string& path,
                                    const ProgressFn& progress = {});

// SaveCompressedMapFileWith: SaveCompressedMapFile with the compressor's settings given (worker
// count, block size, where its memory comes from); same outcomes. A compressor that fails for
// any reason, memory included, ends as WriteFailed.
MapSaveResult SaveCompressedMapFileWith(const MapImage& image, const std::string& path,
                                        const DeflateOptions& options,
                                        const ProgressFn& progress = {});

// WriteChunked: writes `length` bytes from `data` to `file` in pieces of at most kMapIoChunk
// bytes, yielding after each. A write that fails or writes nothing ends it as WriteFailed.
MapSaveResult WriteChunked(platform::FileHandle file, const std::uint8_t* data,
                           std::uint32_t length);

// The fixed texts that every face shows for an outcome (empty for success).
std::string_view LoadResultMessage(MapLoadResult result);
std::string_view SaveResultMessage(MapSaveResult result);

}  // namespace orvane
