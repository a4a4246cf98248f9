// A plain map compressed while it is read must give exactly the file that a load, the same writes
// and a compressed save give, whatever the file's length against the read pieces and wherever the
// writes fall; and a failed read or write must leave the target as it was and say why as a load or
// a save says it.
#include <gtest/gtest.h>

#include <filesystem>

#include "map/map_io.h"
#include "map/map_stream.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using test::Bytes;

// What the ordinary way writes: load, write the dwords in order, save compressed.
Bytes OrdinaryCompressedFile(const std::string& source, const std::vector<MapEdit>& edits,
                             const DeflateOptions& options, const test::TempDir& dir) {
  MapImage image;
  EXPECT_EQ(LoadMapFile(image, source), MapLoadResult::Loaded);
  for (const MapEdit& edit : edits)
    image.WriteMapDword(edit.offset, edit.after);
  const std::string target = dir.File("ordinary.map");
  EXPECT_EQ(SaveCompressedMapFileWith(image, target, options), MapSaveResult::Saved);
  Bytes file = test::ReadFileBytes(target);
  std::filesystem::remove(target);
  return file;
}

TEST(PlainMapStream, GivesTheFileOfALoadTheWritesAndACompressedSave) {
  constexpr std::uint32_t kBig = kMapIoLargeTransfer + 3 * kMapIoLargeChunk + 777;
  const struct {
    const char* what;
    std::uint32_t length;
    std::vector<MapEdit> edits;  // what the places held plays no part
  } cases[] = {
      {"within the first piece", 5000, {{2048, 0, 0x01020304}, {4996, 0, 0xA0B0C0D0}}},
      {"first piece exactly", kMapIoChunk, {{kMapIoChunk - 4, 0, 0x11223344}}},
      {"small pieces, dwords across their ends",
       3 * kMapIoChunk + 5,
       {{kMapIoChunk - 2, 0, 0xDEADBEEF}, {2 * kMapIoChunk - 1, 0, 0xCAFEF00D}}},
      {"large pieces, later writes over earlier ones",
       kBig,
       {{kMapIoLargeChunk - 3, 0, 0x01010101},
        {kMapIoLargeChunk - 1, 0, 0x02020202},
        {kMapIoLargeChunk - 3, 0, 0x03030303},
        {kBig - 4, 0, 0x04040404},
        {100, 0, 0x05050505}}},
      {"no writes", kBig, {}},
  };
  std::vector<DeflateEngine> engines = {DeflateEngine::Zlib};
  if (DeflateEngineBuilt(DeflateEngine::Isal))
    engines.push_back(DeflateEngine::Isal);
  for (const auto& c : cases) {
    for (const DeflateEngine engine : engines) {
      const std::string what =
          std::string(c.what) + (engine == DeflateEngine::Isal ? " (ISA-L)" : " (zlib)");
      test::TempDir dir;
      const std::string source = dir.File("source.map");
      test::WriteFileBytes(
          source,
          test::MakePlainMap("stream", test::LevelLikeBody(c.length - kMapHeaderSize, 7), 2));
      DeflateOptions options;
      options.blockSize = 65536;
      options.threads = 3;
      options.engine = engine;
      const Bytes expected = OrdinaryCompressedFile(source, c.edits, options, dir);

      PlainMapStream stream;
      ASSERT_EQ(stream.Open(source), StreamOpen::Plain) << what;
      EXPECT_EQ(stream.Image().Size(), c.length) << what;
      EXPECT_EQ(stream.Image().MapName(), "stream") << what;
      const std::string target = dir.File("streamed.map");
      ASSERT_EQ(stream.SaveCompressed(target, c.edits, options), StreamSave::Saved) << what;
      EXPECT_EQ(test::ReadFileBytes(target), expected) << what;
    }
  }
}

// The body passes through a ring of block-sized slots that the reader reuses: the file must be the
// same whatever the ring's size against the blocks and the workers, wherever the blocks end
// against the file's first piece, and with writes across the slots' ends.
TEST(PlainMapStream, RingSmallerThanTheBodyGivesTheSameFile) {
  constexpr std::uint32_t kBlock = 4096;
  const auto slotEnd = [](std::uint32_t k) { return kMapHeaderSize + k * kBlock; };
  const struct {
    const char* what;
    std::uint32_t length;
    std::uint32_t slots;
    unsigned threads;
    std::vector<MapEdit> edits;
  } cases[] = {
      {"one block", kMapHeaderSize + 3000, 0, 3, {{kMapHeaderSize + 2996, 0, 0x0A0B0C0D}}},
      {"the first piece across a slot's end",
       kMapIoChunk + 3 * kBlock,
       2,
       3,
       {{slotEnd(1) - 2, 0, 0x11111111}, {kMapIoChunk - 1, 0, 0x22222222}}},
      {"a few blocks, two slots, a short last block",
       slotEnd(9) + 777,
       2,
       4,
       {{slotEnd(3) - 1, 0, 0x33333333},
        {slotEnd(5) - 3, 0, 0x44444444},
        {slotEnd(5) - 2, 0, 0x55555555},
        {slotEnd(9) + 773, 0, 0x66666666}}},
      {"one slot, several workers", slotEnd(6), 1, 3, {{slotEnd(4) - 2, 0, 0x77777777}}},
      {"one worker", slotEnd(7) + 1, 3, 1, {{slotEnd(6) - 1, 0, 0x88888888}}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string source = dir.File("source.map");
    test::WriteFileBytes(
        source, test::MakePlainMap("ring", test::LevelLikeBody(c.length - kMapHeaderSize, 9), 2));
    DeflateOptions options;
    options.blockSize = kBlock;
    options.threads = c.threads;
    options.ringSlots = c.slots;
    const Bytes expected = OrdinaryCompressedFile(source, c.edits, options, dir);

    PlainMapStream stream;
    ASSERT_EQ(stream.Open(source), StreamOpen::Plain) << c.what;
    const std::string target = dir.File("streamed.map");
    ASSERT_EQ(stream.SaveCompressed(target, c.edits, options), StreamSave::Saved) << c.what;
    EXPECT_EQ(test::ReadFileBytes(target), expected) << c.what;
  }
}

// The body is read once: a second save from the same stream is refused and leaves the first
// file as it was.
TEST(PlainMapStream, SavesOnlyOnce) {
  test::TempDir dir;
  const std::string source = dir.File("source.map");
  test::WriteFileBytes(source, test::MakePlainMap("s", test::LevelLikeBody(50000, 5), 2));
  PlainMapStream stream;
  ASSERT_EQ(stream.Open(source), StreamOpen::Plain);
  const std::string first = dir.File("first.map");
  ASSERT_EQ(stream.SaveCompressed(first, {}), StreamSave::Saved);
  const Bytes written = test::ReadFileBytes(first);
  MapSaveReport report;
  EXPECT_EQ(stream.SaveCompressed(dir.File("second.map"), {}, {}, {}, &report),
            StreamSave::ReadFailed);
  EXPECT_EQ(report.failure.path, source);
  EXPECT_EQ(test::ReadFileBytes(first), written);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"first.map", "source.map"}));
}

// A header alone cannot be compressed into a file shorter than its expanded length, so the save
// is refused, as the ordinary way refuses it, and nothing is written.
TEST(PlainMapStream, RefusesWhatTheOrdinarySaveRefuses) {
  test::TempDir dir;
  const std::string source = dir.File("source.map");
  test::WriteFileBytes(source, test::MakePlainMap("header", {}, 2));
  MapImage image;
  ASSERT_EQ(LoadMapFile(image, source), MapLoadResult::Loaded);
  MapSaveReport ordinary;
  EXPECT_EQ(SaveCompressedMapFile(image, dir.File("ordinary.map"), {}, &ordinary),
            MapSaveResult::WriteFailed);

  PlainMapStream stream;
  ASSERT_EQ(stream.Open(source), StreamOpen::Plain);
  MapSaveReport streamed;
  EXPECT_EQ(
      stream.SaveCompressed(dir.File("streamed.map"), {{40, 0, 0x41424344}}, {}, {}, &streamed),
      StreamSave::SaveFailed);
  EXPECT_EQ(streamed.failure.reason, ordinary.failure.reason);
  EXPECT_EQ(streamed.failure.figure, ordinary.failure.figure);
  EXPECT_EQ(streamed.failure.path, dir.File("streamed.map"));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"source.map"}));
}

// A file held open for reading is never the target, under whatever name it is reached.
TEST(PlainMapStream, NeverStreamsIntoTheFileItReads) {
  test::TempDir dir;
  const std::string source = dir.File("source.map");
  test::WriteFileBytes(source, test::MakePlainMap("s", test::LevelLikeBody(5000, 1), 2));
  test::WriteFileText(dir.File("other.map"), "other");
  std::filesystem::create_hard_link(source, dir.File("link.map"));
  EXPECT_FALSE(MayStreamInto(source, source));
  EXPECT_FALSE(MayStreamInto(source, dir.File("link.map")));
  EXPECT_FALSE(MayStreamInto(source, dir.Path().string() + "/./source.map"));
  EXPECT_TRUE(MayStreamInto(source, dir.File("other.map")));
  EXPECT_TRUE(MayStreamInto(source, dir.File("new.map")));
}

TEST(PlainMapStream, OnlyAPlainMapIsStreamed) {
  test::TempDir dir;
  const Bytes body = test::LevelLikeBody(20000, 3);
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"compressed", test::MakeCompressedMap("c", body, 2)},
      {"no magic", Bytes(4096, 'x')},
      {"shorter than the header", Bytes(100, 0)},
      {"expanded length past the file",
       [&] {
         Bytes file = test::MakePlainMap("p", body);
         file[kExpandedLengthOffset + 3] = 0x7F;
         return file;
       }()},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File("m.map");
    test::WriteFileBytes(path, c.file);
    PlainMapStream stream;
    EXPECT_EQ(stream.Open(path), StreamOpen::NotPlain) << c.what;
  }
  PlainMapStream missing;
  EXPECT_EQ(missing.Open(dir.File("missing.map")), StreamOpen::NotPlain);
}

TEST(PlainMapStream, FailedReadOrWriteLeavesTheTargetAsItWas) {
  const struct {
    const char* what;
    test::Op op;
    int at;             // the call of that kind that fails, counted from 0 after Open
    bool movesNothing;  // the call succeeds having moved no byte instead of failing
    StreamSave result;
    MapFailure reason;  // as a load (of the source) or a save (of the target) gives it
  } cases[] = {
      {"first read of the rest", test::Op::Read, 0, false, StreamSave::ReadFailed,
       MapFailure::ReadFailed},
      {"a later read", test::Op::Read, 2, false, StreamSave::ReadFailed, MapFailure::ReadFailed},
      {"the file ends early", test::Op::Read, 1, true, StreamSave::ReadFailed,
       MapFailure::FileShrank},
      {"a write of the stream", test::Op::Write, 3, false, StreamSave::SaveFailed,
       MapFailure::WriteFailed},
      {"the flush", test::Op::Flush, 0, false, StreamSave::SaveFailed, MapFailure::FlushFailed},
      {"a read halfway", test::Op::Read, 40, false, StreamSave::ReadFailed, MapFailure::ReadFailed},
      {"the file ends halfway", test::Op::Read, 40, true, StreamSave::ReadFailed,
       MapFailure::FileShrank},
  };
  // The ring as chosen, and one of two slots that every later block reuses (wrapped by halfway).
  for (const std::uint32_t slots : {0u, 2u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(slots);
      test::TempDir dir;
      const std::string source = dir.File("source.map");
      test::WriteFileBytes(
          source, test::MakePlainMap("s", test::LevelLikeBody(5 * kMapIoLargeChunk, 2), 2));
      const std::string target = dir.File("t.map");
      test::WriteFileText(target, "precious");
      PlainMapStream stream;
      ASSERT_EQ(stream.Open(source), StreamOpen::Plain);
      test::ForwardingPlatform os;
      std::atomic<int> calls{0};
      const auto hit = [&](test::Op op) { return op == c.op && calls++ == c.at; };
      if (c.movesNothing)
        os.nothingWhen = hit;
      else
        os.failWhen = hit;
      DeflateOptions options;
      options.blockSize = 65536;
      options.threads = 2;
      options.ringSlots = slots;
      StreamSave result = StreamSave::Saved;
      MapSaveReport report;
      {
        platform::ScopedPlatform scope(os);
        result = stream.SaveCompressed(target, {}, options, {}, &report);
      }
      EXPECT_EQ(result, c.result) << c.what;
      EXPECT_EQ(report.failure.reason, c.reason) << c.what;
      EXPECT_EQ(report.failure.path, c.result == StreamSave::ReadFailed ? source : target)
          << c.what;
      EXPECT_EQ(report.failure.systemError, c.movesNothing ? platform::kNoErrorCode : EIO)
          << c.what;
      EXPECT_EQ(test::ReadFileBytes(target), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}))
          << c.what;
      EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"source.map", "t.map"})) << c.what;
    }
  }
}

}  // namespace
}  // namespace orvane
