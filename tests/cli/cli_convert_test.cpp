// expand and compress, run as a script would: byte-exact results and failures that leave OUT be.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "map/map_image.h"

namespace orvane::test {
namespace {

using CliConvert = CliTest;

TEST_F(CliConvert, ExpandWritesTheWholeImagePlain) {
  const Bytes body = LevelLikeBody(300000);
  const Bytes compressed = MakeCompressedMap("canyon01", body, 2);
  WriteFileBytes(dir.File("in.map"), compressed);
  const CliResult result = Run({"expand", "in.map", "out.map"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  const Bytes out = ReadFileBytes(dir.File("out.map"));
  ASSERT_EQ(out.size(), kExpandedSizes[2]);  // the size class's image, header unchanged
  EXPECT_TRUE(std::equal(compressed.begin(), compressed.begin() + kMapHeaderSize, out.begin()));
  EXPECT_TRUE(std::equal(body.begin(), body.end(), out.begin() + kMapHeaderSize));
  EXPECT_TRUE(std::all_of(out.begin() + kMapHeaderSize + static_cast<long>(body.size()), out.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST_F(CliConvert, CompressThenExpandGivesTheSameMap) {
  const CliResult compress = Run({"compress", MapPath(), "small.map"});
  ASSERT_EQ(compress.status, 0) << compress.err;
  const Bytes small = ReadFileBytes(dir.File("small.map"));
  ASSERT_LT(small.size(), kFixtureMapLength);  // shorter than its expanded length: compressed
  const Bytes original = ReadFileBytes(MapPath());
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + kMapHeaderSize, small.begin()));
  const Bytes body =
      ZlibExpand(small.data() + kMapHeaderSize, small.size() - kMapHeaderSize, original.size());
  EXPECT_TRUE(
      std::equal(body.begin(), body.end(), original.begin() + kMapHeaderSize, original.end()));
  EXPECT_EQ(body.size() + kMapHeaderSize, original.size());
}

TEST_F(CliConvert, InMayBeOut) {
  const Bytes original = ReadFileBytes(MapPath());
  ASSERT_EQ(Run({"compress", MapPath(), MapPath()}).status, 0);
  EXPECT_LT(ReadFileBytes(MapPath()).size(), original.size());
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map"}));
}

// Bytes after the compressed stream: compress writes them back after its new stream, byte for
// byte; expand, whose plain form has no room for them, leaves them out and says so.
TEST_F(CliConvert, BytesAfterTheStreamAreKeptByCompressAndToldByExpand) {
  const Bytes body = LevelLikeBody(40000);
  Bytes file = MakeCompressedMap("canyon01", body, 2);
  const Bytes after = {'t', 'a', 'i', 'l', 0x00, 0x78, 0x9C};
  file.insert(file.end(), after.begin(), after.end());
  WriteFileBytes(dir.File("in.map"), file);

  const CliResult compress = Run({"compress", "in.map", "again.map"});
  ASSERT_EQ(compress.status, 0) << compress.err;
  const Bytes again = ReadFileBytes(dir.File("again.map"));
  ASSERT_GT(again.size(), kMapHeaderSize + after.size());
  EXPECT_TRUE(
      std::equal(after.begin(), after.end(), again.end() - static_cast<long>(after.size())));
  const Bytes expanded =
      ZlibExpand(again.data() + kMapHeaderSize, again.size() - kMapHeaderSize - after.size(),
                 kExpandedSizes[2] - kMapHeaderSize);
  ASSERT_EQ(expanded.size(), kExpandedSizes[2] - kMapHeaderSize);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), expanded.begin()));
  // And they are counted again when that file is loaded.
  const CliResult info = Run({"info", "again.map", "--json"});
  EXPECT_EQ(Json(info).at("trailing_bytes"), after.size());

  const CliResult expand = Run({"expand", "in.map", "out.map"});
  ASSERT_EQ(expand.status, 0) << expand.err;
  EXPECT_EQ(expand.err,
            "orvane-cli: warning: in.map holds 7 bytes after its compressed body; they are kept: a "
            "compressed save writes them back after the new body, a plain save leaves them out\n"
            "orvane-cli: warning: the 7 bytes that followed the compressed body were left out of "
            "out.map: a plain map has no room for them\n");
  const Bytes out = ReadFileBytes(dir.File("out.map"));
  ASSERT_EQ(out.size(), kExpandedSizes[2]);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), out.begin() + kMapHeaderSize));
  EXPECT_TRUE(std::all_of(out.begin() + kMapHeaderSize + static_cast<long>(body.size()), out.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

#ifndef _WIN32  // a file size limit is a POSIX means
TEST_F(CliConvert, FailuresLeaveOutAsItWas) {
  const Bytes old = MakePlainMap("old", Bytes(10, 1));
  WriteFileBytes(dir.File("out.map"), old);
  for (const char* command : {"expand", "compress"}) {
    SCOPED_TRACE(command);
    const CliResult tooBig =
        Run({command, MapPath(), dir.File("out.map")}, WithFileSizeLimit(1024));
    EXPECT_EQ(tooBig.signal, 0);
    EXPECT_EQ(tooBig.status, 1);
    EXPECT_EQ(tooBig.err.rfind("orvane-cli: Failed to save Map.\norvane-cli: ", 0), 0u)
        << tooBig.err;
    EXPECT_EQ(ReadFileBytes(dir.File("out.map")), old);

    const CliResult missing = Run({command, dir.File("missing.map"), dir.File("out.map")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("orvane-cli: Open failed on input file.\norvane-cli: ", 0), 0u);
    EXPECT_EQ(ReadFileBytes(dir.File("out.map")), old);
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map", "out.map"}));
}
#endif

}  // namespace
}  // namespace orvane::test
