// The parallel compressor is checked against plain zlib: what it writes must be a stream that
// one-shot `uncompress` reads back byte-exact, whatever the cut into blocks, the worker count and
// the engine. Every engine the build has runs the same cases (a parameter). Blocks are made small
// so that many blocks and many workers stay fast under the sanitizers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "map/map_io.h"
#include "map/parallel_deflate.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using test::Bytes;

struct Deflated {
  DeflateResult result = DeflateResult::Done;
  Bytes stream;
  std::vector<std::uint32_t> pieces;
};

Deflated Deflate(const Bytes& body, std::uint32_t blockSize, unsigned threads,
                 DeflateAllocator allocator = {}, DeflateEngine engine = DeflateEngine::Default,
                 int level = -1, DeflateFeed* feed = nullptr) {
  DeflateOptions options;
  options.blockSize = blockSize;
  options.threads = threads;
  options.allocator = allocator;
  options.engine = engine;
  options.level = level;
  options.feed = feed;
  Deflated out;
  out.result = DeflateParallel(body.data(), static_cast<std::uint32_t>(body.size()), options,
                               [&](const std::uint8_t* data, std::uint32_t length) {
                                 out.stream.insert(out.stream.end(), data, data + length);
                                 out.pieces.push_back(length);
                                 return SinkResult::Accepted;
                               });
  return out;
}

// Plain zlib's one-shot expansion; the room is one byte more than expected so that a stream
// that expands too far shows as a wrong length rather than passing.
Bytes Uncompress(const Bytes& stream, std::size_t expected) {
  Bytes out(expected + 1);
  uLongf produced = static_cast<uLongf>(out.size());
  const int status =
      uncompress(out.data(), &produced, stream.data(), static_cast<uLong>(stream.size()));
  EXPECT_EQ(status, Z_OK);
  out.resize(status == Z_OK ? produced : 0);
  return out;
}

// The engines this build has; each test below runs once per engine.
std::vector<DeflateEngine> BuiltEngines() {
  std::vector<DeflateEngine> engines = {DeflateEngine::Zlib};
  if (DeflateEngineBuilt(DeflateEngine::Isal))
    engines.push_back(DeflateEngine::Isal);
  return engines;
}

class ParallelDeflate : public ::testing::TestWithParam<DeflateEngine> {
 protected:
  Deflated Run(const Bytes& body, std::uint32_t blockSize, unsigned threads,
               DeflateAllocator allocator = {}, int level = -1, DeflateFeed* feed = nullptr) {
    return Deflate(body, blockSize, threads, allocator, GetParam(), level, feed);
  }
  DeflateOptions Options(std::uint32_t blockSize, unsigned threads) const {
    DeflateOptions options;
    options.blockSize = blockSize;
    options.threads = threads;
    options.engine = GetParam();
    return options;
  }
};

INSTANTIATE_TEST_SUITE_P(Engines, ParallelDeflate, ::testing::ValuesIn(BuiltEngines()),
                         [](const ::testing::TestParamInfo<DeflateEngine>& engine) {
                           return engine.param == DeflateEngine::Isal ? "Isal" : "Zlib";
                         });

TEST_P(ParallelDeflate, RoundTripsByteExactForEveryCut) {
  constexpr std::uint32_t kBlock = 4096;
  const struct {
    const char* what;
    std::size_t length;
  } cases[] = {
      {"empty", 0},
      {"one byte", 1},
      {"a byte short of a block", kBlock - 1},
      {"one block", kBlock},
      {"one block and a byte", kBlock + 1},
      {"a byte short of three blocks", 3 * kBlock - 1},
      {"three whole blocks", 3 * kBlock},
      {"many blocks", 37 * kBlock + 123},
  };
  for (const auto& c : cases) {
    const Bytes body = test::LevelLikeBody(c.length, 5);
    const Deflated single = Run(body, kBlock, 1);
    ASSERT_EQ(single.result, DeflateResult::Done) << c.what;
    EXPECT_EQ(Uncompress(single.stream, body.size()), body) << c.what;
    for (unsigned threads : {2u, 7u, 64u}) {
      const Deflated many = Run(body, kBlock, threads);
      ASSERT_EQ(many.result, DeflateResult::Done) << c.what << " " << threads;
      EXPECT_EQ(Uncompress(many.stream, body.size()), body) << c.what << " " << threads;
      // The cut into blocks alone decides the stream, never the number of workers.
      EXPECT_EQ(many.stream, single.stream) << c.what << " " << threads;
    }
  }
}

TEST_P(ParallelDeflate, StreamHasAStandardHeaderAndTheBodysAdler32) {
  const Bytes body = test::LevelLikeBody(50000, 9);
  const Deflated d = Run(body, 8192, 3);
  ASSERT_EQ(d.result, DeflateResult::Done);
  ASSERT_GE(d.stream.size(), 6u);
  EXPECT_EQ((d.stream[0] << 8 | d.stream[1]) % 31, 0);
  EXPECT_EQ(d.stream[0] & 0x0F, Z_DEFLATED);
  EXPECT_EQ(d.stream[1] & 0x20, 0) << "no preset dictionary";
  const uLong adler = adler32(adler32(0, Z_NULL, 0), body.data(), static_cast<uInt>(body.size()));
  const std::size_t n = d.stream.size();
  const uLong stored = ReadBe32(d.stream.data() + n - 4);
  EXPECT_EQ(stored, adler);
}

TEST_P(ParallelDeflate, PrimedBlocksSeeThePrecedingBodyAsDictionary) {
  // A random 3000-byte record repeated: one-shot zlib codes every repeat as a short match. Blocks
  // that did not see the body before them would each code the record as literals again. Saves
  // write independent blocks; priming stays for measuring what independence costs.
  const Bytes record = test::LevelLikeBody(3000, 11);
  Bytes body;
  std::uint32_t seed = 1;
  while (body.size() < 400000) {
    body.insert(body.end(), record.begin(), record.end());
    seed = seed * 1103515245u + 12345u;
    body.push_back(static_cast<std::uint8_t>(seed >> 24));
  }
  const Bytes oneShot = test::ZlibCompress(body, Z_DEFAULT_COMPRESSION);
  DeflateOptions options = Options(16384, 4);
  options.primeBlocks = true;
  Deflated d;
  d.result = DeflateParallel(body.data(), static_cast<std::uint32_t>(body.size()), options,
                             [&](const std::uint8_t* data, std::uint32_t length) {
                               d.stream.insert(d.stream.end(), data, data + length);
                               return SinkResult::Accepted;
                             });
  ASSERT_EQ(d.result, DeflateResult::Done);
  EXPECT_EQ(Uncompress(d.stream, body.size()), body);
  // Each block may cost its own code tables and a flush marker, never the record again.
  const std::size_t blocks = body.size() / 16384 + 1;
  EXPECT_LT(d.stream.size(), oneShot.size() + 128 * blocks);
}

// What every save uses must keep the bound its choice was made by.
TEST(ParallelDeflateDefault, LevelLikeBodyIsWithinOnePercentOfOneShotZlib) {
  const Bytes body = test::LevelLikeBody(3 * kDeflateMaxBlock + 1000, 3);
  const Bytes oneShot = test::ZlibCompress(body, Z_DEFAULT_COMPRESSION);
  const Deflated d = Deflate(body, 0, 0);
  ASSERT_EQ(d.result, DeflateResult::Done);
  EXPECT_LE(d.stream.size(), oneShot.size() * 101 / 100);
  EXPECT_EQ(Uncompress(d.stream, body.size()), body);
}

// The cut into blocks costs little whatever the engine: against the same engine coding the body
// as one block.
TEST_P(ParallelDeflate, CutIntoBlocksCostsUnderOnePercent) {
  const Bytes body = test::LevelLikeBody(3 * kDeflateMaxBlock + 1000, 3);
  const Deflated whole = Run(body, static_cast<std::uint32_t>(body.size()), 1);
  const Deflated cut = Run(body, 0, 0);
  ASSERT_EQ(whole.result, DeflateResult::Done);
  ASSERT_EQ(cut.result, DeflateResult::Done);
  EXPECT_LE(cut.stream.size(), whole.stream.size() * 101 / 100);
  EXPECT_EQ(Uncompress(cut.stream, body.size()), body);
}

// Every level of every engine gives a whole stream, incompressible bytes included: ISA-L's
// fixed-code level grows them by a fifth, past the first room a block gets.
TEST_P(ParallelDeflate, EveryLevelRoundTripsNoiseAndZeros) {
  const int top = GetParam() == DeflateEngine::Isal ? 3 : 9;
  const Bytes noise = test::Noise(5 * 65536 + 17, 21);
  const Bytes zeros(5 * 65536 + 17, 0);
  for (int level = 0; level <= top; ++level) {
    for (const Bytes* body : {&noise, &zeros}) {
      const Deflated d = Run(*body, 65536, 3, {}, level);
      ASSERT_EQ(d.result, DeflateResult::Done) << level;
      EXPECT_EQ(Uncompress(d.stream, body->size()), *body) << level;
    }
  }
  const Bytes body = test::LevelLikeBody(1000, 1);
  EXPECT_EQ(Run(body, 4096, 1, {}, top + 1).result, DeflateResult::BadOptions);
}

// Hands out memory until the `failAt`-th request, which gets none, and with `always` every
// request after it too; counts what is still out.
struct FailingAllocator {
  int failAt = -1;
  bool always = false;
  std::atomic<int> requests{0};
  std::atomic<int> outstanding{0};

  static void* Allocate(void* opaque, std::size_t bytes) {
    auto* self = static_cast<FailingAllocator*>(opaque);
    const int request = self->requests++;
    if (self->failAt >= 0 && (request == self->failAt || (self->always && request > self->failAt)))
      return nullptr;
    void* block = std::malloc(bytes);
    if (block != nullptr)
      ++self->outstanding;
    return block;
  }
  static void Release(void* opaque, void* block) {
    --static_cast<FailingAllocator*>(opaque)->outstanding;
    std::free(block);
  }
  DeflateAllocator Get() { return {&Allocate, &Release, this}; }
};

// A worker refused memory leaves its block to the others, or to the caller's thread; the job
// fails only when memory stays refused there too. Everything is released either way.
TEST_P(ParallelDeflate, RefusedMemoryFallsBackToFewerWorkersAndFailsOnlyWhenNoneCanGoOn) {
  const Bytes body = test::LevelLikeBody(40 * 4096, 2);
  for (unsigned threads : {1u, 4u}) {
    FailingAllocator probe;
    ASSERT_EQ(Run(body, 4096, threads, probe.Get()).result, DeflateResult::Done);
    const int needed = probe.requests;
    ASSERT_GT(needed, 2);
    EXPECT_EQ(probe.outstanding, 0);
    for (int failAt : {0, 1, needed / 2, needed - 1}) {
      // One refusal: someone else gets the memory next time, and the stream is whole.
      FailingAllocator once;
      once.failAt = failAt;
      const Deflated d = Run(body, 4096, threads, once.Get());
      EXPECT_EQ(d.result, DeflateResult::Done) << failAt << " " << threads;
      EXPECT_EQ(Uncompress(d.stream, body.size()), body) << failAt << " " << threads;
      EXPECT_EQ(once.outstanding, 0) << failAt << " " << threads;

      // Every request refused from then on. With one worker the refusal always comes, and the
      // caller's thread cannot get memory either. With several, which worker takes which block
      // varies, and those that had their memory may finish the job: then the stream is whole.
      FailingAllocator from;
      from.failAt = failAt;
      from.always = true;
      const Deflated f = Run(body, 4096, threads, from.Get());
      const bool refused = from.requests > failAt;
      if (threads == 1) {
        EXPECT_TRUE(refused) << failAt;
        EXPECT_EQ(f.result, DeflateResult::OutOfMemory) << failAt;
      } else if (f.result == DeflateResult::Done) {
        EXPECT_EQ(Uncompress(f.stream, body.size()), body) << failAt;
      } else {
        EXPECT_TRUE(refused) << failAt;
        EXPECT_EQ(f.result, DeflateResult::OutOfMemory) << failAt;
      }
      EXPECT_EQ(from.outstanding, 0) << failAt << " " << threads;
    }
  }
}

TEST_P(ParallelDeflate, RefusedPieceEndsTheStreamThere) {
  const Bytes body = test::LevelLikeBody(30 * 2048, 4);
  const Deflated whole = Run(body, 2048, 3);
  ASSERT_EQ(whole.result, DeflateResult::Done);
  for (std::size_t refuse :
       {std::size_t{0}, std::size_t{1}, whole.pieces.size() / 2, whole.pieces.size() - 1}) {
    std::size_t calls = 0;
    const DeflateOptions options = Options(2048, 3);
    const DeflateResult result =
        DeflateParallel(body.data(), static_cast<std::uint32_t>(body.size()), options,
                        [&](const std::uint8_t*, std::uint32_t) {
                          return calls++ == refuse ? SinkResult::Failed : SinkResult::Accepted;
                        });
    EXPECT_EQ(result, DeflateResult::SinkFailed) << refuse;
    EXPECT_EQ(calls, refuse + 1) << "nothing passed after the refusal";
  }
}

TEST_P(ParallelDeflate, ProgressRisesToTheWholeBody) {
  const Bytes body = test::LevelLikeBody(10 * 1000 + 7, 6);
  const DeflateOptions options = Options(1000, 3);
  std::vector<std::uint64_t> done;
  const DeflateResult result = DeflateParallel(
      body.data(), static_cast<std::uint32_t>(body.size()), options,
      [](const std::uint8_t*, std::uint32_t) { return SinkResult::Accepted; },
      [&](std::uint64_t d, std::uint64_t total) {
        EXPECT_EQ(total, body.size());
        done.push_back(d);
      });
  ASSERT_EQ(result, DeflateResult::Done);
  ASSERT_EQ(done.size(), 11u);
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), body.size());
}

TEST(ParallelDeflateOptions, WorkerCountIsCoresOrGivenAtMostTheBlocks) {
  DeflateOptions options;
  options.blockSize = 100;
  options.threads = 8;
  EXPECT_EQ(DeflateWorkerCount(0, options), 1u);
  EXPECT_EQ(DeflateWorkerCount(250, options), 3u);
  EXPECT_EQ(DeflateWorkerCount(100000, options), 8u);
  options.threads = 0;
  EXPECT_GE(DeflateWorkerCount(100000, options), 1u);
}

// Under `taskset -c 0` or a one-CPU quota the default is one worker, not one per machine core.
TEST(ParallelDeflateOptions, DefaultWorkerCountIsTheProcessorsTheProcessMayUse) {
  struct Limited : test::ForwardingPlatform {
    unsigned processors = 1;
    unsigned UsableProcessors() override { return processors; }
  } os;
  platform::ScopedPlatform scope(os);
  DeflateOptions options;
  options.blockSize = 4096;
  for (unsigned processors : {1u, 2u, 5u}) {
    os.processors = processors;
    EXPECT_EQ(DeflateWorkerCount(1 << 20, options), processors);
  }
  // The block size is chosen for that many workers as well.
  os.processors = 1;
  EXPECT_EQ(DeflateBlockSize(kExpandedSizes[0], DeflateOptions{}), kDeflateMaxBlock);
  os.processors = 64;
  EXPECT_EQ(DeflateBlockSize(kExpandedSizes[0], DeflateOptions{}), kExpandedSizes[0] / 512);
}

// A body that arrives piece by piece, as a file being read, while its blocks are coded.
class Producer {
 public:
  Producer(const Bytes& source, Bytes& into, DeflateFeed& feed, std::size_t piece,
           std::size_t failAt = SIZE_MAX)
      : m_oThread([&source, &into, &feed, piece, failAt] {
          for (std::size_t done = 0; done < source.size();) {
            if (feed.Abandoned())
              return;
            const std::size_t n = std::min(piece, source.size() - done);
            if (done + n > failAt) {
              feed.Abandon();
              return;
            }
            std::memcpy(into.data() + done, source.data() + done, n);
            done += n;
            feed.Publish(static_cast<std::uint32_t>(done));
            std::this_thread::yield();
          }
        }) {}
  ~Producer() { m_oThread.join(); }
  Producer(const Producer&) = delete;
  Producer& operator=(const Producer&) = delete;

 private:
  std::thread m_oThread;
};

TEST_P(ParallelDeflate, FedBodyGivesTheSameStreamAsAWholeOne) {
  const Bytes body = test::LevelLikeBody(40 * 4096 + 99, 12);
  const Deflated whole = Run(body, 4096, 4);
  ASSERT_EQ(whole.result, DeflateResult::Done);
  // Pieces that end inside blocks, on block ends and past several blocks at once.
  for (std::size_t piece : {std::size_t{1000}, std::size_t{4096}, std::size_t{3 * 4096 + 5}}) {
    Bytes arriving(body.size(), 0xEE);  // bytes not yet published are garbage
    DeflateFeed feed;
    Deflated fed;
    {
      const Producer producer(body, arriving, feed, piece);
      fed = Run(arriving, 4096, 4, {}, -1, &feed);
    }
    ASSERT_EQ(fed.result, DeflateResult::Done) << piece;
    EXPECT_EQ(fed.stream, whole.stream) << piece;
  }
}

TEST_P(ParallelDeflate, AbandonedFeedIsSourceFailedAndAFailedSinkAbandonsTheFeed) {
  const Bytes body = test::LevelLikeBody(40 * 4096, 13);
  for (std::size_t failAt : {std::size_t{0}, std::size_t{4096 * 20 + 7}, body.size() - 1}) {
    Bytes arriving(body.size(), 0);
    DeflateFeed feed;
    Deflated fed;
    {
      const Producer producer(body, arriving, feed, 1000, failAt);
      fed = Run(arriving, 4096, 3, {}, -1, &feed);
    }
    EXPECT_EQ(fed.result, DeflateResult::SourceFailed) << failAt;
  }
  // The producer of a save whose output failed stops instead of reading on.
  Bytes arriving(body.size(), 0);
  DeflateFeed feed;
  DeflateOptions options = Options(4096, 3);
  options.feed = &feed;
  DeflateResult result;
  {
    const Producer producer(body, arriving, feed, 1000);
    result = DeflateParallel(arriving.data(), static_cast<std::uint32_t>(arriving.size()), options,
                             [](const std::uint8_t*, std::uint32_t) { return SinkResult::Failed; });
  }
  EXPECT_EQ(result, DeflateResult::SinkFailed);
  EXPECT_TRUE(feed.Abandoned());
}

// The reader of a Blocks feed: fills each block it is handed from `source`, checking that the
// blocks it is handed tile the body in order. It abandons the feed instead of filling the block
// that holds byte `failAt`.
class RingProducer {
 public:
  RingProducer(const Bytes& source, DeflateFeed& feed, std::size_t failAt = SIZE_MAX)
      : m_oThread([&source, &feed, failAt] {
          const std::uint32_t blocks = feed.Blocks();
          if (blocks == 0)
            return;  // abandoned before the ring was laid
          std::uint32_t next = 0;
          for (std::uint32_t block = 0; block < blocks; ++block) {
            std::uint32_t begin = 0;
            std::uint32_t size = 0;
            std::uint8_t* slot = feed.SlotFor(block, &begin, &size);
            if (slot == nullptr)
              return;
            EXPECT_EQ(begin, next);
            if (failAt < std::size_t{begin} + size || (size == 0 && failAt == begin)) {
              feed.Abandon();
              return;
            }
            // A slot handed out again still holds its last block: a worker still reading it
            // would code these bytes instead.
            if (size > 0) {
              std::memset(slot, 0xA5, size);
              std::memcpy(slot, source.data() + begin, size);
            }
            next = begin + size;
            feed.Filled(block);
            std::this_thread::yield();
          }
          EXPECT_EQ(next, source.size());
          std::uint32_t begin = 0;
          std::uint32_t size = 0;
          EXPECT_EQ(feed.SlotFor(blocks, &begin, &size), nullptr) << "a block past the end";
        }) {}
  ~RingProducer() { m_oThread.join(); }
  RingProducer(const RingProducer&) = delete;
  RingProducer& operator=(const RingProducer&) = delete;

 private:
  std::thread m_oThread;
};

// The body only ever in a ring of slots, fewer than its blocks: the stream is the one the whole
// body gives, whatever the ring's size against the workers and however the body ends.
TEST_P(ParallelDeflate, BodyThroughARingGivesTheSameStreamAsAWholeOne) {
  const struct {
    const char* what;
    std::size_t length;
    std::uint32_t blockSize;
    std::uint32_t slots;
    unsigned threads;
  } cases[] = {
      {"one block", 3000, 4096, 0, 4},
      {"empty body", 0, 4096, 0, 2},
      {"a few blocks, one slot", 5 * 4096, 4096, 1, 3},
      {"slots fewer than workers, a short last block", 11 * 4096 + 123, 4096, 2, 4},
      {"slots more than workers", 40 * 4096 + 99, 4096, 7, 3},
      {"one worker", 9 * 4096 + 1, 4096, 3, 1},
      {"ring chosen", 50 * 1000 + 17, 1000, 0, 4},
  };
  for (const auto& c : cases) {
    const Bytes body = test::LevelLikeBody(c.length, 21);
    const Deflated whole = Run(body, c.blockSize, c.threads);
    ASSERT_EQ(whole.result, DeflateResult::Done) << c.what;
    DeflateFeed feed(FeedForm::Blocks);
    DeflateOptions options = Options(c.blockSize, c.threads);
    options.feed = &feed;
    options.ringSlots = c.slots;
    Bytes stream;
    DeflateResult result = DeflateResult::Done;
    {
      const RingProducer producer(body, feed);
      result = DeflateParallel(nullptr, static_cast<std::uint32_t>(body.size()), options,
                               [&](const std::uint8_t* data, std::uint32_t length) {
                                 stream.insert(stream.end(), data, data + length);
                                 return SinkResult::Accepted;
                               });
    }
    ASSERT_EQ(result, DeflateResult::Done) << c.what;
    EXPECT_EQ(stream, whole.stream) << c.what;
  }
}

// A worker refused memory gives its block back to the others unread; the block must still be in
// its slot when another takes it.
TEST_P(ParallelDeflate, RingKeepsABlockAWorkerShortOfMemoryGaveBack) {
  const Bytes body = test::LevelLikeBody(30 * 4096 + 5, 22);
  const Deflated whole = Run(body, 4096, 3);
  ASSERT_EQ(whole.result, DeflateResult::Done);
  for (int failAt : {0, 1, 3, 6}) {
    FailingAllocator once;
    once.failAt = failAt;
    DeflateFeed feed(FeedForm::Blocks);
    DeflateOptions options = Options(4096, 3);
    options.allocator = once.Get();
    options.feed = &feed;
    options.ringSlots = 3;
    Bytes stream;
    DeflateResult result = DeflateResult::Done;
    {
      const RingProducer producer(body, feed);
      result = DeflateParallel(nullptr, static_cast<std::uint32_t>(body.size()), options,
                               [&](const std::uint8_t* data, std::uint32_t length) {
                                 stream.insert(stream.end(), data, data + length);
                                 return SinkResult::Accepted;
                               });
    }
    EXPECT_EQ(result, DeflateResult::Done) << failAt;
    EXPECT_EQ(stream, whole.stream) << failAt;
    EXPECT_EQ(once.outstanding, 0) << failAt;
  }
}

// Either side ending a ring early ends the other: a failed source fails the stream, a failed sink
// or refused options wake a reader waiting for a slot. Primed blocks need the bytes before each
// block, which a ring no longer has.
TEST_P(ParallelDeflate, RingEndsOnEitherSidesFailure) {
  const Bytes body = test::LevelLikeBody(20 * 4096, 23);
  for (std::size_t failAt : {std::size_t{0}, std::size_t{4096 * 9 + 7}, body.size() - 1}) {
    DeflateFeed feed(FeedForm::Blocks);
    DeflateOptions options = Options(4096, 3);
    options.feed = &feed;
    options.ringSlots = 2;
    DeflateResult result = DeflateResult::Done;
    {
      const RingProducer producer(body, feed, failAt);
      result =
          DeflateParallel(nullptr, static_cast<std::uint32_t>(body.size()), options,
                          [](const std::uint8_t*, std::uint32_t) { return SinkResult::Accepted; });
    }
    EXPECT_EQ(result, DeflateResult::SourceFailed) << failAt;
  }
  const struct {
    const char* what;
    bool primed;
    int acceptedPieces;
    DeflateResult result;
  } ends[] = {
      {"the header refused", false, 0, DeflateResult::SinkFailed},
      {"a block refused", false, 3, DeflateResult::SinkFailed},
      {"primed blocks", true, 100, DeflateResult::BadOptions},
  };
  for (const auto& e : ends) {
    DeflateFeed feed(FeedForm::Blocks);
    DeflateOptions options = Options(4096, 3);
    options.feed = &feed;
    options.ringSlots = 2;
    options.primeBlocks = e.primed;
    int pieces = 0;
    DeflateResult result = DeflateResult::Done;
    {
      const RingProducer producer(body, feed);
      result = DeflateParallel(nullptr, static_cast<std::uint32_t>(body.size()), options,
                               [&](const std::uint8_t*, std::uint32_t) {
                                 return pieces++ < e.acceptedPieces ? SinkResult::Accepted
                                                                    : SinkResult::Failed;
                               });
    }
    EXPECT_EQ(result, e.result) << e.what;
    EXPECT_TRUE(feed.Abandoned()) << e.what;
  }
}

TEST(ParallelDeflateOptions, ChosenBlockSizeGivesEachWorkerAboutEightBlocks) {
  const struct {
    std::uint32_t length;
    unsigned threads;
    std::uint32_t blockSize;
  } cases[] = {
      {0, 4, kDeflateMinBlock},
      {1000, 15, kDeflateMinBlock},
      {kExpandedSizes[2], 15, kDeflateMinBlock},  // 120 blocks would be smaller than the least
      {kExpandedSizes[0], 48, kExpandedSizes[0] / 384},
      {kExpandedSizes[2], 1, kDeflateMaxBlock},
      {kExpandedSizes[0], 15, kDeflateMaxBlock},
      {kExpandedSizes[0], 64, kExpandedSizes[0] / 512},
  };
  for (const auto& c : cases) {
    DeflateOptions options;
    options.threads = c.threads;
    EXPECT_EQ(DeflateBlockSize(c.length, options), c.blockSize) << c.length << " " << c.threads;
  }
  DeflateOptions given;
  given.blockSize = 4096;
  EXPECT_EQ(DeflateBlockSize(kExpandedSizes[0], given), 4096u);
}

// The save's own paths, on every engine the build has.
class CompressedSave : public ::testing::TestWithParam<DeflateEngine> {
 protected:
  DeflateOptions Options(std::uint32_t blockSize, unsigned threads) const {
    DeflateOptions options;
    options.blockSize = blockSize;
    options.threads = threads;
    options.engine = GetParam();
    return options;
  }
  void SetUp() override {
    const std::string source = m_oDir.File("source.map");
    test::WriteFileBytes(source, test::MakePlainMap("par", test::LevelLikeBody(60 * 4096, 8), 2));
    ASSERT_EQ(LoadMapFile(m_oImage, source), MapLoadResult::Loaded);
    std::filesystem::remove(source);
  }
  test::TempDir m_oDir;
  MapImage m_oImage;
};

INSTANTIATE_TEST_SUITE_P(Engines, CompressedSave, ::testing::ValuesIn(BuiltEngines()),
                         [](const ::testing::TestParamInfo<DeflateEngine>& engine) {
                           return engine.param == DeflateEngine::Isal ? "Isal" : "Zlib";
                         });

TEST_P(CompressedSave, FileIsTheHeaderThenAStreamPlainZlibReads) {
  const DeflateOptions options = Options(4096, 5);
  const std::string target = m_oDir.File("c.map");
  ASSERT_EQ(SaveCompressedMapFileWith(m_oImage, target, options), MapSaveResult::Saved);
  const Bytes file = test::ReadFileBytes(target);
  ASSERT_GT(file.size(), kMapHeaderSize);
  EXPECT_EQ(std::memcmp(file.data(), m_oImage.Data(), kMapHeaderSize), 0);
  const Bytes stream(file.begin() + kMapHeaderSize, file.end());
  const Bytes body(m_oImage.Data() + kMapHeaderSize, m_oImage.Data() + m_oImage.Size());
  EXPECT_EQ(Uncompress(stream, body.size()), body);
}

TEST_P(CompressedSave, WorkerOutOfMemoryIsWriteFailedWithTheTargetKept) {
  const std::string target = m_oDir.File("t.map");
  for (bool targetExists : {true, false}) {
    for (int failAt : {0, 3, 9}) {
      std::filesystem::remove(target);
      if (targetExists)
        test::WriteFileText(target, "precious");
      FailingAllocator allocator;
      allocator.failAt = failAt;
      allocator.always = true;
      // One worker, so that the refused request always comes and, refused on the caller's
      // thread too, ends the job; with several, the others may finish it (tested above).
      DeflateOptions options = Options(4096, 1);
      options.allocator = allocator.Get();
      EXPECT_EQ(SaveCompressedMapFileWith(m_oImage, target, options), MapSaveResult::WriteFailed)
          << failAt;
      EXPECT_EQ(SaveResultMessage(MapSaveResult::WriteFailed), "Failed to save Map.");
      EXPECT_EQ(allocator.outstanding, 0) << failAt;
      if (targetExists) {
        EXPECT_EQ(test::ReadFileBytes(target), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
        EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"t.map"}) << failAt;
      } else {
        EXPECT_TRUE(m_oDir.Entries().empty()) << failAt;
      }
    }
  }
}

TEST_P(CompressedSave, WriteFailingMidStreamKeepsTheTarget) {
  const DeflateOptions options = Options(4096, 4);
  const std::string target = m_oDir.File("t.map");
  test::WriteFileText(target, "precious");
  test::ForwardingPlatform os;
  int writes = 0;
  os.failWhen = [&](test::Op op) { return op == test::Op::Write && writes++ == 20; };
  MapSaveResult result;
  {
    platform::ScopedPlatform scope(os);
    result = SaveCompressedMapFileWith(m_oImage, target, options);
  }
  EXPECT_EQ(result, MapSaveResult::WriteFailed);
  EXPECT_GT(writes, 20);
  EXPECT_EQ(test::ReadFileBytes(target), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"t.map"});
}

// Progress of the long operations, as a window or a terminal shows it: rising, and at its end
// only when the work is done.
TEST_P(CompressedSave, ProgressOfSaveAndOpenRisesToItsEndOnlyWhenDone) {
  struct Call {
    std::uint64_t done, total;
  };
  const auto check = [](const std::vector<Call>& calls, const char* what) {
    ASSERT_GE(calls.size(), 2u) << what;
    for (std::size_t i = 1; i < calls.size(); ++i) {
      EXPECT_GE(calls[i].done * calls[i - 1].total, calls[i - 1].done * calls[i].total) << what;
      EXPECT_LE(calls[i].done, calls[i].total) << what;
    }
    EXPECT_EQ(calls.back().done, calls.back().total) << what;
    const Call& before = calls[calls.size() - 2];
    EXPECT_LT(before.done, before.total) << what;
  };
  const DeflateOptions options = Options(4096, 3);
  std::vector<Call> saved;
  const std::string target = m_oDir.File("p.map");
  ASSERT_EQ(SaveCompressedMapFileWith(m_oImage, target, options,
                                      [&](std::uint64_t done, std::uint64_t total) {
                                        saved.push_back({done, total});
                                      }),
            MapSaveResult::Saved);
  check(saved, "save");
  EXPECT_EQ(saved.back().total, m_oImage.Size() - kMapHeaderSize);

  std::vector<Call> opened;
  MapImage back;
  ASSERT_EQ(LoadMapFile(back, target,
                        [&](std::uint64_t done, std::uint64_t total) {
                          opened.push_back({done, total});
                        }),
            MapLoadResult::Loaded);
  check(opened, "open");
  // The expansion, the longer part of an open, counts: the read alone does not reach the end.
  EXPECT_GT(opened.back().total, std::filesystem::file_size(target));
  EXPECT_EQ(std::memcmp(back.Data(), m_oImage.Data(), m_oImage.Size()), 0);

  std::vector<Call> plain;
  ASSERT_EQ(SaveMapFile(m_oImage, m_oDir.File("plain.map"),
                        [&](std::uint64_t done, std::uint64_t total) {
                          plain.push_back({done, total});
                        }),
            MapSaveResult::Saved);
  check(plain, "plain save");
  EXPECT_EQ(plain.back().total, m_oImage.Size());
}

}  // namespace
}  // namespace orvane
