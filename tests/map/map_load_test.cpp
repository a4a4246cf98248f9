#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "map/map_io.h"
#include "map/parallel_deflate.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using test::Bytes;
using test::ImageBytes;

Bytes Pattern(std::size_t length, std::uint8_t seed = 3) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

class MapLoad : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const Bytes& bytes) {
    const std::string path = m_oDir.File(name);
    test::WriteFileBytes(path, bytes);
    return path;
  }
  test::TempDir m_oDir;
  MapImage m_oImage;
};

TEST_F(MapLoad, PlainMapLoadsAsItIs) {
  const Bytes file = test::MakePlainMap("plain", Pattern(3000 - kMapHeaderSize));
  ASSERT_EQ(file.size(), 3000u);
  ASSERT_EQ(LoadMapFile(m_oImage, Put("a.map", file)), MapLoadResult::Loaded);
  EXPECT_EQ(m_oImage.Size(), 3000u);
  EXPECT_EQ(ImageBytes(m_oImage), file);
  EXPECT_EQ(m_oImage.MapName(), "plain");
}

class MapLoadEachClass : public MapLoad, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(MapLoadEachClass, CompressedMapFillsItsSizeClass) {
  const std::uint32_t sizeClass = GetParam();
  const Bytes body = Pattern(100000, static_cast<std::uint8_t>(sizeClass));
  const Bytes file = test::MakeCompressedMap("packed", body, sizeClass);
  ASSERT_EQ(LoadMapFile(m_oImage, Put("c.map", file)), MapLoadResult::Loaded);
  ASSERT_EQ(m_oImage.Size(), kExpandedSizes[sizeClass]);
  EXPECT_EQ(std::memcmp(m_oImage.Data(), file.data(), kMapHeaderSize), 0);
  EXPECT_EQ(std::memcmp(m_oImage.Data() + kMapHeaderSize, body.data(), body.size()), 0);
  // The rest of the room is zero bytes.
  const std::uint8_t* rest = m_oImage.Data() + kMapHeaderSize + body.size();
  const std::size_t restLength = m_oImage.Size() - kMapHeaderSize - body.size();
  EXPECT_EQ(rest[0], 0);
  EXPECT_EQ(rest[restLength - 1], 0);
  EXPECT_EQ(std::memcmp(rest, rest + 1, restLength - 1), 0);
}

INSTANTIATE_TEST_SUITE_P(SizeClasses, MapLoadEachClass, ::testing::Values(0u, 1u, 2u));

TEST_F(MapLoad, CompressedOnlyWhenShorterThanTheExpandedLength) {
  // Length equal to the expanded length: plain, whatever the body holds.
  Bytes equal = test::MakePlainMap("edge", Pattern(5000));
  ASSERT_EQ(LoadMapFile(m_oImage, Put("eq.map", equal)), MapLoadResult::Loaded);
  EXPECT_EQ(ImageBytes(m_oImage), equal);

  // The same header on a file one byte shorter marks it compressed; its body is no stream.
  Bytes shorter(equal.begin(), equal.end() - 1);
  EXPECT_EQ(LoadMapFile(m_oImage, Put("short.map", shorter)), MapLoadResult::ReadFailed);
  EXPECT_EQ(ImageBytes(m_oImage), equal);

  // An expanded length of 0 marks any file plain.
  Bytes zero = test::MakeHeader(0, "z", 7);
  ASSERT_EQ(LoadMapFile(m_oImage, Put("zero.map", zero)), MapLoadResult::Loaded);
  EXPECT_EQ(ImageBytes(m_oImage), zero);
}

TEST_F(MapLoad, BadMagicInAnyByteOrLetterCase) {
  const Bytes good = test::MakePlainMap("m", Pattern(100));
  ASSERT_EQ(LoadMapFile(m_oImage, Put("good.map", good)), MapLoadResult::Loaded);
  for (const char* magic : {"DAEH", "Daeh", "daeH", "daex", "xaeh", "dxeh", "dax\x68", "\0aeh"}) {
    Bytes bad = good;
    std::memcpy(bad.data(), magic, 4);
    EXPECT_EQ(LoadMapFile(m_oImage, Put("bad.map", bad)), MapLoadResult::BadMagic) << magic;
    EXPECT_EQ(ImageBytes(m_oImage), good) << "a rejected file must not replace the open map";
  }
}

TEST_F(MapLoad, RefusalsLeaveTheImageExactlyAsItWas) {
  const Bytes good = test::MakePlainMap("first", Pattern(4000));
  ASSERT_EQ(LoadMapFile(m_oImage, Put("good.map", good)), MapLoadResult::Loaded);
  const std::uint8_t* block = m_oImage.Data();

  Bytes tooShort(good.begin(), good.begin() + kMapHeaderSize - 1);
  Bytes badClass = test::MakeCompressedMap("c", Pattern(1000), 0);
  badClass[kSizeClassOffset] = 3;
  Bytes damaged = test::MakeCompressedMap("d", Pattern(50000), 2);
  damaged[kMapHeaderSize + 100] ^= 0xFF;
  damaged[kMapHeaderSize + 101] ^= 0x55;
  Bytes truncated = test::MakeCompressedMap("t", Pattern(50000), 2);
  truncated.resize(truncated.size() - 10);
  Bytes overflowing =
      test::MakeCompressedMap("o", Bytes(kExpandedSizes[2] - kMapHeaderSize + 1, 0), 2);
  Bytes notAStream = test::MakeHeader(kExpandedSizes[2], "n", 2);
  notAStream.resize(kMapHeaderSize + 10, 0x42);
  Bytes emptyBody = test::MakeHeader(kExpandedSizes[1], "e", 1);  // compressed, no stream at all

  const struct {
    const char* what;
    Bytes bytes;
    MapLoadResult result;
  } cases[] = {
      {"empty file", {}, MapLoadResult::BadMagic},
      {"shorter than the header", tooShort, MapLoadResult::BadMagic},
      {"size class 3", badClass, MapLoadResult::BadMagic},
      {"damaged stream", damaged, MapLoadResult::ReadFailed},
      {"stream ending early", truncated, MapLoadResult::ReadFailed},
      {"body larger than the room", overflowing, MapLoadResult::ReadFailed},
      {"body is no stream", notAStream, MapLoadResult::ReadFailed},
      {"no body at all", emptyBody, MapLoadResult::ReadFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadMapFile(m_oImage, Put("x.map", c.bytes)), c.result) << c.what;
    EXPECT_EQ(m_oImage.Data(), block) << c.what;
    EXPECT_EQ(ImageBytes(m_oImage), good) << c.what;
  }
  EXPECT_EQ(LoadMapFile(m_oImage, m_oDir.File("missing.map")), MapLoadResult::OpenFailed);
  EXPECT_EQ(LoadMapFile(m_oImage, m_oDir.Path().string()), MapLoadResult::OpenFailed)
      << "a directory";
  EXPECT_EQ(ImageBytes(m_oImage), good);
}

TEST_F(MapLoad, FailedLoadOfAFirstMapLeavesNoMapLoaded) {
  EXPECT_EQ(LoadMapFile(m_oImage, Put("bad.map", Bytes(3000, 'x'))), MapLoadResult::BadMagic);
  EXPECT_FALSE(m_oImage.IsLoaded());
  EXPECT_EQ(m_oImage.Size(), 0u);
}

TEST_F(MapLoad, BodyExpandingToExactlyTheRoomLoads) {
  const Bytes body = Pattern(kExpandedSizes[2] - kMapHeaderSize);
  ASSERT_EQ(LoadMapFile(m_oImage, Put("full.map", test::MakeCompressedMap("f", body, 2))),
            MapLoadResult::Loaded);
  EXPECT_EQ(std::memcmp(m_oImage.Data() + kMapHeaderSize, body.data(), body.size()), 0);
}

TEST_F(MapLoad, ReadsInPiecesOfAtMost8192WithAYieldEach) {
  const struct {
    std::size_t length;
    std::vector<std::uint32_t> pieces;
  } cases[] = {
      {8192, {8192}},
      {8193, {8192, 1}},
      {10000, {8192, 1808}},
      {kMapHeaderSize, {kMapHeaderSize}},
  };
  for (const auto& c : cases) {
    test::ForwardingPlatform os;
    platform::ScopedPlatform scope(os);
    const Bytes file = test::MakePlainMap("p", Pattern(c.length - kMapHeaderSize));
    ASSERT_EQ(LoadMapFile(m_oImage, Put("p.map", file)), MapLoadResult::Loaded);
    EXPECT_EQ(os.readSizes, c.pieces) << c.length;
    EXPECT_EQ(os.yields, static_cast<int>(c.pieces.size())) << c.length;
    EXPECT_EQ(ImageBytes(m_oImage), file);
  }
}

TEST_F(MapLoad, FailedReadIsReadFailedAndKeepsTheImage) {
  const Bytes good = test::MakePlainMap("g", Pattern(100));
  ASSERT_EQ(LoadMapFile(m_oImage, Put("g.map", good)), MapLoadResult::Loaded);
  const std::string big = Put("big.map", test::MakePlainMap("b", Pattern(30000)));
  for (int failAt : {0, 1, 3}) {
    test::ForwardingPlatform os;
    int reads = 0;
    os.failWhen = [&](test::Op op) { return op == test::Op::Read && reads++ == failAt; };
    platform::ScopedPlatform scope(os);
    EXPECT_EQ(LoadMapFile(m_oImage, big), MapLoadResult::ReadFailed) << failAt;
    EXPECT_EQ(ImageBytes(m_oImage), good) << failAt;
  }
}

// Bytes after the compressed stream belong to the file: the load keeps them, counts them, and
// expands the stream as if they were not there.
TEST_F(MapLoad, BytesAfterTheCompressedStreamAreKeptAndCounted) {
  const Bytes body = Pattern(20000, 4);
  const struct {
    const char* what;
    Bytes after;
  } cases[] = {
      {"nothing", {}},
      {"one byte", {0x00}},
      {"padding", Bytes(3000, 0)},
      {"a second stream", test::ZlibCompress(Pattern(900, 8))},
  };
  for (const auto& c : cases) {
    Bytes file = test::MakeCompressedMap("tail", body, 1);
    file.insert(file.end(), c.after.begin(), c.after.end());
    MapLoadReport report;
    ASSERT_EQ(LoadMapFile(m_oImage, Put("t.map", file), {}, &report), MapLoadResult::Loaded)
        << c.what;
    EXPECT_EQ(report.form, MapForm::Compressed) << c.what;
    EXPECT_EQ(report.trailingBytes, c.after.size()) << c.what;
    EXPECT_EQ(m_oImage.TrailingBytes(), c.after) << c.what;
    ASSERT_EQ(m_oImage.Size(), kExpandedSizes[1]) << c.what;
    EXPECT_EQ(std::memcmp(m_oImage.Data() + kMapHeaderSize, body.data(), body.size()), 0) << c.what;
  }
  // A plain load has none, and forgets those of the map before it.
  MapLoadReport report;
  ASSERT_EQ(LoadMapFile(m_oImage, Put("p.map", test::MakePlainMap("p", Pattern(10))), {}, &report),
            MapLoadResult::Loaded);
  EXPECT_EQ(report.form, MapForm::Plain);
  EXPECT_EQ(report.trailingBytes, 0u);
  EXPECT_TRUE(m_oImage.TrailingBytes().empty());
}

// The ways a stream the split does not take can be expanded; every one must give one load.
constexpr WholeStreamRead kWays[] = {WholeStreamRead::Whole, WholeStreamRead::AsRead};

MapLoadOptions Reading(WholeStreamRead way) {
  MapLoadOptions options;
  options.wholeStream = way;
  return options;
}

const char* WayName(WholeStreamRead way) {
  return way == WholeStreamRead::AsRead ? "as read" : "whole";
}

// A zlib stream of stored blocks of noise, `streamLength` bytes long with its header and check.
Bytes StoredStreamOfLength(std::size_t streamLength) {
  constexpr std::size_t kFrame = 2 + 4;  // header, check
  constexpr std::size_t kBlock = 5;      // a stored block's header
  const std::size_t blocks = (streamLength - kFrame + 65535 + kBlock - 1) / (65535 + kBlock);
  const Bytes data = test::Noise(streamLength - kFrame - kBlock * blocks, 21);
  Bytes stream = {0x78, 0x01};
  std::size_t at = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t length = (data.size() - at) / (blocks - b);
    const auto len = static_cast<std::uint16_t>(length);
    const auto nlen = static_cast<std::uint16_t>(~len);
    stream.insert(stream.end(),
                  {static_cast<std::uint8_t>(b + 1 == blocks ? 1 : 0),
                   static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                   static_cast<std::uint8_t>(nlen), static_cast<std::uint8_t>(nlen >> 8)});
    stream.insert(stream.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                  data.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  const uLong check = adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
  for (int shift = 24; shift >= 0; shift -= 8)
    stream.push_back(static_cast<std::uint8_t>(check >> shift));
  EXPECT_EQ(stream.size(), streamLength);
  return stream;
}

// A compressed map: the header for size class 2, `stream`, then `after`.
Bytes MapOfStream(const Bytes& stream, const Bytes& after) {
  Bytes file = test::MakeHeader(kExpandedSizes[2], "w", 2);
  file.insert(file.end(), stream.begin(), stream.end());
  file.insert(file.end(), after.begin(), after.end());
  return file;
}

// Every way of expanding a stream Orvane did not write gives the same image and trailing bytes,
// or fails in the same detail: where the stream ends or stops in any piece of the read, a body
// that fills the room exactly, or one a byte too long for it.
TEST_F(MapLoad, EveryWayOfExpandingAForeignStreamGivesTheSameLoad) {
  constexpr std::uint32_t kRoom = kExpandedSizes[2] - kMapHeaderSize;
  // The body's part of the first 8 KiB read, then pieces of 1 MiB.
  constexpr std::size_t kHead = kMapIoChunk - kMapHeaderSize;
  const Bytes noise = test::Noise(1536 * 1024, 7);
  const Bytes noisy = test::ZlibCompress(noise);
  const Bytes levelLike = test::LevelLikeBody(6u << 20, 9);
  const Bytes levelStream = test::ZlibCompress(levelLike);
  const Bytes full = test::ZlibCompress(Pattern(kRoom));
  const Bytes over = test::ZlibCompress(Bytes(kRoom + 1, 0));
  const Bytes atPiece = StoredStreamOfLength(kHead + kMapIoLargeChunk);
  Bytes damaged = levelStream;
  damaged[levelStream.size() / 2] ^= 0x21;
  Bytes checkWrong = StoredStreamOfLength((2u << 20) + 123);
  checkWrong[kHead + kMapIoLargeChunk + 17] ^= 0x01;  // inside a stored block: only the check sees
  Bytes cut = levelStream;
  cut.resize(cut.size() - 3);
  Bytes fullCut = full;
  fullCut.resize(fullCut.size() - 2);  // the room filled, the stream's check cut off
  // A header that asks for a preset dictionary (FDICT), its identifier, then a stored block.
  const Bytes dictionary = {0x78, 0xBB, 0x01, 0x02, 0x03, 0x04, 0x01, 0x01, 0x00, 0xFE, 0xFF, 0x41};
  const struct {
    const char* what;
    Bytes file;
    MapFailure reason;
    std::uint64_t figure;
    Bytes body;  // when loaded
    std::size_t trailing;
  } cases[] = {
      {"ends in a later piece, trailing bytes over several",
       MapOfStream(noisy, test::Noise(2600 * 1024, 8)), MapFailure::None, 0, noise, 2600 * 1024},
      {"ends exactly where a piece ends",
       MapOfStream(atPiece, Pattern(5000, 4)),
       MapFailure::None,
       0,
       {},
       5000},
      {"ends at the file's end", MapOfStream(levelStream, {}), MapFailure::None, 0, levelLike, 0},
      {"fills the room exactly", MapOfStream(full, {1, 2, 3}), MapFailure::None, 0, Pattern(kRoom),
       3},
      {"damaged in a later piece",
       MapOfStream(damaged, Bytes(100, 1)),
       MapFailure::DamagedStream,
       0,
       {},
       0},
      {"check wrong",
       MapOfStream(checkWrong, {}),
       MapFailure::DamagedStream,
       checkWrong.size(),
       {},
       0},
      {"cut short", MapOfStream(cut, {}), MapFailure::StreamCutShort, cut.size(), {}, 0},
      {"a byte too long for the room",
       MapOfStream(over, {}),
       MapFailure::StreamTooLong,
       kRoom,
       {},
       0},
      {"fills the room, then cut short",
       MapOfStream(fullCut, {}),
       MapFailure::StreamTooLong,
       kRoom,
       {},
       0},
      // Refused after the header and the dictionary's identifier, not within its first 0 bytes.
      {"needs a preset dictionary",
       MapOfStream(dictionary, {}),
       MapFailure::DamagedStream,
       6,
       {},
       0},
  };
  for (const auto& c : cases) {
    MapLoadReport first;
    Bytes firstImage;
    for (const WholeStreamRead way : kWays) {
      SCOPED_TRACE(std::string(c.what) + ", " + WayName(way));
      const Bytes good = test::MakePlainMap("g", Pattern(100));
      ASSERT_EQ(LoadMapFile(m_oImage, Put("g.map", good)), MapLoadResult::Loaded);
      MapLoadReport report;
      const MapLoadResult result =
          LoadMapFileWith(m_oImage, Put("w.map", c.file), Reading(way), {}, &report);
      EXPECT_EQ(report.failure.reason, c.reason);
      if (c.reason != MapFailure::None) {
        EXPECT_EQ(result, MapLoadResult::ReadFailed);
        EXPECT_EQ(ImageBytes(m_oImage), good);
        if (c.figure != 0) {
          EXPECT_EQ(report.failure.figure, c.figure);
        }
        EXPECT_EQ(report.failure.headerBodyLength, kRoom);
        EXPECT_EQ(report.failure.fileBodyLength, c.file.size() - kMapHeaderSize);
      } else {
        ASSERT_EQ(result, MapLoadResult::Loaded);
        ASSERT_EQ(m_oImage.Size(), kExpandedSizes[2]);
        const Bytes body = c.body.empty() ? test::ZlibExpand(c.file.data() + kMapHeaderSize,
                                                             c.file.size() - kMapHeaderSize, kRoom)
                                          : c.body;
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(std::memcmp(m_oImage.Data() + kMapHeaderSize, body.data(), body.size()), 0);
        EXPECT_TRUE(std::all_of(m_oImage.Data() + kMapHeaderSize + body.size(),
                                m_oImage.Data() + m_oImage.Size(),
                                [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(report.trailingBytes, c.trailing);
        EXPECT_TRUE(std::equal(m_oImage.TrailingBytes().begin(), m_oImage.TrailingBytes().end(),
                               c.file.end() - static_cast<std::ptrdiff_t>(c.trailing)));
      }
      if (way == kWays[0]) {
        first = report;
        firstImage = ImageBytes(m_oImage);
        continue;
      }
      EXPECT_EQ(report.failure.figure, first.failure.figure);
      EXPECT_EQ(report.failure.systemError, first.failure.systemError);
      EXPECT_TRUE(ImageBytes(m_oImage) == firstImage);
    }
  }
}

// A read that fails or finds the file shrunk is told, whatever the stream did before it: ended
// (the read was of its trailing bytes) or already damaged, as when the body is read whole first.
TEST_F(MapLoad, FailedReadAfterTheStreamEndedOrFailedIsToldFirst) {
  const Bytes noisy = test::ZlibCompress(test::Noise(300000, 2));
  Bytes damaged = test::ZlibCompress(test::LevelLikeBody(300000, 3));
  damaged[50] ^= 0x40;
  const Bytes after = test::Noise(3u << 20, 5);
  const struct {
    const char* what;
    Bytes file;
  } files[] = {
      {"ended", MapOfStream(noisy, after)},
      {"damaged", MapOfStream(damaged, after)},
  };
  for (const auto& f : files) {
    for (const bool shrinks : {false, true}) {
      for (const WholeStreamRead way : kWays) {
        SCOPED_TRACE(std::string(f.what) + (shrinks ? ", shrinks, " : ", fails, ") + WayName(way));
        const Bytes good = test::MakePlainMap("g", Pattern(100));
        ASSERT_EQ(LoadMapFile(m_oImage, Put("g.map", good)), MapLoadResult::Loaded);
        const std::string path = Put("w.map", f.file);
        test::ForwardingPlatform os;
        int readsAfterSeek = 0;
        // The last of the second read's pieces, all of them trailing bytes.
        const auto last = [&](test::Op op) {
          return op == test::Op::Read && os.seeks == 1 && ++readsAfterSeek == 5;
        };
        if (shrinks)
          os.nothingWhen = last;
        else
          os.failWhen = last;
        platform::ScopedPlatform scope(os);
        MapLoadReport report;
        EXPECT_EQ(LoadMapFileWith(m_oImage, path, Reading(way), {}, &report),
                  MapLoadResult::ReadFailed);
        EXPECT_EQ(os.seeks, 1);
        EXPECT_EQ(readsAfterSeek, 5);
        EXPECT_EQ(report.failure.reason, shrinks ? MapFailure::FileShrank : MapFailure::ReadFailed);
        EXPECT_EQ(report.failure.systemError,
                  shrinks ? platform::kNoErrorCode : static_cast<platform::ErrorCode>(EIO));
        EXPECT_EQ(ImageBytes(m_oImage), good);
      }
    }
  }
}

// Progress of an open that expands a foreign stream: never back, never past its total, and at
// its end only when the image is in place.
TEST_F(MapLoad, ProgressOfAForeignStreamRisesToItsEndEitherWay) {
  const Bytes file = MapOfStream(test::ZlibCompress(test::Noise(3u << 20, 4)), Pattern(70000));
  const std::string path = Put("w.map", file);
  for (const WholeStreamRead way : kWays) {
    SCOPED_TRACE(WayName(way));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    ASSERT_EQ(LoadMapFileWith(m_oImage, path, Reading(way),
                              [&](std::uint64_t done, std::uint64_t total) {
                                calls.emplace_back(done, total);
                              }),
              MapLoadResult::Loaded);
    ASSERT_GE(calls.size(), 3u);
    for (std::size_t i = 1; i < calls.size(); ++i) {
      EXPECT_GT(calls[i].first, calls[i - 1].first);
      EXPECT_EQ(calls[i].second, calls[0].second);
    }
    EXPECT_EQ(calls.back().first, calls.back().second);
    EXPECT_LT(calls[calls.size() - 2].first, calls.back().second);
    // The read alone reaches the file's length, not the end.
    EXPECT_EQ(calls[calls.size() - 2].first, file.size());
  }
}

TEST_F(MapLoad, SecondPlainMapReplacesTheFirstWhole) {
  ASSERT_EQ(LoadMapFile(m_oImage, Put("1.map", test::MakeCompressedMap("one", Pattern(9000), 2))),
            MapLoadResult::Loaded);
  const Bytes second = test::MakePlainMap("two", Pattern(700, 9));
  ASSERT_EQ(LoadMapFile(m_oImage, Put("2.map", second)), MapLoadResult::Loaded);
  EXPECT_EQ(ImageBytes(m_oImage), second);
  EXPECT_EQ(m_oImage.MapName(), "two");
}

TEST(MapMessages, FixedTexts) {
  EXPECT_EQ(LoadResultMessage(MapLoadResult::OpenFailed), "Open failed on input file.");
  EXPECT_EQ(LoadResultMessage(MapLoadResult::ReadFailed), "Failed to load Map.");
  EXPECT_EQ(LoadResultMessage(MapLoadResult::BadMagic), "Failed to load Map.");
  EXPECT_EQ(LoadResultMessage(MapLoadResult::Loaded), "");
  EXPECT_EQ(SaveResultMessage(MapSaveResult::OpenFailed), "Open failed on input file.");
  EXPECT_EQ(SaveResultMessage(MapSaveResult::WriteFailed), "Failed to save Map.");
  EXPECT_EQ(SaveResultMessage(MapSaveResult::Saved), "");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(MapLoad, FileOf4GiBOrMoreIsRefusedBeforeReading) {
  const std::string path = m_oDir.File("huge.map");
  test::WriteFileBytes(path, test::MakePlainMap("huge", Bytes(16, 1)));
  std::filesystem::resize_file(path, (std::uint64_t{1} << 32) + 5);  // sparse
  const Bytes good = test::MakePlainMap("g", Bytes(10, 2));
  ASSERT_EQ(LoadMapFile(m_oImage, Put("g.map", good)), MapLoadResult::Loaded);
  test::ForwardingPlatform os;
  platform::ScopedPlatform scope(os);
  EXPECT_EQ(LoadMapFile(m_oImage, path), MapLoadResult::ReadFailed);
  EXPECT_TRUE(os.readSizes.empty());
  EXPECT_EQ(ImageBytes(m_oImage), good);
}

// A machine of the processors given (enough for workers unless told), whatever this one's
// affinity. One processor splits too, the reader expanding each piece itself.
class SplittingPlatform final : public test::ForwardingPlatform {
 public:
  explicit SplittingPlatform(unsigned processors = 4) : m_nProcessors(processors) {}
  unsigned UsableProcessors() override { return m_nProcessors; }

 private:
  unsigned m_nProcessors;
};

// A compressed map whose stream Orvane's compressor wrote at `level`, in the least blocks the
// split takes unless told.
Bytes OrvaneCompressedMap(const Bytes& body, int level, std::uint32_t block = 65536) {
  DeflateOptions options;
  options.blockSize = block;
  options.threads = 2;
  options.level = level;
  Bytes file = test::MakeHeader(kExpandedSizes[2], "split", 2);
  const DeflateResult result =
      DeflateParallel(body.data(), static_cast<std::uint32_t>(body.size()), options,
                      [&](const std::uint8_t* data, std::uint32_t length) {
                        file.insert(file.end(), data, data + length);
                        return SinkResult::Accepted;
                      });
  EXPECT_EQ(result, DeflateResult::Done);
  return file;
}

// `data` as one raw deflate stream, ended.
Bytes RawDeflateStream(const Bytes& data) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

// A body of stored blocks with `00 00 FF FF` inside one late block: the split is refused only
// after several pieces have been read.
Bytes BodyWithALateFalseMarker() {
  Bytes body = test::Noise(200000, 12);
  const Bytes marker = {0, 0, 0xFF, 0xFF};
  std::copy(marker.begin(), marker.end(), body.begin() + 150001);
  return body;
}

// A refused split reads the body again from the file's start and gives what the sequential
// expansion gives; a split that holds reads the file once, and so does one thread.
TEST_F(MapLoad, RefusedSplitReadsTheBodyAgainAndLoadsTheSequentialImage) {
  const Bytes body = BodyWithALateFalseMarker();
  const Bytes levelLike = test::LevelLikeBody(300000, 5);
  // After the stream, a marker and a whole raw deflate stream, in the writer's largest blocks:
  // the last real piece refuses the split, and a piece expanded from the marker on lands past
  // the body, in the room the load must leave zero; the bytes are the file's, kept.
  const Bytes large = test::LevelLikeBody(3u << 20, 6);
  Bytes followed = OrvaneCompressedMap(large, -1, 1u << 20);
  const Bytes after = RawDeflateStream(test::Noise(40000, 6));
  followed.insert(followed.end(), {0, 0, 0xFF, 0xFF});
  followed.insert(followed.end(), after.begin(), after.end());
  const struct {
    const char* what;
    Bytes body;
    Bytes file;
    int seeks;
    std::size_t trailing;
  } cases[] = {
      {"a false marker late in a stored block", body, OrvaneCompressedMap(body, 0), 1, 0},
      {"Orvane's stream", levelLike, OrvaneCompressedMap(levelLike, -1), 0, 0},
      {"one-shot zlib", levelLike, test::MakeCompressedMap("z", levelLike, 2), 1, 0},
      {"a marker and a stream after the stream", large, followed, 1, 4 + after.size()},
  };
  for (const auto& c : cases) {
    for (const auto& [processors, way] :
         {std::pair{1u, WholeStreamRead::Whole}, std::pair{4u, WholeStreamRead::Whole},
          std::pair{1u, WholeStreamRead::AsRead}, std::pair{4u, WholeStreamRead::AsRead}}) {
      SCOPED_TRACE(WayName(way));
      SplittingPlatform os(processors);
      platform::ScopedPlatform scope(os);
      MapLoadReport report;
      ASSERT_EQ(LoadMapFileWith(m_oImage, Put("s.map", c.file), Reading(way), {}, &report),
                MapLoadResult::Loaded)
          << c.what << ", " << processors << " processors";
      EXPECT_EQ(os.seeks, c.seeks) << c.what;
      ASSERT_EQ(m_oImage.Size(), kExpandedSizes[2]) << c.what;
      EXPECT_EQ(std::memcmp(m_oImage.Data(), c.file.data(), kMapHeaderSize), 0) << c.what;
      EXPECT_EQ(std::memcmp(m_oImage.Data() + kMapHeaderSize, c.body.data(), c.body.size()), 0)
          << c.what;
      const std::uint8_t* rest = m_oImage.Data() + kMapHeaderSize + c.body.size();
      const std::uint8_t* end = m_oImage.Data() + m_oImage.Size();
      EXPECT_TRUE(std::all_of(rest, end, [](std::uint8_t b) { return b == 0; }))
          << c.what << ": a refused split's pieces must not be left past the body";
      EXPECT_EQ(m_oImage.TrailingBytes().size(), c.trailing) << c.what;
    }
  }
}

// The second read of a refused split goes back to the start: a seek that fails is a read
// failure with the system's reason, and the open map stays.
TEST_F(MapLoad, FailedSeekBeforeTheSecondReadIsReadFailed) {
  const Bytes good = test::MakePlainMap("g", Pattern(100));
  ASSERT_EQ(LoadMapFile(m_oImage, Put("g.map", good)), MapLoadResult::Loaded);
  const std::string path = Put("s.map", OrvaneCompressedMap(BodyWithALateFalseMarker(), 0));
  SplittingPlatform os;
  os.failWhen = [](test::Op op) { return op == test::Op::Seek; };
  platform::ScopedPlatform scope(os);
  MapLoadReport report;
  EXPECT_EQ(LoadMapFile(m_oImage, path, {}, &report), MapLoadResult::ReadFailed);
  EXPECT_EQ(report.failure.reason, MapFailure::ReadFailed);
  EXPECT_EQ(report.failure.systemError, static_cast<platform::ErrorCode>(EIO));
  EXPECT_EQ(ImageBytes(m_oImage), good);
}

#ifndef _WIN32
// Windows lets no one write a file being read; here a writer may rewrite it between the two
// reads. The image must then be the second read's alone: a header or a length that differ
// refuse the load, and a body changed past the header's piece loads as the file now is.
TEST_F(MapLoad, FileRewrittenBetweenItsTwoReadsIsRefusedOrLoadedWhole) {
  const Bytes body = BodyWithALateFalseMarker();
  const Bytes file = OrvaneCompressedMap(body, 0);
  Bytes otherBody = body;
  otherBody[100000] ^= 0x5A;
  const Bytes otherFile = OrvaneCompressedMap(otherBody, 0);
  ASSERT_EQ(otherFile.size(), file.size());
  Bytes renamed = file;
  renamed[40] ^= 1;  // the stored name
  Bytes longer = file;
  longer.push_back(0);
  const struct {
    const char* what;
    Bytes rewritten;
    MapFailure reason;
  } cases[] = {
      {"another header", renamed, MapFailure::FileChanged},
      {"a byte longer", longer, MapFailure::FileChanged},
      {"another body past the header's piece", otherFile, MapFailure::None},
  };
  for (const auto& c : cases) {
    for (const auto& [processors, way] :
         {std::pair{1u, WholeStreamRead::Whole}, std::pair{4u, WholeStreamRead::Whole},
          std::pair{4u, WholeStreamRead::AsRead}}) {
      SCOPED_TRACE(WayName(way));
      const Bytes good = test::MakePlainMap("g", Pattern(100));
      ASSERT_EQ(LoadMapFile(m_oImage, Put("g.map", good)), MapLoadResult::Loaded);
      const std::string path = Put("s.map", file);
      SplittingPlatform os(processors);
      os.failWhen = [&](test::Op op) {
        if (op == test::Op::Seek)
          test::WriteFileBytes(path, c.rewritten);
        return false;
      };
      platform::ScopedPlatform scope(os);
      MapLoadReport report;
      const MapLoadResult result = LoadMapFileWith(m_oImage, path, Reading(way), {}, &report);
      EXPECT_EQ(os.seeks, 1) << c.what;
      EXPECT_EQ(report.failure.reason, c.reason) << c.what;
      if (c.reason == MapFailure::None) {
        ASSERT_EQ(result, MapLoadResult::Loaded) << c.what;
        EXPECT_EQ(std::memcmp(m_oImage.Data() + kMapHeaderSize, otherBody.data(), otherBody.size()),
                  0)
            << c.what;
      } else {
        EXPECT_EQ(result, MapLoadResult::ReadFailed) << c.what;
        EXPECT_EQ(ImageBytes(m_oImage), good) << c.what;
        EXPECT_EQ(MapFailureReason(report.failure), "it changed while it was being read") << c.what;
      }
    }
  }
}
#endif

// Address-space limits are a POSIX means.
#if !defined(ORVANE_TEST_UNDER_ASAN) && !defined(_WIN32)
bool LimitAddressSpace(rlim_t bytes) {
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = bytes;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

TEST_F(MapLoad, FailedAllocationIsReadFailedWithTheImageKept) {
  // In a child limited to little address space the 278 MiB image cannot be had.
  const std::string path = Put("big.map", test::MakeCompressedMap("big", Pattern(1000), 0));
  const Bytes good = test::MakePlainMap("g", Pattern(10));
  const std::string goodPath = Put("g.map", good);
  EXPECT_EXIT(
      {
        MapImage child;
        if (LoadMapFile(child, goodPath) != MapLoadResult::Loaded)
          std::_Exit(10);
        if (!LimitAddressSpace(200u << 20))
          std::_Exit(11);
        const MapLoadResult result = LoadMapFile(child, path);
        const bool kept =
            child.Size() == good.size() && std::memcmp(child.Data(), good.data(), good.size()) == 0;
        std::_Exit(result == MapLoadResult::ReadFailed && kept ? 0 : 12);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace orvane
