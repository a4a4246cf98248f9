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

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include "map/progress.h"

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

// A body that is still being filled, from its start onwards (by a file read, say). The producer
// publishes how many leading bytes are final; the compressor codes a block only once it is.
// Either side may abandon it: the producer when its source failed, the
// compressor when it stopped early, so the producer need not go on. Thread-safe.
class DeflateFeed {
 public:
  // The first `ready` bytes are final (never less than a value published before).
  void Publish(std::uint32_t ready);
  // No more bytes will come, or none will be waited for.
  void Abandon();
  bool Abandoned() const;
  // Waits until the first `end` bytes are final (true) or the feed is abandoned first (false).
  bool WaitFor(std::uint32_t end) const;

 private:
  mutable std::mutex m_oMutex;
  mutable std::condition_variable m_oChanged;
  std::uint32_t m_nReady = 0;
  bool m_bAbandoned = false;
};

struct DeflateOptions {
  std::uint32_t blockSize = 0;  // body bytes per block; 0 chooses, see DeflateBlockSize
  unsigned threads = 0;         // workers; 0 means one per processor the process may use
  DeflateAllocator allocator;   // default: malloc and free
  DeflateEngine engine = DeflateEngine::Default;
  int level = -1;               // the engine's own level scale; -1: its level above
  DeflateFeed* feed = nullptr;  // none: the whole body is there from the start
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
// `sink`. With a feed, a byte is read only once the feed has published it.
//   Done            the whole stream went to the sink.
//   OutOfMemory     a buffer or an engine state could not be had even on the caller's thread,
//                   after every worker that could not be started or get memory left its work.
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
