// set: edits that land byte-exact, every kind of bad EDIT writing nothing, and saves that fail
// with OUT untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/commands.h"
#include "cli_fixture.h"
#include "map/map_io.h"
#include "support/forwarding_platform.h"

namespace orvane::test {
namespace {

using CliSet = CliTest;

TEST_F(CliSet, SeveralEditsInOrderThenAPlainSave) {
  const Bytes before = ReadFileBytes(MapPath());
  const CliResult result =
      Run({"set", MapPath(), "-o", m_oDir.File("out.map"), "[Weapons] Carbine=[Vehicles] Rover",
           "[Vehicles] Rover=[Equipment] Medkit", "[Weapons] Sidearm=[Weapons] Carbine",
           "[Weapons] Sidearm=[Spawn Points] North"});  // a later EDIT of the same place wins
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");

  Bytes expected = before;
  PutBe32(expected, 0x0004F120, 0x00B20001);
  PutBe32(expected, 0x00051A00, 0x00C30001);
  PutBe32(expected, 0x0004F1C0, 0x00000001);
  EXPECT_EQ(ReadFileBytes(m_oDir.File("out.map")), expected);  // plain, every other byte kept
  EXPECT_EQ(ReadFileBytes(MapPath()), before);
}

TEST_F(CliSet, CompressedSaveLoadsBackWithTheEdit) {
  const CliResult result = Run({"set", MapPath(), "-o", m_oDir.File("out.map"), "--compress",
                                "[Weapons] Carbine=[Projectiles] Grenade"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Bytes file = ReadFileBytes(m_oDir.File("out.map"));
  Bytes expected = MakeFixtureMap();
  PutBe32(expected, 0x0004F120, 0x00D40001);
  ASSERT_GT(file.size(), kMapHeaderSize);
  EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + kMapHeaderSize, file.begin()));
  const Bytes body =
      ZlibExpand(file.data() + kMapHeaderSize, file.size() - kMapHeaderSize, expected.size());
  EXPECT_TRUE(
      std::equal(body.begin(), body.end(), expected.begin() + kMapHeaderSize, expected.end()));
  EXPECT_EQ(body.size(), expected.size() - kMapHeaderSize);
}

// The tool in this process, on a platform that keeps what it says on standard error.
struct SpeakingPlatform : ForwardingPlatform {
  platform::FileResult WriteStandard(platform::StandardStream stream, std::string_view text,
                                     platform::FileError* error) override {
    if (stream != platform::StandardStream::Error)
      return ForwardingPlatform::WriteStandard(stream, text, error);
    said += text;
    return platform::FileResult::Ok;
  }
  platform::StreamKind StandardStreamKind(platform::StandardStream) override {
    return platform::StreamKind::Other;  // no progress bar among what is said
  }
  std::string said;
};

cli::ExitCode RunSetHere(std::vector<std::string> args) {
  CLI::App app;
  const cli::Command set = cli::AddSetCommand(app);
  args.insert(args.begin(), "set");
  std::reverse(args.begin(), args.end());
  app.parse(args);
  return set.run();
}

// A compressed save of a plain map that fails once is told from that save, as every save is told,
// and never tried a second time: the map is opened once, and a flush that would work the second
// time does not turn the failure into a success.
TEST_F(CliSet, AFailedCompressedSaveIsToldOnceAndNotTriedAgain) {
  const std::string out = m_oDir.File("out.map");
  WriteFileText(out, "precious");
  SpeakingPlatform os;
  int flushes = 0;
  os.failWhen = [&](Op op) { return op == Op::Flush && flushes++ == 0; };
  cli::ExitCode status = cli::ExitCode::Success;
  {
    platform::ScopedPlatform scope(os);
    status = RunSetHere({MapPath(), "-o", out, "--compress", "--catalogue",
                         m_oDir.File("canyon01.ini"), "[Weapons] Carbine=[Vehicles] Rover"});
  }
  EXPECT_EQ(status, cli::ExitCode::Failed);
  MapFailureDetail detail;
  detail.reason = MapFailure::FlushFailed;
  detail.systemError = EIO;
  detail.path = out;
  EXPECT_EQ(os.said, "orvane-cli: " + std::string(SaveResultMessage(MapSaveResult::WriteFailed)) +
                         "\norvane-cli: " + MapFailureLine(detail) + "\n");
  EXPECT_EQ(os.opens, 2);  // the map, then the catalogue
  EXPECT_EQ(ReadFileBytes(out), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
}

// A read of the map that fails while it is compressed is told as a failed load of the map.
TEST_F(CliSet, AFailedReadWhileCompressingIsToldAsAFailedLoad) {
  SpeakingPlatform os;
  // A few pieces into the map's body, once the catalogue (two reads at most) has been read.
  int reads = 0;
  os.nothingWhen = [&](Op op) { return op == Op::Read && os.opens == 2 && ++reads == 5; };
  cli::ExitCode status = cli::ExitCode::Success;
  {
    platform::ScopedPlatform scope(os);
    status = RunSetHere({MapPath(), "-o", m_oDir.File("out.map"), "--compress", "--catalogue",
                         m_oDir.File("canyon01.ini"), "[Weapons] Carbine=[Vehicles] Rover"});
  }
  EXPECT_EQ(status, cli::ExitCode::Failed);
  MapFailureDetail detail;
  detail.reason = MapFailure::FileShrank;
  detail.path = MapPath();
  EXPECT_EQ(os.said, "orvane-cli: " + std::string(LoadResultMessage(MapLoadResult::ReadFailed)) +
                         "\norvane-cli: " + MapFailureLine(detail) + "\n");
  EXPECT_FALSE(std::filesystem::exists(m_oDir.File("out.map")));
}

// A map under folders named in any script (UTF-8 inside, the system's own form at its boundary):
// the catalogue is found beside it, the edit lands, and the output is written there.
TEST_F(CliSet, AMapUnderNamesInAnyScriptOpensAndSaves) {
  const std::filesystem::path folder = m_oDir.Path() / u8"Zo\u00EB" / u8"\u5730\u56FE";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(MapPath(), folder / "canyon01.map");
  std::filesystem::copy_file(m_oDir.File("canyon01.ini"), folder / "canyon01.ini");
  std::filesystem::remove(m_oDir.File("canyon01.ini"));  // so the one beside the map is read
  const auto utf8 = [](const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  };
  const CliResult info = Run({"info", utf8(folder / "canyon01.map")});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\ncatalogue: " + utf8(folder / "canyon01.ini") + "\n"),
            std::string::npos)
      << info.out;
  const CliResult set =
      Run({"set", utf8(folder / "canyon01.map"), "-o", utf8(folder / u8"\u00E9dit\u00E9.map"),
           "[Weapons] Carbine=[Vehicles] Rover"});
  ASSERT_EQ(set.status, 0) << set.err;
  std::ifstream written(folder / u8"\u00E9dit\u00E9.map", std::ios::binary);
  const Bytes after((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  ASSERT_EQ(after.size(), kFixtureMapLength);
  EXPECT_EQ(GetBe32(after, 0x0004F120), 0x00B20001u);
}

TEST_F(CliSet, OutMayBeTheMapItself) {
  const CliResult result =
      Run({"set", "canyon01.map", "-o", "canyon01.map", "[Vehicles] Transport=[Vehicles] Rover"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Bytes after = ReadFileBytes(MapPath());
  EXPECT_EQ(GetBe32(after, 0x00051A80), 0x00B20001u);
  EXPECT_EQ(after.size(), kFixtureMapLength);
  EXPECT_EQ(m_oDir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map"}));
}

// A plain map compressed over itself, under its own name or another one, where a file being
// read cannot be replaced (Windows) as well as where it can.
TEST_F(CliSet, ACompressedSaveMayReplaceTheMapItself) {
  for (const std::string& out : {std::string("canyon01.map"), MapPath()}) {
    SCOPED_TRACE(out);
    WriteFileBytes(MapPath(), MakeFixtureMap());
    const CliResult result = Run(
        {"set", "canyon01.map", "-o", out, "--compress", "[Vehicles] Transport=[Vehicles] Rover"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Bytes file = ReadFileBytes(MapPath());
    ASSERT_LT(file.size(), kFixtureMapLength);
    Bytes expected = MakeFixtureMap();
    PutBe32(expected, 0x00051A80, 0x00B20001);
    EXPECT_EQ(
        ZlibExpand(file.data() + kMapHeaderSize, file.size() - kMapHeaderSize, expected.size()),
        Bytes(expected.begin() + kMapHeaderSize, expected.end()));
    EXPECT_EQ(m_oDir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map"}));
  }
}

TEST_F(CliSet, NamesMatchAsTheCatalogueReaderMatchesThem) {
  const CliResult result =
      Run({"set", MapPath(), "-o", m_oDir.File("out.map"), "[WEAPONS] carbine=[vehicles] ROVER"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(GetBe32(ReadFileBytes(m_oDir.File("out.map")), 0x0004F120), 0x00B20001u);
}

TEST_F(CliSet, TheLastFourBytesOfTheImageCanBeWritten) {
  WriteFileText(m_oDir.File("edge.ini"),
                "[E]\nLast=0x00060FFC, 0x11223344\nPast=0x00060FFD, 0x1\n");
  const CliResult result = Run({"set", MapPath(), "-o", m_oDir.File("out.map"), "--catalogue",
                                m_oDir.File("edge.ini"), "[E] Last=[E] Last"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(GetBe32(ReadFileBytes(m_oDir.File("out.map")), kFixtureMapLength - 4), 0x11223344u);
}

TEST_F(CliSet, ABadEditWritesNothingAndIsNamed) {
  WriteFileText(
      m_oDir.File("canyon01.ini"),
      std::string(kFixtureCatalogue) + "[Twice]\nSame=0x60010, 5\nSame=0x00060014, 0x6\n");
  const struct {
    std::string edit, why;
  } cases[] = {
      {"[Weapons] Rifle=[Vehicles] Rover", "the catalogue has no item [Weapons] Rifle"},
      {"[Armoury] Carbine=[Vehicles] Rover", "the catalogue has no item [Armoury] Carbine"},
      {"[Weapons] Carbine=[Vehicles] Tank", "the catalogue has no entry [Vehicles] Tank"},
      {"[Spawn Points] Broken=[Vehicles] Rover",
       "the item [Spawn Points] Broken has no usable value (\"0X00060020, 0x00000002\" is not "
       "\"0x<offset>, 0x<identifier>\")"},
      {"[Weapons] Carbine=[Spawn Points] Broken",
       "the entry [Spawn Points] Broken has no usable value (\"0X00060020, 0x00000002\" is not "
       "\"0x<offset>, 0x<identifier>\")"},
      {"[Spawn Points] Far=[Vehicles] Rover",
       "the offset 0x00060FFD of [Spawn Points] Far lies outside the map image of 397312 bytes"},
      // A repeated key is no failure of its own (below), but its first line's value still is.
      {"[Twice] Same=[Vehicles] Rover",
       "the item [Twice] Same has no usable value (\"0x60010, 5\" is not "
       "\"0x<offset>, 0x<identifier>\")"},
  };
  WriteFileText(m_oDir.File("out.map"), "old content");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    // A good EDIT before the bad one: nothing of it may reach the file either.
    const CliResult result = Run({"set", MapPath(), "-o", m_oDir.File("out.map"),
                                  "[Weapons] Carbine=[Vehicles] Rover", c.edit});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "orvane-cli: EDIT \"" + c.edit + "\": " + c.why +
                              "\norvane-cli: nothing was written\n");
    EXPECT_EQ(ReadFileBytes(m_oDir.File("out.map")),
              Bytes({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'}));
  }
  EXPECT_EQ(ReadFileBytes(MapPath()), MakeFixtureMap());
}

// Every EDIT must reach the parser as typed: brackets at its end, commas, "=" and quotes in names
// are the names' own. Each row's EDIT, read any other way, is refused or names another place.
TEST_F(CliSet, EditsArriveExactlyAsTyped) {
  WriteFileText(m_oDir.File("odd.ini"),
                "[X]\ny=0x00001000, 0x00000011\n"
                "[A]\nz]=0x00001004, 0x00000022\nz=0x00001008, 0x00000033\n"
                "[[B]\nk=0x0000100C, 0x00000044\n"
                "[B]\nk=0x00001010, 0x00000055\n"
                "[C]\np,q=0x00001014, 0x00000066\np=0x00001018, 0x00000077\n"
                "[S=1]\n\"k\"=0x0000101C, 0x00000088\n");
  const struct {
    std::string edit;
    std::uint32_t offset, identifier;
  } cases[] = {
      {"[X] y=[A] z]", 0x1000, 0x22},    // its brackets taken off, it no longer parses
      {"[[B] k=[A] z]", 0x100C, 0x22},   // ... or becomes "[B] k=[A] z", another place
      {"[C] p,q=[A] z]", 0x1014, 0x22},  // ... or is split at the comma in two
      {"[S=1] \"k\"=[C] p,q", 0x101C, 0x66}, {"[A] z=[[B] k", 0x1008, 0x44},
  };
  Bytes expected = MakeFixtureMap();
  std::vector<std::string> edits;
  for (const auto& c : cases) {
    PutBe32(expected, c.offset, c.identifier);
    edits.push_back(c.edit);
  }
  const std::vector<std::vector<std::string>> commandLines = {
      {"set", MapPath(), "-o", m_oDir.File("out.map"), "--catalogue", m_oDir.File("odd.ini")},
      {"set", "--catalogue", m_oDir.File("odd.ini"), MapPath(), "-o", m_oDir.File("out.map"), "--"},
  };
  for (std::vector<std::string> args : commandLines) {
    args.insert(args.end(), edits.begin(), edits.end());
    std::filesystem::remove(m_oDir.File("out.map"));
    const CliResult result = Run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFileBytes(m_oDir.File("out.map")), expected);
  }
}

TEST_F(CliSet, EveryBadEditIsReported) {
  const CliResult result =
      Run({"set", MapPath(), "-o", m_oDir.File("out.map"), "[Weapons] Rifle=[Vehicles] Rover",
           "[Weapons] Carbine=[Vehicles] Rover", "[Weapons] Carbine=[Vehicles] Tank"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("EDIT \"[Weapons] Rifle=[Vehicles] Rover\""), std::string::npos);
  EXPECT_NE(result.err.find("EDIT \"[Weapons] Carbine=[Vehicles] Tank\""), std::string::npos);
  EXPECT_FALSE(FileExists(m_oDir.File("out.map")));
}

TEST_F(CliSet, NoCatalogueIsAFailure) {
  std::filesystem::remove(m_oDir.File("canyon01.ini"));
  const CliResult result =
      Run({"set", MapPath(), "-o", m_oDir.File("out.map"), "[Weapons] Carbine=[Vehicles] Rover"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "orvane-cli: no catalogue for the map \"canyon01\"; looked for " +
                            m_oDir.File("canyon01.ini") + "\norvane-cli: nothing was written\n");
  EXPECT_FALSE(FileExists(m_oDir.File("out.map")));
}

TEST_F(CliSet, MalformedEditIsAUsageErrorBeforeTheMapIsRead) {
  const CliResult result = Run({"set", m_oDir.File("missing.map"), "-o", m_oDir.File("out.map"),
                                "[Weapons] Carbine=Rover", "[Weapons] Carbine=0x123456789"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "orvane-cli: EDIT \"[Weapons] Carbine=Rover\" is not of the form \"[S] K=[S2] K2\" "
            "or \"[S] K=0x<identifier>\"\n"
            "orvane-cli: EDIT \"[Weapons] Carbine=0x123456789\" is not of the form \"[S] "
            "K=[S2] K2\" or \"[S] K=0x<identifier>\"\n");
  EXPECT_FALSE(FileExists(m_oDir.File("out.map")));
}

// An EDIT is read as the catalogue is: blanks around names and "=" dropped, none needed after a
// "]"; and the target may be a raw identifier that no entry carries.
TEST_F(CliSet, BlanksAsInTheCatalogueAndRawIdentifiers) {
  const CliResult result =
      Run({"set", MapPath(), "-o", m_oDir.File("out.map"), "[Weapons]Carbine=[Vehicles]Rover",
           " [Weapons]  Sidearm = [Equipment] Medkit ", "[Vehicles] Rover=0x0BADF00D",
           "[Vehicles]Transport = 0XB20001"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  Bytes expected = MakeFixtureMap();
  PutBe32(expected, 0x0004F120, 0x00B20001);
  PutBe32(expected, 0x0004F1C0, 0x00C30001);
  PutBe32(expected, 0x00051A00, 0x0BADF00D);
  PutBe32(expected, 0x00051A80, 0x00B20001);
  EXPECT_EQ(ReadFileBytes(m_oDir.File("out.map")), expected);
}

// A key listed twice in its section is one thing for every face: the reader's answer, its first
// line's value, is the place written and the identifier written, as the window writes a pick of
// it; a note says so.
TEST_F(CliSet, ARepeatedKeyIsItsFirstLine) {
  WriteFileText(m_oDir.File("canyon01.ini"),
                std::string(kFixtureCatalogue) +
                    "[Twice]\nSame=0x00060010, 0x00000005\nsame=0x00060014, 0x00000006\n");
  const CliResult result = Run({"set", MapPath(), "-o", m_oDir.File("out.map"),
                                "[Twice] same=[Vehicles] Rover", "[Weapons] Carbine=[Twice] same"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "orvane-cli: EDIT \"[Twice] same=[Vehicles] Rover\": note: the item [Twice] same is "
            "listed 2 times in its section; every lookup gives its first line, so that line's "
            "place 0x00060010 is used\n"
            "orvane-cli: EDIT \"[Weapons] Carbine=[Twice] same\": note: the entry [Twice] same is "
            "listed 2 times in its section; every lookup gives its first line, so that line's "
            "identifier 0x00000005 is used\n");
  Bytes expected = MakeFixtureMap();
  PutBe32(expected, 0x00060010, 0x00B20001);
  PutBe32(expected, 0x0004F120, 0x00000005);
  EXPECT_EQ(ReadFileBytes(m_oDir.File("out.map")), expected);
}

TEST_F(CliSet, AQuoteInAMalformedEditIsEscapedInItsMessage) {
  const CliResult result =
      Run({"set", MapPath(), "-o", m_oDir.File("out.map"), "[Weapons] \"Carbine=Rover\""});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "orvane-cli: EDIT \"[Weapons] \\\"Carbine=Rover\\\"\" is not of the form "
            "\"[S] K=[S2] K2\" or \"[S] K=0x<identifier>\"\n");
}

#ifndef _WIN32  // a file size limit is a POSIX means
TEST_F(CliSet, AFailedSaveLeavesOutUntouched) {
  const Bytes old = MakePlainMap("old", Bytes(100, 7));
  WriteFileBytes(m_oDir.File("out.map"), old);
  for (const char* form : {"--compress", "--catalogue=canyon01.ini"}) {
    SCOPED_TRACE(form);
    // The new file would be far past the limit: the write fails part-way through.
    const CliResult result = Run({"set", MapPath(), "-o", m_oDir.File("out.map"), form,
                                  "[Weapons] Carbine=[Vehicles] Rover"},
                                 WithFileSizeLimit(1024));
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "orvane-cli: Failed to save Map.\norvane-cli: " + m_oDir.File("out.map") +
                              ": writing the new file failed: " + std::strerror(EFBIG) +
                              "; the file is unchanged\n");
    EXPECT_EQ(ReadFileBytes(m_oDir.File("out.map")), old);
    EXPECT_EQ(m_oDir.Entries(),
              (std::vector<std::string>{"canyon01.ini", "canyon01.map", "out.map"}));
  }
}
#endif

TEST_F(CliSet, AnOutputThatCannotBeMadeIsReported) {
  std::filesystem::create_directory(m_oDir.Path() / "taken");
  WriteFileText(m_oDir.File("taken/keep"), "kept");
  const std::string nowhere = (m_oDir.Path() / "nowhere" / "out.map").string();
  const CliResult missing =
      Run({"set", MapPath(), "-o", nowhere, "[Weapons] Carbine=[Vehicles] Rover"});
  EXPECT_EQ(missing.status, 1);
  // The same fixed text as a map that cannot be opened; the second line says it is the output.
  const std::string noDirectory = "orvane-cli: Open failed on input file.\norvane-cli: " + nowhere +
                                  ": no new file can be created in its directory " +
                                  m_oDir.File("nowhere") + ": ";
#ifdef _WIN32
  EXPECT_EQ(missing.err.rfind(noDirectory, 0), 0u) << missing.err;  // the system's own words
#else
  EXPECT_EQ(missing.err, noDirectory + std::strerror(ENOENT) + "\n");
#endif
  const CliResult directory =
      Run({"set", MapPath(), "-o", m_oDir.File("taken"), "[Weapons] Carbine=[Vehicles] Rover"});
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.err,
            "orvane-cli: Open failed on input file.\norvane-cli: " + m_oDir.File("taken") +
                ": it is not a regular file (a directory, a device or a pipe), so "
                "it is not replaced\n");
  EXPECT_EQ(ReadFileBytes(m_oDir.File("taken/keep")), Bytes({'k', 'e', 'p', 't'}));
  EXPECT_EQ(m_oDir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map", "taken"}));
}

}  // namespace
}  // namespace orvane::test
