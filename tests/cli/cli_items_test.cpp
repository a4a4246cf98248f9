// items on the fixture map: one row per status in text and JSON, and where the catalogue is
// looked for.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace orvane::test {
namespace {

using CliItems = CliTest;

// Columns are section, key, offset, value, match and status, parted by tabs, with "-" where a row
// has nothing to show. The match is looked up from the value held at the place, not from the row's
// own key: Carbine's place holds 0x00A10002, Sidearm's identifier, so its match is Sidearm. Far
// starts at 0x00060FFD, and four bytes from there would end at 0x00061001, one past the 397312
// (0x00061000) bytes of the image.
const char* const kFixtureRows =
    "Weapons\tCarbine\t0x0004F120\t0X00A10002\t[Weapons] Sidearm\tok\n"
    "Weapons\tSidearm\t0x0004F1C0\t0X0004F120\t-\tno-match\n"
    "Vehicles\tRover\t0x00051A00\t0X00B20001\t[Vehicles] Rover\tok\n"
    "Vehicles\tTransport\t0x00051A80\t0X00B20002\t[Vehicles] Transport\tok\n"
    "Projectiles\tGrenade\t0x00054400\t0X00D40001\t[Projectiles] Grenade\tok\n"
    "Equipment\tMedkit\t0x00053300\t0X00C30001\t[Equipment] Medkit\tok\n"
    "Spawn Points\tNorth\t0x00060010\t0X00000001\t[Spawn Points] North\tok\n"
    "Spawn Points\tBroken\t-\t-\t-\tno-value\n"
    "Spawn Points\tFar\t0x00060FFD\t-\t-\tout-of-range\n";

// Comparing the whole output fixes the row order, the tabs and the final newline at once. The
// status stays 0 although three rows are not "ok".
TEST_F(CliItems, TextRowsInCatalogueOrderWithEveryStatus) {
  const CliResult result = Run({"items", MapPath()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kFixtureRows);
  EXPECT_EQ(result.err, "");
}

TEST_F(CliItems, JsonRowsHaveTheKeysAndTypesOfTheirStatus) {
  const CliResult result = Run({"items", MapPath(), "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json rows = Json(result);
  ASSERT_TRUE(rows.is_array());
  // This has to stop the test on a mismatch, because the const operator[] used below up to rows[8]
  // does not check its index.
  ASSERT_EQ(rows.size(), 9u);
  for (const nlohmann::json& row : rows) {
    ASSERT_TRUE(row.is_object());
    // Every status gives the same seven keys. What a row lacks is null or an empty string, never a
    // missing key, so a reader can use each key without testing for it first.
    EXPECT_EQ(row.size(), 7u) << row;
    EXPECT_TRUE(row.at("section").is_string());
    EXPECT_TRUE(row.at("key").is_string());
    EXPECT_TRUE(row.at("value_text").is_string());
    EXPECT_TRUE(row.at("status").is_string());
  }
  const auto& carbine = rows[0];
  EXPECT_EQ(carbine.at("section"), "Weapons");
  EXPECT_EQ(carbine.at("key"), "Carbine");
  // In JSON the offset and value are numbers; value_text keeps the 0X spelling that the text rows
  // print.
  EXPECT_EQ(carbine.at("offset"), 0x0004F120);
  EXPECT_EQ(carbine.at("value"), 0x00A10002);
  EXPECT_EQ(carbine.at("value_text"), "0X00A10002");
  EXPECT_EQ(carbine.at("match"), "[Weapons] Sidearm");
  EXPECT_EQ(carbine.at("status"), "ok");

  const auto& sidearm = rows[1];
  EXPECT_EQ(sidearm.at("value"), 0x0004F120);
  EXPECT_TRUE(sidearm.at("match").is_null());
  EXPECT_EQ(sidearm.at("status"), "no-match");

  const auto& broken = rows[7];
  // A no-value row has no offset either, while the out-of-range row below keeps its offset and
  // loses only what would have been read there.
  EXPECT_TRUE(broken.at("offset").is_null());
  EXPECT_TRUE(broken.at("value").is_null());
  EXPECT_EQ(broken.at("value_text"), "");
  EXPECT_TRUE(broken.at("match").is_null());
  EXPECT_EQ(broken.at("status"), "no-value");

  const auto& far = rows[8];
  EXPECT_EQ(far.at("offset"), 0x00060FFD);
  EXPECT_TRUE(far.at("value").is_null());
  EXPECT_EQ(far.at("value_text"), "");
  EXPECT_TRUE(far.at("match").is_null());
  EXPECT_EQ(far.at("status"), "out-of-range");
}

// The issue's own case: the second "axe" reads the first Axe's place and value (the reader's
// answer) and says its key is repeated, as the window's status does; the place holding the
// shadowed line's identifier is no match, since no lookup answers it.
TEST_F(CliItems, ARepeatedKeyIsNamedSo) {
  // This replaces the fixture's catalogue, so the map's bytes stay the same and only the names
  // change. Sword's place, 0x00051A00, holds 0x00B20001, which no line here gives as an
  // identifier, hence its no-match.
  WriteFileText(m_oDir.File("canyon01.ini"),
                "[Weapons]\nAxe=0x0004F120, 0x00A10002\nSword=0x00051A00, 0x00A10003\n"
                "axe=0x00051A80, 0x00B20002\n");
  const CliResult result = Run({"items", MapPath()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "Weapons\tAxe\t0x0004F120\t0X00A10002\t[Weapons] Axe\tok\n"
            "Weapons\tSword\t0x00051A00\t0X00B20001\t-\tno-match\n"
            "Weapons\taxe\t0x0004F120\t0X00A10002\t[Weapons] Axe\tduplicate-key\n");
  const CliResult json = Run({"items", MapPath(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Json(json).at(2).at("status"), "duplicate-key");
  // The offset shows that the first line won: 0x0004F120 comes from "Axe", where the "axe" line
  // itself says 0x00051A80.
  EXPECT_EQ(Json(json).at(2).at("offset"), 0x0004F120);
}

TEST_F(CliItems, NoCatalogueListsNothingAndSaysWhereItLooked) {
  // The run is given no other catalogue, so with this one gone the lookup has nothing left to
  // find.
  std::filesystem::remove(m_oDir.File("canyon01.ini"));
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"items", MapPath()};
    if (json)
      args.push_back("--json");
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 0);
    // Stdout stays parseable in JSON mode, with an empty array rather than nothing, because the
    // notice goes to stderr in both modes.
    EXPECT_EQ(result.out, json ? "[]\n" : "");
    EXPECT_EQ(result.err, "orvane-cli: no catalogue for the map \"canyon01\"; looked for " +
                              m_oDir.File("canyon01.ini") + "\n");
  }
}

TEST_F(CliItems, AMapNameThatIsAPathNamesNoCatalogue) {
  // From sub/, "../canyon01" would reach the catalogue in the directory above.
  std::filesystem::create_directory(m_oDir.Path() / "sub");
  // The catalogue is looked up by the name stored in the map, not by the file name evil.map.
  // Running inside sub/ makes both the working directory and the map's own directory lead to the
  // real catalogue, should the name be joined as a path.
  WriteFileBytes(m_oDir.File("sub/evil.map"), MakeFixtureMap("../canyon01"));
  const CliResult result =
      Run({"items", m_oDir.File("sub/evil.map"), "--json"}, InDir(m_oDir.File("sub")));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "[]\n");
  EXPECT_EQ(result.err,
            "orvane-cli: the map name \"../canyon01\" names no catalogue: it holds \"/\", \"\\\" "
            "or \":\"\n");
}

TEST_F(CliItems, CatalogueLookupOrder) {
  // The working directory first, then beside the map; --catalogue overrides both.
  std::filesystem::create_directory(m_oDir.Path() / "cwd");
  // The new cwd/ holds no catalogue yet, so this run has to fall back to the one beside the map.
  // The steps build on each other: each adds a catalogue that must win over those already there.
  const CliResult beside = Run({"items", MapPath()}, InDir(m_oDir.File("cwd")));
  ASSERT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(beside.out, kFixtureRows);

  // Both places now hold a canyon01.ini. The differing section name tells which was read.
  WriteFileText(m_oDir.File("cwd/canyon01.ini"), "[Only]\nOne=0x00051A00, 0x00B20001\n");
  const CliResult first = Run({"items", MapPath()}, InDir(m_oDir.File("cwd")));
  EXPECT_EQ(first.out, "Only\tOne\t0x00051A00\t0X00B20001\t[Only] One\tok\n");

  WriteFileText(m_oDir.File("other.ini"), "[Given]\nTwo=0x00053300, 0x00C30001\n");
  const CliResult given =
      Run({"items", MapPath(), "--catalogue", m_oDir.File("other.ini")}, InDir(m_oDir.File("cwd")));
  EXPECT_EQ(given.out, "Given\tTwo\t0x00053300\t0X00C30001\t[Given] Two\tok\n");
}

TEST_F(CliItems, AGivenCatalogueThatCannotBeReadIsAnError) {
  // Two ways to fail: a file that does not exist, and a directory, which exists but cannot be read
  // as a catalogue.
  for (const std::string& path : {m_oDir.File("absent.ini"), m_oDir.Path().string()}) {
    const CliResult result = Run({"items", MapPath(), "--catalogue", path, "--json"});
    // Unlike a default catalogue that is not found, which gives status 0 and "[]", one named by
    // the user must be readable. Stdout stays empty even with --json.
    EXPECT_EQ(result.status, 1) << path;
    EXPECT_EQ(result.out, "") << path;
    EXPECT_NE(result.err.find("orvane-cli: cannot read the catalogue " + path + ": "),
              std::string::npos)
        << result.err;
  }
}

TEST_F(CliItems, EightBitNamesStayValidJson) {
  // The byte E4 is "ä" in Latin-1 and is not valid UTF-8 where it stands here. The output must
  // carry it as C3 A4, and the quotes in the key must be escaped, or the parse below fails.
  WriteFileText(m_oDir.File("odd.ini"), "[Waffen\xE4]\nGew\xE4hr \"1\"=0x00051A00, 0x00B20001\n");
  const CliResult result =
      Run({"items", MapPath(), "--catalogue", m_oDir.File("odd.ini"), "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json rows = Json(result);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("section"), "Waffen\xC3\xA4");
  EXPECT_EQ(rows[0].at("key"), "Gew\xC3\xA4hr \"1\"");
  EXPECT_EQ(rows[0].at("match"), "[Waffen\xC3\xA4] Gew\xC3\xA4hr \"1\"");
}

}  // namespace
}  // namespace orvane::test
