// The parallel expansion is held to the sequential one: on every stream, whoever wrote it and
// however it is damaged, expanding in pieces gives the same outcome, the same stream end and the
// same room byte for byte (past the body included) as expanding in one go, or refuses to split.
// Streams Orvane writes must be split; pieces are made small so the cases stay fast under the
// sanitizers.
#include "map/parallel_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>

#include "map/body_expand.h"
#include "map/parallel_deflate.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using test::Bytes;

constexpr std::uint32_t kBlock = 16384;

// The stream Orvane's compressor writes for `body`, in blocks of `block` bytes.
Bytes Written(const Bytes& body, std::uint32_t block = kBlock, int level = -1,
              DeflateEngine engine = DeflateEngine::Zlib, bool primed = false) {
  DeflateOptions options;
  options.blockSize = block;
  options.threads = 3;
  options.level = level;
  options.engine = engine;
  options.primeBlocks = primed;
  Bytes stream;
  const DeflateResult result =
      DeflateParallel(body.data(), static_cast<std::uint32_t>(body.size()), options,
                      [&](const std::uint8_t* data, std::uint32_t length) {
                        stream.insert(stream.end(), data, data + length);
                        return SinkResult::Accepted;
                      });
  EXPECT_EQ(result, DeflateResult::Done);
  return stream;
}

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct Expansion {
  ExpandOutcome outcome;
  Bytes room;
};

// Both ways of expanding the pieces; the fastest is libdeflate's where the build has it.
constexpr SplitEngine kEngines[] = {SplitEngine::Fastest, SplitEngine::Zlib};

const char* EngineName(SplitEngine engine) {
  return engine == SplitEngine::Zlib ? "zlib pieces" : "fastest pieces";
}

// The tests' streams have small pieces: every one of them is worth a worker here.
SplitOptions TestOptions(unsigned threads, SplitEngine engine) {
  SplitOptions options;
  options.threads = threads;
  options.minPiece = 1024;
  options.engine = engine;
  return options;
}

// Expands `source` into a zeroed room of `room` bytes: with `threads` 1 never in pieces.
Expansion Expand(const Bytes& source, std::uint32_t room, unsigned threads,
                 SplitEngine engine = SplitEngine::Fastest) {
  Expansion e;
  e.room.assign(room, 0);
  const SplitOptions options = TestOptions(threads, engine);
  e.outcome = ExpandMapBodyWith(source.data(), static_cast<std::uint32_t>(source.size()),
                                e.room.data(), room, options);
  return e;
}

// A body handed over as a file would be, in reads of the sizes given in turn (each at most what
// is asked), failing once `failAt` bytes have been handed over.
class ChunkedSource final : public StreamSource {
 public:
  ChunkedSource(const Bytes& bytes, std::vector<std::uint32_t> sizes,
                std::uint64_t failAt = ~std::uint64_t{0})
      : m_rBytes(bytes), m_vSizes(std::move(sizes)), m_nFailAt(failAt) {}

  SourceRead Read(std::uint8_t* into, std::uint32_t count, std::uint32_t* delivered) override {
    if (m_nAt >= m_nFailAt)
      return SourceRead::Failed;
    const std::uint64_t size = m_vSizes[m_nReads++ % m_vSizes.size()];
    const auto n = static_cast<std::uint32_t>(
        std::min<std::uint64_t>({count, size, m_rBytes.size() - m_nAt, m_nFailAt - m_nAt}));
    std::copy_n(m_rBytes.begin() + static_cast<std::ptrdiff_t>(m_nAt), n, into);
    m_nAt += n;
    *delivered = n;
    return SourceRead::Ok;
  }

 private:
  const Bytes& m_rBytes;
  std::vector<std::uint32_t> m_vSizes;
  std::uint64_t m_nFailAt;
  std::uint64_t m_nAt = 0;
  std::size_t m_nReads = 0;
};

struct Streamed {
  StreamSplitOutcome split;
  Bytes room;
};

// Reads one whole, and ragged small reads that cut markers and headers at every place.
const std::vector<std::vector<std::uint32_t>> kReadSizes = {{1u << 20}, {1, 7, 4093, 3, 600}};

Streamed ExpandStreamed(const Bytes& source, std::uint32_t room, unsigned threads,
                        SplitEngine engine, const std::vector<std::uint32_t>& sizes,
                        std::uint64_t window = kSplitWindow,
                        std::uint64_t failAt = ~std::uint64_t{0}) {
  Streamed e;
  e.room.assign(room, 0);
  SplitOptions options = TestOptions(threads, engine);
  options.window = window;
  ChunkedSource chunks(source, sizes, failAt);
  e.split = ExpandIndependentBlocksFrom(chunks, e.room.data(), room, options);
  return e;
}

// The streamed split, where it expands, gives what the sequential expansion of the whole gives,
// the bytes after the stream included; where it does not, every byte it wrote lies below what
// it says it touched.
void ExpectStreamedAsSequential(const Bytes& source, std::uint32_t room, const Expansion& one,
                                SplitEngine engine, unsigned threads, const std::string& where) {
  for (const std::vector<std::uint32_t>& sizes : kReadSizes) {
    const Streamed streamed = ExpandStreamed(source, room, threads, engine, sizes);
    const std::string at = where + ", reads of " + std::to_string(sizes.front());
    if (streamed.split.result == StreamSplit::Expanded) {
      ASSERT_EQ(one.outcome.status, ExpandStatus::Done) << at;
      EXPECT_EQ(streamed.split.outcome.status, ExpandStatus::Done) << at;
      EXPECT_EQ(streamed.split.outcome.consumed, one.outcome.consumed) << at;
      EXPECT_EQ(streamed.split.outcome.produced, one.outcome.produced) << at;
      EXPECT_TRUE(streamed.room == one.room) << at;
      EXPECT_TRUE(streamed.split.trailing ==
                  Bytes(source.begin() + one.outcome.consumed, source.end()))
          << at;
      EXPECT_EQ(streamed.split.taken, source.size()) << at;
    } else {
      EXPECT_EQ(streamed.split.result, StreamSplit::NotSplit) << at;
      const auto dirty = std::find_if(streamed.room.rbegin(), streamed.room.rend(),
                                      [](std::uint8_t b) { return b != 0; });
      EXPECT_LE(static_cast<std::size_t>(streamed.room.rend() - dirty), streamed.split.touched)
          << at;
    }
  }
}

// The property: in pieces or not, the same outcome and the same room.
void ExpectSameAsSequential(const Bytes& source, std::uint32_t room, const std::string& what) {
  const Expansion one = Expand(source, room, 1);
  for (const SplitEngine engine : kEngines) {
    // One thread: the streamed split is the reader's alone, the in-memory one never splits.
    for (const unsigned threads : {1u, 2u, 5u}) {
      const Expansion many = Expand(source, room, threads, engine);
      const std::string where =
          what + ", " + EngineName(engine) + ", " + std::to_string(threads) + " threads";
      EXPECT_EQ(many.outcome.status, one.outcome.status) << where;
      if (one.outcome.status == ExpandStatus::Done) {
        EXPECT_EQ(many.outcome.consumed, one.outcome.consumed) << where;
        EXPECT_EQ(many.outcome.produced, one.outcome.produced) << where;
        EXPECT_TRUE(many.room == one.room) << where;
      }
      ExpectStreamedAsSequential(source, room, one, engine, threads, where);
    }
  }
}

SplitExpand SplitResult(const Bytes& source, std::uint32_t room,
                        SplitEngine engine = SplitEngine::Fastest) {
  Bytes dest(room, 0);
  return ExpandIndependentBlocks(source.data(), static_cast<std::uint32_t>(source.size()),
                                 dest.data(), room, TestOptions(4, engine))
      .result;
}

// The bodies that differ in what matters to deflate.
std::vector<std::pair<std::string, Bytes>> Bodies() {
  Bytes records;
  for (std::uint32_t i = 0; records.size() < 300000; ++i) {
    for (int b = 0; b < 4; ++b)
      records.push_back(static_cast<std::uint8_t>((i * 2654435761u) >> (8 * b)));
    const float x = static_cast<float>(i) * 0.25f;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&x);
    records.insert(records.end(), bytes, bytes + sizeof x);
  }
  return {{"level-like", test::LevelLikeBody(400000, 4)},
          {"zeros", Bytes(300000, 0)},
          {"noise", test::Noise(200000, 7)},
          {"records", records}};
}

// A stream Orvane wrote is one RFC 1950 stream that plain zlib expands byte for byte, and the
// split gives the same.
TEST(ParallelInflate, IndependentBlocksExpandWithPlainZlibAndInPieces) {
  std::vector<DeflateEngine> engines = {DeflateEngine::Zlib};
  if (DeflateEngineBuilt(DeflateEngine::Isal))
    engines.push_back(DeflateEngine::Isal);
  for (const auto& [what, body] : Bodies()) {
    for (const DeflateEngine engine : engines) {
      const Bytes stream = Written(body, kBlock, -1, engine);
      EXPECT_EQ(test::ZlibExpand(stream.data(), stream.size(), body.size() + 1), body) << what;
      const auto room = static_cast<std::uint32_t>(body.size() + 5000);
      for (const SplitEngine splitEngine : kEngines) {
        EXPECT_EQ(SplitResult(stream, room, splitEngine), SplitExpand::Expanded)
            << what << ", " << EngineName(splitEngine);
        for (const std::vector<std::uint32_t>& sizes : kReadSizes) {
          for (const unsigned threads : {1u, 3u}) {
            EXPECT_EQ(ExpandStreamed(stream, room, threads, splitEngine, sizes).split.result,
                      StreamSplit::Expanded)
                << what << ", streamed, " << EngineName(splitEngine) << ", " << sizes.front()
                << ", " << threads << " threads";
          }
        }
      }
      const Expansion many = Expand(stream, room, 4);
      ASSERT_EQ(many.outcome.status, ExpandStatus::Done) << what;
      EXPECT_EQ(many.outcome.consumed, stream.size()) << what;
      EXPECT_EQ(many.outcome.produced, body.size()) << what;
      EXPECT_TRUE(Bytes(many.room.begin(),
                        many.room.begin() + static_cast<std::ptrdiff_t>(body.size())) == body)
          << what;
      ExpectSameAsSequential(stream, room, what);
    }
  }
}

// Streams the split must refuse, each expanded as before.
TEST(ParallelInflate, StreamsNotMadeOfIndependentBlocksAreExpandedSequentially) {
  const Bytes body = test::LevelLikeBody(300000, 6);
  const auto room = static_cast<std::uint32_t>(body.size() + 100);
  const struct {
    const char* what;
    Bytes stream;
  } cases[] = {
      {"one-shot zlib, no markers", test::ZlibCompress(body)},
      {"one block", Written(body, static_cast<std::uint32_t>(body.size()))},
      // Each block refers to the one before: a piece expanded alone fails.
      {"primed blocks", Written(body, kBlock, -1, DeflateEngine::Zlib, true)},
  };
  for (const auto& c : cases) {
    for (const SplitEngine engine : kEngines) {
      EXPECT_EQ(SplitResult(c.stream, room, engine), SplitExpand::NotSplit) << c.what;
      for (const unsigned threads : {1u, 3u}) {
        EXPECT_EQ(ExpandStreamed(c.stream, room, threads, engine, kReadSizes[0]).split.result,
                  StreamSplit::NotSplit)
            << c.what << ", " << threads << " threads";
      }
    }
    ExpectSameAsSequential(c.stream, room, c.what);
    EXPECT_EQ(Expand(c.stream, room, 4).outcome.produced, body.size()) << c.what;
  }
}

// `00 00 FF FF` inside a block's data (stored blocks copy the body's bytes as they are): a false
// start that no piece may be accepted at.
TEST(ParallelInflate, FalseMarkersInsideBlocksGiveTheSequentialResult) {
  Bytes body = test::Noise(200000, 3);
  for (std::size_t at = 1000; at + 4 < body.size(); at += 7919) {
    body[at] = 0;
    body[at + 1] = 0;
    body[at + 2] = 0xFF;
    body[at + 3] = 0xFF;
  }
  const auto room = static_cast<std::uint32_t>(body.size());
  const Bytes stored = Written(body, kBlock, 0);  // level 0: stored blocks only
  ExpectSameAsSequential(stored, room, "stored blocks with markers inside");
  const Bytes oneShotStored = test::ZlibCompress(body, 0);
  ExpectSameAsSequential(oneShotStored, room, "one-shot stored stream with markers inside");
  for (const SplitEngine engine : kEngines)
    EXPECT_EQ(SplitResult(oneShotStored, room, engine), SplitExpand::NotSplit);
}

// Raw deflate of `data` at level 6, ended with `flush` (Z_SYNC_FLUSH or Z_FINISH).
Bytes RawDeflate(const Bytes& data, int flush) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(data.size() + data.size() / 10 + 1024);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_NE(deflate(&stream, flush), Z_STREAM_ERROR);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

void PutBe32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t Adler(const Bytes& data) {
  return static_cast<std::uint32_t>(
      adler32(adler32(0, Z_NULL, 0), data.data(), static_cast<uInt>(data.size())));
}

// A stream built to fool a split that trusts the markers and the checksum: a stored block holds a
// marker, whose first piece expands to exactly the first piece's length, then a whole deflate
// stream's end and the checksum of what a split there would give. Read in order the stored block
// is only data, and the stream ends later with its own, different, checksum. The piece before the
// false marker stops inside the stored block, not at a block boundary: no split.
TEST(ParallelInflate, APieceThatStopsInsideABlockIsNeverAccepted) {
  const Bytes first = test::LevelLikeBody(4096, 2);
  const Bytes hidden = test::LevelLikeBody(5000, 3);
  const Bytes head = RawDeflate(first, Z_SYNC_FLUSH);
  ASSERT_EQ(Bytes(head.end() - 4, head.end()), Bytes({0, 0, 0xFF, 0xFF}));
  const Bytes hiddenEnd = RawDeflate(hidden, Z_FINISH);

  // The stored block's data: a prefix that, with the marker, makes the first piece's length;
  // then the hidden stream's end and the checksum a split would check.
  Bytes data = test::Noise(first.size() - 4, 5);
  for (std::uint8_t& byte : data)
    byte |= 1;  // no marker of its own
  data.insert(data.end(), {0, 0, 0xFF, 0xFF});
  Bytes split = first;
  split.insert(split.end(), data.begin(), data.end());
  split.insert(split.end(), hidden.begin(), hidden.end());
  data.insert(data.end(), hiddenEnd.begin(), hiddenEnd.end());
  PutBe32(data, Adler(split));

  Bytes stream = {0x78, 0x9C};
  stream.insert(stream.end(), head.begin(), head.end());
  const auto length = static_cast<std::uint16_t>(data.size());
  stream.insert(stream.end(),
                {0x00, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                 static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
  stream.insert(stream.end(), data.begin(), data.end());
  stream.insert(stream.end(), {0x03, 0x00});  // an empty last block
  Bytes whole = first;
  whole.insert(whole.end(), data.begin(), data.end());
  PutBe32(stream, Adler(whole));

  const auto room = static_cast<std::uint32_t>(whole.size() + 4096);
  EXPECT_EQ(test::ZlibExpand(stream.data(), stream.size(), room), whole);
  for (const SplitEngine engine : kEngines)
    EXPECT_EQ(SplitResult(stream, room, engine), SplitExpand::NotSplit);
  ExpectSameAsSequential(stream, room, "a marker inside a stored block");
  const Expansion many = Expand(stream, room, 3);
  ASSERT_EQ(many.outcome.status, ExpandStatus::Done);
  EXPECT_TRUE(Bytes(many.room.begin(),
                    many.room.begin() + static_cast<std::ptrdiff_t>(whole.size())) == whole);
}

// The bytes the expansion appends after each piece for libdeflate begin with a last stored block
// of 32 bytes; its header is this.
const Bytes kAppendedHeader = {0x01, 32, 0x00, static_cast<std::uint8_t>(~32), 0xFF};

Bytes OddNoise(std::size_t length, std::uint32_t seed) {
  Bytes bytes = test::Noise(length, seed);
  for (std::uint8_t& byte : bytes)
    byte |= 1;  // never a zero byte, so never a marker
  return bytes;
}

void PutStoredHeader(Bytes& out, std::uint8_t first, std::uint16_t length) {
  out.insert(out.end(),
             {first, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
              static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
}

// A last stored block with a marker inside, as many bytes before its end as a piece is given
// appended: the piece's reading copies the appended bytes as the block's data and ends exactly
// after them, with the 32 random bytes last. Everything after is built so that, were that taken
// for a boundary, every other check would pass: a piece of the same length, then a stream end
// with the checksum of what the split would give. Read in order the stream ends with the stored
// block, and the rest is bytes after it.
TEST(ParallelInflate, ALastStoredBlockReadingOverTheAppendedBytesIsNeverAccepted) {
  for (const std::uint32_t left : {36u, 37u, 38u}) {
    const Bytes prefix = OddNoise(1100, left);
    const auto pieceLength = static_cast<std::uint16_t>(prefix.size() + 4 + left - 32);
    Bytes data = prefix;  // the stored block's data
    data.insert(data.end(), {0, 0, 0xFF, 0xFF});
    PutStoredHeader(data, 0x00, pieceLength);  // the next "piece": one stored block
    const Bytes inside = OddNoise(left - 5, 2);
    data.insert(data.end(), inside.begin(), inside.end());
    ASSERT_EQ(data.size(), prefix.size() + 4 + left);

    Bytes stream = {0x78, 0x9C};
    PutStoredHeader(stream, 0x01, static_cast<std::uint16_t>(data.size()));
    stream.insert(stream.end(), data.begin(), data.end());
    PutBe32(stream, Adler(data));
    const Bytes rest = OddNoise(pieceLength - inside.size() - 4, 3);
    stream.insert(stream.end(), rest.begin(), rest.end());
    stream.insert(stream.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00});
    // What a split would give: the first piece with the appended header in place of its data.
    Bytes split(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(prefix.size() + 4));
    split.insert(split.end(), kAppendedHeader.begin(), kAppendedHeader.end());
    split.insert(split.end(), inside.begin(), inside.end());
    PutBe32(split, Adler(data));
    split.insert(split.end(), rest.begin(), rest.end());
    PutBe32(stream, Adler(split));

    const auto room = static_cast<std::uint32_t>(2 * pieceLength + 100);
    const std::string what = "a marker " + std::to_string(left) + " bytes before a stored end";
    EXPECT_EQ(test::ZlibExpand(stream.data(), stream.size(), room), data) << what;
    for (const SplitEngine engine : kEngines)
      EXPECT_EQ(SplitResult(stream, room, engine), SplitExpand::NotSplit) << what;
    ExpectSameAsSequential(stream, room, what);
  }
}

// Writes a fixed-code block bit by bit, as a deflate stream packs it.
class FixedBlockWriter {
 public:
  explicit FixedBlockWriter(bool last) {
    Bits(last ? 1 : 0, 1);
    Bits(1, 2);  // fixed codes
  }
  void Literal(unsigned value) {
    if (value < 144)
      Code(0x30 + value, 8);
    else
      Code(0x190 + value - 144, 9);
  }
  // A length of 115 (symbol 280, its four extra bits zero) at a distance of 1.
  void Repeat115() {
    Code(0xC0, 8);
    Bits(0, 4);
    Code(0, 5);
  }
  // The block's end code, then an empty stored block that brings the stream to a byte boundary.
  void End() { Code(0, 7); }
  void EndAndFlush() {
    End();
    Bits(0, 3);
    m_nBits = static_cast<std::uint32_t>(m_vBytes.size()) * 8;
    m_vBytes.insert(m_vBytes.end(), {0, 0, 0xFF, 0xFF});
    m_nBits += 32;
  }
  // The bytes, the last one's unused bits zero.
  Bytes Take() const { return m_vBytes; }

 private:
  void Code(unsigned code, int length) {
    for (int i = length - 1; i >= 0; --i)
      Bits((code >> i) & 1, 1);
  }
  void Bits(unsigned value, int count) {
    for (int i = 0; i < count; ++i, ++m_nBits) {
      if (m_nBits % 8 == 0)
        m_vBytes.push_back(0);
      m_vBytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << (m_nBits % 8));
    }
  }
  Bytes m_vBytes;
  std::uint32_t m_nBits = 0;
};

// A fixed-code block whose codes happen to spell `00 00 FF FF` on a byte boundary: three 9-bit
// literals put the repeat's run of zeros at a byte's start, the repeat and literal 0x4F give
// sixteen zero bits, 0x4F and 0xFF sixteen one bits. Returns the block and what it expands to.
std::pair<Bytes, Bytes> FixedBlockWithMarker(bool last, const Bytes& after) {
  FixedBlockWriter writer(last);
  Bytes expanded;
  for (const unsigned value : {0x41u, 0x90u, 0x91u, 0x92u}) {
    writer.Literal(value);
    expanded.push_back(static_cast<std::uint8_t>(value));
  }
  writer.Repeat115();
  expanded.insert(expanded.end(), 115, 0x92);
  writer.Literal(0x4F);
  writer.Literal(0xFF);
  expanded.insert(expanded.end(), {0x4F, 0xFF});
  for (const std::uint8_t value : after) {
    writer.Literal(value);
    expanded.push_back(value);
  }
  if (last)
    writer.End();
  else
    writer.EndAndFlush();
  return {writer.Take(), expanded};
}

// A marker spelt by a Huffman block's codes, in a block that is not the last and in the last:
// the piece before it stops inside that block, whatever follows.
TEST(ParallelInflate, AMarkerInsideAHuffmanBlockIsNeverABoundary) {
  const Bytes first = test::LevelLikeBody(4096, 2);
  const Bytes head = RawDeflate(first, Z_SYNC_FLUSH);
  const Bytes marker = {0, 0, 0xFF, 0xFF};
  for (const bool lastBlock : {false, true}) {
    const auto [block, blockBytes] = FixedBlockWithMarker(lastBlock, OddNoise(3000, 9));
    ASSERT_NE(std::search(block.begin(), block.end(), marker.begin(), marker.end()), block.end());

    Bytes stream = {0x78, 0x9C};
    stream.insert(stream.end(), head.begin(), head.end());
    stream.insert(stream.end(), block.begin(), block.end());
    Bytes whole = Joined(first, blockBytes);
    if (lastBlock) {
      PutBe32(stream, Adler(whole));
      // Bytes after the stream, themselves cut like Orvane's pieces.
      stream = Joined(stream, Written(test::LevelLikeBody(5000, 4), 2048));
    } else {
      // More pieces after it, then the stream's end.
      const Bytes second = test::LevelLikeBody(4096, 5);
      stream = Joined(stream, RawDeflate(second, Z_SYNC_FLUSH));
      stream.insert(stream.end(), {0x03, 0x00});
      whole = Joined(whole, second);
      PutBe32(stream, Adler(whole));
    }
    const auto room = static_cast<std::uint32_t>(whole.size() + 20000);
    const std::string what = lastBlock ? "a marker in the last block" : "a marker in a block";
    EXPECT_EQ(test::ZlibExpand(stream.data(), stream.size(), room), whole) << what;
    for (const SplitEngine engine : kEngines)
      EXPECT_EQ(SplitResult(stream, room, engine), SplitExpand::NotSplit) << what;
    ExpectSameAsSequential(stream, room, what);
  }
}

// Cut, damaged, too long or followed by bytes: whatever the sequential expansion says, the split
// says too, and with a sound stream the same room.
TEST(ParallelInflate, CutOrDamagedStreamsGiveTheSequentialOutcome) {
  const Bytes body = test::LevelLikeBody(400000, 8);
  const Bytes stream = Written(body);
  const auto room = static_cast<std::uint32_t>(body.size());
  // Where the markers are: cuts and damage near them matter most.
  std::vector<std::size_t> markers;
  for (std::size_t i = 2; i + 4 <= stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 0xFF && stream[i + 3] == 0xFF)
      markers.push_back(i + 4);
  }
  ASSERT_GE(markers.size(), 10u);
  const std::size_t middle = markers[markers.size() / 2];

  std::vector<std::pair<std::string, Bytes>> cases;
  for (const std::size_t cut : {middle, middle - 1, middle - 4, stream.size() - 1,
                                stream.size() - 4, markers.back(), std::size_t{3}}) {
    cases.emplace_back("cut at " + std::to_string(cut),
                       Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)));
  }
  for (const std::size_t at : {middle + 10, middle - 6, markers[1] + 1, stream.size() - 2,
                               std::size_t{5}, std::size_t{1}}) {
    Bytes flipped = stream;
    flipped[at] ^= 0x21;
    cases.emplace_back("flipped at " + std::to_string(at), flipped);
  }
  // A marker taken out: the two pieces around it run together.
  Bytes merged = stream;
  merged[middle - 1] = 0xFE;
  cases.emplace_back("a marker damaged", merged);
  // Markers in what follows the stream, and another stream after it.
  cases.emplace_back("markers after the stream", Joined(stream, {0, 0, 0xFF, 0xFF, 1, 2, 0, 0, 0xFF,
                                                                 0xFF, 3, 0, 0, 0xFF, 0xFF}));
  cases.emplace_back("a second stream after it", Joined(stream, Written(body)));
  cases.emplace_back("noise after it", Joined(stream, test::Noise(5000, 4)));
  for (const auto& [what, source] : cases)
    ExpectSameAsSequential(source, room, what);

  // Too little room, by one byte and by a piece, and room to spare.
  for (const std::uint32_t r : {room - 1, room - kBlock, room - kBlock - 1, room + 1, room * 2})
    ExpectSameAsSequential(stream, r, "room " + std::to_string(r));
  EXPECT_EQ(Expand(stream, room - 1, 4).outcome.status, ExpandStatus::TooLong);
}

// The read and the expansion overlap: a body many times the window is split holding no more
// than the window, on one thread as on several.
TEST(ParallelInflate, StreamedSplitHoldsNoMoreThanItsWindow) {
  const Bytes body = test::LevelLikeBody(6 << 20, 9);
  const Bytes stream = Written(body, 65536);
  ASSERT_GT(stream.size(), 2u << 20);
  const auto room = static_cast<std::uint32_t>(body.size());
  constexpr std::uint64_t kWindow = 1 << 20;
  for (const SplitEngine engine : kEngines) {
    for (const unsigned threads : {1u, 4u}) {
      const std::string where =
          std::string(EngineName(engine)) + ", " + std::to_string(threads) + " threads";
      const Streamed streamed =
          ExpandStreamed(stream, room, threads, engine, kReadSizes[0], kWindow);
      ASSERT_EQ(streamed.split.result, StreamSplit::Expanded) << where;
      EXPECT_EQ(streamed.split.outcome.consumed, stream.size()) << where;
      EXPECT_TRUE(streamed.room == body) << where;
      EXPECT_GT(streamed.split.peakHeld, 0u) << where;
      EXPECT_LE(streamed.split.peakHeld, kWindow) << where;
    }
  }
}

// A source that fails at any point ends the split as failed, never as expanded or refused:
// the caller reports the read's own reason.
TEST(ParallelInflate, StreamedSplitEndsAtAFailingSource) {
  const Bytes body = test::LevelLikeBody(400000, 10);
  const Bytes stream = Written(body);
  const auto room = static_cast<std::uint32_t>(body.size());
  for (const std::uint64_t failAt :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{5000}, std::uint64_t{stream.size() / 2},
        std::uint64_t{stream.size() - 1}}) {
    for (const SplitEngine engine : kEngines) {
      for (const unsigned threads : {1u, 3u}) {
        const Streamed streamed =
            ExpandStreamed(stream, room, threads, engine, kReadSizes[1], kSplitWindow, failAt);
        EXPECT_EQ(streamed.split.result, StreamSplit::SourceFailed)
            << failAt << ", " << EngineName(engine) << ", " << threads << " threads";
        EXPECT_EQ(streamed.split.taken, failAt) << EngineName(engine);
      }
    }
  }
}

}  // namespace
}  // namespace orvane
