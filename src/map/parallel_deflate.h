// Compressing a large body into one zlib stream on several cores.
//
// The body is cut into blocks that are deflated independently, each primed with the 32 KiB of the
// body before it, so that almost nothing of one-shot compression is lost. Every block but the last
// ends with a sync flush, which leaves it on a byte boundary; the blocks' raw deflate data then
// simply follow one another behind one zlib header, and the Adler-32 of the whole body is combined
// from the blocks' own. The result is an ordinary stream that any inflater reads. The caller's
// thread only hands the pieces on, in order, as they become ready; a bounded number of blocks is
// ever in flight, so memory does not grow with the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orvane {

inline constexpr std::uint32_t kDeflateMinBlock = 128 * 1024;
inline constexpr std::uint32_t kDeflateMaxBlock = 1024 * 1024;

// Where the compressor's memory comes from. Both or neither are set; `allocate` returns null
// when it has nothing to give. Every buffer and every zlib state goes through it (a test seam).
struct DeflateAllocator {
  void* (*allocate)(void* opaque, std::size_t bytes) = nullptr;
  void (*release)(void* opaque, void* block) = nullptr;
  void* opaque = nullptr;
};

struct DeflateOptions {
  std::uint32_t blockSize = 0;  // body bytes per block; 0 chooses, see DeflateBlockSize
  unsigned threads = 0;         // workers; 0 means one per core
  DeflateAllocator allocator;   // default: malloc and free
};

enum class DeflateResult { Done, OutOfMemory, CompressFailed, SinkFailed, BadOptions };
enum class SinkResult { Accepted, Failed };

// Receives the stream in consecutive pieces, on the caller's thread, in order.
using DeflateSink = std::function<SinkResult(const std::uint8_t* data, std::uint32_t length)>;
// Told after each piece how many body bytes are done, of how many.
using DeflateProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// DeflateParallel: compresses `length` bytes at `data` at zlib's default level into one RFC 1950
// stream and passes it to `sink`.
//   Done            the whole stream went to the sink.
//   OutOfMemory     a buffer or a zlib state could not be had, or no worker could be started.
//   CompressFailed  zlib refused a block (never expected).
//   SinkFailed      the sink refused a piece; nothing more was passed after it.
//   BadOptions      a block size whose output zlib cannot address.
// On every outcome the workers have stopped and been joined before it returns, and all memory is
// released. What the sink received before a failure is a prefix of no use on its own.
DeflateResult DeflateParallel(const std::uint8_t* data, std::uint32_t length,
                              const DeflateOptions& options, const DeflateSink& sink,
                              const DeflateProgress& progress = {});

// The block size DeflateParallel uses for `length` bytes: the one given, or else about eight
// blocks per worker within kDeflateMinBlock to kDeflateMaxBlock. Large blocks lose less to the
// cuts and to priming; enough of them keep every worker busy to the end.
std::uint32_t DeflateBlockSize(std::uint32_t length, const DeflateOptions& options);

// The number of workers DeflateParallel uses for `length` bytes with `options`: the number given
// (0: one per core), at most one per block.
unsigned DeflateWorkerCount(std::uint32_t length, const DeflateOptions& options);

}  // namespace orvane
