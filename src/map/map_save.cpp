// Map saving, plain or compressed.
//
// A save builds its file as a temporary beside the target. It renames the temporary into place
// only after every byte is on the disk. A compressed save writes each block as the workers finish
// it, so no second image-sized buffer is ever held. Before a save replaces anything, it checks
// that the file it writes would load back as the same map. What the image tells is checked before
// the temporary is made; the compressed length is checked once the stream is written.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "map/map_io.h"
#include "map/map_problem.h"
#include "map/map_transfer.h"

namespace orvane {

using platform::FileError;
using platform::FileHandle;
using platform::FileResult;
using platform::kNoErrorCode;
using platform::Os;

namespace {

// Reports `count` of `length` after each piece when given a progress function: a plain save of a
// large map is one long transfer.
Problem WriteInPieces(FileHandle file, const std::uint8_t* data, std::uint32_t length,
                      std::uint32_t piece, const ProgressFn& progress = {}) {
  std::uint32_t count = 0;
  while (count < length) {
    const std::uint32_t want = std::min(length - count, piece);
    std::uint32_t written = 0;
    FileError error;
    if (Os().Write(file, data + count, want, &written, &error) != FileResult::Ok)
      return Fail(MapFailure::WriteFailed, error.code);
    if (written == 0 || written > want)
      return Fail(MapFailure::WriteFailed);
    count += written;
    Os().YieldProcessor();
    if (progress)
      progress(count, length);
  }
  return {};
}

// What a refused CreateReplacement means for the save.
Problem CreateProblem(const FileError& error) {
  switch (error.refusal) {
    case platform::Refusal::NotRegularFile:
      return Fail(MapFailure::TargetNotRegularFile);
    case platform::Refusal::WriteProtected:
      return Fail(MapFailure::TargetWriteProtected, error.code);
    case platform::Refusal::LinkLoop:
      return Fail(MapFailure::TargetLinkLoop, error.code);
    case platform::Refusal::UnsafeLink:
      return Fail(MapFailure::TargetUnsafeLink);
    case platform::Refusal::InUse:
      return Fail(MapFailure::TargetInUse, error.code);
    case platform::Refusal::None:
      break;
  }
  return Fail(MapFailure::CreateFailed, error.code);
}

// Writes a whole new file at `path` through `writeBody`, then puts it in place. On any failure
// the temporary file is removed and the target is left as it was. `*target` is the file that
// was (or would have been) replaced.
template <typename WriteBody>
Problem ReplaceFile(const std::string& path, std::string* target, WriteBody&& writeBody) {
  platform::Replacement replacement = Os().CreateReplacement(path);
  *target = replacement.targetPath;
  if (replacement.handle == platform::kNoFile)
    return CreateProblem(replacement.error);
  Problem problem = writeBody(replacement.handle);
  FileError error;
  if (!problem.Failed() && Os().Flush(replacement.handle, &error) != FileResult::Ok)
    problem = Fail(MapFailure::FlushFailed, error.code);
  if (Os().Close(replacement.handle, &error) != FileResult::Ok && !problem.Failed())
    problem = Fail(MapFailure::WriteFailed, error.code);
  if (!problem.Failed() && Os().CommitReplacement(replacement, &error) != FileResult::Ok)
    problem = Fail(MapFailure::RenameFailed, error.code);
  if (problem.Failed())
    Os().Delete(replacement.tempPath);
  return problem;
}

// What a plain file of this image would load back as, checked before anything is written.
Problem CheckPlainLoadsBack(const MapImage& image) {
  if (image.Size() < kMapHeaderSize)
    return Fail(MapFailure::WouldBeTooShort, kNoErrorCode, image.Size());
  if (!HasMagic(image.Data()))
    return Fail(MapFailure::WouldLackMagic);
  if (image.ExpandedLength() > image.Size())
    return Fail(MapFailure::WouldLoadAsCompressed, kNoErrorCode, image.ExpandedLength());
  return {};
}

// The shortest zlib stream there is: two header bytes, an empty final block, the Adler-32.
constexpr std::uint32_t kShortestStream = 8;

// What a compressed file of this image would load back as, as far as it is known before the
// body is compressed; its length is checked once written (CheckCompressedLength).
Problem CheckCompressedLoadsBack(const MapImage& image) {
  if (image.Size() < kMapHeaderSize)
    return Fail(MapFailure::WouldBeTooShort, kNoErrorCode, image.Size());
  if (!HasMagic(image.Data()))
    return Fail(MapFailure::WouldLackMagic);
  const std::uint64_t shortestFile =
      std::uint64_t{kMapHeaderSize} + kShortestStream + image.TrailingBytes().size();
  if (image.ExpandedLength() <= shortestFile)
    return Fail(MapFailure::WouldLoadAsPlain, kNoErrorCode, image.ExpandedLength());
  const std::uint32_t sizeClass = image.SizeClass();
  if (sizeClass >= kExpandedSizes.size())
    return Fail(MapFailure::WouldHaveUnknownSizeClass, kNoErrorCode, sizeClass);
  if (image.Size() > kExpandedSizes[sizeClass])
    return Fail(MapFailure::WouldOverflowSizeClass, kNoErrorCode, kExpandedSizes[sizeClass]);
  return {};
}

}  // namespace

MapSaveResult WriteChunked(FileHandle file, const std::uint8_t* data, std::uint32_t length) {
  return WriteInPieces(file, data, length, kMapIoChunk).Failed() ? MapSaveResult::WriteFailed
                                                                 : MapSaveResult::Saved;
}

MapSaveResult SaveMapFile(const MapImage& image, const std::string& path,
                          const ProgressFn& progress, MapSaveReport* report) {
  std::string target;
  Problem problem = CheckPlainLoadsBack(image);
  if (!problem.Failed()) {
    problem = ReplaceFile(path, &target, [&](FileHandle file) {
      return WriteInPieces(file, image.Data(), image.Size(), PieceFor(image.Size()), progress);
    });
  }
  if (report != nullptr) {
    report->failure = problem.Failed() ? DetailOf(problem, path, target) : MapFailureDetail{};
    report->trailingBytesLeftOut =
        problem.Failed() ? 0 : static_cast<std::uint32_t>(image.TrailingBytes().size());
  }
  return SaveResultFor(problem.reason);
}

MapSaveResult SaveCompressedMapFile(const MapImage& image, const std::string& path,
                                    const ProgressFn& progress, MapSaveReport* report) {
  return SaveCompressedMapFileWith(image, path, DeflateOptions{}, progress, report);
}

MapSaveResult SaveMapFileAs(const MapImage& image, const std::string& path, MapForm form,
                            const ProgressFn& progress, MapSaveReport* report) {
  return form == MapForm::Compressed ? SaveCompressedMapFile(image, path, progress, report)
                                     : SaveMapFile(image, path, progress, report);
}

MapSaveResult SaveCompressedMapFileWith(const MapImage& image, const std::string& path,
                                        const DeflateOptions& options, const ProgressFn& progress,
                                        MapSaveReport* report) {
  std::string target;
  Problem problem = CheckCompressedLoadsBack(image);
  if (!problem.Failed()) {
    problem = ReplaceFile(path, &target, [&](FileHandle file) {
      const std::uint32_t piece = PieceFor(image.Size());
      if (const Problem header = WriteInPieces(file, image.Data(), kMapHeaderSize, piece);
          header.Failed()) {
        return header;
      }
      std::uint64_t streamLength = 0;
      Problem sinkProblem;
      const DeflateSink sink = [&](const std::uint8_t* data, std::uint32_t length) {
        sinkProblem = WriteInPieces(file, data, length, piece);
        streamLength += length;
        return sinkProblem.Failed() ? SinkResult::Failed : SinkResult::Accepted;
      };
      switch (DeflateParallel(image.Data() + kMapHeaderSize, image.Size() - kMapHeaderSize, options,
                              sink, progress)) {
        case DeflateResult::Done:
          break;
        case DeflateResult::SinkFailed:
          return sinkProblem.Failed() ? sinkProblem : Fail(MapFailure::WriteFailed);
        case DeflateResult::OutOfMemory:
          return Fail(MapFailure::CompressOutOfMemory);
        case DeflateResult::CompressFailed:
        case DeflateResult::BadOptions:
          return Fail(MapFailure::CompressFailed);
        case DeflateResult::SourceFailed:
          return Fail(MapFailure::ReadFailed);
      }
      const std::vector<std::uint8_t>& trailing = image.TrailingBytes();
      // The load tells the forms apart by the file's length alone.
      const std::uint64_t fileLength = kMapHeaderSize + streamLength + trailing.size();
      if (fileLength >= image.ExpandedLength())
        return Fail(MapFailure::WouldLoadAsPlain, kNoErrorCode, image.ExpandedLength());
      return WriteInPieces(file, trailing.data(), static_cast<std::uint32_t>(trailing.size()),
                           piece);
    });
  }
  if (report != nullptr) {
    report->failure = problem.Failed() ? DetailOf(problem, path, target) : MapFailureDetail{};
    report->trailingBytesLeftOut = 0;
  }
  return SaveResultFor(problem.reason);
}

}  // namespace orvane
