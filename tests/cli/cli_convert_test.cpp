// expand and compress, run as a script would: byte-exact results and failures that leave OUT be.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cli_fixture.h"
#include "map/map_image.h"

namespace orvane::test {
namespace {

using CliConvert = CliTest;

TEST_F(CliConvert, ExpandWritesTheWholeImagePlain) {
  const Bytes body = LevelLikeBody(300000);
  const Bytes compressed = MakeCompressedMap("canyon01", body, 2);
  WriteFileBytes(m_oDir.File("in.map"), compressed);
  const CliResult result = Run({"expand", "in.map", "out.map"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  const Bytes out = ReadFileBytes(m_oDir.File("out.map"));
  ASSERT_EQ(out.size(), kExpandedSizes[2]);  // the size class's image, header unchanged
  EXPECT_TRUE(std::equal(compressed.begin(), compressed.begin() + kMapHeaderSize, out.begin()));
  EXPECT_TRUE(std::equal(body.begin(), body.end(), out.begin() + kMapHeaderSize));
  EXPECT_TRUE(std::all_of(out.begin() + kMapHeaderSize + static_cast<long>(body.size()), out.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST_F(CliConvert, CompressThenExpandGivesTheSameMap) {
  const CliResult compress = Run({"compress", MapPath(), "small.map"});
  ASSERT_EQ(compress.status, 0) << compress.err;
  const Bytes small = ReadFileBytes(m_oDir.File("small.map"));
  ASSERT_LT(small.size(), kFixtureMapLength);  // shorter than its expanded length: compressed
  const Bytes original = ReadFileBytes(MapPath());
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + kMapHeaderSize, small.begin()));
  const Bytes body =
      ZlibExpand(small.data() + kMapHeaderSize, small.size() - kMapHeaderSize, original.size());
  EXPECT_TRUE(
      std::equal(body.begin(), body.end(), original.begin() + kMapHeaderSize, original.end()));
  EXPECT_EQ(body.size() + kMapHeaderSize, original.size());
}

// Every level gives the same map back, plain and compressed sources alike (compress streams a
// plain one, loads a compressed one); the levels differ only in size, and in the header's level
// field. An unknown level, or --level on a plain save, is a usage error with nothing written.
TEST_F(CliConvert, EveryLevelGivesTheSameMapAndSmallIsSmallest) {
  const Bytes body = LevelLikeBody(600000, 3);
  WriteFileBytes(m_oDir.File("plain.map"), MakePlainMap("canyon01", body, 2));
  WriteFileBytes(m_oDir.File("packed.map"), MakeCompressedMap("canyon01", body, 2));
  const struct {
    const char* level;
    std::uint8_t levelByte;  // the zlib header's second byte
  } levels[] = {{"fast", 0x01}, {"1", 0x01}, {"default", 0x9C},
                {"6", 0x9C},    {"9", 0xDA}, {"small", 0xDA}};
  for (const char* source : {"plain.map", "packed.map"}) {
    std::map<std::string, std::size_t> sizes;
    for (const auto& l : levels) {
      const CliResult result = Run({"compress", source, "out.map", "--level", l.level});
      ASSERT_EQ(result.status, 0) << l.level << ": " << result.err;
      const Bytes out = ReadFileBytes(m_oDir.File("out.map"));
      ASSERT_GT(out.size(), kMapHeaderSize + 2);
      EXPECT_EQ(out[kMapHeaderSize], 0x78) << l.level;
      EXPECT_EQ(out[kMapHeaderSize + 1], l.levelByte) << l.level << " from " << source;
      // A compressed source loads as its size class's image: the body, then zeros.
      Bytes expected = body;
      if (std::string(source) == "packed.map")
        expected.resize(kExpandedSizes[2] - kMapHeaderSize, 0);
      const Bytes expanded =
          ZlibExpand(out.data() + kMapHeaderSize, out.size() - kMapHeaderSize, expected.size() + 1);
      EXPECT_TRUE(expanded == expected) << l.level << " from " << source;
      sizes[l.level] = out.size();
    }
    EXPECT_LE(sizes["small"], sizes["default"]) << source;
    EXPECT_LT(sizes["default"], sizes["fast"]) << source;
    EXPECT_EQ(sizes["6"], sizes["default"]) << source;
    // Without --level: the default level.
    ASSERT_EQ(Run({"compress", source, "out.map"}).status, 0);
    EXPECT_EQ(ReadFileBytes(m_oDir.File("out.map")).size(), sizes["default"]) << source;
  }
  const Bytes before = ReadFileBytes(m_oDir.File("out.map"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compress", "plain.map", "out.map", "--level", "0"},
        {"compress", "plain.map", "out.map", "--level", "fastest"},
        {"compress", "plain.map", "out.map", "--level", "10"},
        {"set", "plain.map", "-o", "out.map", "--level", "small",
         "[Weapons] Carbine=[Vehicles] Rover"}}) {
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 2) << args[3] << " " << args[4];
    EXPECT_NE(result.err.find("--level"), std::string::npos) << result.err;
  }
  EXPECT_EQ(ReadFileBytes(m_oDir.File("out.map")), before);
}

TEST_F(CliConvert, InMayBeOut) {
  const Bytes original = ReadFileBytes(MapPath());
  ASSERT_EQ(Run({"compress", MapPath(), MapPath()}).status, 0);
  EXPECT_LT(ReadFileBytes(MapPath()).size(), original.size());
  EXPECT_EQ(m_oDir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map"}));
}

// Bytes after the compressed stream: compress writes them back after its new stream, byte for
// byte; expand, whose plain form has no room for them, leaves them out and says so.
TEST_F(CliConvert, BytesAfterTheStreamAreKeptByCompressAndToldByExpand) {
  const Bytes body = LevelLikeBody(40000);
  Bytes file = MakeCompressedMap("canyon01", body, 2);
  const Bytes after = {'t', 'a', 'i', 'l', 0x00, 0x78, 0x9C};
  file.insert(file.end(), after.begin(), after.end());
  WriteFileBytes(m_oDir.File("in.map"), file);

  const CliResult compress = Run({"compress", "in.map", "again.map"});
  ASSERT_EQ(compress.status, 0) << compress.err;
  const Bytes again = ReadFileBytes(m_oDir.File("again.map"));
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
  const Bytes out = ReadFileBytes(m_oDir.File("out.map"));
  ASSERT_EQ(out.size(), kExpandedSizes[2]);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), out.begin() + kMapHeaderSize));
  EXPECT_TRUE(std::all_of(out.begin() + kMapHeaderSize + static_cast<long>(body.size()), out.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

#ifndef _WIN32  // a file size limit is a POSIX means
TEST_F(CliConvert, FailuresLeaveOutAsItWas) {
  const Bytes old = MakePlainMap("old", Bytes(10, 1));
  WriteFileBytes(m_oDir.File("out.map"), old);
  for (const char* command : {"expand", "compress"}) {
    SCOPED_TRACE(command);
    const CliResult tooBig =
        Run({command, MapPath(), m_oDir.File("out.map")}, WithFileSizeLimit(1024));
    EXPECT_EQ(tooBig.signal, 0);
    EXPECT_EQ(tooBig.status, 1);
    EXPECT_EQ(tooBig.err.rfind("orvane-cli: Failed to save Map.\norvane-cli: ", 0), 0u)
        << tooBig.err;
    EXPECT_EQ(ReadFileBytes(m_oDir.File("out.map")), old);

    const CliResult missing = Run({command, m_oDir.File("missing.map"), m_oDir.File("out.map")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("orvane-cli: Open failed on input file.\norvane-cli: ", 0), 0u);
    EXPECT_EQ(ReadFileBytes(m_oDir.File("out.map")), old);
  }
  EXPECT_EQ(m_oDir.Entries(),
            (std::vector<std::string>{"canyon01.ini", "canyon01.map", "out.map"}));
}
#endif

}  // namespace
}  // namespace orvane::test
