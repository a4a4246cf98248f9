// The parallel expansion is held to the sequential one: on every stream, whoever wrote it and
// however it is damaged, expanding in pieces gives the same outcome, the same stream end and the
// same room byte for byte (past the body included) as expanding in one go, or refuses to split.
// Streams Orvane writes must be split; pieces are made small so the cases stay fast under the
// sanitizers.
#include "map/parallel_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

// Expands `source` into a zeroed room of `room` bytes: with `threads` 1 never in pieces.
Expansion Expand(const Bytes& source, std::uint32_t room, unsigned threads) {
  Expansion e;
  e.room.assign(room, 0);
  SplitOptions options;
  options.threads = threads;
  options.minPiece = 1024;
  e.outcome = ExpandMapBodyWith(source.data(), static_cast<std::uint32_t>(source.size()),
                                e.room.data(), room, options);
  return e;
}

// The property: in pieces or not, the same outcome and the same room.
void ExpectSameAsSequential(const Bytes& source, std::uint32_t room, const std::string& what) {
  const Expansion one = Expand(source, room, 1);
  for (const unsigned threads : {2u, 5u}) {
    const Expansion many = Expand(source, room, threads);
    EXPECT_EQ(many.outcome.status, one.outcome.status) << what << ", " << threads << " threads";
    if (one.outcome.status == ExpandStatus::Done) {
      EXPECT_EQ(many.outcome.consumed, one.outcome.consumed) << what;
      EXPECT_EQ(many.outcome.produced, one.outcome.produced) << what;
      EXPECT_TRUE(many.room == one.room) << what << ", " << threads << " threads";
    }
  }
}

SplitExpand SplitResult(const Bytes& source, std::uint32_t room) {
  Bytes dest(room, 0);
  SplitOptions options;
  options.threads = 4;
  options.minPiece = 1024;
  return ExpandIndependentBlocks(source.data(), static_cast<std::uint32_t>(source.size()),
                                 dest.data(), room, options)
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
      EXPECT_EQ(SplitResult(stream, room), SplitExpand::Expanded) << what;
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
    EXPECT_EQ(SplitResult(c.stream, room), SplitExpand::NotSplit) << c.what;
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
  EXPECT_EQ(SplitResult(oneShotStored, room), SplitExpand::NotSplit);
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
  EXPECT_EQ(SplitResult(stream, room), SplitExpand::NotSplit);
  ExpectSameAsSequential(stream, room, "a marker inside a stored block");
  const Expansion many = Expand(stream, room, 3);
  ASSERT_EQ(many.outcome.status, ExpandStatus::Done);
  EXPECT_TRUE(Bytes(many.room.begin(),
                    many.room.begin() + static_cast<std::ptrdiff_t>(whole.size())) == whole);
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

}  // namespace
}  // namespace orvane
