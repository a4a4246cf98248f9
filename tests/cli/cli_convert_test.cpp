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
    EXPECT_EQ(tooBig.err.rfind("orvane-cli: Failed to save Map. ", 0), 0u) << tooBig.err;
    EXPECT_EQ(ReadFileBytes(dir.File("out.map")), old);

    const CliResult missing = Run({command, dir.File("missing.map"), dir.File("out.map")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("orvane-cli: Open failed on input file. ", 0), 0u);
    EXPECT_EQ(ReadFileBytes(dir.File("out.map")), old);
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map", "out.map"}));
}
#endif

}  // namespace
}  // namespace orvane::test
