// Compressing a large body into one zlib stream on several cores.
//
// The body is cut into blocks that are deflated independently, each from a fresh start (no
// priming with the bytes before it), so that a reader can expand them independently as well (see
// map/parallel_inflate.h). Every block but the last ends with a sync flush, which leaves it on a
// byte boundary behind an empty stored block; the blocks' raw deflate data then simply follow one
// another behind one zlib header, and the Adler-32 of the whole body is combined from the blocks'
// own. The result is an ordinary stream that any inflater reads. The caller's thread hands the
// pieces on, in order, as they become ready; a bounded number of blocks is ever in flight, so
// memory does not grow with the body. A worker that cannot be started or cannot get memory leaves
// its work to the others, and to the caller's thread when none is left.
//
// Two engines code the blocks: zlib, which every build has, and ISA-L's deflate where the build
// has it (many times faster, a few per cent larger output). Both give the same stream shape. The
// body may still be arriving while the blocks are coded (a DeflateFeed), so that reading a file and
// compressing it overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "map/progress.h"
#include "platform/sync.h"

namespace orvane {

inline constexpr std::uint32_t kDeflateMinBlock = 512 * 1024;
inline constexpr std::uint32_t kDeflateMaxBlock = 1024 * 1024;

// The deflate engines; Default stands for kDefaultDeflateEngine.
enum class DeflateEngine { Default, Zlib, Isal };

// The default is zlib's own default level (Z_DEFAULT_COMPRESSION, 6): what a compressed save is
// documented to use. bench/README.md has every engine and level measured on the corpus; the
// choices a script may name (DeflateLevel) are set from it. kIsalDeflateLevel, the level ISA-L
// codes at when asked without a level, is its fastest with dynamic codes (level 0's fixed codes
// grow the output by a fifth).
inline constexpr DeflateEngine kDefaultDeflateEngine = DeflateEngine::Zlib;
inline constexpr int kZlibDeflateLevel = 6;
inline constexpr int kIsalDeflateLevel = 1;

// The levels a script may ask for by name or number (orvane-cli's --level), measured on the
// corpus in bench/README.md: "fast" is ISA-L's fastest level with dynamic codes where the build
// has ISA-L (its level 0, fixed codes, was no faster there and a fifth larger), else zlib's
// level 1; "default" zlib's default level; "small" zlib's level 9; "1" to "9" zlib's levels.
enum class LevelChoice { Chosen, Unknown };
struct DeflateLevel {
  DeflateEngine engine = DeflateEngine::Zlib;
  int level = kZlibDeflateLevel;
};

// ParseDeflateLevel: the engine and level `text` names, into `*level`; Unknown leaves it as it
// was.
LevelChoice ParseDeflateLevel(std::string_view text, DeflateLevel* level);

// Whether this build can code with `engine` (Default and Zlib: always).
bool DeflateEngineBuilt(DeflateEngine engine);

// The engine Default stands for; any other engine is returned as it is.
DeflateEngine ResolveDeflateEngine(DeflateEngine engine);

// Where the compressor's memory comes from. Both or neither are set; `allocate` returns null
// when it has nothing to give. Every buffer and every engine state goes through it (a test seam).
struct DeflateAllocator {
  void* (*allocate)(void* opaque, std::size_t bytes) = nullptr;
  void (*release)(void* opaque, void* block) = nullptr;
  void* opaque = nullptr;
};

// A body that is still being filled, from its start onwards (by a file read, say). Either side
// may abandon it: the producer when its source failed, the compressor when it stopped early, so
// the producer need not go on. Thread-safe.
//
// A feed has one of two forms, fixed when it is made:
// - WholeBody: the body's memory is the caller's `data`. The producer publishes how many leading
//   bytes are final; the compressor codes a block only once it is.
// - Blocks: the body never exists whole. The compressor lays out a ring of block-sized slots
//   (Lay); the producer fills each block in order into the slot it is handed (SlotFor, Filled);
//   the compressor reads a block from its slot (WaitForBlock) and gives the slot back once the
//   block is coded (GiveBack), and only then is the slot handed out for a later block. The slots
//   belong to the feed and live as long as it does, so a producer still filling one after the
//   compressor has stopped writes into memory that is still there.
enum class FeedForm { WholeBody, Blocks };
enum class RingLaid { Laid, OutOfMemory };

class DeflateFeed {
 public:
  explicit DeflateFeed(FeedForm form = FeedForm::WholeBody) : m_eForm(form) {}
  ~DeflateFeed();
  DeflateFeed(const DeflateFeed&) = delete;
  DeflateFeed& operator=(const DeflateFeed&) = delete;

  FeedForm Form() const { return m_eForm; }

  // WholeBody: the first `ready` bytes are final (never less than a value published before).
  void Publish(std::uint32_t ready);
  // No more bytes will come, or none will be waited for.
  void Abandon();
  bool Abandoned() const;
  // WholeBody: waits until the first `end` bytes are final (true) or the feed is abandoned first
  // (false).
  bool WaitFor(std::uint32_t end) const;

  // Blocks, the compressor's side. Lay: a body of `length` bytes in blocks of `blockSize` (the
  // last one shorter, an empty body one empty block) and `slots` slots of a block each.
  // OutOfMemory when their memory cannot be had. Called once, before any other call of this
  // side.
  RingLaid Lay(std::uint32_t length, std::uint32_t blockSize, std::uint32_t slots);
  // The bytes of `block`, once the producer has filled it; null when the feed is abandoned
  // first. The same block may be asked for again until it is given back.
  const std::uint8_t* WaitForBlock(std::uint32_t block);
  // The compressor is done with `block`'s bytes; its slot may take a later block.
  void GiveBack(std::uint32_t block);

  // Blocks, the producer's side. SlotFor: waits until the ring is laid and `block`'s slot is
  // free, then hands it out: `*begin` is the block's first byte in the body and `*size` its
  // length. Null when the feed is abandoned first or there is no such block. Blocks are asked
  // for in order, from 0.
  std::uint8_t* SlotFor(std::uint32_t block, std::uint32_t* begin, std::uint32_t* size);
  // The producer has written all of `block`'s bytes into its slot.
  void Filled(std::uint32_t block);
  // Blocks in the laid ring; waits for Lay (0 when abandoned first).
  std::uint32_t Blocks();

 private:
  FeedForm m_eForm;
  mutable platform::Mutex m_oMutex;
  mutable platform::Condition m_oChanged;
  std::uint32_t m_nReady = 0;
  bool m_bAbandoned = false;
  // The ring, once laid.
  bool m_bLaid = false;
  std::uint32_t m_nLength = 0;
  std::uint32_t m_nBlockSize = 0;
  std::uint32_t m_nBlocks = 0;
  std::uint8_t* m_pRing = nullptr;  // slots * blockSize bytes, released with free
  // Per slot: the block it holds plus one (0: free), and whether that block is filled.
  std::vector<std::uint32_t> m_vHeld;
  std::vector<bool> m_vFilled;
};

struct DeflateOptions {
  std::uint32_t blockSize = 0;  // body bytes per block; 0 chooses, see DeflateBlockSize
  unsigned threads = 0;         // workers; 0 means one per processor the process may use
  DeflateAllocator allocator;   // default: malloc and free
  DeflateEngine engine = DeflateEngine::Default;
  int level = -1;               // the engine's own level scale; -1: its level above
  DeflateFeed* feed = nullptr;  // none: the whole body is there from the start
  // Slots of a Blocks feed's ring, at most one per block; 0 chooses 32 MiB of them (at least
  // four more than the workers), which keeps every worker fed (bench/README.md).
  std::uint32_t ringSlots = 0;
  // Primes each block with the 32 KiB before it: a little smaller, but the blocks can then only
  // be expanded one after another. For measuring what independence costs; no save uses it.
  bool primeBlocks = false;
};

enum class DeflateResult {
  Done,
  OutOfMemory,
  CompressFailed,
  SinkFailed,
  BadOptions,
  SourceFailed
};
enum class SinkResult { Accepted, Failed };

// Receives the stream in consecutive pieces, on the caller's thread, in order.
using DeflateSink = std::function<SinkResult(const std::uint8_t* data, std::uint32_t length)>;

// DeflateParallel: compresses `length` bytes at `data` into one RFC 1950 stream and passes it to
// `sink`. With a WholeBody feed, a byte is read only once the feed has published it. With a
// Blocks feed, `data` is never read (it may be null): the ring is laid and each block read from
// its slot. Primed blocks need the bytes before each block, so a Blocks feed refuses them
// (BadOptions).
//   Done            the whole stream went to the sink.
//   OutOfMemory     a buffer or an engine state could not be had even on the caller's thread,
//                   after every worker that could not be started or get memory left its work;
//                   or a Blocks feed's ring could not be laid.
//   CompressFailed  the engine refused a block (never expected).
//   SinkFailed      the sink refused a piece; nothing more was passed after it.
//   BadOptions      a block size whose output the engine cannot address, an engine this build
//                   lacks, or a level the engine does not have.
//   SourceFailed    the feed was abandoned before the whole body was published.
// `progress` is told after each piece how many body bytes are done, of how many.
// On every outcome the workers have stopped and been joined before it returns, and all memory is
// released; on every outcome but Done the feed, if any, is abandoned. What the sink received
// before a failure is a prefix of no use on its own.
DeflateResult DeflateParallel(const std::uint8_t* data, std::uint32_t length,
                              const DeflateOptions& options, const DeflateSink& sink,
                              const ProgressFn& progress = {});

// The block size DeflateParallel uses for `length` bytes: the one given, or else about eight
// blocks per worker within kDeflateMinBlock to kDeflateMaxBlock. Large blocks lose less to the
// cuts (each starts afresh: 128 KiB blocks came out 1.1 % larger than one-shot zlib 6 on a
// 3 MiB level-like body) and give a parallel open fewer pieces; enough of them keep every worker
// busy to the end.
std::uint32_t DeflateBlockSize(std::uint32_t length, const DeflateOptions& options);

// The number of workers DeflateParallel uses for `length` bytes with `options`: the number given
// (0: one per processor the process may use, platform::Platform::UsableProcessors), at most one
// per block.
unsigned DeflateWorkerCount(std::uint32_t length, const DeflateOptions& options);

}  // namespace orvane
