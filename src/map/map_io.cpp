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
//
// Every way out carries a MapFailure, and the outcome the caller sees is derived from it alone, so
// the detail and the fixed text can never disagree. Before a save replaces anything it checks
// that the file it writes would load back as the same map: what can be known from the image is
// checked before the temporary is made, the compressed length once the stream is written.
#include "map/map_io.h"

#include <algorithm>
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

// A failure on its way out of a load or a save; reason None is success.
struct Problem {
  MapFailure reason = MapFailure::None;
  ErrorCode code = kNoErrorCode;
  std::uint64_t figure = 0;
  std::uint64_t headerBodyLength = 0;  // see MapFailureDetail
  std::uint64_t fileBodyLength = 0;
  bool Failed() const { return reason != MapFailure::None; }
};

Problem Fail(MapFailure reason, ErrorCode code = kNoErrorCode, std::uint64_t figure = 0) {
  return Problem{reason, code, figure};
}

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

// The body of LoadMapFile; fills `report`'s form and trailing count on success only.
Problem Load(MapImage& image, const std::string& path, const ProgressFn& progress,
             MapLoadReport& report) {
  FileError openError;
  ReadFile file(Os().OpenForRead(path, &openError));
  if (file.Get() == platform::kNoFile) {
    return openError.refusal == platform::Refusal::NotRegularFile
               ? Fail(MapFailure::NotRegularFile)
               : Fail(MapFailure::OpenFailed, openError.code);
  }

  std::uint64_t fileLength = 0;
  FileError lengthError;
  if (Os().FileLength(file.Get(), &fileLength, &lengthError) != FileResult::Ok)
    return Fail(MapFailure::ReadFailed, lengthError.code);
  if (fileLength > std::numeric_limits<std::uint32_t>::max())
    return Fail(MapFailure::TooLarge, kNoErrorCode, fileLength);
  const auto length = static_cast<std::uint32_t>(fileLength);
  if (length < kMapHeaderSize)
    return Fail(MapFailure::TooShort, kNoErrorCode, length);

  // The first piece holds the whole header; nothing is allocated until it has been checked.
  std::uint8_t first[kMapIoChunk];
  const std::uint32_t firstLength = std::min(length, kMapIoChunk);
  // Its progress is told once the form, and so the whole amount of work, is known.
  if (const Problem read =
          ReadChunked(file.Get(), first, firstLength, kMapIoChunk, 0, length, ProgressFn{});
      read.Failed()) {
    return read;
  }
  if (!HasMagic(first))
    return Fail(MapFailure::NoMagic);

  const std::uint32_t expandedLength = ReadLe32(first + kExpandedLengthOffset);
  if (expandedLength <= length) {
    Block block(static_cast<std::uint8_t*>(std::malloc(length)));
    if (!block)
      return Fail(MapFailure::OutOfMemory, kNoErrorCode, length);
    const BlockPreparer prepare(block.get() + firstLength, length - firstLength);
    std::memcpy(block.get(), first, firstLength);
    if (progress)
      progress(firstLength, length);
    if (const Problem read =
            ReadChunked(file.Get(), block.get() + firstLength, length - firstLength,
                        PieceFor(length), firstLength, length, progress);
        read.Failed()) {
      return read;
    }
    image.Adopt(block.release(), length);
    report.form = MapForm::Plain;
    report.trailingBytes = 0;
    return {};
  }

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
  const BlockPreparer prepare(body.get(), bodyLength, expanded.get(), imageLength);
  // The expansion takes longer than the read, in one call: progress counts it as the room it
  // fills, reported whole when it ends, so a bar does not stand at its end meanwhile.
  const std::uint64_t progressTotal = std::uint64_t{length} + (imageLength - kMapHeaderSize);
  std::memcpy(body.get(), first + kMapHeaderSize, firstLength - kMapHeaderSize);
  if (progress)
    progress(firstLength, progressTotal);
  if (const Problem read =
          ReadChunked(file.Get(), body.get() + (firstLength - kMapHeaderSize), length - firstLength,
                      PieceFor(length), firstLength, progressTotal, progress);
      read.Failed()) {
    return read;
  }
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

MapFailureDetail DetailOf(const Problem& problem, const std::string& path,
                          const std::string& target = {}) {
  MapFailureDetail detail;
  detail.reason = problem.reason;
  detail.systemError = problem.code;
  detail.path = path;
  if (target != path)
    detail.target = target;
  detail.figure = problem.figure;
  detail.headerBodyLength = problem.headerBodyLength;
  detail.fileBodyLength = problem.fileBodyLength;
  return detail;
}

}  // namespace

BlockPreparer::BlockPreparer(void* first, std::size_t firstLength, void* second,
                             std::size_t secondLength) {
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

BlockPreparer::~BlockPreparer() {
  if (m_thread.joinable())
    m_thread.join();
}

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

MapLoadResult LoadResultFor(MapFailure reason) {
  switch (reason) {
    case MapFailure::None:
      return MapLoadResult::Loaded;
    case MapFailure::OpenFailed:
    case MapFailure::NotRegularFile:
      return MapLoadResult::OpenFailed;
    case MapFailure::TooShort:
    case MapFailure::NoMagic:
    case MapFailure::UnknownSizeClass:
      return MapLoadResult::BadMagic;
    default:
      return MapLoadResult::ReadFailed;
  }
}

MapSaveResult SaveResultFor(MapFailure reason) {
  switch (reason) {
    case MapFailure::None:
      return MapSaveResult::Saved;
    case MapFailure::CreateFailed:
    case MapFailure::TargetNotRegularFile:
    case MapFailure::TargetWriteProtected:
    case MapFailure::TargetLinkLoop:
    case MapFailure::TargetUnsafeLink:
    case MapFailure::TargetInUse:
      return MapSaveResult::OpenFailed;
    default:
      return MapSaveResult::WriteFailed;
  }
}

namespace {

std::string Shown(std::string_view path, ShowPathFn showPath) {
  return showPath != nullptr ? showPath(path) : std::string(path);
}

// ": " and the system's text, or nothing when the system gave no code.
std::string SystemText(ErrorCode code) {
  return code == kNoErrorCode ? std::string() : ": " + Os().ErrorText(code);
}

// Windows takes "/" as a separator too, so a path typed with either names its directory.
#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.find_last_of(kSeparators);
  if (slash == std::string_view::npos)
    return ".";
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

constexpr std::string_view kUnchanged = "; the file is unchanged";

// How a user lets a write-protected file be replaced.
#ifdef _WIN32
constexpr const char* kAllowWriting =
    "to allow it, clear its read-only attribute (attrib -r, or in its Properties) and save again";
#else
constexpr const char* kAllowWriting =
    "to allow it, give it write permission (chmod u+w) and save again";
#endif

// The start of the reason for a body that does not expand: the file fits neither form.
std::string BothReadings(const MapFailureDetail& detail) {
  return "it is neither a plain map (the header gives " + std::to_string(detail.headerBodyLength) +
         " bytes of body, the file has " + std::to_string(detail.fileBodyLength) +
         ") nor a compressed one whose body expands (";
}

}  // namespace

std::string MapFailureReason(const MapFailureDetail& detail, ShowPathFn showPath) {
  const std::string figure = std::to_string(detail.figure);
  switch (detail.reason) {
    case MapFailure::None:
      return {};
    case MapFailure::OpenFailed:
      return "it cannot be opened" + SystemText(detail.systemError);
    case MapFailure::NotRegularFile:
      return "it is not a regular file (a directory, a device or a pipe)";
    case MapFailure::ReadFailed:
      return "reading it failed" + SystemText(detail.systemError);
    case MapFailure::FileShrank:
      return "it ended before all of it was read: it shrank while being read";
    case MapFailure::TooLarge:
      return "it is 4 GiB or longer, more than any map can be";
    case MapFailure::TooShort:
      return "it is shorter than the 2048-byte map header";
    case MapFailure::NoMagic:
      return "it does not begin with the map magic \"daeh\"";
    case MapFailure::UnknownSizeClass:
      return "its body is compressed but its size class " + figure + " is not 0, 1 or 2";
    case MapFailure::DamagedStream:
      return BothReadings(detail) + "the zlib stream is damaged within its first " + figure +
             " bytes)";
    case MapFailure::StreamCutShort:
      return BothReadings(detail) + "the zlib stream stops unfinished where the file ends, after " +
             figure + " bytes)";
    case MapFailure::StreamTooLong:
      return "its compressed body expands to more than the " + figure +
             " bytes its size class leaves after the header";
    case MapFailure::OutOfMemory:
      return "there is not enough memory to hold it";
    case MapFailure::CreateFailed:
      if (!detail.target.empty()) {
        return "no new file can be created beside the file it links to, " +
               Shown(detail.target, showPath) + SystemText(detail.systemError);
      }
      return "no new file can be created in its directory " +
             Shown(DirectoryOf(detail.path), showPath) + SystemText(detail.systemError);
    case MapFailure::TargetNotRegularFile:
      return "it is not a regular file (a directory, a device or a pipe), so it is not replaced";
    case MapFailure::TargetWriteProtected:
      return std::string("it is write-protected, so it is not replaced; ") + kAllowWriting;
    case MapFailure::TargetLinkLoop:
      return "it is a symbolic link that loops or whose chain is too long to follow, so it is "
             "not replaced";
    case MapFailure::TargetUnsafeLink:
      return (detail.target.empty()
                  ? std::string("it is a symbolic link")
                  : "it leads through the symbolic link " + Shown(detail.target, showPath)) +
             " that another user owns in a sticky directory everyone may write to, so the link "
             "is not followed and nothing is replaced; save under another name, or have the "
             "link removed";
    case MapFailure::TargetInUse:
      return "another program has it open and does not let it be replaced, so it is not "
             "replaced; close that program and save again" +
             SystemText(detail.systemError);
    case MapFailure::WriteFailed:
      return "writing the new file failed" +
             (detail.systemError == kNoErrorCode ? std::string(": the system wrote nothing")
                                                 : SystemText(detail.systemError)) +
             std::string(kUnchanged);
    case MapFailure::FlushFailed:
      return "pushing the new file to the disk failed" + SystemText(detail.systemError) +
             std::string(kUnchanged);
    case MapFailure::RenameFailed:
      return "putting the new file in its place failed" + SystemText(detail.systemError) +
             std::string(kUnchanged);
    case MapFailure::CompressFailed:
      return "compressing its body failed" + std::string(kUnchanged);
    case MapFailure::CompressOutOfMemory:
      return "there is not enough memory to compress it" + std::string(kUnchanged);
    case MapFailure::WouldLoadAsPlain:
      return "a compressed copy of this map would be read back as a plain map: its compressed "
             "body is not shorter than the expanded length the header gives";
    case MapFailure::WouldLoadAsCompressed:
      return "a plain copy of this map would be read back as a compressed map: it is shorter "
             "than the expanded length " +
             figure + " the header gives";
    case MapFailure::WouldHaveUnknownSizeClass:
      return "a compressed copy of this map would be refused on load: its size class " + figure +
             " is not 0, 1 or 2";
    case MapFailure::WouldOverflowSizeClass:
      return "a compressed copy of this map would be cut on load: the map is longer than the " +
             figure + "-byte image its size class gives";
    case MapFailure::WouldBeTooShort:
      return "a copy of this map would be refused on load: it is shorter than the 2048-byte map "
             "header";
    case MapFailure::WouldLackMagic:
      return "a copy of this map would be refused on load: it does not begin with the map magic "
             "\"daeh\"";
  }
  return "an unknown failure";
}

std::string MapFailureLine(const MapFailureDetail& detail, ShowPathFn showPath) {
  if (detail.reason == MapFailure::None)
    return {};
  return Shown(detail.path, showPath) + ": " + MapFailureReason(detail, showPath);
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
