// Parallel deflate into one zlib stream.
//
// Workers take block numbers in order from a shared counter. A ring of slots bounds how far they
// run ahead of the block the caller's thread is writing. The ring is a fixed memory budget with at
// least one slot per worker. Each block has a slot, and a slot is reused only after its block has
// gone to the sink. Each worker keeps one engine state for all its blocks, because a reset is far
// cheaper than a new state. A worker takes its block's Adler-32 while the block is still in its
// cache; the caller's thread only combines them. A failure anywhere raises `stop`, which every
// worker checks before taking another block.
//
// A Blocks feed adds a second ring, of the body's blocks: the producer fills a slot, a worker codes
// from it and gives it back as soon as the block is coded (not once it is written), so the reader
// may run ahead of the writer by as many blocks as there are slots. Each byte is copied once, from
// the file into memory that has been touched before, and the body is never held whole.
//
// A worker that cannot get memory gives back the block it holds (if any) and leaves; the others
// take it. When the last worker has left, or none could be started, the caller's thread codes the
// rest itself, one block at a time: a save fails for want of memory only when even that cannot be
// done.
//
// An engine is a small class with one job: it codes one block, primed with the bytes before it,
// into a given room. The block ends with a sync flush, or with the end of the stream for the last
// block. An engine reports a room that is too small, and the worker tries again with a larger one.
// zlib's bound is exact. ISA-L has no bound, and its fastest level grows random bytes by a fifth,
// so its first room holds the usual case with a wide margin.
#include "map/parallel_deflate.h"

#include <zlib.h>

#if ORVANE_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#if ORVANE_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "map/map_image.h"
#include "platform/platform.h"

namespace orvane {
namespace {

// Blocks may run this far ahead of the one being written (at least one per worker). The ring must
// cover far more time than one block takes: a worker that the system stops for a moment holds up
// the writer, and with it every worker once the ring is full.
constexpr std::size_t kSlotBudget = 32 * 1024 * 1024;
// The body's ring for a Blocks feed: blocks being coded, and the reader's lead over them.
constexpr std::size_t kRingBudget = 32 * 1024 * 1024;
constexpr std::uint32_t kWindow = 32 * 1024;  // deflate's largest distance
// A sync flush adds an empty stored block (at most 5 bytes with the pending bits) to what
// deflateBound allows; the rest is margin.
constexpr std::uint64_t kFlushSlack = 64;

void* Allocate(const DeflateAllocator& allocator, std::size_t bytes) {
  if (allocator.allocate)
    return allocator.allocate(allocator.opaque, bytes);
  return std::malloc(bytes);
}

void Release(const DeflateAllocator& allocator, void* block) {
  if (block == nullptr)
    return;
  if (allocator.release) {
    allocator.release(allocator.opaque, block);
  } else {
    std::free(block);
  }
}

// libdeflate's is several times zlib's. Not ISA-L's: it returns with the upper halves of the
// vector registers in use, and zlib's SSE code that runs next on the thread then took half as
// long again (1.5 s more on a 278 MiB body, bench/README.md).
std::uint32_t Adler32(const std::uint8_t* data, std::uint32_t length) {
#if ORVANE_HAVE_LIBDEFLATE
  return libdeflate_adler32(1, data, length);
#else
  return static_cast<std::uint32_t>(adler32(adler32(0, Z_NULL, 0), data, length));
#endif
}

enum class CodeResult { Done, NoRoom, OutOfMemory, Failed };

// One block's work for an engine: `dictionary` is the body before the block (empty for the
// first), `last` ends the stream.
struct BlockJob {
  const std::uint8_t* dictionary;
  std::uint32_t dictionaryLength;
  const std::uint8_t* in;
  std::uint32_t size;
  bool last;
};

voidpf ZlibAlloc(voidpf opaque, uInt items, uInt size) {
  return Allocate(*static_cast<const DeflateAllocator*>(opaque), std::size_t{items} * size);
}

void ZlibFree(voidpf opaque, voidpf address) {
  Release(*static_cast<const DeflateAllocator*>(opaque), address);
}

class ZlibCoder {
 public:
  static bool HasLevel(int level) { return level >= 0 && level <= 9; }

  ZlibCoder(const DeflateAllocator& allocator, int level) {
    m_oStream.zalloc = allocator.allocate ? ZlibAlloc : Z_NULL;
    m_oStream.zfree = allocator.allocate ? ZlibFree : Z_NULL;
    m_oStream.opaque = const_cast<DeflateAllocator*>(&allocator);
    // Raw deflate (negative window bits): the stream's header and check are written once. Memory
    // level 8 is zlib's own default: over the corpus it codes in the same time as 9 and stays
    // within 0.31 % of one-shot zlib 6 on every body, where 9 grew the ELF body by 0.87 %.
    const int init = deflateInit2(&m_oStream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    m_eOpen = init == Z_OK ? DeflateResult::Done
                           : (init == Z_MEM_ERROR ? DeflateResult::OutOfMemory
                                                  : DeflateResult::CompressFailed);
  }
  ~ZlibCoder() {
    if (m_eOpen == DeflateResult::Done)
      deflateEnd(&m_oStream);
  }
  ZlibCoder(const ZlibCoder&) = delete;
  ZlibCoder& operator=(const ZlibCoder&) = delete;

  DeflateResult Opened() const { return m_eOpen; }

  // deflateBound holds for any input; the flush slack covers the sync flush's marker.
  std::uint64_t Room(std::uint32_t size) { return deflateBound(&m_oStream, size) + kFlushSlack; }

  CodeResult Code(const BlockJob& job, std::uint8_t* out, std::uint32_t room,
                  std::uint32_t* produced) {
    if (deflateReset(&m_oStream) != Z_OK)
      return CodeResult::Failed;
    if (job.dictionaryLength > 0 &&
        deflateSetDictionary(&m_oStream, job.dictionary, job.dictionaryLength) != Z_OK) {
      return CodeResult::Failed;
    }
    // zlib never writes through next_in; its type only predates const.
    m_oStream.next_in = const_cast<Bytef*>(job.in);
    m_oStream.avail_in = job.size;
    m_oStream.next_out = out;
    m_oStream.avail_out = room;
    const int status = deflate(&m_oStream, job.last ? Z_FINISH : Z_SYNC_FLUSH);
    if (status == Z_MEM_ERROR)
      return CodeResult::OutOfMemory;
    // Output that filled the whole room may be incomplete: never pass it on.
    const bool complete =
        job.last ? status == Z_STREAM_END : status == Z_OK && m_oStream.avail_out > 0;
    if (!complete || m_oStream.avail_in != 0)
      return status == Z_OK || status == Z_BUF_ERROR ? CodeResult::NoRoom : CodeResult::Failed;
    *produced = room - m_oStream.avail_out;
    return CodeResult::Done;
  }

 private:
  z_stream m_oStream{};
  DeflateResult m_eOpen = DeflateResult::CompressFailed;
};

#if ORVANE_HAVE_ISAL
class IsalCoder {
 public:
  static bool HasLevel(int level) {
    return level >= ISAL_DEF_MIN_LEVEL && level <= ISAL_DEF_MAX_LEVEL;
  }

  // The stream (with its 64 KiB history buffer) and the level's hash buffer both come from the
  // allocator.
  IsalCoder(const DeflateAllocator& allocator, int level) : m_rAllocator(allocator) {
    m_pStream = static_cast<isal_zstream*>(Allocate(allocator, sizeof(isal_zstream)));
    const std::uint32_t bufferSize = LevelBufferSize(level);
    if (bufferSize > 0)
      m_pLevelBuffer = static_cast<std::uint8_t*>(Allocate(allocator, bufferSize));
    if (m_pStream == nullptr || (bufferSize > 0 && m_pLevelBuffer == nullptr)) {
      m_eOpen = DeflateResult::OutOfMemory;
      return;
    }
    isal_deflate_init(m_pStream);
    m_pStream->level = static_cast<std::uint32_t>(level);
    m_pStream->level_buf = m_pLevelBuffer;
    m_pStream->level_buf_size = bufferSize;
    m_pStream->gzip_flag = IGZIP_DEFLATE;  // raw: the stream's header and check are ours
    m_eOpen = DeflateResult::Done;
  }
  ~IsalCoder() {
    Release(m_rAllocator, m_pLevelBuffer);
    Release(m_rAllocator, m_pStream);
  }
  IsalCoder(const IsalCoder&) = delete;
  IsalCoder& operator=(const IsalCoder&) = delete;

  DeflateResult Opened() const { return m_eOpen; }

  // Levels 1 to 3 add about 100 bytes to a MiB of random bytes; level 0, whose codes are fixed,
  // adds a fifth and is the case the retry is for.
  static std::uint64_t Room(std::uint32_t size) { return std::uint64_t{size} + size / 64 + 4096; }

  CodeResult Code(const BlockJob& job, std::uint8_t* out, std::uint32_t room,
                  std::uint32_t* produced) {
    isal_deflate_reset(m_pStream);  // keeps the level, its buffer and the raw form
    // ISA-L reads the dictionary only; its type only predates const.
    if (job.dictionaryLength > 0 &&
        isal_deflate_set_dict(m_pStream, const_cast<std::uint8_t*>(job.dictionary),
                              job.dictionaryLength) != COMP_OK) {
      return CodeResult::Failed;
    }
    m_pStream->next_in = const_cast<std::uint8_t*>(job.in);
    m_pStream->avail_in = job.size;
    m_pStream->next_out = out;
    m_pStream->avail_out = room;
    m_pStream->end_of_stream = job.last ? 1 : 0;
    m_pStream->flush = job.last ? NO_FLUSH : SYNC_FLUSH;
    if (isal_deflate(m_pStream) != COMP_OK)
      return CodeResult::Failed;
    // All input coded and flushed: the next block header would start a fresh block.
    const bool complete = m_pStream->avail_in == 0 &&
                          (job.last ? m_pStream->internal_state.state == ZSTATE_END
                                    : m_pStream->internal_state.state == ZSTATE_NEW_HDR) &&
                          m_pStream->avail_out > 0;
    if (!complete)
      return CodeResult::NoRoom;
    *produced = room - m_pStream->avail_out;
    return CodeResult::Done;
  }

 private:
  static std::uint32_t LevelBufferSize(int level) {
    switch (level) {
      case 1:
        return ISAL_DEF_LVL1_DEFAULT;
      case 2:
        return ISAL_DEF_LVL2_DEFAULT;
      case 3:
        return ISAL_DEF_LVL3_DEFAULT;
      default:
        return 0;
    }
  }

  const DeflateAllocator& m_rAllocator;
  isal_zstream* m_pStream = nullptr;
  std::uint8_t* m_pLevelBuffer = nullptr;
  DeflateResult m_eOpen = DeflateResult::CompressFailed;
};
#endif

int ChosenLevel(const DeflateOptions& options, DeflateEngine engine) {
  if (options.level >= 0)
    return options.level;
  return engine == DeflateEngine::Isal ? kIsalDeflateLevel : kZlibDeflateLevel;
}

bool EngineHasLevel(DeflateEngine engine, int level) {
#if ORVANE_HAVE_ISAL
  if (engine == DeflateEngine::Isal)
    return IsalCoder::HasLevel(level);
#endif
  return engine == DeflateEngine::Zlib && ZlibCoder::HasLevel(level);
}

enum class SlotState { Empty, Ready };

struct Slot {
  SlotState state = SlotState::Empty;
  std::uint32_t block = 0;
  std::uint8_t* out = nullptr;  // owned; allocated by the first worker that fills the slot
  std::uint64_t capacity = 0;
  std::uint32_t outLength = 0;
  std::uint32_t adler = 1;  // of the block's body bytes
};

class Job {
 public:
  Job(const std::uint8_t* data, std::uint32_t length, const DeflateOptions& options,
      DeflateEngine engine, std::uint32_t blockSize, std::uint32_t blocks, std::vector<Slot>& slots)
      : m_pData(data),
        m_nLength(length),
        m_rOptions(options),
        m_eEngine(engine),
        m_nBlockSize(blockSize),
        m_nBlocks(blocks),
        m_vSlots(slots) {}

  // Room for every block the workers may give back (one each); false when there is no memory.
  bool Prepare(unsigned workers) {
    try {
      m_vReturned.reserve(workers);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Counts a worker in before its thread starts (it may leave at once).
  void Enlist() {
    std::lock_guard lock(m_oMutex);
    ++m_nLive;
  }

  // A worker's end, or a thread that could not be started.
  void Leave() {
    {
      std::lock_guard lock(m_oMutex);
      --m_nLive;
    }
    m_oReady.notify_all();
    m_oCanTake.notify_all();
  }

  void Work() {
#if ORVANE_HAVE_ISAL
    if (m_eEngine == DeflateEngine::Isal) {
      WorkWith<IsalCoder>();
      Leave();
      return;
    }
#endif
    WorkWith<ZlibCoder>();
    Leave();
  }

  // The caller's side: passes each block to the sink as soon as it is ready, in order.
  DeflateResult Drain(const DeflateSink& sink, const ProgressFn& progress, uLong* adler) {
    std::uint64_t done = 0;
    for (std::uint32_t block = 0; block < m_nBlocks; ++block) {
      Slot& slot = m_vSlots[block % m_vSlots.size()];
      const std::uint32_t size = std::min(m_nBlockSize, m_nLength - block * m_nBlockSize);
      bool ready = false;
      {
        std::unique_lock lock(m_oMutex);
        m_oReady.wait(lock, [&] {
          return m_bStop || (slot.state == SlotState::Ready && slot.block == block) || m_nLive == 0;
        });
        if (m_bStop)
          return m_eResult;
        ready = slot.state == SlotState::Ready && slot.block == block;
      }
      // No worker is left to code it (nor any later block): the caller's thread does.
      if (!ready) {
        if (const DeflateResult here = CodeHere(block, slot); here != DeflateResult::Done) {
          Fail(here);
          return here;
        }
      }
      if (sink(slot.out, slot.outLength) != SinkResult::Accepted) {
        Fail(DeflateResult::SinkFailed);
        return DeflateResult::SinkFailed;
      }
      *adler = adler32_combine(*adler, slot.adler, static_cast<z_off_t>(size));
      done += size;
      if (progress)
        progress(done, m_nLength);
      {
        std::lock_guard lock(m_oMutex);
        slot.state = SlotState::Empty;
        ++m_nWritten;
      }
      m_oCanTake.notify_one();  // one slot came free
    }
    return DeflateResult::Done;
  }

  void Fail(DeflateResult result) {
    {
      std::lock_guard lock(m_oMutex);
      if (!m_bStop)
        m_eResult = result;
      m_bStop = true;
    }
    m_oCanTake.notify_all();
    m_oReady.notify_all();
    // Wakes workers waiting for bytes that no one needs now, and tells the producer so.
    if (m_rOptions.feed != nullptr)
      m_rOptions.feed->Abandon();
  }

  // Stops the workers after a normal end as well, so none waits for a slot forever.
  void Stop() {
    {
      std::lock_guard lock(m_oMutex);
      m_bStop = true;
    }
    m_oCanTake.notify_all();
  }

 private:
  // One worker's life: take blocks until there are none left or the job stops. Short of memory,
  // it gives its block back and leaves the work to the others.
  template <typename Coder>
  void WorkWith() {
    Coder coder(m_rOptions.allocator, ChosenLevel(m_rOptions, m_eEngine));
    if (coder.Opened() == DeflateResult::OutOfMemory)
      return;
    if (coder.Opened() != DeflateResult::Done) {
      Fail(coder.Opened());
      return;
    }
    for (;;) {
      std::uint32_t block = 0;
      {
        std::unique_lock lock(m_oMutex);
        m_oCanTake.wait(lock, [&] {
          return m_bStop || !m_vReturned.empty() || m_nNext >= m_nBlocks ||
                 m_nNext < m_nWritten + m_vSlots.size();
        });
        if (m_bStop)
          break;
        if (!m_vReturned.empty()) {
          block = m_vReturned.back();
          m_vReturned.pop_back();
        } else if (m_nNext >= m_nBlocks) {
          break;
        } else {
          block = m_nNext++;
        }
      }
      Slot& slot = m_vSlots[block % m_vSlots.size()];
      const DeflateResult result = CodeBlock(coder, block, slot);
      if (result == DeflateResult::OutOfMemory) {
        {
          std::lock_guard lock(m_oMutex);
          m_vReturned.push_back(block);  // within the room Prepare reserved
        }
        m_oCanTake.notify_all();
        break;
      }
      if (result != DeflateResult::Done) {
        Fail(result);
        break;
      }
      {
        std::lock_guard lock(m_oMutex);
        slot.block = block;
        slot.state = SlotState::Ready;
      }
      m_oReady.notify_one();  // only the writer waits for it
    }
  }

  // The caller's thread codes `block` into its slot, with an engine state of its own made on
  // first use. Only called once every worker has left.
  DeflateResult CodeHere(std::uint32_t block, Slot& slot) {
    const int level = ChosenLevel(m_rOptions, m_eEngine);
#if ORVANE_HAVE_ISAL
    if (m_eEngine == DeflateEngine::Isal) {
      if (!m_oIsalHere)
        m_oIsalHere.emplace(m_rOptions.allocator, level);
      if (m_oIsalHere->Opened() != DeflateResult::Done)
        return m_oIsalHere->Opened();
      return CodeBlock(*m_oIsalHere, block, slot);
    }
#endif
    if (!m_oZlibHere)
      m_oZlibHere.emplace(m_rOptions.allocator, level);
    if (m_oZlibHere->Opened() != DeflateResult::Done)
      return m_oZlibHere->Opened();
    return CodeBlock(*m_oZlibHere, block, slot);
  }

  template <typename Coder>
  DeflateResult CodeBlock(Coder& coder, std::uint32_t block, Slot& slot) {
    const std::uint32_t begin = block * m_nBlockSize;
    const std::uint32_t size = std::min(m_nBlockSize, m_nLength - begin);
    DeflateFeed* feed = m_rOptions.feed;
    const bool ring = feed != nullptr && feed->Form() == FeedForm::Blocks;
    const std::uint32_t dictionary = m_rOptions.primeBlocks ? std::min(begin, kWindow) : 0;
    const std::uint8_t* in = nullptr;
    if (ring) {
      in = feed->WaitForBlock(block);
      if (in == nullptr)
        return DeflateResult::SourceFailed;
    } else {
      if (feed != nullptr && !feed->WaitFor(begin + size))
        return DeflateResult::SourceFailed;
      in = m_pData + begin;
    }
    const BlockJob job{in - dictionary, dictionary, in, size, block + 1 == m_nBlocks};
    // The first room holds the usual case; one too small is tried once more at twice the body.
    for (const std::uint64_t room : {coder.Room(size), 2 * std::uint64_t{size} + 65536}) {
      if (room > std::numeric_limits<std::uint32_t>::max())
        return DeflateResult::BadOptions;
      if (slot.capacity < room) {
        Release(m_rOptions.allocator, slot.out);
        slot.capacity = 0;
        slot.out = static_cast<std::uint8_t*>(Allocate(m_rOptions.allocator, room));
        if (slot.out == nullptr)
          return DeflateResult::OutOfMemory;
        slot.capacity = room;
      }
      const CodeResult coded =
          coder.Code(job, slot.out, static_cast<std::uint32_t>(slot.capacity), &slot.outLength);
      if (coded == CodeResult::Done) {
        slot.adler = Adler32(job.in, size);
        // Kept until here: a block given back for want of memory is read again by another.
        if (ring)
          feed->GiveBack(block);
        return DeflateResult::Done;
      }
      if (coded == CodeResult::OutOfMemory)
        return DeflateResult::OutOfMemory;
      if (coded == CodeResult::Failed)
        return DeflateResult::CompressFailed;
    }
    return DeflateResult::CompressFailed;
  }

  const std::uint8_t* m_pData;
  std::uint32_t m_nLength;
  const DeflateOptions& m_rOptions;
  DeflateEngine m_eEngine;
  std::uint32_t m_nBlockSize;
  std::uint32_t m_nBlocks;
  std::vector<Slot>& m_vSlots;

  platform::Mutex m_oMutex;
  platform::Condition m_oCanTake;          // a block may be taken, or the job stopped
  platform::Condition m_oReady;            // a slot became ready, or the job stopped
  std::uint32_t m_nNext = 0;               // the next block a worker takes
  std::uint32_t m_nWritten = 0;            // blocks that went to the sink
  unsigned m_nLive = 0;                    // workers started and not yet left
  std::vector<std::uint32_t> m_vReturned;  // blocks given back by workers short of memory
  bool m_bStop = false;
  DeflateResult m_eResult = DeflateResult::Done;  // the first failure
  // The caller's own engine state, made only when no worker is left.
  std::optional<ZlibCoder> m_oZlibHere;
#if ORVANE_HAVE_ISAL
  std::optional<IsalCoder> m_oIsalHere;
#endif
};

std::uint32_t BlockCount(std::uint32_t length, std::uint32_t blockSize) {
  // An empty body is still one (empty, final) block.
  return length == 0 ? 1 : (length - 1) / blockSize + 1;
}

unsigned RequestedThreads(const DeflateOptions& options) {
  return options.threads != 0 ? options.threads : std::max(1u, platform::Os().UsableProcessors());
}

// `requested` is RequestedThreads, taken once by the caller: the platform answers by reading files.
std::uint32_t BlockSizeFor(std::uint32_t length, const DeflateOptions& options,
                           unsigned requested) {
  if (options.blockSize != 0)
    return options.blockSize;
  const std::uint64_t spread = length / (std::uint64_t{requested} * 8);
  return static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(spread, kDeflateMinBlock, kDeflateMaxBlock));
}

unsigned WorkersFor(std::uint32_t length, std::uint32_t blockSize, unsigned requested) {
  return std::min<std::uint32_t>(requested, BlockCount(length, blockSize));
}

// The zlib header's second byte: no preset dictionary, the check bits, and the level field,
// which is only informative: 0 the fastest levels, 1 fast, 2 zlib's default, 3 the slowest.
std::uint8_t HeaderLevelByte(DeflateEngine engine, int level) {
  static constexpr std::uint8_t kByLevelField[4] = {0x01, 0x5E, 0x9C, 0xDA};
  int field = 0;
  if (engine == DeflateEngine::Isal) {
    field = level <= 1 ? 0 : 1;
  } else {
    field = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
  }
  return kByLevelField[field];
}

std::uint32_t RingSlotsFor(std::uint32_t length, std::uint32_t blockSize, unsigned workers,
                           const DeflateOptions& options) {
  const std::uint32_t blocks = BlockCount(length, blockSize);
  if (options.ringSlots != 0)
    return std::min(options.ringSlots, blocks);
  const std::size_t budget =
      std::max<std::size_t>(std::size_t{workers} + 4, kRingBudget / blockSize);
  return static_cast<std::uint32_t>(std::min<std::size_t>(blocks, budget));
}

DeflateResult Abandoning(const DeflateOptions& options, DeflateResult result) {
  if (result != DeflateResult::Done && options.feed != nullptr)
    options.feed->Abandon();
  return result;
}

}  // namespace

DeflateFeed::~DeflateFeed() {
  std::free(m_pRing);
}

RingLaid DeflateFeed::Lay(std::uint32_t length, std::uint32_t blockSize, std::uint32_t slots) {
  const std::uint32_t blocks = BlockCount(length, blockSize);
  slots = std::clamp<std::uint32_t>(slots, 1, blocks);
  // At least one byte a slot: an empty body still has its (empty) block.
  const std::size_t slotBytes = std::max<std::uint32_t>(1, std::min(blockSize, length));
  auto* ring = static_cast<std::uint8_t*>(std::malloc(slotBytes * slots));
  if (ring == nullptr)
    return RingLaid::OutOfMemory;
  {
    std::lock_guard lock(m_oMutex);
    try {
      m_vHeld.assign(slots, 0);
      m_vFilled.assign(slots, false);
    } catch (const std::bad_alloc&) {
      std::free(ring);
      return RingLaid::OutOfMemory;
    }
    m_pRing = ring;
    m_nLength = length;
    m_nBlockSize = blockSize;
    m_nBlocks = blocks;
    m_bLaid = true;
  }
  m_oChanged.notify_all();
  return RingLaid::Laid;
}

const std::uint8_t* DeflateFeed::WaitForBlock(std::uint32_t block) {
  std::unique_lock lock(m_oMutex);
  const std::size_t slot = block % m_vHeld.size();
  m_oChanged.wait(lock,
                  [&] { return m_bAbandoned || (m_vHeld[slot] == block + 1 && m_vFilled[slot]); });
  if (m_bAbandoned)
    return nullptr;
  return m_pRing + slot * std::max<std::uint32_t>(1, std::min(m_nBlockSize, m_nLength));
}

void DeflateFeed::GiveBack(std::uint32_t block) {
  {
    std::lock_guard lock(m_oMutex);
    const std::size_t slot = block % m_vHeld.size();
    if (m_vHeld[slot] != block + 1)
      return;
    m_vHeld[slot] = 0;
    m_vFilled[slot] = false;
  }
  m_oChanged.notify_all();
}

std::uint8_t* DeflateFeed::SlotFor(std::uint32_t block, std::uint32_t* begin, std::uint32_t* size) {
  std::unique_lock lock(m_oMutex);
  m_oChanged.wait(lock, [&] {
    return m_bAbandoned ||
           (m_bLaid && (block >= m_nBlocks || m_vHeld[block % m_vHeld.size()] == 0));
  });
  if (m_bAbandoned || block >= m_nBlocks)
    return nullptr;
  const std::size_t slot = block % m_vHeld.size();
  m_vHeld[slot] = block + 1;
  m_vFilled[slot] = false;
  *begin = block * m_nBlockSize;
  *size = std::min(m_nBlockSize, m_nLength - *begin);
  return m_pRing + slot * std::max<std::uint32_t>(1, std::min(m_nBlockSize, m_nLength));
}

void DeflateFeed::Filled(std::uint32_t block) {
  {
    std::lock_guard lock(m_oMutex);
    const std::size_t slot = block % m_vHeld.size();
    if (m_vHeld[slot] == block + 1)
      m_vFilled[slot] = true;
  }
  m_oChanged.notify_all();
}

std::uint32_t DeflateFeed::Blocks() {
  std::unique_lock lock(m_oMutex);
  m_oChanged.wait(lock, [&] { return m_bAbandoned || m_bLaid; });
  return m_bLaid ? m_nBlocks : 0;
}

void DeflateFeed::Publish(std::uint32_t ready) {
  {
    std::lock_guard lock(m_oMutex);
    m_nReady = std::max(m_nReady, ready);
  }
  m_oChanged.notify_all();
}

void DeflateFeed::Abandon() {
  {
    std::lock_guard lock(m_oMutex);
    m_bAbandoned = true;
  }
  m_oChanged.notify_all();
}

bool DeflateFeed::Abandoned() const {
  std::lock_guard lock(m_oMutex);
  return m_bAbandoned;
}

bool DeflateFeed::WaitFor(std::uint32_t end) const {
  std::unique_lock lock(m_oMutex);
  m_oChanged.wait(lock, [&] { return m_bAbandoned || m_nReady >= end; });
  return m_nReady >= end;
}

bool DeflateEngineBuilt(DeflateEngine engine) {
#if ORVANE_HAVE_ISAL
  static_cast<void>(engine);
  return true;
#else
  return engine != DeflateEngine::Isal;
#endif
}

LevelChoice ParseDeflateLevel(std::string_view text, DeflateLevel* level) {
  if (text == "fast") {
    *level = DeflateEngineBuilt(DeflateEngine::Isal) ? DeflateLevel{DeflateEngine::Isal, 1}
                                                     : DeflateLevel{DeflateEngine::Zlib, 1};
  } else if (text == "default") {
    *level = {DeflateEngine::Zlib, kZlibDeflateLevel};
  } else if (text == "small") {
    *level = {DeflateEngine::Zlib, 9};
  } else if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') {
    *level = {DeflateEngine::Zlib, text[0] - '0'};
  } else {
    return LevelChoice::Unknown;
  }
  return LevelChoice::Chosen;
}

DeflateEngine ResolveDeflateEngine(DeflateEngine engine) {
  return engine == DeflateEngine::Default ? kDefaultDeflateEngine : engine;
}

std::uint32_t DeflateBlockSize(std::uint32_t length, const DeflateOptions& options) {
  return BlockSizeFor(length, options, RequestedThreads(options));
}

unsigned DeflateWorkerCount(std::uint32_t length, const DeflateOptions& options) {
  const unsigned requested = RequestedThreads(options);
  return WorkersFor(length, BlockSizeFor(length, options, requested), requested);
}

DeflateResult DeflateParallel(const std::uint8_t* data, std::uint32_t length,
                              const DeflateOptions& options, const DeflateSink& sink,
                              const ProgressFn& progress) {
  const DeflateEngine engine = ResolveDeflateEngine(options.engine);
  const bool ring = options.feed != nullptr && options.feed->Form() == FeedForm::Blocks;
  if (!DeflateEngineBuilt(engine) || !EngineHasLevel(engine, ChosenLevel(options, engine)) ||
      (ring && options.primeBlocks)) {
    return Abandoning(options, DeflateResult::BadOptions);
  }
  const unsigned requested = RequestedThreads(options);
  const std::uint32_t blockSize = BlockSizeFor(length, options, requested);
  const std::uint32_t blocks = BlockCount(length, blockSize);
  const unsigned workers = WorkersFor(length, blockSize, requested);
  // Each slot's room must be expressible to the engines, the retry's included.
  if (2 * std::uint64_t{std::min(blockSize, length)} + 65536 >
      std::numeric_limits<std::uint32_t>::max()) {
    return Abandoning(options, DeflateResult::BadOptions);
  }

  const std::uint8_t header[2] = {0x78, HeaderLevelByte(engine, ChosenLevel(options, engine))};
  if (sink(header, sizeof header) != SinkResult::Accepted)
    return Abandoning(options, DeflateResult::SinkFailed);

  if (ring &&
      options.feed->Lay(length, blockSize, RingSlotsFor(length, blockSize, workers, options)) !=
          RingLaid::Laid) {
    return Abandoning(options, DeflateResult::OutOfMemory);
  }

  std::vector<Slot> slots;
  std::vector<std::thread> threads;
  try {
    slots.resize(
        std::min<std::size_t>(blocks, std::max<std::size_t>(workers, kSlotBudget / blockSize)));
    threads.reserve(workers);
  } catch (const std::bad_alloc&) {
    return Abandoning(options, DeflateResult::OutOfMemory);
  }

  uLong adler = adler32(0, Z_NULL, 0);
  DeflateResult result = DeflateResult::Done;
  {
    Job job(data, length, options, engine, blockSize, blocks, slots);
    if (!job.Prepare(workers)) {
      result = DeflateResult::OutOfMemory;
    } else {
      // A thread that cannot be started (a process's thread limit, no memory for its stack) is
      // no failure: the job goes on with those that did, or on this thread alone.
      for (unsigned i = 0; i < workers; ++i) {
        job.Enlist();
        try {
          threads.emplace_back([&job] { job.Work(); });
        } catch (const std::system_error&) {
          job.Leave();
          break;
        }
      }
      result = job.Drain(sink, progress, &adler);
    }
    job.Stop();
    for (std::thread& thread : threads)
      thread.join();
  }
  for (Slot& slot : slots)
    Release(options.allocator, slot.out);
  if (result != DeflateResult::Done)
    return Abandoning(options, result);

  std::uint8_t trailer[4];
  WriteBe32(trailer, static_cast<std::uint32_t>(adler));
  if (sink(trailer, sizeof trailer) != SinkResult::Accepted)
    return Abandoning(options, DeflateResult::SinkFailed);
  return DeflateResult::Done;
}

}  // namespace orvane
