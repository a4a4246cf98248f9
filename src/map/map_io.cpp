// Map loading and saving.
//
// The first piece of a file (at most kMapIoChunk bytes) is read into a local buffer and its header
// checked before anything is allocated: a file that is too short, has no magic, names an unknown
// size class or is too long is refused with the open map untouched. Only then is the new block
// allocated and the rest read straight into it. A compressed body is expanded in one pass into
// the final image, with libdeflate where the build has it (several times faster than zlib). A save
// builds its file as a temporary beside the target and renames it into place only once every byte
// is on the disk; a compressed save writes each block as the workers finish it, so no second
// image-sized buffer is ever held.
#include "map/map_io.h"

#include <zlib.h>

#if ORVANE_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace orvane {
namespace {

using platform::FileHandle;
using platform::FileResult;
using platform::Os;

struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t, FreeDeleter>;

// Closes the file on every path out of a load.
class ReadFile {
 public:
  explicit ReadFile(FileHandle file) : m_hFile(file) {}
  ~ReadFile() {
    if (m_hFile != platform::kNoFile)
      Os().Close(m_hFile);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  FileHandle Get() const { return m_hFile; }

 private:
  FileHandle m_hFile;
};

// The piece size for a transfer of `total` bytes.
std::uint32_t PieceFor(std::uint64_t total) {
  return total >= kMapIoLargeTransfer ? kMapIoLargeChunk : kMapIoChunk;
}

// Reads exactly `length` bytes in pieces of at most `piece`. A failed read, or one that delivers
// nothing before the count is reached (the file shrank), fails the whole read.
bool ReadChunked(FileHandle file, std::uint8_t* into, std::uint32_t length, std::uint32_t piece,
                 std::uint64_t progressBase, std::uint64_t progressTotal,
                 const ProgressFn& progress) {
  std::uint32_t count = 0;
  while (count < length) {
    const std::uint32_t want = std::min(length - count, piece);
    std::uint32_t delivered = 0;
    if (Os().Read(file, into + count, want, &delivered) != FileResult::Ok)
      return false;
    if (delivered == 0 || delivered > want)
      return false;
    count += delivered;
    Os().YieldProcessor();
    if (progress)
      progress(progressBase + count, progressTotal);
  }
  return true;
}

// Has the system map large new blocks on a helper thread while this one reads or expands into
// them: on a block of hundreds of MiB, taking its pages one fault at a time costs as much as the
// expansion. Only a hint, so a helper that cannot be started is no failure. The destructor joins
// the helper, so the object must go before the blocks it names.
class BlockPreparer {
 public:
  BlockPreparer(void* first, std::size_t firstLength, void* second = nullptr,
                std::size_t secondLength = 0) {
    if (firstLength + secondLength < kMapIoLargeTransfer)
      return;
    platform::Platform& os = Os();
    try {
      m_thread = std::thread([&os, first, firstLength, second, secondLength] {
        if (first != nullptr)
          os.PrepareLargeBlock(first, firstLength);
        if (second != nullptr)
          os.PrepareLargeBlock(second, secondLength);
      });
    } catch (const std::system_error&) {
    }
  }
  ~BlockPreparer() {
    if (m_thread.joinable())
      m_thread.join();
  }
  BlockPreparer(const BlockPreparer&) = delete;
  BlockPreparer& operator=(const BlockPreparer&) = delete;

 private:
  std::thread m_thread;
};

bool HasMagic(const std::uint8_t* header) {
  return std::memcmp(header, kMapMagic.data(), kMapMagic.size()) == 0;
}

// Expands one whole zlib stream into exactly `room` bytes or fewer. Anything short of a complete
// stream that fits is a failure: a cut body would be lost on the next save.
enum class ExpandResult { Expanded, Failed };

ExpandResult ExpandBody(const std::uint8_t* source, std::uint32_t sourceLength, std::uint8_t* dest,
                        std::uint32_t room) {
#if ORVANE_HAVE_LIBDEFLATE
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (inflater == nullptr)
    return ExpandResult::Failed;
  // Asking for the length produced lets a body shorter than the room succeed; one that would
  // overflow it is LIBDEFLATE_INSUFFICIENT_SPACE, a damaged or cut one LIBDEFLATE_BAD_DATA.
  std::size_t produced = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress(inflater, source, sourceLength, dest, room, &produced);
  libdeflate_free_decompressor(inflater);
  return result == LIBDEFLATE_SUCCESS ? ExpandResult::Expanded : ExpandResult::Failed;
#else
  uLongf produced = room;
  uLong consumed = sourceLength;
  return uncompress2(dest, &produced, source, &consumed) == Z_OK ? ExpandResult::Expanded
                                                                 : ExpandResult::Failed;
#endif
}

}  // namespace

MapLoadResult LoadMapFile(MapImage& image, const std::string& path, const ProgressFn& progress) {
  ReadFile file(Os().OpenForRead(path));
  if (file.Get() == platform::kNoFile)
    return MapLoadResult::OpenFailed;

  std::uint64_t fileLength = 0;
  if (Os().FileLength(file.Get(), &fileLength) != FileResult::Ok)
    return MapLoadResult::ReadFailed;
  if (fileLength > std::numeric_limits<std::uint32_t>::max())
    return MapLoadResult::ReadFailed;
  const auto length = static_cast<std::uint32_t>(fileLength);
  if (length < kMapHeaderSize)
    return MapLoadResult::BadMagic;

  // The first piece holds the whole header; nothing is allocated until it has been checked.
  std::uint8_t first[kMapIoChunk];
  const std::uint32_t firstLength = std::min(length, kMapIoChunk);
  // Its progress is told once the form, and so the whole amount of work, is known.
  if (!ReadChunked(file.Get(), first, firstLength, kMapIoChunk, 0, length, ProgressFn{})) {
    return MapLoadResult::ReadFailed;
  }
  if (!HasMagic(first))
    return MapLoadResult::BadMagic;

  const std::uint32_t expandedLength = ReadLe32(first + kExpandedLengthOffset);
  if (expandedLength <= length) {
    Block block(static_cast<std::uint8_t*>(std::malloc(length)));
    if (!block)
      return MapLoadResult::ReadFailed;
    const BlockPreparer prepare(block.get() + firstLength, length - firstLength);
    std::memcpy(block.get(), first, firstLength);
    if (progress)
      progress(firstLength, length);
    if (!ReadChunked(file.Get(), block.get() + firstLength, length - firstLength, PieceFor(length),
                     firstLength, length, progress)) {
      return MapLoadResult::ReadFailed;
    }
    image.Adopt(block.release(), length);
    return MapLoadResult::Loaded;
  }

  const std::uint32_t sizeClass = ReadLe32(first + kSizeClassOffset);
  if (sizeClass >= kExpandedSizes.size())
    return MapLoadResult::BadMagic;
  const std::uint32_t imageLength = kExpandedSizes[sizeClass];

  const std::uint32_t bodyLength = length - kMapHeaderSize;
  Block body(static_cast<std::uint8_t*>(std::malloc(std::max<std::uint32_t>(bodyLength, 1))));
  // calloc: the part of the image past the end of the expanded body is zero bytes.
  Block expanded(static_cast<std::uint8_t*>(std::calloc(imageLength, 1)));
  if (!body || !expanded)
    return MapLoadResult::ReadFailed;
  const BlockPreparer prepare(body.get(), bodyLength, expanded.get(), imageLength);
  // The expansion takes longer than the read, in one call: progress counts it as the room it
  // fills, reported whole when it ends, so a bar does not stand at its end meanwhile.
  const std::uint64_t progressTotal = std::uint64_t{length} + (imageLength - kMapHeaderSize);
  std::memcpy(body.get(), first + kMapHeaderSize, firstLength - kMapHeaderSize);
  if (progress)
    progress(firstLength, progressTotal);
  if (!ReadChunked(file.Get(), body.get() + (firstLength - kMapHeaderSize), length - firstLength,
                   PieceFor(length), firstLength, progressTotal, progress)) {
    return MapLoadResult::ReadFailed;
  }
  std::memcpy(expanded.get(), first, kMapHeaderSize);
  if (ExpandBody(body.get(), bodyLength, expanded.get() + kMapHeaderSize,
                 imageLength - kMapHeaderSize) != ExpandResult::Expanded) {
    return MapLoadResult::ReadFailed;
  }
  if (progress)
    progress(progressTotal, progressTotal);
  image.Adopt(expanded.release(), imageLength);
  return MapLoadResult::Loaded;
}

namespace {

// Reports `count` of `length` after each piece when given a progress function: a plain save of a
// large map is one long transfer.
MapSaveResult WriteInPieces(FileHandle file, const std::uint8_t* data, std::uint32_t length,
                            std::uint32_t piece, const ProgressFn& progress = {}) {
  std::uint32_t count = 0;
  while (count < length) {
    const std::uint32_t want = std::min(length - count, piece);
    std::uint32_t written = 0;
    if (Os().Write(file, data + count, want, &written) != FileResult::Ok) {
      return MapSaveResult::WriteFailed;
    }
    if (written == 0 || written > want)
      return MapSaveResult::WriteFailed;
    count += written;
    Os().YieldProcessor();
    if (progress)
      progress(count, length);
  }
  return MapSaveResult::Saved;
}

// Writes a whole new file at `path` through `writeBody`, then puts it in place. On any failure
// the temporary file is removed and the target is left as it was.
template <typename WriteBody>
MapSaveResult ReplaceFile(const std::string& path, WriteBody&& writeBody) {
  platform::Replacement replacement = Os().CreateReplacement(path);
  if (replacement.handle == platform::kNoFile)
    return MapSaveResult::OpenFailed;
  MapSaveResult result = writeBody(replacement.handle);
  if (result == MapSaveResult::Saved && Os().Flush(replacement.handle) != FileResult::Ok) {
    result = MapSaveResult::WriteFailed;
  }
  if (Os().Close(replacement.handle) != FileResult::Ok)
    result = MapSaveResult::WriteFailed;
  if (result == MapSaveResult::Saved && Os().CommitReplacement(replacement) != FileResult::Ok) {
    result = MapSaveResult::WriteFailed;
  }
  if (result != MapSaveResult::Saved)
    Os().Delete(replacement.tempPath);
  return result;
}

}  // namespace

MapSaveResult WriteChunked(FileHandle file, const std::uint8_t* data, std::uint32_t length) {
  return WriteInPieces(file, data, length, kMapIoChunk);
}

MapSaveResult SaveMapFile(const MapImage& image, const std::string& path,
                          const ProgressFn& progress) {
  return ReplaceFile(path, [&](FileHandle file) {
    return WriteInPieces(file, image.Data(), image.Size(), PieceFor(image.Size()), progress);
  });
}

MapSaveResult SaveCompressedMapFile(const MapImage& image, const std::string& path,
                                    const ProgressFn& progress) {
  return SaveCompressedMapFileWith(image, path, DeflateOptions{}, progress);
}

MapSaveResult SaveCompressedMapFileWith(const MapImage& image, const std::string& path,
                                        const DeflateOptions& options, const ProgressFn& progress) {
  if (image.Size() < kMapHeaderSize)
    return MapSaveResult::WriteFailed;
  return ReplaceFile(path, [&](FileHandle file) {
    const std::uint32_t piece = PieceFor(image.Size());
    const MapSaveResult header = WriteInPieces(file, image.Data(), kMapHeaderSize, piece);
    if (header != MapSaveResult::Saved)
      return header;
    const DeflateSink sink = [&](const std::uint8_t* data, std::uint32_t length) {
      return WriteInPieces(file, data, length, piece) == MapSaveResult::Saved ? SinkResult::Accepted
                                                                              : SinkResult::Failed;
    };
    const DeflateResult deflated = DeflateParallel(
        image.Data() + kMapHeaderSize, image.Size() - kMapHeaderSize, options, sink, progress);
    return deflated == DeflateResult::Done ? MapSaveResult::Saved : MapSaveResult::WriteFailed;
  });
}

std::string_view LoadResultMessage(MapLoadResult result) {
  switch (result) {
    case MapLoadResult::Loaded:
      return {};
    case MapLoadResult::OpenFailed:
      return "Open failed on input file.";
    case MapLoadResult::ReadFailed:
    case MapLoadResult::BadMagic:
      return "Failed to load Map.";
  }
  return "Failed to load Map.";
}

std::string_view SaveResultMessage(MapSaveResult result) {
  switch (result) {
    case MapSaveResult::Saved:
      return {};
    case MapSaveResult::OpenFailed:
      return "Open failed on input file.";
    case MapSaveResult::WriteFailed:
      return "Failed to save Map.";
  }
  return "Failed to save Map.";
}

}  // namespace orvane
