// check on catalogues written in the test: clean ones, one with every finding of the text, and
// the fixture catalogue against its map; text and JSON forms, exit status and failures.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "cli_fixture.h"
#include "example_map.h"

namespace orvane::test {
namespace {

using CliCheck = CliTest;

// One line per finding of the text; the comment gives the code the line must draw.
const char* const kEveryFinding =
    "stray=0x1, 0x2\n"                      // 1 not-entry
    "[Weapons]\n"                           // 2
    "Carbine=0x0004F120, 0x00A10001\n"      // 3
    "Upper=0X0004F124, 0x00A10002\n"        // 4 value-scan
    "Blank=0x0004F128 , 0x00A10003\n"       // 5 value-scan
    "Nine=0x0004F1200, 0x00A10004\n"        // 6 value-scan
    "NoComma=0x0004F130 0x00A10005\n"       // 7 value-scan
    "A=B=0x0004F134, 0x00A10006\n"          // 8 key-equals
    "Gun ->Heavy=0x0004F138, 0x00A10007\n"  // 9 key-arrow
    "carbine=0x0004F13C, 0x00A10008\n"      // 10 duplicate-key
    "no entry here\n"                       // 11 not-entry
    "=0x0004F140, 0x00A10009\n"             // 12 empty-key
    "Short=0x4F144, 0xA1000A\n"             // 13 value-form
    "[Vehicles]\n"                          // 14
    "Rover=0x00051A00, 0x00A10001\n"        // 15 shared-identifier
    "[X]Y=0x00051A04, 0x00B20002\n"         // 16 key-bracket
    "[A]B]\n"                               // 17 section-bracket
    "[]\n"                                  // 18 empty-section
    "lost=0x1, 0x2\n"                       // 19 (counted on line 18)
    "[weapons]\n"                           // 20 duplicate-section
    "Extra=0x0004F148, 0x00A1000B\n";       // 21

const std::map<unsigned, std::string> kEveryFindingCodes = {
    {1, "not-entry"},    {4, "value-scan"},       {5, "value-scan"},     {6, "value-scan"},
    {7, "value-scan"},   {8, "key-equals"},       {9, "key-arrow"},      {10, "duplicate-key"},
    {11, "not-entry"},   {12, "empty-key"},       {13, "value-form"},    {15, "shared-identifier"},
    {16, "key-bracket"}, {17, "section-bracket"}, {18, "empty-section"}, {20, "duplicate-section"},
};

// A clean run still prints its form's empty result: nothing at all as text, an empty array as
// JSON, so that a script can parse the output either way.
TEST_F(CliCheck, CleanCatalogueHasNoFindingsAndExits0) {
  WriteFileText(m_oDir.File("clean.ini"), example::CatalogueText());
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"check", m_oDir.File("clean.ini")};
    if (json)
      args.push_back("--json");
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, json ? "[]\n" : "");
    // The counts say the check ran, also when there is nothing to count.
    EXPECT_EQ(result.err, "orvane-cli: " + m_oDir.File("clean.ini") + ": 0 errors, 0 warnings\n");
  }
  // The bundled example is clean against its map too.
  const TempDir exampleDir;
  // The example goes into a directory of its own because it writes canyon01.ini and canyon01.map,
  // the names the fixture's files already have.
  ASSERT_EQ(example::WriteExample(exampleDir.Path().string()), example::ExampleResult::Written);
  const CliResult withMap =
      Run({"check", exampleDir.File("canyon01.ini"), "--map", exampleDir.File("canyon01.map")});
  EXPECT_EQ(withMap.status, 0) << withMap.err;
  EXPECT_EQ(withMap.out, "") << withMap.out;
}

// Takes each output line apart by its separators and rebuilds the table of line numbers and codes
// from it, so the layout of the text is checked along with its content.
TEST_F(CliCheck, TextNamesFileLineSeverityCodeAndItem) {
  WriteFileText(m_oDir.File("every.ini"), kEveryFinding);
  const CliResult result = Run({"check", "every.ini"});
  EXPECT_EQ(result.status, 1);
  std::map<unsigned, std::string> codes;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    // The prefix is 10 characters long, which is where the 10s below come from. In "every.ini:6:
    // error: value-scan: ..." the next colon is at 11, the number is the one character at 10, and
    // the severity starts at 13, two past the colon.
    ASSERT_EQ(line.rfind("every.ini:", 0), 0u) << line;
    const std::size_t colon = line.find(':', 10);
    const unsigned number = static_cast<unsigned>(std::stoul(line.substr(10, colon - 10)));
    const std::string rest = line.substr(colon + 2);
    const std::string severity = rest.substr(0, rest.find(':'));
    const std::string afterSeverity = rest.substr(severity.size() + 2);
    const std::string code = afterSeverity.substr(0, afterSeverity.find(':'));
    EXPECT_TRUE(severity == "error" || severity == "warning") << line;
    // The comparison works both ways: these three codes must be warnings, and every other code
    // must be an error.
    EXPECT_EQ(severity == "warning",
              code == "value-form" || code == "shared-identifier" || code == "duplicate-section")
        << line;
    // emplace refuses a number it already holds, so a second finding on the same line shows up
    // here instead of being dropped.
    EXPECT_TRUE(codes.emplace(number, code).second) << "two findings on one line: " << line;
  }
  EXPECT_EQ(codes, kEveryFindingCodes) << result.out;
  // The item a finding concerns stands before its message.
  EXPECT_NE(result.out.find("every.ini:6: error: value-scan: [Weapons] Nine: the value "
                            "\"0x0004F1200, 0x00A10004\" does not scan"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "orvane-cli: every.ini: 13 errors, 3 warnings\n");
}

TEST_F(CliCheck, JsonIsOneArrayOfFindingsWithTheirKeys) {
  WriteFileText(m_oDir.File("every.ini"), kEveryFinding);
  const CliResult result = Run({"check", "every.ini", "--json"});
  EXPECT_EQ(result.status, 1);
  const nlohmann::json findings = Json(result);
  ASSERT_TRUE(findings.is_array());
  std::map<unsigned, std::string> codes;
  for (const nlohmann::json& f : findings) {
    ASSERT_TRUE(f.is_object());
    // Six members, and the six names read below, leave no room for one that is not checked here.
    EXPECT_EQ(f.size(), 6u) << f;
    ASSERT_TRUE(f.at("line").is_number_unsigned()) << f;
    EXPECT_TRUE(f.at("severity") == "error" || f.at("severity") == "warning") << f;
    EXPECT_TRUE(f.at("code").is_string()) << f;
    EXPECT_TRUE(f.at("message").is_string()) << f;
    // Section and key are present in every finding and null where there is none, so a consumer
    // need not test whether they exist.
    EXPECT_TRUE(f.at("section").is_string() || f.at("section").is_null()) << f;
    EXPECT_TRUE(f.at("key").is_string() || f.at("key").is_null()) << f;
    codes.emplace(f.at("line").get<unsigned>(), f.at("code").get<std::string>());
  }
  EXPECT_EQ(codes, kEveryFindingCodes);
  const nlohmann::json& arrow = findings[6];
  EXPECT_EQ(arrow.at("line"), 9);
  EXPECT_EQ(arrow.at("section"), "Weapons");
  EXPECT_EQ(arrow.at("key"), "Gun ->Heavy");
  const nlohmann::json& stray = findings[0];
  EXPECT_TRUE(stray.at("section").is_null());
  EXPECT_TRUE(stray.at("key").is_null());
}

// The short hexadecimal numbers draw one warning, and [w] draws the other because it repeats [W]
// when letter case is ignored. Only errors turn the exit status to 1.
TEST_F(CliCheck, WarningsAloneExit0) {
  WriteFileText(m_oDir.File("w.ini"), "[W]\nA=0x4F120, 0xA10001\n[w]\n");
  const CliResult result = Run({"check", "w.ini"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("w.ini:2: warning: value-form: [W] A: "), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("w.ini:3: warning: duplicate-section: "), std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "orvane-cli: w.ini: 0 errors, 2 warnings\n");
}

// no-match and out-of-range come from comparing entries with the map, so they are not in the table
// for the text alone; value-scan needs no map and must still be reported beside them.
TEST_F(CliCheck, AgainstTheMap) {
  const CliResult result = Run({"check", "canyon01.ini", "--map", MapPath(), "--json"});
  EXPECT_EQ(result.status, 1) << result.err;
  // Pairs rather than a map from line to code, so that two different codes on one line would both
  // be seen.
  std::set<std::pair<unsigned, std::string>> got;
  for (const nlohmann::json& f : Json(result))
    got.emplace(f.at("line").get<unsigned>(), f.at("code").get<std::string>());
  const std::set<std::pair<unsigned, std::string>> expected = {
      {3, "no-match"},      // Sidearm's place holds a value no entry carries
      {17, "value-scan"},   // Broken
      {18, "out-of-range"}  // Far
  };
  EXPECT_EQ(got, expected) << result.out;
}

TEST_F(CliCheck, ControlBytesAreEscapedInText) {
  WriteFileText(m_oDir.File("c.ini"), "[W]\nK\x01=0X1, 0x2\n");
  const CliResult result = Run({"check", "c.ini"});
  EXPECT_EQ(result.status, 1);
  // Looks for the four characters of the escape, backslash, x, 0 and 1; the next check makes sure
  // the raw byte is nowhere in the output.
  EXPECT_NE(result.out.find("[W] K\\x01: "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find('\x01'), std::string::npos);
  const CliResult json = Run({"check", "c.ini", "--json"});
  // Once parsed, the JSON form gives the key back with its real control byte, not the text form's
  // escape.
  EXPECT_EQ(Json(json)[0].at("key"), "K\x01");
}

// Status 1 is also what a catalogue with errors gives, so a failure to read is told apart by empty
// standard output and the reason on standard error.
TEST_F(CliCheck, UnreadableInputsFailWithTheReason) {
  const CliResult missing = Run({"check", "nothing.ini"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("cannot read the catalogue nothing.ini"), std::string::npos)
      << missing.err;
  const CliResult directory = Run({"check", m_oDir.Path().string()});
  EXPECT_EQ(directory.status, 1);
  const CliResult badMap = Run({"check", "canyon01.ini", "--map", "nothing.map"});
  EXPECT_EQ(badMap.status, 1);
  EXPECT_EQ(badMap.out, "");
  EXPECT_NE(badMap.err.find("nothing.map"), std::string::npos) << badMap.err;
}

}  // namespace
}  // namespace orvane::test
