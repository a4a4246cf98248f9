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
#include "map/map_pieces.h"
#include "map/parallel_deflate.h"
#include "map/progress.h"
#include "platform/platform.h"

namespace orvane {

// LoadMapFile, SaveMapFile and SaveCompressedMapFile keep their form on purpose: every
// description of loading and saving uses these names. The piece sizes are in map_pieces.h.

// The names of the outcomes and their members are fixed: every face and the stored tests use them.
enum class MapLoadResult { Loaded, OpenFailed, ReadFailed, BadMagic };
enum class MapSaveResult { Saved, OpenFailed, WriteFailed };

// The two forms of a map file: the body stored as it is, or as one zlib stream.
enum class MapForm { Plain, Compressed };

// Why a load or a save failed, in detail; the outcome above says only which fixed text to show.
// Each value notes the outcome it comes with.
enum class MapFailure {
  None,
  // Loading.
  OpenFailed,        // OpenFailed: the system refused the open (systemError)
  NotRegularFile,    // OpenFailed: a directory, a device, a FIFO
  ReadFailed,        // ReadFailed: a read, or taking the length, failed (systemError)
  FileShrank,        // ReadFailed: the file ended before its length had been read
  FileChanged,       // ReadFailed: read twice (a body whose split was refused), it differed
  TooLarge,          // ReadFailed: 4 GiB or longer
  TooShort,          // BadMagic: shorter than the 2048-byte header
  NoMagic,           // BadMagic: no "daeh" at offset 0
  UnknownSizeClass,  // BadMagic: compressed, size class (figure) not 0, 1 or 2
  DamagedStream,     // ReadFailed: the compressed body is no sound zlib stream (figure: within
                     // how many of its bytes it goes wrong)
  StreamCutShort,    // ReadFailed: the file ends before the compressed body's stream does
  StreamTooLong,     // ReadFailed: it expands to more than the room (figure) its size class gives
  OutOfMemory,       // ReadFailed: no memory for the image or the expansion
  // Saving: the target.
  CreateFailed,          // OpenFailed: no temporary file could be made beside it (systemError)
  TargetNotRegularFile,  // OpenFailed: a directory, a device, a FIFO is never replaced
  TargetWriteProtected,  // OpenFailed: this user may not write it (systemError)
  TargetLinkLoop,        // OpenFailed: a symbolic link loop, or too long a chain
  TargetUnsafeLink,      // OpenFailed: a link another user owns in a shared sticky directory
                         // (target: that link)
  TargetInUse,           // OpenFailed: another program holds it open (systemError)
  WriteFailed,           // WriteFailed: a write failed or wrote nothing (systemError or 0)
  FlushFailed,           // WriteFailed: pushing the file to the disk failed (systemError)
  RenameFailed,          // WriteFailed: putting the new file in place failed (systemError)
  CompressFailed,        // WriteFailed: the compressor refused the body
  CompressOutOfMemory,   // WriteFailed: no memory for the compressor
  // Saving: the file would not load back as the same map, so nothing is replaced (WriteFailed).
  WouldLoadAsPlain,           // compressed: the file is not shorter than the expanded length
  WouldLoadAsCompressed,      // plain: the image is shorter than the expanded length
  WouldHaveUnknownSizeClass,  // compressed: size class (figure) is not 0, 1 or 2
  WouldOverflowSizeClass,     // compressed: the image is longer than its class's image (figure)
  WouldBeTooShort,            // the image is shorter than the 2048-byte header
  WouldLackMagic,             // the image does not begin with "daeh"
};

// A failure in detail: what went wrong, the system's code where the system gave one, the file
// concerned and, for some reasons, the figure the reason names.
struct MapFailureDetail {
  MapFailure reason = MapFailure::None;
  platform::ErrorCode systemError = platform::kNoErrorCode;
  std::string path;    // the path the caller gave
  std::string target;  // a save's real target when `path` is a symbolic link; else empty
  std::uint64_t figure = 0;
  // For a body that does not expand (DamagedStream, StreamCutShort). The file is also tried as a
  // plain map, which its length alone rules out. These fields are the body bytes the header's
  // expanded length gives and the body bytes the file has.
  std::uint64_t headerBodyLength = 0;
  std::uint64_t fileBodyLength = 0;
};

// What a load tells beyond its outcome.
struct MapLoadReport {
  MapFailureDetail failure;       // reason None when Loaded
  MapForm form = MapForm::Plain;  // the form the file was in (when Loaded)
  // Bytes that followed the compressed stream in the file. The image keeps them (see
  // MapImage::TrailingBytes) and a compressed save writes them back.
  std::uint32_t trailingBytes = 0;
};

// What a save tells beyond its outcome.
struct MapSaveReport {
  MapFailureDetail failure;  // reason None when Saved
  // A plain save: bytes that followed the compressed stream, which the plain form has no room
  // for, and so were left out of the file written.
  std::uint32_t trailingBytesLeftOut = 0;
};

// How a face shows a file's name inside a message (a terminal escapes control characters); null
// shows it as it is.
using ShowPathFn = std::string (*)(std::string_view path);

// MapFailureLine: the second line every face shows under the fixed text of a failed load or
// save: the file named, then why, e.g. `maps/a.map: it is shorter than the 2048-byte map header`
// or `out.map: writing the new file failed: No space left on device; the file is unchanged`.
// Every name in it goes through `showPath`. The system's text comes from platform ErrorText.
std::string MapFailureLine(const MapFailureDetail& detail, ShowPathFn showPath = nullptr);

// The reason alone, as MapFailureLine words it after the name.
std::string MapFailureReason(const MapFailureDetail& detail, ShowPathFn showPath = nullptr);

// The two ways a face words a note: a window's message in sentences, or a terminal's warning
// line in one lower-case clause with no full stop (the face puts "warning: " before it).
enum class NoteStyle { Message, WarningLine };

// TrailingBytesKeptNote: what a face tells after a load that kept `count` bytes found after the
// compressed stream (MapLoadReport::trailingBytes). A message names no file (the window shows
// it); a warning line names `path` through `showPath`.
// TrailingBytesLeftOutNote: what a face tells after a plain save left `count` such bytes out of
// the file at `path` (MapSaveReport::trailingBytesLeftOut); both styles name the file.
std::string TrailingBytesKeptNote(std::uint32_t count, std::string_view path, NoteStyle style,
                                  ShowPathFn showPath = nullptr);
std::string TrailingBytesLeftOutNote(std::uint32_t count, std::string_view path, NoteStyle style,
                                     ShowPathFn showPath = nullptr);

// The outcome each reason comes with (None: Loaded or Saved).
MapLoadResult LoadResultFor(MapFailure reason);
MapSaveResult SaveResultFor(MapFailure reason);

// LoadMapFile: reads the map file at `path` into `image`.
//   Loaded      the image now holds the file: its own bytes when plain, or, when the file is
//               shorter than its header's expanded length, the header followed by the expanded
//               body in an image of the size class's length (the rest zero bytes). Bytes after
//               the end of the compressed stream are kept beside the image and counted in
//               `report->trailingBytes`.
//   OpenFailed  the file cannot be opened (missing, no access, not a regular file).
//   ReadFailed  a read failed, the file shrank or changed while read, it is 4 GiB or longer,
//               memory ran out, or its compressed body is damaged, cut short or does not expand
//               whole into the room its size class leaves. A file shorter than its header's
//               expanded length is taken as compressed whatever it holds; when its body does not
//               expand, the reason names both readings (a plain map cut short, a compressed body
//               that stops).
//   BadMagic    shorter than the header, no "daeh" at offset 0, or compressed with a size class
//               other than 0, 1 or 2.
// On every outcome but Loaded the image is exactly as it was. `report`, when given, says why in
// detail (and, on success, the form and the trailing bytes).
MapLoadResult LoadMapFile(MapImage& image, const std::string& path, const ProgressFn& progress = {},
                          MapLoadReport* report = nullptr);

// How a load expands a compressed body that its split does not take (a stream Orvane did not
// write, or one whose split was refused).
enum class WholeStreamRead {
  Default,  // this build's way: Whole where it has libdeflate, else AsRead
  Whole,    // the body read whole, then expanded in one go (libdeflate where the build has it)
  AsRead,   // expanded with zlib as it is read, holding a piece of the body at a time
};

struct MapLoadOptions {
  WholeStreamRead wholeStream = WholeStreamRead::Default;
};

// LoadMapFileWith: LoadMapFile with the way of expanding such a body given; every way gives the
// same image, trailing bytes and outcome, failures in the same detail.
MapLoadResult LoadMapFileWith(MapImage& image, const std::string& path,
                              const MapLoadOptions& options, const ProgressFn& progress = {},
                              MapLoadReport* report = nullptr);

// SaveMapFile: writes the image unchanged to `path`; bytes kept after a compressed stream are
// left out (the plain form has no room for them) and counted in `report->trailingBytesLeftOut`.
// SaveCompressedMapFile: writes the 2048-byte header unchanged, then the body as one zlib
// (RFC 1950) stream at zlib's default level, then the bytes kept after the loaded stream.
//   Saved        the file at `path` (the file it links to, for a symbolic link) is the new one.
//   OpenFailed   the temporary file beside the target cannot be created, or the target is not
//                one to replace (not a regular file, write-protected, a symbolic link loop or
//                one not to follow, held open by another program).
//   WriteFailed  a write, flush or rename failed, compression failed, or the file would not load
//                back with the same header and body (and trailing bytes): it would be read as
//                the other form, refused, or cut.
// On every outcome but Saved the file at `path` is exactly as it was (absent if it was absent)
// and no temporary file remains. The image is never changed. `report`, when given, says why.
MapSaveResult SaveMapFile(const MapImage& image, const std::string& path,
                          const ProgressFn& progress = {}, MapSaveReport* report = nullptr);
MapSaveResult SaveCompressedMapFile(const MapImage& image, const std::string& path,
                                    const ProgressFn& progress = {},
                                    MapSaveReport* report = nullptr);
// One call for either form, for faces that hold the form as a value.
MapSaveResult SaveMapFileAs(const MapImage& image, const std::string& path, MapForm form,
                            const ProgressFn& progress = {}, MapSaveReport* report = nullptr);

// SaveCompressedMapFileWith: SaveCompressedMapFile with the compressor's settings given (worker
// count, block size, where its memory comes from); same outcomes. A compressor that fails for
// any reason, memory included, ends as WriteFailed.
MapSaveResult SaveCompressedMapFileWith(const MapImage& image, const std::string& path,
                                        const DeflateOptions& options,
                                        const ProgressFn& progress = {},
                                        MapSaveReport* report = nullptr);

// WriteChunked: writes `length` bytes from `data` to `file` in pieces of at most kMapIoChunk
// bytes, yielding after each. A write that fails or writes nothing ends it as WriteFailed.
MapSaveResult WriteChunked(platform::FileHandle file, const std::uint8_t* data,
                           std::uint32_t length);

// The fixed texts that every face shows for an outcome (empty for success).
std::string_view LoadResultMessage(MapLoadResult result);
std::string_view SaveResultMessage(MapSaveResult result);

}  // namespace orvane
