// info on generated maps: both forms, the catalogue field, strange name bytes, every load failure.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "map/map_image.h"

namespace orvane::test {
namespace {

using CliInfo = CliTest;

// For a plain map the file is the image itself, so the file, expanded and image lengths all agree
// and no bytes trail. The text is compared whole, which also fixes the order of the fields and the
// catalogue's full path.
TEST_F(CliInfo, PlainMapInTextAndJson) {
  const CliResult text = Run({"info", MapPath()});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string length = std::to_string(kFixtureMapLength);
  EXPECT_EQ(text.out, "name: canyon01\nform: plain\nfile_length: " + length +
                          "\nexpanded_length: " + length +
                          "\nsize_class: 2\nimage_length: " + length +
                          "\ntrailing_bytes: 0\ncatalogue: " + m_oDir.File("canyon01.ini") + "\n");
  EXPECT_EQ(text.err, "");

  const CliResult json = Run({"info", MapPath(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json object = Json(json);
  ASSERT_TRUE(object.is_object());
  EXPECT_EQ(object.at("name"), "canyon01");
  EXPECT_EQ(object.at("form"), "plain");
  for (const char* key : {"file_length", "expanded_length", "image_length"}) {
    // The type is checked before the value is taken, because get would also convert a signed or
    // floating number and hide a change in how lengths are written.
    ASSERT_TRUE(object.at(key).is_number_unsigned()) << key;
    EXPECT_EQ(object.at(key).get<std::uint64_t>(), kFixtureMapLength) << key;
  }
  EXPECT_EQ(object.at("size_class"), 2);
  EXPECT_EQ(object.at("trailing_bytes"), 0);
  EXPECT_EQ(object.at("catalogue"), m_oDir.File("canyon01.ini"));
}

// A compressed map expands to the full length of its size class, however short the body it was
// made from: 5000 bytes here still give kExpandedSizes[2]. The file length remains that of the
// packed file.
TEST_F(CliInfo, CompressedMapReportsBothLengths) {
  const Bytes file = MakeCompressedMap("canyon01", LevelLikeBody(5000), 2);
  WriteFileBytes(m_oDir.File("small.map"), file);
  // The relative path works because Run makes the scratch directory the working directory when the
  // options name none.
  const CliResult json = Run({"info", "small.map", "--json"});  // relative to the working dir
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json object = Json(json);
  EXPECT_EQ(object.at("form"), "compressed");
  EXPECT_EQ(object.at("file_length").get<std::uint64_t>(), file.size());
  EXPECT_EQ(object.at("expanded_length").get<std::uint64_t>(), kExpandedSizes[2]);
  EXPECT_EQ(object.at("image_length").get<std::uint64_t>(), kExpandedSizes[2]);
}

// Bytes after the compressed stream are counted in the result and told on standard error; none
// is a count of 0.
TEST_F(CliInfo, BytesAfterTheCompressedStreamAreCountedAndTold) {
  Bytes file = MakeCompressedMap("canyon01", LevelLikeBody(5000), 2);
  // Here "plain" means without added bytes: both files are compressed maps, as the check of the
  // form below confirms.
  WriteFileBytes(m_oDir.File("plain.map"), file);
  const Bytes after = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF};  // a second stream
  // The bytes are appended after the first file is stored, so the two files differ in nothing
  // else. All nine are expected in the count; the second stream is not taken for more of the body.
  file.insert(file.end(), after.begin(), after.end());
  WriteFileBytes(m_oDir.File("extra.map"), file);
  const std::string warning = "orvane-cli: warning: " + m_oDir.File("extra.map") +
                              " holds 9 bytes after its compressed body; they are kept: a "
                              "compressed save writes them back after the new body, a plain save "
                              "leaves them out\n";
  // The warning repeats the path as it was given, so both runs below pass the full path. Without
  // trailing bytes standard error must be empty.
  const struct {
    std::string map;
    std::uint64_t count;
    std::string err;
  } cases[] = {{"plain.map", 0, ""}, {"extra.map", 9, warning}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    const CliResult json = Run({"info", m_oDir.File(c.map), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(Json(json).at("trailing_bytes").get<std::uint64_t>(), c.count);
    EXPECT_EQ(Json(json).at("form"), "compressed");
    EXPECT_EQ(json.err, c.err);
    const CliResult text = Run({"info", m_oDir.File(c.map)});
    ASSERT_EQ(text.status, 0) << text.err;
    // The line breaks on both sides tie the match to one complete line, so a count of 0 or 9
    // cannot be found inside a longer number.
    EXPECT_NE(text.out.find("\ntrailing_bytes: " + std::to_string(c.count) + "\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.err, c.err);
  }
}

TEST_F(CliInfo, MissingCatalogueIsNullAndSaysWhereItLooked) {
  // The run needs a working directory apart from the map's. The catalogue is looked for first in
  // the working directory and then beside the map, and with one directory for both the two places
  // could not be told apart.
  std::filesystem::create_directory(m_oDir.Path() / "elsewhere");
  std::filesystem::remove(m_oDir.File("canyon01.ini"));
  const CliResult json = Run({"info", MapPath(), "--json"}, InDir(m_oDir.File("elsewhere")));
  ASSERT_EQ(json.status, 0);
  // A missing catalogue is no failure: the status stays 0 and JSON gives null, while the text form
  // below prints a dash.
  EXPECT_TRUE(Json(json).at("catalogue").is_null());
  EXPECT_NE(json.err.find("orvane-cli: no catalogue for the map \"canyon01\"; looked for " +
                          (m_oDir.Path() / "elsewhere" / "canyon01.ini").string() + ", " +
                          m_oDir.File("canyon01.ini")),
            std::string::npos)
      << json.err;

  const CliResult text = Run({"info", MapPath()});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("\ncatalogue: -\n"), std::string::npos) << text.out;
}

// The two forms treat the name differently. JSON must be valid UTF-8, so byte E9 becomes the two
// bytes C3 A9, the encoding of U+00E9. Text passes E9 through unchanged but writes control bytes
// as escapes: the tab becomes \x09 and the escape byte \x1B.
TEST_F(CliInfo, StrangeNameBytesStayValidJsonAndPrintableText) {
  WriteFileBytes(m_oDir.File("odd.map"), MakePlainMap("r\xE9gion\t\"1\"\x1b[2J", Bytes(64, 0)));
  const CliResult json = Run({"info", "odd.map", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Json(json).at("name"), "r\xC3\xA9gion\t\"1\"\x1b[2J");
  const CliResult text = Run({"info", "odd.map"});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("name: r\xE9gion\\x09\"1\"\\x1B[2J\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos);  // nothing reaches the terminal raw
}

// The first line of a message depends on the stage that failed: one text when the path cannot be
// opened as a regular file, another when the content is not a usable map. The second line gives
// the path and the particular reason.
TEST_F(CliInfo, LoadFailuresUseTheWindowsTextsAndAReason) {
  // These four bytes are the correct magic, so the reason reported must be the missing rest of the
  // header.
  WriteFileText(m_oDir.File("short.map"), "daeh");
  Bytes wrongMagic = MakeFixtureMap();
  // Only the last of the four magic bytes changes, and only in case: the check must cover all four
  // and be exact.
  wrongMagic[3] = 'H';
  WriteFileBytes(m_oDir.File("magic.map"), wrongMagic);
  Bytes badClass = MakeCompressedMap("x", Bytes(10, 0), 2);
  badClass[kSizeClassOffset] = 7;
  WriteFileBytes(m_oDir.File("class.map"), badClass);
  Bytes damaged = MakeCompressedMap("x", LevelLikeBody(100000), 2);
  // Cutting the end leaves the header whole and the zlib stream unfinished. The file then fits
  // neither form, and the message explains both: a plain body would need 36700160 - 2048 =
  // 36698112 bytes, and the stream ends before it is complete. Both byte counts in the message
  // leave out the header.
  damaged.resize(damaged.size() - 100);
  WriteFileBytes(m_oDir.File("damaged.map"), damaged);

  // The fixed text of the window, then the file and the reason on a line of its own.
  const struct {
    std::string path, expected;
  } cases[] = {
      {m_oDir.File("missing.map"),
       "orvane-cli: Open failed on input file.\norvane-cli: " + m_oDir.File("missing.map") +
           ": it cannot be opened: " + SystemText(kFileNotFoundCode) + "\n"},
      {m_oDir.Path().string(),
       "orvane-cli: Open failed on input file.\norvane-cli: " + m_oDir.Path().string() +
           ": it is not a regular file (a directory, a device or a pipe)\n"},
      {m_oDir.File("short.map"),
       "orvane-cli: Failed to load Map.\norvane-cli: " + m_oDir.File("short.map") +
           ": it is shorter than the 2048-byte map header\n"},
      {m_oDir.File("magic.map"),
       "orvane-cli: Failed to load Map.\norvane-cli: " + m_oDir.File("magic.map") +
           ": it does not begin with the map magic \"daeh\"\n"},
      {m_oDir.File("class.map"),
       "orvane-cli: Failed to load Map.\norvane-cli: " + m_oDir.File("class.map") +
           ": its body is compressed but its size class 7 is not 0, 1 "
           "or 2\n"},
      {m_oDir.File("damaged.map"),
       "orvane-cli: Failed to load Map.\norvane-cli: " + m_oDir.File("damaged.map") +
           ": it is neither a plain map (the header gives 36698112 bytes of body, the file has " +
           std::to_string(damaged.size() - kMapHeaderSize) +
           ") nor a compressed one whose body expands (the zlib stream stops unfinished where "
           "the file ends, after " +
           std::to_string(damaged.size() - kMapHeaderSize) + " bytes)\n"},
  };
  for (const auto& c : cases) {
    // Asking for JSON does not change how a failure is told: the same text goes to standard error
    // and standard output stays empty, so a script is not handed half a document.
    for (const bool json : {false, true}) {
      std::vector<std::string> args = {"info", c.path};
      if (json)
        args.push_back("--json");
      const CliResult result = Run(args);
      EXPECT_EQ(result.status, 1) << c.path;
      EXPECT_EQ(result.out, "") << c.path;
      EXPECT_EQ(result.err, c.expected);
    }
  }
}

#ifndef _WIN32  // /dev/full has no Windows counterpart
// On Linux, writes to /dev/full fail as if the disk were full. The map itself loads, but a result
// that could not be delivered must end in status 1, or a script would take the missing output for
// success.
TEST_F(CliInfo, ResultThatCannotBeWrittenIsAFailure) {
  const CliResult result = Run({"info", MapPath(), "--json"}, WithStdout("/dev/full"));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("orvane-cli: cannot write the result to standard output"),
            std::string::npos)
      << result.err;
}
#endif

}  // namespace
}  // namespace orvane::test
