// Parallel deflate into one zlib stream.
//
// Workers take block numbers in order from a shared counter, but never further ahead of the block
// the caller's thread is writing than a ring of slots allows (a fixed memory budget, at least one
// slot per worker): each block has a slot, and a slot is reused only once its block has gone to
// the sink. Each worker keeps one zlib state for all its blocks (deflateReset is far cheaper than
// a new state). A failure anywhere raises `stop`, which every worker checks before taking another
// block.
#include "map/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace orvane {
namespace {

// Blocks may run this far ahead of the one being written (at least one per worker). The ring must
// cover far more time than one block takes: a worker that the system stops for a moment holds up
// the writer, and with it every worker once the ring is full.
constexpr std::size_t kSlotBudget = 32 * 1024 * 1024;
constexpr std::uint32_t kWindow = 32 * 1024;  // deflate's largest distance
// A sync flush adds an empty stored block (at most 5 bytes with the pending bits) to what
// deflateBound allows; the rest is margin.
constexpr uLong kFlushSlack = 64;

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

voidpf ZlibAlloc(voidpf opaque, uInt items, uInt size) {
  const auto* allocator = static_cast<const DeflateAllocator*>(opaque);
  return Allocate(*allocator, std::size_t{items} * size);
}

void ZlibFree(voidpf opaque, voidpf address) {
  Release(*static_cast<const DeflateAllocator*>(opaque), address);
}

enum class SlotState { Empty, Ready };

struct Slot {
  SlotState state = SlotState::Empty;
  std::uint32_t block = 0;
  std::uint8_t* out = nullptr;  // owned; allocated by the first worker that fills the slot
  std::uint32_t outLength = 0;
};

class Job {
 public:
  Job(const std::uint8_t* data, std::uint32_t length, const DeflateOptions& options,
      std::uint32_t blockSize, std::uint32_t blocks, std::vector<Slot>& slots)
      : m_pData(data),
        m_nLength(length),
        m_options(options),
        m_nBlockSize(blockSize),
        m_nBlocks(blocks),
        m_slots(slots) {}

  // One worker's life: take blocks until there are none left or the job stops.
  void Work() {
    z_stream stream{};
    stream.zalloc = m_options.allocator.allocate ? ZlibAlloc : Z_NULL;
    stream.zfree = m_options.allocator.allocate ? ZlibFree : Z_NULL;
    stream.opaque = const_cast<DeflateAllocator*>(&m_options.allocator);
    // Raw deflate (negative window bits): the stream's header and check are written once. Memory
    // level 9 is zlib's fastest; its larger hash costs 128 KiB more per worker.
    const int init =
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    if (init != Z_OK) {
      Fail(init == Z_MEM_ERROR ? DeflateResult::OutOfMemory : DeflateResult::CompressFailed);
      return;
    }
    const uLong room = deflateBound(&stream, std::min(m_nBlockSize, m_nLength)) + kFlushSlack;
    bool fresh = true;
    for (;;) {
      std::uint32_t block = 0;
      {
        std::unique_lock lock(m_mutex);
        m_canTake.wait(lock, [&] {
          return m_bStop || m_nNext >= m_nBlocks || m_nNext < m_nWritten + m_slots.size();
        });
        if (m_bStop || m_nNext >= m_nBlocks)
          break;
        block = m_nNext++;
      }
      Slot& slot = m_slots[block % m_slots.size()];
      if (slot.out == nullptr) {
        slot.out = static_cast<std::uint8_t*>(Allocate(m_options.allocator, room));
        if (slot.out == nullptr) {
          Fail(DeflateResult::OutOfMemory);
          break;
        }
      }
      if (!fresh && deflateReset(&stream) != Z_OK) {
        Fail(DeflateResult::CompressFailed);
        break;
      }
      fresh = false;
      const DeflateResult result = Compress(stream, block, slot, room);
      if (result != DeflateResult::Done) {
        Fail(result);
        break;
      }
      {
        std::lock_guard lock(m_mutex);
        slot.block = block;
        slot.state = SlotState::Ready;
      }
      m_ready.notify_one();  // only the writer waits for it
    }
    deflateEnd(&stream);
  }

  // The caller's side: passes each block to the sink as soon as it is ready, in order. The
  // blocks' checksums are taken here, while the workers compress: this thread would only wait.
  DeflateResult Drain(const DeflateSink& sink, const DeflateProgress& progress, uLong* adler) {
    std::uint64_t done = 0;
    for (std::uint32_t block = 0; block < m_nBlocks; ++block) {
      Slot& slot = m_slots[block % m_slots.size()];
      const std::uint32_t begin = block * m_nBlockSize;
      const std::uint32_t size = std::min(m_nBlockSize, m_nLength - begin);
      const uLong blockAdler = adler32(adler32(0, Z_NULL, 0), m_pData + begin, size);
      {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] {
          return m_bStop || (slot.state == SlotState::Ready && slot.block == block);
        });
        if (m_bStop)
          return m_result;
      }
      if (sink(slot.out, slot.outLength) != SinkResult::Accepted) {
        Fail(DeflateResult::SinkFailed);
        return DeflateResult::SinkFailed;
      }
      *adler = adler32_combine(*adler, blockAdler, static_cast<z_off_t>(size));
      done += size;
      if (progress)
        progress(done, m_nLength);
      {
        std::lock_guard lock(m_mutex);
        slot.state = SlotState::Empty;
        ++m_nWritten;
      }
      m_canTake.notify_one();  // one slot came free
    }
    return DeflateResult::Done;
  }

  void Fail(DeflateResult result) {
    {
      std::lock_guard lock(m_mutex);
      if (!m_bStop)
        m_result = result;
      m_bStop = true;
    }
    m_canTake.notify_all();
    m_ready.notify_all();
  }

  // Stops the workers after a normal end as well, so none waits for a slot forever.
  void Stop() {
    {
      std::lock_guard lock(m_mutex);
      m_bStop = true;
    }
    m_canTake.notify_all();
  }

 private:
  DeflateResult Compress(z_stream& stream, std::uint32_t block, Slot& slot, uLong room) const {
    const std::uint32_t begin = block * m_nBlockSize;
    const std::uint32_t size = std::min(m_nBlockSize, m_nLength - begin);
    const bool last = block + 1 == m_nBlocks;
    if (begin > 0) {
      const std::uint32_t dictionary = std::min(begin, kWindow);
      if (deflateSetDictionary(&stream, m_pData + begin - dictionary, dictionary) != Z_OK) {
        return DeflateResult::CompressFailed;
      }
    }
    // zlib never writes through next_in; its type only predates const.
    stream.next_in = const_cast<Bytef*>(m_pData + begin);
    stream.avail_in = size;
    stream.next_out = slot.out;
    stream.avail_out = static_cast<uInt>(room);
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // Output that filled the whole room may be incomplete: never pass it on.
    const bool complete = last ? status == Z_STREAM_END : status == Z_OK && stream.avail_out > 0;
    if (!complete || stream.avail_in != 0) {
      return status == Z_MEM_ERROR ? DeflateResult::OutOfMemory : DeflateResult::CompressFailed;
    }
    slot.outLength = static_cast<std::uint32_t>(room - stream.avail_out);
    return DeflateResult::Done;
  }

  const std::uint8_t* m_pData;
  std::uint32_t m_nLength;
  const DeflateOptions& m_options;
  std::uint32_t m_nBlockSize;
  std::uint32_t m_nBlocks;
  std::vector<Slot>& m_slots;

  std::mutex m_mutex;
  std::condition_variable m_canTake;  // a block may be taken, or the job stopped
  std::condition_variable m_ready;    // a slot became ready, or the job stopped
  std::uint32_t m_nNext = 0;          // the next block a worker takes
  std::uint32_t m_nWritten = 0;       // blocks that went to the sink
  bool m_bStop = false;
  DeflateResult m_result = DeflateResult::Done;  // the first failure
};

std::uint32_t BlockCount(std::uint32_t length, std::uint32_t blockSize) {
  // An empty body is still one (empty, final) block.
  return length == 0 ? 1 : (length - 1) / blockSize + 1;
}

unsigned RequestedThreads(const DeflateOptions& options) {
  return options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::uint32_t DeflateBlockSize(std::uint32_t length, const DeflateOptions& options) {
  if (options.blockSize != 0)
    return options.blockSize;
  const std::uint64_t spread = length / (std::uint64_t{RequestedThreads(options)} * 8);
  return static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(spread, kDeflateMinBlock, kDeflateMaxBlock));
}

unsigned DeflateWorkerCount(std::uint32_t length, const DeflateOptions& options) {
  return std::min<std::uint32_t>(RequestedThreads(options),
                                 BlockCount(length, DeflateBlockSize(length, options)));
}

DeflateResult DeflateParallel(const std::uint8_t* data, std::uint32_t length,
                              const DeflateOptions& options, const DeflateSink& sink,
                              const DeflateProgress& progress) {
  const std::uint32_t blockSize = DeflateBlockSize(length, options);
  const std::uint32_t blocks = BlockCount(length, blockSize);
  const unsigned workers = DeflateWorkerCount(length, options);
  // Each slot's room must be expressible to zlib.
  if (compressBound(std::min(blockSize, length)) + kFlushSlack > std::numeric_limits<uInt>::max()) {
    return DeflateResult::BadOptions;
  }

  // 0x78 0x9C: deflate with a 32 KiB window at the default level, no preset dictionary.
  static constexpr std::uint8_t kHeader[2] = {0x78, 0x9C};
  if (sink(kHeader, sizeof kHeader) != SinkResult::Accepted)
    return DeflateResult::SinkFailed;

  std::vector<Slot> slots;
  std::vector<std::thread> threads;
  try {
    slots.resize(
        std::min<std::size_t>(blocks, std::max<std::size_t>(workers, kSlotBudget / blockSize)));
    threads.reserve(workers);
  } catch (const std::bad_alloc&) {
    return DeflateResult::OutOfMemory;
  }

  uLong adler = adler32(0, Z_NULL, 0);
  DeflateResult result = DeflateResult::Done;
  {
    Job job(data, length, options, blockSize, blocks, slots);
    try {
      for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back([&job] { job.Work(); });
    } catch (const std::system_error&) {
      job.Fail(DeflateResult::OutOfMemory);
    }
    result = job.Drain(sink, progress, &adler);
    job.Stop();
    for (std::thread& thread : threads)
      thread.join();
  }
  for (Slot& slot : slots)
    Release(options.allocator, slot.out);
  if (result != DeflateResult::Done)
    return result;

  const std::uint8_t trailer[4] = {
      static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
      static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
  if (sink(trailer, sizeof trailer) != SinkResult::Accepted)
    return DeflateResult::SinkFailed;
  return DeflateResult::Done;
}

}  // namespace orvane
