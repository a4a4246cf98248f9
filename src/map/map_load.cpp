// Map loading.
//
// The first piece of a file (at most kMapIoChunk bytes) is read into a local buffer and its header
// checked before anything is allocated: a file that is too short, has no magic, names an unknown
// size class or is too long is refused with the open map untouched. Only then is the new block
// allocated and the rest read straight into it. A compressed body is expanded straight into the
// final image. Orvane's own streams, made of independent blocks, are expanded in pieces on every
// core while the body is still being read, holding only a window of it. Any other stream, or one
// whose split is refused, is read again from the file's start. Where the build has libdeflate it
// is read whole and expanded in one pass (libdeflate in one go beats every streaming expansion by a
// quarter or more). Where it has not, zlib expands it as it is read, a piece at a time, straight
// into the image: zlib's streaming costs nothing over its one-go call, and the whole body (a
// hundred MiB for the largest maps) is never held. Both give the same image and the same
// failures: every piece is read even after the stream has ended or failed, so a failed read is
// told first either way. Reading the body twice opens a way for a file rewritten in between to
// give a mixed image; the header's piece and the length are compared on the second read, and the
// image comes from that read alone.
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
#include "map/parallel_inflate.h"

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
  // Not total_in: zlib leaves it behind when it stops for a preset dictionary.
  const std::uint64_t at = length - stream.avail_in;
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
// `dirty` bytes from `dest` on may hold a refused split's fragments: zeroed past the body.
Problem ExpandBody(const std::uint8_t* source, std::uint32_t sourceLength, std::uint8_t* dest,
                   std::uint32_t room, std::uint32_t dirty, std::uint32_t* consumed) {
  const ExpandOutcome outcome = ExpandMapBody(source, sourceLength, dest, room);
  switch (outcome.status) {
    case ExpandStatus::Done:
      *consumed = outcome.consumed;
      if (dirty > outcome.produced)
        std::memset(dest + outcome.produced, 0, std::min(dirty, room) - outcome.produced);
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

// The body for a split made while reading: first the part the header's piece holds, then the
// file, a read at a time, telling progress as it comes. A failed read keeps its reason.
class BodySource final : public StreamSource {
 public:
  BodySource(FileHandle file, const std::uint8_t* head, std::uint32_t headLength,
             std::uint32_t bodyLength, std::uint64_t progressBase, std::uint64_t progressTotal,
             const ProgressFn& progress)
      : m_hFile(file),
        m_pHead(head),
        m_nHeadLength(headLength),
        m_nBodyLength(bodyLength),
        m_nProgressBase(progressBase),
        m_nProgressTotal(progressTotal),
        m_rProgress(progress) {}

  SourceRead Read(std::uint8_t* into, std::uint32_t count, std::uint32_t* delivered) override {
    *delivered = 0;
    if (m_nGiven < m_nHeadLength) {
      *delivered = std::min(count, m_nHeadLength - m_nGiven);
      std::memcpy(into, m_pHead + m_nGiven, *delivered);
      m_nGiven += *delivered;
      return SourceRead::Ok;
    }
    // The pieces every transfer of the file goes in (map_pieces.h).
    const std::uint32_t want =
        std::min({count, m_nBodyLength - m_nGiven, PieceFor(m_nBodyLength + kMapHeaderSize)});
    if (want == 0)
      return SourceRead::Ok;
    FileError error;
    std::uint32_t got = 0;
    if (Os().Read(m_hFile, into, want, &got, &error) != FileResult::Ok) {
      m_oProblem = Fail(MapFailure::ReadFailed, error.code);
      return SourceRead::Failed;
    }
    if (got == 0) {
      m_oProblem = Fail(MapFailure::FileShrank);
      return SourceRead::Failed;
    }
    if (got > want) {
      m_oProblem = Fail(MapFailure::ReadFailed);
      return SourceRead::Failed;
    }
    m_nGiven += got;
    m_nFromFile += got;
    *delivered = got;
    Os().YieldProcessor();
    if (m_rProgress)
      m_rProgress(m_nProgressBase + m_nFromFile, m_nProgressTotal);
    return SourceRead::Ok;
  }

  const Problem& Failure() const { return m_oProblem; }
  // Bytes taken from the file itself, past the header's piece.
  std::uint64_t FromFile() const { return m_nFromFile; }

 private:
  FileHandle m_hFile;
  const std::uint8_t* m_pHead;
  std::uint32_t m_nHeadLength;
  std::uint32_t m_nBodyLength;
  std::uint64_t m_nProgressBase;
  std::uint64_t m_nProgressTotal;
  const ProgressFn& m_rProgress;
  std::uint32_t m_nGiven = 0;
  std::uint64_t m_nFromFile = 0;
  Problem m_oProblem;
};

// Puts the file back where the header's piece ends, for the body to be read again from its
// start. The file must still be the one first read: the same length, the same first piece.
Problem Rewind(FileHandle file, const std::uint8_t* first, std::uint32_t firstLength,
               std::uint32_t length) {
  FileError error;
  if (Os().SeekTo(file, 0, &error) != FileResult::Ok)
    return Fail(MapFailure::ReadFailed, error.code);
  std::uint64_t now = 0;
  if (Os().FileLength(file, &now, &error) != FileResult::Ok)
    return Fail(MapFailure::ReadFailed, error.code);
  if (now != length)
    return Fail(MapFailure::FileChanged);
  std::uint8_t again[kMapIoChunk];
  if (const Problem read =
          ReadChunked(file, again, firstLength, kMapIoChunk, 0, length, ProgressFn{});
      read.Failed()) {
    return read;
  }
  if (std::memcmp(again, first, firstLength) != 0)
    return Fail(MapFailure::FileChanged);
  return {};
}

// Expands with zlib, as `source` reads it, the body whose stream starts it, into at most `room`
// bytes at `dest`, and keeps in `*trailing` what follows the stream. Gives what ExpandBody gives
// over the same body read whole first: the same image (zero past the body, `dirty` as there), the
// same failures. A failure of the stream itself names both readings of the file
// (`headerBodyLength`, and the `bodyLength` the file has).
Problem ExpandAsRead(BodySource& source, std::uint32_t bodyLength, std::uint32_t headerBodyLength,
                     std::uint8_t* dest, std::uint32_t room, std::uint32_t dirty,
                     std::vector<std::uint8_t>* trailing) {
  const std::uint32_t piece = PieceFor(std::uint64_t{bodyLength} + kMapHeaderSize);
  Block buffer(static_cast<std::uint8_t*>(std::malloc(piece)));
  if (!buffer)
    return Fail(MapFailure::OutOfMemory, kNoErrorCode, piece);
  enum class Stage { Expanding, Ended, Failed };
  Stage stage = Stage::Expanding;
  Problem stopped;     // why the stream failed
  Problem keepFailed;  // no memory for the bytes after it
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    // Still read to the end: a failed read is told before this, as before an expansion in one go.
    stage = Stage::Failed;
    stopped = Fail(MapFailure::OutOfMemory);
  }
  stream.next_out = dest;
  stream.avail_out = room;
  // The room full and the stream wanting more is too long, even where the body ends there too:
  // zlib's one-go call says the same.
  // Bytes handed to zlib: where the stream stopped is these less what it left, not total_in,
  // which zlib leaves behind when it stops for a preset dictionary.
  std::uint64_t fed = 0;
  const auto stuck = [&](int status) {
    stage = Stage::Failed;
    const std::uint64_t at = fed - stream.avail_in;
    if (status == Z_BUF_ERROR && stream.avail_out == 0)
      stopped = Fail(MapFailure::StreamTooLong, kNoErrorCode, room);
    else if (status == Z_BUF_ERROR)
      stopped = Fail(MapFailure::StreamCutShort, kNoErrorCode, bodyLength);
    else if (status == Z_MEM_ERROR)
      stopped = Fail(MapFailure::OutOfMemory);
    else
      stopped = Fail(MapFailure::DamagedStream, kNoErrorCode, at);
  };
  // Feeds what is in `stream` until it is used up or the stream ends or fails.
  const auto feed = [&] {
    for (;;) {
      const int status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        stage = Stage::Ended;
        return;
      }
      // Z_OK made progress; with input left the room is full, and the next call tells whether
      // the stream goes on into it.
      if (status == Z_OK && stream.avail_in > 0)
        continue;
      if (status == Z_OK || (status == Z_BUF_ERROR && stream.avail_out > 0))
        return;  // it wants more input
      stuck(status);
      return;
    }
  };
  {
    // One thread fills the image from its start: a helper backs the pages ahead of it.
    const BlockPreparer prepare(dest, room);
    for (;;) {
      std::uint32_t got = 0;
      if (source.Read(buffer.get(), piece, &got) != SourceRead::Ok) {
        inflateEnd(&stream);  // harmless on a stream that never started
        return source.Failure();
      }
      if (got == 0)
        break;
      const std::uint8_t* rest = buffer.get();
      std::uint32_t restLength = 0;
      if (stage == Stage::Expanding) {
        stream.next_in = buffer.get();
        stream.avail_in = got;
        fed += got;
        feed();
        if (stage == Stage::Ended) {
          rest = stream.next_in;
          restLength = stream.avail_in;
          try {
            trailing->reserve(bodyLength - stream.total_in);
          } catch (const std::bad_alloc&) {
            keepFailed = Fail(MapFailure::OutOfMemory, kNoErrorCode, bodyLength - stream.total_in);
          }
        }
      } else if (stage == Stage::Ended) {
        restLength = got;
      }
      if (restLength > 0 && !keepFailed.Failed())
        trailing->insert(trailing->end(), rest, rest + restLength);
    }
    if (stage == Stage::Expanding) {
      // The body has ended: whatever the stream still holds is let out, then it is cut short or
      // too long.
      stream.avail_in = 0;
      for (;;) {
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
          stage = Stage::Ended;
          break;
        }
        if (status != Z_OK) {
          stuck(status);
          break;
        }
      }
    }
  }
  const std::uint32_t produced = room - stream.avail_out;
  inflateEnd(&stream);
  if (stage == Stage::Failed) {
    stopped.headerBodyLength = headerBodyLength;
    stopped.fileBodyLength = bodyLength;
    return stopped;
  }
  if (keepFailed.Failed())
    return keepFailed;
  if (dirty > produced)
    std::memset(dest + produced, 0, std::min(dirty, room) - produced);
  return {};
}

// Keeps the bytes after the stream and puts the image in place.
Problem Adopt(Block expanded, std::uint32_t imageLength, std::vector<std::uint8_t> trailing,
              std::uint64_t progressTotal, const ProgressFn& progress, MapImage& image,
              MapLoadReport& report) {
  if (progress)
    progress(progressTotal, progressTotal);
  report.form = MapForm::Compressed;
  report.trailingBytes = static_cast<std::uint32_t>(trailing.size());
  image.Adopt(expanded.release(), imageLength, std::move(trailing));
  return {};
}

// A compressed file: the body split while it is read when it is Orvane's own, else read again
// and expanded whole or as it is read (`options`), into an image of its size class, and the bytes
// after the stream kept.
Problem LoadCompressed(FileHandle file, const std::uint8_t* first, std::uint32_t firstLength,
                       std::uint32_t length, const MapLoadOptions& options,
                       const ProgressFn& progress, MapImage& image, MapLoadReport& report) {
  const std::uint32_t expandedLength = ReadLe32(first + kExpandedLengthOffset);
  const std::uint32_t sizeClass = ReadLe32(first + kSizeClassOffset);
  if (sizeClass >= kExpandedSizes.size())
    return Fail(MapFailure::UnknownSizeClass, kNoErrorCode, sizeClass);
  const std::uint32_t imageLength = kExpandedSizes[sizeClass];
  const std::uint32_t bodyLength = length - kMapHeaderSize;
  const std::uint32_t room = imageLength - kMapHeaderSize;
  // calloc: the part of the image past the end of the expanded body is zero bytes.
  Block expanded(static_cast<std::uint8_t*>(std::calloc(imageLength, 1)));
  if (!expanded)
    return Fail(MapFailure::OutOfMemory, kNoErrorCode, imageLength);
  std::memcpy(expanded.get(), first, kMapHeaderSize);
  std::uint8_t* dest = expanded.get() + kMapHeaderSize;
  // The expansion takes longer than the read: progress counts it as the room it fills, reported
  // whole when it ends, so a bar does not stand at its end meanwhile. A second read of the body
  // tells nothing until it passes what the first told.
  const std::uint64_t progressTotal = std::uint64_t{length} + room;
  std::uint64_t told = 0;
  const ProgressFn forward = [&](std::uint64_t done, std::uint64_t total) {
    if (done > told) {
      told = done;
      progress(done, total);
    }
  };
  const ProgressFn& tell = progress ? forward : progress;
  if (tell)
    tell(firstLength, progressTotal);

  std::uint32_t dirty = 0;
  bool readAgain = false;
  {
    BodySource source(file, first + kMapHeaderSize, firstLength - kMapHeaderSize, bodyLength,
                      firstLength, progressTotal, tell);
    StreamSplitOutcome split = ExpandIndependentBlocksFrom(source, dest, room);
    switch (split.result) {
      case StreamSplit::Expanded:
        return Adopt(std::move(expanded), imageLength, std::move(split.trailing), progressTotal,
                     tell, image, report);
      case StreamSplit::SourceFailed:
        // A read that delivered more than asked is the split's finding, not the source's.
        return source.Failure().Failed() ? source.Failure() : Fail(MapFailure::ReadFailed);
      case StreamSplit::NotSplit:
        break;
    }
    dirty = split.touched;
    readAgain = source.FromFile() > 0;
  }

  const bool asRead = options.wholeStream == WholeStreamRead::AsRead ||
                      (options.wholeStream == WholeStreamRead::Default && !ExpandsWithLibdeflate());
  if (asRead) {
    if (readAgain) {
      if (const Problem rewound = Rewind(file, first, firstLength, length); rewound.Failed())
        return rewound;
    }
    BodySource source(file, first + kMapHeaderSize, firstLength - kMapHeaderSize, bodyLength,
                      firstLength, progressTotal, tell);
    std::vector<std::uint8_t> trailing;
    if (const Problem expand = ExpandAsRead(source, bodyLength, expandedLength - kMapHeaderSize,
                                            dest, room, dirty, &trailing);
        expand.Failed()) {
      return expand;
    }
    return Adopt(std::move(expanded), imageLength, std::move(trailing), progressTotal, tell, image,
                 report);
  }

  Block body(static_cast<std::uint8_t*>(std::malloc(std::max<std::uint32_t>(bodyLength, 1))));
  if (!body)
    return Fail(MapFailure::OutOfMemory, kNoErrorCode, std::uint64_t{bodyLength} + imageLength);
  if (readAgain) {
    if (const Problem rewound = Rewind(file, first, firstLength, length); rewound.Failed())
      return rewound;
  }
  const BlockPreparer prepare(body.get(), bodyLength);
  ImagePreparer prepareImage(expanded.get(), imageLength);
  std::memcpy(body.get(), first + kMapHeaderSize, firstLength - kMapHeaderSize);
  if (const Problem read =
          ReadChunked(file, body.get() + (firstLength - kMapHeaderSize), length - firstLength,
                      PieceFor(length), firstLength, progressTotal, tell);
      read.Failed()) {
    return read;
  }
  // An expansion in one go gets a helper of its own (body_expand.cpp).
  prepareImage.Stop();
  std::uint32_t consumed = 0;
  if (Problem expand = ExpandBody(body.get(), bodyLength, dest, room, dirty, &consumed);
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
  return Adopt(std::move(expanded), imageLength, std::move(trailing), progressTotal, tell, image,
               report);
}

// The body of LoadMapFile; fills `report`'s form and trailing count on success only.
Problem Load(MapImage& image, const std::string& path, const MapLoadOptions& options,
             const ProgressFn& progress, MapLoadReport& report) {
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
  return LoadCompressed(file.Get(), first, firstLength, length, options, progress, image, report);
}

}  // namespace

MapLoadResult LoadMapFile(MapImage& image, const std::string& path, const ProgressFn& progress,
                          MapLoadReport* report) {
  return LoadMapFileWith(image, path, MapLoadOptions{}, progress, report);
}

MapLoadResult LoadMapFileWith(MapImage& image, const std::string& path,
                              const MapLoadOptions& options, const ProgressFn& progress,
                              MapLoadReport* report) {
  MapLoadReport local;
  const Problem problem = Load(image, path, options, progress, local);
  if (report != nullptr) {
    if (problem.Failed())
      local.failure = DetailOf(problem, path);
    *report = std::move(local);
  }
  return LoadResultFor(problem.reason);
}

}  // namespace orvane
