// Map loading.
//
// The first piece of a file (at most kMapIoChunk bytes) is read into a local buffer and its header
// checked before anything is allocated: a file that is too short, has no magic, names an unknown
// size class or is too long is refused with the open map untouched. Only then is the new block
// allocated and the rest read straight into it. A compressed body is expanded straight into the
// final image: in pieces on every core when it is made of independent blocks, else in one pass,
// with libdeflate where the build has it (several times faster than zlib).
// Every way out carries a MapFailure (map_problem.h); the outcome is derived from it alone.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <zlib.h>

#include "map/body_expand.h"
#include "map/map_io.h"
#include "map/map_problem.h"
#include "map/map_transfer.h"

namespace orvane {
namespace {

using platform::ErrorCode;
using platform::FileError;
using platform::FileHandle;
using platform::FileResult;
using platform::kNoErrorCode;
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
      Os().Close(m_hFile, nullptr);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  FileHandle Get() const { return m_hFile; }

 private:
  FileHandle m_hFile;
};

// Backs the image's pages while the body is read, a piece at a time from its start, until told
// to stop: the pages it reaches are ones the expansion does not fault in.
class ImagePreparer {
 public:
  ImagePreparer(std::uint8_t* image, std::uint32_t length) {
    if (length < kMapIoLargeTransfer)
      return;
    try {
      m_oThread = std::thread([this, image, length] {
        constexpr std::uint32_t kPiece = 8 * 1024 * 1024;
        for (std::uint32_t at = 0; at < length && !m_bStop; at += std::min(kPiece, length - at))
          Os().PrepareLargeBlock(image + at, std::min(kPiece, length - at));
      });
    } catch (const std::system_error&) {
    }
  }
  ~ImagePreparer() { Stop(); }
  ImagePreparer(const ImagePreparer&) = delete;
  ImagePreparer& operator=(const ImagePreparer&) = delete;

  void Stop() {
    m_bStop = true;
    if (m_oThread.joinable())
      m_oThread.join();
  }

 private:
  std::atomic<bool> m_bStop{false};
  std::thread m_oThread;
};

// Reads exactly `length` bytes in pieces of at most `piece`. A failed read, or one that delivers
// nothing before the count is reached (the file shrank), fails the whole read.
Problem ReadChunked(FileHandle file, std::uint8_t* into, std::uint32_t length, std::uint32_t piece,
                    std::uint64_t progressBase, std::uint64_t progressTotal,
                    const ProgressFn& progress) {
  std::uint32_t count = 0;
  while (count < length) {
    const std::uint32_t want = std::min(length - count, piece);
    std::uint32_t delivered = 0;
    FileError error;
    if (Os().Read(file, into + count, want, &delivered, &error) != FileResult::Ok)
      return Fail(MapFailure::ReadFailed, error.code);
    if (delivered == 0)
      return Fail(MapFailure::FileShrank);
    if (delivered > want)
      return Fail(MapFailure::ReadFailed);
    count += delivered;
    Os().YieldProcessor();
    if (progress)
      progress(progressBase + count, progressTotal);
  }
  return {};
}

// Why a body that did not expand stopped, found again with zlib: the fast expander says only that
// it failed, and this runs on that failure alone. Damaged within its first `at` bytes, or cut
// short when all `length` bytes were taken and the stream still wanted more.
Problem WhereStreamStops(const std::uint8_t* source, std::uint32_t length) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    return Fail(MapFailure::OutOfMemory);
  // The output is thrown away: zlib keeps its own window for what later blocks refer back to.
  std::uint8_t scratch[16384];
  stream.next_in = const_cast<Bytef*>(source);
  stream.avail_in = length;
  int status = Z_OK;
  do {
    stream.next_out = scratch;
    stream.avail_out = sizeof scratch;
    status = inflate(&stream, Z_NO_FLUSH);
    // Room left over with Z_OK means the input ran out: the stream wants more than the file has.
  } while (status == Z_OK && stream.avail_out == 0);
  const std::uint64_t at = stream.total_in;
  inflateEnd(&stream);
  if (status == Z_MEM_ERROR)
    return Fail(MapFailure::OutOfMemory);
  if ((status == Z_OK || status == Z_BUF_ERROR) && stream.avail_in == 0)
    return Fail(MapFailure::StreamCutShort, kNoErrorCode, length);
  return Fail(MapFailure::DamagedStream, kNoErrorCode, at);
}

// Expands the zlib stream at the start of `source` into at most `room` bytes and says in
// `*consumed` where the stream ended: what follows it is the file's, and must not be lost. A
// stream that is damaged, cut short or would overflow the room is a failure: a cut body would be
// lost on the next save.
Problem ExpandBody(const std::uint8_t* source, std::uint32_t sourceLength, std::uint8_t* dest,
                   std::uint32_t room, std::uint32_t* consumed) {
  const ExpandOutcome outcome = ExpandMapBody(source, sourceLength, dest, room);
  switch (outcome.status) {
    case ExpandStatus::Done:
      *consumed = outcome.consumed;
      return {};
    case ExpandStatus::TooLong:
      return Fail(MapFailure::StreamTooLong, kNoErrorCode, room);
    case ExpandStatus::OutOfMemory:
      return Fail(MapFailure::OutOfMemory);
    case ExpandStatus::Damaged:
      break;
  }
  return WhereStreamStops(source, sourceLength);
}

// What a refused open means for the load.
Problem OpenProblem(const FileError& error) {
  return error.refusal == platform::Refusal::NotRegularFile
             ? Fail(MapFailure::NotRegularFile)
             : Fail(MapFailure::OpenFailed, error.code);
}

// The open file's length, refusing what is no map by its length alone.
Problem MeasureMapFile(FileHandle file, std::uint32_t* length) {
  std::uint64_t fileLength = 0;
  FileError lengthError;
  if (Os().FileLength(file, &fileLength, &lengthError) != FileResult::Ok)
    return Fail(MapFailure::ReadFailed, lengthError.code);
  if (fileLength > std::numeric_limits<std::uint32_t>::max())
    return Fail(MapFailure::TooLarge, kNoErrorCode, fileLength);
  *length = static_cast<std::uint32_t>(fileLength);
  if (*length < kMapHeaderSize)
    return Fail(MapFailure::TooShort, kNoErrorCode, *length);
  return {};
}

// A plain file: the first piece already read, then the rest straight into the new block.
Problem LoadPlain(FileHandle file, const std::uint8_t* first, std::uint32_t firstLength,
                  std::uint32_t length, const ProgressFn& progress, MapImage& image,
                  MapLoadReport& report) {
  Block block(static_cast<std::uint8_t*>(std::malloc(length)));
  if (!block)
    return Fail(MapFailure::OutOfMemory, kNoErrorCode, length);
  const BlockPreparer prepare(block.get() + firstLength, length - firstLength);
  std::memcpy(block.get(), first, firstLength);
  if (progress)
    progress(firstLength, length);
  if (const Problem read = ReadChunked(file, block.get() + firstLength, length - firstLength,
                                       PieceFor(length), firstLength, length, progress);
      read.Failed()) {
    return read;
  }
  image.Adopt(block.release(), length);
  report.form = MapForm::Plain;
  report.trailingBytes = 0;
  return {};
}

// A compressed file: its body read whole, expanded into an image of its size class, and the
// bytes after the stream kept.
Problem LoadCompressed(FileHandle file, const std::uint8_t* first, std::uint32_t firstLength,
                       std::uint32_t length, const ProgressFn& progress, MapImage& image,
                       MapLoadReport& report) {
  const std::uint32_t expandedLength = ReadLe32(first + kExpandedLengthOffset);
  const std::uint32_t sizeClass = ReadLe32(first + kSizeClassOffset);
  if (sizeClass >= kExpandedSizes.size())
    return Fail(MapFailure::UnknownSizeClass, kNoErrorCode, sizeClass);
  const std::uint32_t imageLength = kExpandedSizes[sizeClass];

  const std::uint32_t bodyLength = length - kMapHeaderSize;
  Block body(static_cast<std::uint8_t*>(std::malloc(std::max<std::uint32_t>(bodyLength, 1))));
  // calloc: the part of the image past the end of the expanded body is zero bytes.
  Block expanded(static_cast<std::uint8_t*>(std::calloc(imageLength, 1)));
  if (!body || !expanded)
    return Fail(MapFailure::OutOfMemory, kNoErrorCode, std::uint64_t{bodyLength} + imageLength);
  const BlockPreparer prepare(body.get(), bodyLength);
  ImagePreparer prepareImage(expanded.get(), imageLength);
  // The expansion takes longer than the read, in one call: progress counts it as the room it
  // fills, reported whole when it ends, so a bar does not stand at its end meanwhile.
  const std::uint64_t progressTotal = std::uint64_t{length} + (imageLength - kMapHeaderSize);
  std::memcpy(body.get(), first + kMapHeaderSize, firstLength - kMapHeaderSize);
  if (progress)
    progress(firstLength, progressTotal);
  if (const Problem read =
          ReadChunked(file, body.get() + (firstLength - kMapHeaderSize), length - firstLength,
                      PieceFor(length), firstLength, progressTotal, progress);
      read.Failed()) {
    return read;
  }
  // A split's workers fault in the rest of the image in parallel, faster than the helper;
  // an expansion in one go gets a helper of its own (body_expand.cpp).
  prepareImage.Stop();
  std::memcpy(expanded.get(), first, kMapHeaderSize);
  std::uint32_t consumed = 0;
  if (Problem expand = ExpandBody(body.get(), bodyLength, expanded.get() + kMapHeaderSize,
                                  imageLength - kMapHeaderSize, &consumed);
      expand.Failed()) {
    // The length alone made it compressed; a plain map cut short reads the same, so both
    // readings are told.
    expand.headerBodyLength = expandedLength - kMapHeaderSize;
    expand.fileBodyLength = bodyLength;
    return expand;
  }
  std::vector<std::uint8_t> trailing;
  try {
    trailing.assign(body.get() + consumed, body.get() + bodyLength);
  } catch (const std::bad_alloc&) {
    return Fail(MapFailure::OutOfMemory, kNoErrorCode, bodyLength - consumed);
  }
  if (progress)
    progress(progressTotal, progressTotal);
  report.form = MapForm::Compressed;
  report.trailingBytes = static_cast<std::uint32_t>(trailing.size());
  image.Adopt(expanded.release(), imageLength, std::move(trailing));
  return {};
}

// The body of LoadMapFile; fills `report`'s form and trailing count on success only.
Problem Load(MapImage& image, const std::string& path, const ProgressFn& progress,
             MapLoadReport& report) {
  FileError openError;
  ReadFile file(Os().OpenForRead(path, &openError));
  if (file.Get() == platform::kNoFile)
    return OpenProblem(openError);
  std::uint32_t length = 0;
  if (const Problem measured = MeasureMapFile(file.Get(), &length); measured.Failed())
    return measured;

  // The first piece holds the whole header; nothing is allocated until it has been checked.
  std::uint8_t first[kMapIoChunk];
  const std::uint32_t firstLength = std::min(length, kMapIoChunk);
  // The first piece's progress is told later. Only the form says how much work there is.
  if (const Problem read =
          ReadChunked(file.Get(), first, firstLength, kMapIoChunk, 0, length, ProgressFn{});
      read.Failed()) {
    return read;
  }
  if (!HasMagic(first))
    return Fail(MapFailure::NoMagic);

  // A file shorter than its header's expanded length is compressed, whatever it holds.
  if (ReadLe32(first + kExpandedLengthOffset) <= length)
    return LoadPlain(file.Get(), first, firstLength, length, progress, image, report);
  return LoadCompressed(file.Get(), first, firstLength, length, progress, image, report);
}

}  // namespace

MapLoadResult LoadMapFile(MapImage& image, const std::string& path, const ProgressFn& progress,
                          MapLoadReport* report) {
  MapLoadReport local;
  const Problem problem = Load(image, path, progress, local);
  if (report != nullptr) {
    if (problem.Failed())
      local.failure = DetailOf(problem, path);
    *report = std::move(local);
  }
  return LoadResultFor(problem.reason);
}

}  // namespace orvane
