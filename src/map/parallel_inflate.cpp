// Parallel expansion of a stream of independent blocks.
//
// Two rounds of work share the threads: the candidate starts are found in ranges of the stream
// (a byte search, but a whole stream's worth), then the pieces between them are expanded, each
// worker taking the next range or piece from a counter. Every worker keeps one zlib state for all
// its pieces. A piece is placed where it would be if every piece before it had the first piece's
// length, so nothing is copied and nothing more is allocated than a few states and the list of
// starts; a failure anywhere raises a flag that every worker checks before taking more.
#include "map/parallel_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "map/map_image.h"
#include "platform/platform.h"

namespace orvane {
namespace {

constexpr std::uint32_t kZlibHeader = 2;
constexpr std::uint32_t kTrailer = 4;  // the Adler-32 of the expanded bytes, big-endian
// Where the first candidate is looked for. Orvane's blocks are at most 1 MiB of body, so the
// first ends well inside this even when it is stored; a stream with no candidate this early is
// someone else's, and is not searched to its end for one.
constexpr std::uint32_t kFirstPieceSearch = 2 * 1024 * 1024;

// The zlib header every inflater accepts: deflate, a window of at most 32 KiB, its check bits,
// and no preset dictionary.
bool SoundZlibHeader(const std::uint8_t* p) {
  const unsigned cmf = p[0];
  const unsigned flg = p[1];
  return (cmf * 256 + flg) % 31 == 0 && (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (flg & 0x20) == 0;
}

// Calls `found(start)` with the place after each `00 00 FF FF` that begins in [lo, hi) and lies
// wholly before `end`, in order, until `found` says false. False when it was stopped so.
template <typename Found>
bool ScanMarkers(const std::uint8_t* data, std::uint32_t lo, std::uint32_t hi, std::uint32_t end,
                 Found found) {
  if (end < 4)
    return true;
  hi = std::min(hi, end - 3);
  std::uint32_t at = lo;
  while (at < hi) {
    const void* zero = std::memchr(data + at, 0, hi - at);
    if (zero == nullptr)
      break;
    at = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(zero) - data);
    if (data[at + 1] == 0 && data[at + 2] == 0xFF && data[at + 3] == 0xFF) {
      if (!found(at + 4))
        return false;
      at += 4;  // the marker cannot overlap itself
    } else {
      ++at;
    }
  }
  return true;
}

enum class PieceEnd {
  Boundary,   // all the piece read, ending at a block boundary on a byte boundary, not the last
  StreamEnd,  // the stream's last block ended inside the piece
  Failed,     // damaged, a reference before the piece, no room, or it stopped anywhere else
};

struct Piece {
  PieceEnd end = PieceEnd::Failed;
  std::uint32_t used = 0;      // bytes of the piece read (all of it unless StreamEnd)
  std::uint32_t produced = 0;  // bytes written at its place, whatever the end
};

class Inflater {
 public:
  Inflater() { m_bOpen = inflateInit2(&m_stream, -15) == Z_OK; }  // raw deflate
  ~Inflater() {
    if (m_bOpen)
      inflateEnd(&m_stream);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool Open() const { return m_bOpen; }

  // Expands the raw deflate data `in` into at most `room` bytes at `out`, with no bytes before
  // it: a distance that reaches before `out` is damage here.
  Piece Expand(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
               std::uint32_t room) {
    Piece piece;
    if (inflateReset(&m_stream) != Z_OK)
      return piece;
    // zlib never writes through next_in; its type only predates const.
    m_stream.next_in = const_cast<Bytef*>(in);
    m_stream.avail_in = length;
    m_stream.next_out = out;
    m_stream.avail_out = room;
    int status = Z_OK;
    do {
      status = inflate(&m_stream, Z_NO_FLUSH);
    } while (status == Z_OK && m_stream.avail_in > 0 && m_stream.avail_out > 0);
    piece.used = length - m_stream.avail_in;
    piece.produced = room - m_stream.avail_out;
    if (status == Z_STREAM_END) {
      piece.end = PieceEnd::StreamEnd;
    } else if ((status == Z_OK || status == Z_BUF_ERROR) && m_stream.avail_in == 0) {
      // data_type: the bits held back, +64 inside the last block, +128 waiting for a block's
      // header. Held-back bits would mean the next block starts inside the last byte.
      const int state = m_stream.data_type;
      if ((state & 128) != 0 && (state & 64) == 0 && (state & 63) == 0)
        piece.end = PieceEnd::Boundary;
    }
    return piece;
  }

 private:
  z_stream m_stream{};
  bool m_bOpen = false;
};

std::uint32_t Adler32(const std::uint8_t* data, std::uint32_t length) {
  return static_cast<std::uint32_t>(adler32(adler32(0, Z_NULL, 0), data, length));
}

// Runs `work` on up to `threads` threads, the caller's among them, and waits for all. Threads
// that cannot be started are done without. `work` must not throw.
template <typename Work>
void RunWorkers(unsigned threads, const Work& work) {
  std::vector<std::thread> started;
  try {
    started.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i)
      started.emplace_back(work);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  work();
  for (std::thread& thread : started)
    thread.join();
}

void RaiseTo(std::atomic<std::uint32_t>& value, std::uint32_t at_least) {
  std::uint32_t seen = value.load();
  while (seen < at_least && !value.compare_exchange_weak(seen, at_least)) {
  }
}

struct PieceResult {
  PieceEnd end = PieceEnd::Failed;
  std::uint32_t used = 0;
  std::uint32_t produced = 0;
  std::uint32_t adler = 1;
};

SplitOutcome Split(const std::uint8_t* source, std::uint32_t sourceLength, std::uint8_t* dest,
                   std::uint32_t room, unsigned threads, std::uint32_t minPiece) {
  SplitOutcome split;
  const std::uint8_t* data = source + kZlibHeader;
  const std::uint32_t dataLength = sourceLength - kZlibHeader;

  // The first piece runs from the stream's start, a real block start, to the first candidate.
  std::uint32_t firstEnd = 0;
  ScanMarkers(data, 0, std::min(dataLength, kFirstPieceSearch), dataLength,
              [&](std::uint32_t start) {
                firstEnd = start;
                return false;
              });
  if (firstEnd == 0)
    return split;
  Inflater first;
  if (!first.Open())
    return split;
  const Piece head = first.Expand(data, firstEnd, dest, room);
  split.touched = head.produced;
  if (head.end != PieceEnd::Boundary || head.produced < std::max<std::uint32_t>(minPiece, 1))
    return split;
  const std::uint32_t pieceLength = head.produced;
  // Every piece but the last expands to pieceLength, so no more than this many can fit.
  const std::uint64_t mostStarts = room / pieceLength + 1;

  // The candidates after the first, found in ranges at once, each range's in order.
  const std::uint32_t ranges = threads * 4;
  const std::uint32_t span = (dataLength - firstEnd) / ranges + 1;
  std::vector<std::vector<std::uint32_t>> found(ranges);
  std::atomic<std::uint32_t> nextRange{0};
  std::atomic<bool> failed{false};
  RunWorkers(threads, [&] {
    for (std::uint32_t r; !failed && (r = nextRange++) < ranges;) {
      const std::uint64_t lo = firstEnd + std::uint64_t{r} * span;
      if (lo >= dataLength)
        continue;
      const auto hi = static_cast<std::uint32_t>(std::min<std::uint64_t>(lo + span, dataLength));
      try {
        const bool whole = ScanMarkers(data, static_cast<std::uint32_t>(lo), hi, dataLength,
                                       [&](std::uint32_t start) {
                                         found[r].push_back(start);
                                         return found[r].size() < mostStarts;
                                       });
        if (!whole)
          failed = true;
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
  });
  if (failed)
    return split;
  std::vector<std::uint32_t> starts{0, firstEnd};
  for (const std::vector<std::uint32_t>& range : found) {
    if (starts.size() + range.size() > mostStarts)
      return split;
    starts.insert(starts.end(), range.begin(), range.end());
  }
  const auto pieces = static_cast<std::uint32_t>(starts.size());
  // The last piece's room: what the others leave.
  const std::uint64_t before = std::uint64_t{pieces - 1} * pieceLength;
  if (pieces < 3 || before > room)
    return split;

  std::vector<PieceResult> results(pieces);
  results[0] = {head.end, head.used, head.produced, Adler32(dest, head.produced)};
  std::atomic<std::uint32_t> nextPiece{1};
  std::atomic<std::uint32_t> touched{head.produced};
  RunWorkers(threads, [&] {
    Inflater inflater;
    if (!inflater.Open()) {
      failed = true;
      return;
    }
    for (std::uint32_t j; !failed && (j = nextPiece++) < pieces;) {
      const bool last = j + 1 == pieces;
      const std::uint32_t offset = j * pieceLength;  // within the room: checked above
      const std::uint32_t pieceRoom = last ? room - offset : pieceLength;
      const std::uint32_t end = last ? dataLength : starts[j + 1];
      const Piece piece =
          inflater.Expand(data + starts[j], end - starts[j], dest + offset, pieceRoom);
      RaiseTo(touched, offset + piece.produced);
      const bool sound = last ? piece.end == PieceEnd::StreamEnd
                              : piece.end == PieceEnd::Boundary && piece.produced == pieceLength;
      if (!sound) {
        failed = true;
        break;
      }
      results[j] = {piece.end, piece.used, piece.produced, Adler32(dest + offset, piece.produced)};
    }
  });
  split.touched = touched;
  if (failed)
    return split;

  // The stream's end and its check: the Adler-32 of the whole, from the pieces' own.
  const PieceResult& tail = results[pieces - 1];
  const std::uint64_t streamEnd = std::uint64_t{kZlibHeader} + starts[pieces - 1] + tail.used;
  if (streamEnd + kTrailer > sourceLength)
    return split;
  uLong adler = adler32(0, Z_NULL, 0);
  for (const PieceResult& piece : results)
    adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.produced));
  if (static_cast<std::uint32_t>(adler) != ReadBe32(source + streamEnd))
    return split;

  split.result = SplitExpand::Expanded;
  split.outcome = {ExpandStatus::Done, static_cast<std::uint32_t>(streamEnd + kTrailer),
                   static_cast<std::uint32_t>(before + tail.produced)};
  return split;
}

}  // namespace

SplitOutcome ExpandIndependentBlocks(const std::uint8_t* source, std::uint32_t sourceLength,
                                     std::uint8_t* dest, std::uint32_t room,
                                     const SplitOptions& options) {
  const unsigned threads =
      options.threads != 0 ? options.threads : std::max(1u, platform::Os().UsableProcessors());
  if (threads < 2 || sourceLength < kZlibHeader + kTrailer || !SoundZlibHeader(source))
    return {};
  try {
    return Split(source, sourceLength, dest, room, threads, options.minPiece);
  } catch (const std::bad_alloc&) {
    // Only the lists of starts are allocated; without them the stream may have been written to
    // anywhere in the room.
    SplitOutcome split;
    split.touched = room;
    return split;
  }
}

}  // namespace orvane
