// Parallel expansion of a stream of independent blocks.
//
// Two rounds of work share the threads: the candidate starts are found in ranges of the stream
// (a byte search, but a whole stream's worth), then the pieces between them are expanded, each
// worker taking the next range or piece from a counter. Every worker keeps one expander for all
// its pieces. A piece is placed where it would be if every piece before it had the first piece's
// length; a failure anywhere raises a flag that every worker checks before taking more. zlib
// expands a piece straight into its place. libdeflate needs the piece followed by the appended
// block in one buffer, and writes that block's bytes after the piece's, so each worker copies the
// piece in and expands it into a buffer of its own, then copies the result to its place: a copy
// each way costs far less than zlib's slower expansion.
#include "map/parallel_inflate.h"

#include <zlib.h>

#if ORVANE_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "map/block_markers.h"
#include "map/map_image.h"
#include "platform/platform.h"
#include "platform/sync.h"

namespace orvane {
namespace {

using Mutex = platform::Mutex;
using Condition = platform::Condition;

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
  Inflater() { m_bOpen = inflateInit2(&m_oStream, -15) == Z_OK; }  // raw deflate
  ~Inflater() {
    if (m_bOpen)
      inflateEnd(&m_oStream);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool Open() const { return m_bOpen; }

  // Expands the raw deflate data `in` into at most `room` bytes at `out`, with no bytes before
  // it: a distance that reaches before `out` is damage here.
  Piece Expand(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
               std::uint32_t room) {
    Piece piece;
    if (inflateReset(&m_oStream) != Z_OK)
      return piece;
    // zlib never writes through next_in; its type only predates const.
    m_oStream.next_in = const_cast<Bytef*>(in);
    m_oStream.avail_in = length;
    m_oStream.next_out = out;
    m_oStream.avail_out = room;
    int status = Z_OK;
    do {
      status = inflate(&m_oStream, Z_NO_FLUSH);
    } while (status == Z_OK && m_oStream.avail_in > 0 && m_oStream.avail_out > 0);
    piece.used = length - m_oStream.avail_in;
    piece.produced = room - m_oStream.avail_out;
    if (status == Z_STREAM_END) {
      piece.end = PieceEnd::StreamEnd;
    } else if ((status == Z_OK || status == Z_BUF_ERROR) && m_oStream.avail_in == 0) {
      // data_type: the bits held back, +64 inside the last block, +128 waiting for a block's
      // header. Held-back bits would mean the next block starts inside the last byte.
      const int state = m_oStream.data_type;
      if ((state & 128) != 0 && (state & 64) == 0 && (state & 63) == 0)
        piece.end = PieceEnd::Boundary;
    }
    return piece;
  }

 private:
  z_stream m_oStream{};
  bool m_bOpen = false;
};

// What a piece is checked against: the bytes appended after it, drawn anew for each stream.
struct Tail {
  static constexpr std::uint32_t kData = 32;
  static constexpr std::uint32_t kHeader =
      5;  // last, stored; its length and the length's complement
  static constexpr std::uint32_t kLength = kHeader + kData;
  std::uint8_t bytes[kLength] = {0x01, kData, 0x00, static_cast<std::uint8_t>(~kData), 0xFF};
};

#if ORVANE_HAVE_LIBDEFLATE
// True when `tail` was drawn; false when the system has no source of random numbers.
bool DrawTail(Tail& tail) {
  try {
    std::random_device device;
    for (std::uint32_t i = Tail::kHeader; i < Tail::kLength; i += 4) {
      const std::uint32_t value = device();
      std::memcpy(tail.bytes + i, &value, 4);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
#endif

// One worker's expander, for the three kinds of piece. Each says, in `touched`, how far past
// `out` it may have written into the image, whatever the end.
class PieceExpander {
 public:
  PieceExpander(SplitEngine engine, const Tail& tail) : m_rTail(tail) {
#if ORVANE_HAVE_LIBDEFLATE
    if (engine == SplitEngine::Fastest) {
      m_pDeflate = libdeflate_alloc_decompressor();
      m_bOpen = m_pDeflate != nullptr;
      return;
    }
#else
    (void)engine;
#endif
    m_bOpen = m_oZlib.Open();
  }
  ~PieceExpander() {
#if ORVANE_HAVE_LIBDEFLATE
    if (m_pDeflate != nullptr)
      libdeflate_free_decompressor(m_pDeflate);
#endif
  }
  PieceExpander(const PieceExpander&) = delete;
  PieceExpander& operator=(const PieceExpander&) = delete;

  bool Open() const {
    return m_bOpen;
  }

  // The first piece, whose length is not known: Boundary with what it produced. `staged`, when
  // not null, is `in` itself with room for the appended block after its end, which spares a copy.
  Piece First(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out, std::uint32_t room,
              std::uint32_t* touched, std::uint8_t* staged = nullptr) {
#if ORVANE_HAVE_LIBDEFLATE
    if (m_pDeflate != nullptr)
      return Appended(in, staged, length, out, room, touched);
#else
    static_cast<void>(staged);
#endif
    const Piece piece = m_oZlib.Expand(in, length, out, room);
    *touched = piece.produced;
    return piece;
  }

  // A piece between two others: Boundary only when it produced exactly `pieceLength`.
  Piece Middle(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
               std::uint32_t pieceLength, std::uint32_t* touched, std::uint8_t* staged = nullptr) {
#if ORVANE_HAVE_LIBDEFLATE
    if (m_pDeflate != nullptr) {
      *touched = 0;
      const std::uint32_t room = pieceLength + Tail::kData;
      if (m_vOut.size() < room)
        m_vOut.resize(room);
      std::uint32_t scratch = 0;
      Piece piece = Appended(in, staged, length, m_vOut.data(), room, &scratch);
      if (piece.end == PieceEnd::Boundary && piece.produced == pieceLength) {
        std::memcpy(out, m_vOut.data(), pieceLength);
        *touched = pieceLength;
      } else {
        piece.end = PieceEnd::Failed;
      }
      return piece;
    }
#else
    static_cast<void>(staged);
#endif
    Piece piece = m_oZlib.Expand(in, length, out, pieceLength);
    *touched = piece.produced;
    if (piece.produced != pieceLength)
      piece.end = PieceEnd::Failed;
    return piece;
  }

  // The last piece: StreamEnd with the bytes it took and produced.
  Piece Last(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out, std::uint32_t room,
             std::uint32_t* touched) {
#if ORVANE_HAVE_LIBDEFLATE
    if (m_pDeflate != nullptr) {
      Piece piece;
      std::size_t used = 0;
      std::size_t produced = 0;
      if (libdeflate_deflate_decompress_ex(m_pDeflate, in, length, out, room, &used, &produced) !=
          LIBDEFLATE_SUCCESS) {
        *touched = room;  // it does not say how far it got
        return piece;
      }
      piece.end = PieceEnd::StreamEnd;
      piece.used = static_cast<std::uint32_t>(used);
      piece.produced = static_cast<std::uint32_t>(produced);
      *touched = piece.produced + std::min(kWriteAhead, room - piece.produced);
      return piece;
    }
#endif
    const Piece piece = m_oZlib.Expand(in, length, out, room);
    *touched = piece.produced;
    return piece;
  }

 private:
#if ORVANE_HAVE_LIBDEFLATE
  // libdeflate's fast loop writes ahead of its output, at most this far (body_expand.cpp).
  static constexpr std::uint32_t kWriteAhead = 4096;

  // Expands the piece followed by the tail into `out`. Boundary when libdeflate took exactly
  // the piece and the tail and the tail's random bytes are the last it wrote, not preceded by
  // the tail's header (which a stored block reaching over the piece's end would have copied).
  // `staged`, when not null, is `in` with room for the tail after it; else the piece is copied.
  Piece Appended(const std::uint8_t* in, std::uint8_t* staged, std::uint32_t length,
                 std::uint8_t* out, std::uint32_t room, std::uint32_t* touched) {
    Piece piece;
    *touched = room;
    if (staged == nullptr) {
      m_vIn.resize(std::size_t{length} + Tail::kLength);
      std::memcpy(m_vIn.data(), in, length);
      staged = m_vIn.data();
    }
    std::memcpy(staged + length, m_rTail.bytes, Tail::kLength);
    const std::size_t given = std::size_t{length} + Tail::kLength;
    std::size_t used = 0;
    std::size_t produced = 0;
    if (libdeflate_deflate_decompress_ex(m_pDeflate, staged, given, out, room, &used, &produced) !=
        LIBDEFLATE_SUCCESS) {
      return piece;
    }
    *touched =
        static_cast<std::uint32_t>(produced + std::min<std::size_t>(kWriteAhead, room - produced));
    if (used != given || produced < Tail::kData)
      return piece;
    const std::uint8_t* end = out + produced;
    if (std::memcmp(end - Tail::kData, m_rTail.bytes + Tail::kHeader, Tail::kData) != 0)
      return piece;
    if (produced >= Tail::kLength &&
        std::memcmp(end - Tail::kLength, m_rTail.bytes, Tail::kHeader) == 0) {
      return piece;
    }
    piece.end = PieceEnd::Boundary;
    piece.used = length;
    piece.produced = static_cast<std::uint32_t>(produced - Tail::kData);
    return piece;
  }

  libdeflate_decompressor* m_pDeflate = nullptr;
  std::vector<std::uint8_t> m_vIn;
  std::vector<std::uint8_t> m_vOut;
#endif
  const Tail& m_rTail;
  Inflater m_oZlib;
  bool m_bOpen = false;
};

// libdeflate's Adler-32 is several times zlib's (a sixth of the open's time went to zlib's).
std::uint32_t Adler32(const std::uint8_t* data, std::uint32_t length) {
#if ORVANE_HAVE_LIBDEFLATE
  return libdeflate_adler32(1, data, length);
#else
  return static_cast<std::uint32_t>(adler32(adler32(0, Z_NULL, 0), data, length));
#endif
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
                   std::uint32_t room, unsigned threads, std::uint32_t minPiece,
                   SplitEngine engine) {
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
  Tail appended;
#if ORVANE_HAVE_LIBDEFLATE
  if (engine == SplitEngine::Fastest && !DrawTail(appended))
    engine = SplitEngine::Zlib;
#endif
  PieceExpander first(engine, appended);
  if (!first.Open())
    return split;
  const Piece head = first.First(data, firstEnd, dest, room, &split.touched);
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
  std::atomic<std::uint32_t> touched{split.touched};
  RunWorkers(threads, [&] {
    PieceExpander expander(engine, appended);
    if (!expander.Open()) {
      failed = true;
      return;
    }
    for (std::uint32_t j; !failed && (j = nextPiece++) < pieces;) {
      const bool last = j + 1 == pieces;
      const std::uint32_t offset = j * pieceLength;  // within the room: checked above
      const std::uint32_t pieceRoom = last ? room - offset : pieceLength;
      const std::uint32_t end = last ? dataLength : starts[j + 1];
      std::uint32_t wrote = 0;
      const Piece piece =
          last ? expander.Last(data + starts[j], end - starts[j], dest + offset, pieceRoom, &wrote)
               : expander.Middle(data + starts[j], end - starts[j], dest + offset, pieceRoom,
                                 &wrote);
      RaiseTo(touched, offset + wrote);
      const bool sound = piece.end == (last ? PieceEnd::StreamEnd : PieceEnd::Boundary);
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

// The streamed split. The caller's thread reads the body into piece buffers, one piece to a
// buffer: each read lands at the end of the piece being gathered and is searched for a marker
// at once. At a marker the bytes read past it are moved to the next buffer and the piece, with
// room after it for the appended block, goes to the workers. A buffer comes back once its piece
// is expanded. So what is held is the pieces queued or being expanded and the one being
// gathered, capped by the window: the reader waits for a worker before it holds more.

// The most the reader asks of the source at once: small enough that little is moved to the
// next buffer at a marker, large enough that the reads cost little.
constexpr std::uint32_t kStreamRead = 256 * 1024;
// A piece that reads longer or expands longer than this is none of the writer's (at most a
// 1 MiB block and its headers): the split is refused rather than hold more.
constexpr std::uint32_t kStreamPieceMost = 4 * 1024 * 1024;

class PieceBuffer {
 public:
  static constexpr std::uint32_t kCapacity = kStreamPieceMost + kStreamRead + Tail::kLength;
  PieceBuffer() : m_pBytes(std::make_unique_for_overwrite<std::uint8_t[]>(kCapacity)) {}
  std::uint8_t* Data() { return m_pBytes.get(); }
  // The most bytes of it ever written: what it holds of the process's memory.
  std::uint32_t m_nHighWater = 0;

 private:
  std::unique_ptr<std::uint8_t[]> m_pBytes;
};

struct StreamJob {
  std::uint32_t index = 0;
  std::unique_ptr<PieceBuffer> input;
  std::uint32_t length = 0;
  bool last = false;
  PieceResult* result = nullptr;
};

class StreamedSplit {
 public:
  StreamedSplit(StreamSource& source, std::uint8_t* dest, std::uint32_t room,
                const SplitOptions& options, unsigned threads)
      : m_rSource(source),
        m_pDest(dest),
        m_nRoom(room),
        m_nThreads(threads),
        m_nMinPiece(options.minPiece),
        m_nWindow(options.window),
        m_eEngine(options.engine) {}

  std::uint64_t Taken() const { return m_nTaken; }

  StreamSplitOutcome Run() {
    StreamSplitOutcome outcome;
    outcome.result = Gather();
    outcome.taken = m_nTaken;
    if (outcome.result == StreamSplit::Expanded && !Finish(outcome))
      outcome.result = StreamSplit::NotSplit;
    outcome.touched = m_nTouched;
    outcome.peakHeld = m_nPeak;
    if (outcome.result == StreamSplit::Expanded) {
      const std::uint32_t produced = outcome.outcome.produced;
      if (outcome.touched > produced)
        std::memset(m_pDest + produced, 0, std::min(outcome.touched, m_nRoom) - produced);
      outcome.touched = 0;
    }
    return outcome;
  }

 private:
  enum class Step { Read, End, PieceTooLong, Failed };

  // Reads more onto the end of `buffer`, which holds `*fill` bytes.
  Step ReadMore(PieceBuffer& buffer, std::uint32_t* fill) {
    const std::uint32_t most = PieceBuffer::kCapacity - Tail::kLength;
    if (*fill >= kStreamPieceMost + 2)
      return Step::PieceTooLong;
    const std::uint32_t want = std::min(kStreamRead, most - *fill);
    Hold(buffer, *fill + want);
    std::uint32_t delivered = 0;
    if (m_rSource.Read(buffer.Data() + *fill, want, &delivered) != SourceRead::Ok ||
        delivered > want) {
      return Step::Failed;
    }
    if (delivered == 0)
      return Step::End;
    *fill += delivered;
    m_nTaken += delivered;
    return Step::Read;
  }

  // Counts `upTo` bytes of `buffer` as held, first waiting while that would pass the window
  // and some piece is still out: its buffer comes back, and is let go to make the room.
  void Hold(PieceBuffer& buffer, std::uint32_t upTo) {
    if (upTo <= buffer.m_nHighWater)
      return;
    const std::uint32_t more = upTo - buffer.m_nHighWater;
    std::unique_lock<Mutex> lock(m_oMutex);
    while (m_nHeld + more > m_nWindow) {
      if (!m_vSpare.empty()) {
        m_nHeld -= m_vSpare.back()->m_nHighWater;
        m_vSpare.pop_back();
        continue;
      }
      if (m_bFailed || (m_dqJobs.empty() && m_nBusy == 0))
        break;
      m_oFreed.wait(lock);
    }
    m_nHeld += more;
    m_nPeak = std::max(m_nPeak, m_nHeld);
    buffer.m_nHighWater = upTo;
  }

  // A buffer that came back, else a new one while the window has room for a read into it,
  // else the next to come back. Reusing buffers spares the system mapping fresh pages for each.
  std::unique_ptr<PieceBuffer> Acquire() {
    {
      std::unique_lock<Mutex> lock(m_oMutex);
      for (;;) {
        if (!m_vSpare.empty()) {
          std::unique_ptr<PieceBuffer> buffer = std::move(m_vSpare.back());
          m_vSpare.pop_back();
          return buffer;
        }
        if (m_nHeld + kStreamRead <= m_nWindow || m_bFailed || (m_dqJobs.empty() && m_nBusy == 0))
          break;
        m_oFreed.wait(lock);
      }
    }
    return std::make_unique<PieceBuffer>();
  }

  // Moves the `count` bytes at `from` to the start of a new buffer.
  std::unique_ptr<PieceBuffer> Carry(const std::uint8_t* from, std::uint32_t count) {
    std::unique_ptr<PieceBuffer> next = Acquire();
    Hold(*next, count);
    std::memcpy(next->Data(), from, count);
    return next;
  }

  void Fail() {
    {
      const std::lock_guard<Mutex> lock(m_oMutex);
      m_bFailed = true;
    }
    m_oJobs.notify_all();
    m_oFreed.notify_all();
  }

  void Enqueue(StreamJob job) {
    if (m_pInline != nullptr) {
      ExpandInline(std::move(job));
      return;
    }
    {
      const std::lock_guard<Mutex> lock(m_oMutex);
      m_dqResults.emplace_back();
      job.result = &m_dqResults.back();
      m_dqJobs.push_back(std::move(job));
    }
    m_oJobs.notify_one();
  }

  // Reads the whole body, expanding the first piece itself and handing every other to the
  // workers; Expanded when every piece came out sound (the stream's check is Finish's).
  StreamSplit Gather() {
    std::unique_ptr<PieceBuffer> current = Acquire();
    std::uint32_t fill = 0;
    // The zlib header, then the first candidate within the first search's reach.
    std::uint32_t firstEnd = 0;
    std::uint32_t scanAt = 0;
    for (;;) {
      if (fill >= kZlibHeader) {
        if (!SoundZlibHeader(current->Data()))
          return StreamSplit::NotSplit;
        const std::uint32_t avail = fill - kZlibHeader;
        ScanMarkers(current->Data() + kZlibHeader, scanAt, std::min(avail, kFirstPieceSearch),
                    avail, [&](std::uint32_t start) {
                      firstEnd = start;
                      return false;
                    });
        if (firstEnd != 0)
          break;
        if (avail >= kFirstPieceSearch + 3)
          return StreamSplit::NotSplit;
        scanAt = avail >= 3 ? avail - 3 : 0;
      }
      const Step step = ReadMore(*current, &fill);
      if (step == Step::Failed)
        return StreamSplit::SourceFailed;
      if (step != Step::Read)
        return StreamSplit::NotSplit;
    }
#if ORVANE_HAVE_LIBDEFLATE
    if (m_eEngine == SplitEngine::Fastest && !DrawTail(m_oTail))
      m_eEngine = SplitEngine::Zlib;
#endif
    const std::uint32_t firstBytes = kZlibHeader + firstEnd;
    std::unique_ptr<PieceBuffer> next = Carry(current->Data() + firstBytes, fill - firstBytes);
    fill -= firstBytes;
    {
      PieceExpander first(m_eEngine, m_oTail);
      if (!first.Open())
        return StreamSplit::NotSplit;
      Hold(*current, firstBytes + Tail::kLength);
      std::uint32_t wrote = 0;
      std::uint8_t* data = current->Data() + kZlibHeader;
      const Piece head = first.First(data, firstEnd, m_pDest, m_nRoom, &wrote, data);
      m_nTouched = wrote;
      if (head.end != PieceEnd::Boundary ||
          head.produced < std::max<std::uint32_t>(m_nMinPiece, 1) ||
          head.produced > kStreamPieceMost) {
        return StreamSplit::NotSplit;
      }
      m_nPieceLength = head.produced;
      m_dqResults.push_back({head.end, head.used, head.produced, Adler32(m_pDest, head.produced)});
    }
    {
      const std::lock_guard<Mutex> lock(m_oMutex);
      m_vSpare.push_back(std::move(current));
    }
    current = std::move(next);
    const std::uint64_t mostStarts = m_nRoom / m_nPieceLength + 1;

    // On one processor the reader expands each piece itself as it arrives: a worker would
    // only take turns with it, and the window still bounds what is held.
    if (m_nThreads < 2) {
      PieceExpander expander(m_eEngine, m_oTail);
      if (!expander.Open())
        return StreamSplit::NotSplit;
      m_pInline = &expander;
      const StreamSplit gathered = Pieces(current, fill, firstEnd, mostStarts);
      m_pInline = nullptr;
      return m_bFailed ? StreamSplit::NotSplit : gathered;
    }
    // As many workers as threads: the reader spends most of its time waiting for the window,
    // and a reader that also expanded would leave a core idle whenever it read.
    std::vector<std::thread> workers;
    try {
      workers.reserve(m_nThreads);
      for (unsigned i = 0; i < m_nThreads; ++i)
        workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    // Without a worker the reader would wait on no one for the window.
    const StreamSplit gathered =
        workers.empty() ? StreamSplit::NotSplit : PiecesOrFail(current, fill, firstEnd, mostStarts);
    if (gathered != StreamSplit::Expanded)
      Fail();
    for (std::thread& worker : workers)
      worker.join();
    if (m_bFailed)
      return gathered == StreamSplit::SourceFailed ? gathered : StreamSplit::NotSplit;
    return gathered;
  }

  // Pieces with the workers running: nothing may escape before they are joined.
  StreamSplit PiecesOrFail(std::unique_ptr<PieceBuffer>& current, std::uint32_t fill,
                           std::uint32_t pieceStart, std::uint64_t mostStarts) {
    try {
      return Pieces(current, fill, pieceStart, mostStarts);
    } catch (const std::bad_alloc&) {
      return StreamSplit::NotSplit;
    }
  }

  // Every piece after the first, `current` holding the start of the second.
  StreamSplit Pieces(std::unique_ptr<PieceBuffer>& current, std::uint32_t fill,
                     std::uint32_t pieceStart, std::uint64_t mostStarts) {
    std::uint32_t index = 1;
    std::uint32_t scanAt = 0;
    for (;;) {
      std::uint32_t found = 0;
      ScanMarkers(current->Data(), scanAt, fill, fill, [&](std::uint32_t start) {
        found = start;
        return false;
      });
      if (found != 0) {
        // Piece `index` ends here and another starts: it must fit whole before that one.
        if (index + 2 > mostStarts || std::uint64_t{index + 1} * m_nPieceLength > m_nRoom) {
          return StreamSplit::NotSplit;
        }
        std::unique_ptr<PieceBuffer> next = Carry(current->Data() + found, fill - found);
        Hold(*current, found + Tail::kLength);
        Enqueue({index, std::move(current), found, false, nullptr});
        if (m_bFailed)
          return StreamSplit::NotSplit;
        current = std::move(next);
        fill -= found;
        pieceStart += found;
        ++index;
        scanAt = 0;
        continue;
      }
      if (m_bFailed)
        return StreamSplit::NotSplit;
      scanAt = fill >= 3 ? fill - 3 : 0;
      const Step step = ReadMore(*current, &fill);
      if (step == Step::Failed)
        return StreamSplit::SourceFailed;
      if (step == Step::PieceTooLong)
        return StreamSplit::NotSplit;
      if (step == Step::End)
        break;
    }
    // The last piece runs to the body's end, whatever follows the stream included.
    if (index + 1 < 3)
      return StreamSplit::NotSplit;
    m_nLastStart = pieceStart;
    m_nLastLength = fill;
    Enqueue({index, std::move(current), fill, true, nullptr});
    {
      const std::lock_guard<Mutex> lock(m_oMutex);
      m_bEnd = true;
    }
    m_oJobs.notify_all();
    return StreamSplit::Expanded;
  }

  // A worker: takes pieces until none is left or one has failed.
  void Work() {
    try {
      WorkOn();
    } catch (const std::bad_alloc&) {
      Fail();
    }
  }

  void WorkOn() {
    PieceExpander expander(m_eEngine, m_oTail);
    if (!expander.Open()) {
      Fail();
      return;
    }
    for (;;) {
      StreamJob job;
      {
        std::unique_lock<Mutex> lock(m_oMutex);
        m_oJobs.wait(lock, [this] { return m_bFailed || !m_dqJobs.empty() || m_bEnd; });
        if (m_bFailed || m_dqJobs.empty())
          return;
        job = std::move(m_dqJobs.front());
        m_dqJobs.pop_front();
        ++m_nBusy;
      }
      const bool sound = ExpandJob(expander, job);
      {
        const std::lock_guard<Mutex> lock(m_oMutex);
        --m_nBusy;
        TakeBack(job, sound);
      }
      m_oFreed.notify_all();
      if (!sound) {
        m_oJobs.notify_all();
        return;
      }
    }
  }

  // Expands one piece into its place; true when it ended where a sound piece ends.
  bool ExpandJob(PieceExpander& expander, const StreamJob& job) {
    const std::uint64_t offset = std::uint64_t{job.index} * m_nPieceLength;  // checked
    std::uint8_t* out = m_pDest + offset;
    std::uint8_t* in = job.input->Data();
    std::uint32_t wrote = 0;
    const Piece piece = job.last
                            ? expander.Last(in, job.length, out,
                                            m_nRoom - static_cast<std::uint32_t>(offset), &wrote)
                            : expander.Middle(in, job.length, out, m_nPieceLength, &wrote, in);
    RaiseTo(m_nTouched, static_cast<std::uint32_t>(offset) + wrote);
    const bool sound = piece.end == (job.last ? PieceEnd::StreamEnd : PieceEnd::Boundary);
    if (sound)
      *job.result = {piece.end, piece.used, piece.produced, Adler32(out, piece.produced)};
    return sound;
  }

  // The reader's own expansion of a piece, on one processor: the buffer is free again at once.
  void ExpandInline(StreamJob job) {
    m_dqResults.emplace_back();
    job.result = &m_dqResults.back();
    const bool sound = ExpandJob(*m_pInline, job);
    const std::lock_guard<Mutex> lock(m_oMutex);
    TakeBack(job, sound);
  }

  // A piece's buffer back from its expansion (the mutex held): the last piece's kept for the
  // trailer, the others for reuse.
  void TakeBack(StreamJob& job, bool sound) {
    if (job.last)
      m_pLast = std::move(job.input);
    else
      m_vSpare.push_back(std::move(job.input));
    if (!sound)
      m_bFailed = true;
  }

  // The stream's end and its check, from the last piece's buffer and every piece's Adler-32.
  bool Finish(StreamSplitOutcome& outcome) {
    const PieceResult& tail = m_dqResults.back();
    if (m_pLast == nullptr || std::uint64_t{tail.used} + kTrailer > m_nLastLength)
      return false;
    uLong adler = adler32(0, Z_NULL, 0);
    std::uint64_t produced = 0;
    for (const PieceResult& piece : m_dqResults) {
      adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.produced));
      produced += piece.produced;
    }
    const std::uint8_t* last = m_pLast->Data();
    if (static_cast<std::uint32_t>(adler) != ReadBe32(last + tail.used))
      return false;
    outcome.outcome = {ExpandStatus::Done, kZlibHeader + m_nLastStart + tail.used + kTrailer,
                       static_cast<std::uint32_t>(produced)};
    outcome.trailing.assign(last + tail.used + kTrailer, last + m_nLastLength);
    return true;
  }

  StreamSource& m_rSource;
  std::uint8_t* m_pDest;
  std::uint32_t m_nRoom;
  unsigned m_nThreads;
  std::uint32_t m_nMinPiece;
  std::uint64_t m_nWindow;
  SplitEngine m_eEngine;
  Tail m_oTail;
  std::uint32_t m_nPieceLength = 0;
  std::uint64_t m_nTaken = 0;
  std::uint32_t m_nLastStart = 0;
  std::uint32_t m_nLastLength = 0;
  std::atomic<std::uint32_t> m_nTouched{0};

  Mutex m_oMutex;
  Condition m_oJobs;   // a piece queued, the end reached, or a failure
  Condition m_oFreed;  // a buffer came back, or a failure
  std::deque<StreamJob> m_dqJobs;
  std::deque<PieceResult> m_dqResults;  // one per piece, in order; stable while appended to
  std::vector<std::unique_ptr<PieceBuffer>> m_vSpare;
  std::unique_ptr<PieceBuffer> m_pLast;
  std::uint64_t m_nHeld = 0;
  std::uint64_t m_nPeak = 0;
  unsigned m_nBusy = 0;
  bool m_bEnd = false;
  std::atomic<bool> m_bFailed{false};
  PieceExpander* m_pInline = nullptr;  // the reader's, when it expands the pieces itself
};

}  // namespace

SplitOutcome ExpandIndependentBlocks(const std::uint8_t* source, std::uint32_t sourceLength,
                                     std::uint8_t* dest, std::uint32_t room,
                                     const SplitOptions& options) {
  const unsigned threads =
      options.threads != 0 ? options.threads : std::max(1u, platform::Os().UsableProcessors());
  if (threads < 2 || sourceLength < kZlibHeader + kTrailer || !SoundZlibHeader(source))
    return {};
  try {
    return Split(source, sourceLength, dest, room, threads, options.minPiece, options.engine);
  } catch (const std::bad_alloc&) {
    // Only the lists of starts are allocated; without them the stream may have been written to
    // anywhere in the room.
    SplitOutcome split;
    split.touched = room;
    return split;
  }
}

}  // namespace orvane

namespace orvane {

StreamSplitOutcome ExpandIndependentBlocksFrom(StreamSource& source, std::uint8_t* dest,
                                               std::uint32_t room, const SplitOptions& options) {
  const unsigned threads =
      options.threads != 0 ? options.threads : std::max(1u, platform::Os().UsableProcessors());
  StreamedSplit split(source, dest, room, options, threads);
  try {
    return split.Run();
  } catch (const std::bad_alloc&) {
    // Memory ran out where no worker runs: before they start or after they were joined. The
    // pieces may have written anywhere in the room.
    StreamSplitOutcome outcome;
    outcome.touched = room;
    outcome.taken = split.Taken();
    return outcome;
  }
}

}  // namespace orvane
