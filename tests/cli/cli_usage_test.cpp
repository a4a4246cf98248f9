// The command line itself: usage errors, --help at every level, --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_fixture.h"

namespace orvane::test {
namespace {

using CliUsage = CliTest;

TEST_F(CliUsage, UsageErrorsExit2WithADiagnosticOnly) {
  const struct {
    std::vector<std::string> args;
    std::string helpFor;  // the command whose --help the message points at
  } cases[] = {
      {{}, "orvane-cli"},
      {{"frobnicate"}, "orvane-cli"},
      {{"--json"}, "orvane-cli"},
      {{"info"}, "orvane-cli info"},
      {{"info", "a.map", "b.map"}, "orvane-cli info"},
      {{"info", "a.map", "--bogus"}, "orvane-cli info"},
      {{"items"}, "orvane-cli items"},
      {{"items", "a.map", "--catalogue"}, "orvane-cli items"},
      {{"set", "a.map", "[Weapons] Carbine=[Vehicles] Rover"}, "orvane-cli set"},  // no -o
      {{"set", "a.map", "-o", "b.map"}, "orvane-cli set"},                         // no EDIT
      {{"set", "a.map", "-o"}, "orvane-cli set"},
      {{"set", "a.map", "-o", "b.map", "--bogus", "[Weapons] Carbine=[Vehicles] Rover"},
       "orvane-cli set"},
      {{"set", "a.map", "-o", "b.map", "[Weapons] Carbine=[Vehicles] Rover", "-x"},
       "orvane-cli set"},
      {{"set", "a.map", "-o", "b.map", "--"}, "orvane-cli set"},  // no EDIT after the "--"
      {{"expand", "a.map"}, "orvane-cli expand"},
      {{"compress"}, "orvane-cli compress"},
      {{"compress", "a", "b", "c"}, "orvane-cli compress"},
      {{"check"}, "orvane-cli check"},
      {{"check", "a.ini", "--map"}, "orvane-cli check"},
      {{"find", "a.map"}, "orvane-cli find"},  // no ID
      {{"find", "a.map", "0xZZ"}, "orvane-cli find"},
      {{"diff", "a.map"}, "orvane-cli diff"},
      {{"diff", "a.map", "b.map", "c.map"}, "orvane-cli diff"},
      {{"patch"}, "orvane-cli patch"},
      {{"patch", "frob"}, "orvane-cli patch"},
      {{"patch", "show"}, "orvane-cli patch show"},
  };
  for (const auto& c : cases) {
    const CliResult result = Run(c.args);
    std::string joined;
    for (const auto& a : c.args)
      joined += a + " ";
    EXPECT_EQ(result.status, 2) << joined;
    EXPECT_EQ(result.out, "") << joined;
    EXPECT_EQ(result.err.rfind("orvane-cli: ", 0), 0u) << joined << result.err;
    const std::string hint = "orvane-cli: see '" + c.helpFor + " --help'\n";
    ASSERT_GE(result.err.size(), hint.size()) << joined;
    EXPECT_EQ(result.err.substr(result.err.size() - hint.size()), hint) << joined;
    // A stray word is named, not taken for a missing command.
    if (!c.args.empty() && c.args.back() == "frob") {
      EXPECT_NE(result.err.find("not expected: frob"), std::string::npos) << result.err;
    }
  }
}

// An empty output path names no file: refused as a usage error before the map is even read, so
// no temporary file is written first.
TEST_F(CliUsage, AnEmptyOutputPathIsAUsageError) {
  const std::vector<std::string> cases[] = {
      {"set", MapPath(), "-o", "", "[Weapons] Carbine=[Vehicles] Rover"},
      {"set", MapPath(), "[Weapons] Carbine=[Vehicles] Rover", "--output", ""},
      {"expand", MapPath(), ""},
      {"compress", MapPath(), ""},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[2] + " " + args.back());
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("an empty path names no file"), std::string::npos) << result.err;
    EXPECT_EQ(m_oDir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map"}));
  }
}

// An empty path to read (an unset variable in a script) is the same usage error, not a failure
// whose message names no file (": it cannot be opened").
TEST_F(CliUsage, AnEmptyInputPathIsAUsageError) {
  const std::string map = MapPath();
  const std::string edit = "[Weapons] Carbine=[Vehicles] Rover";
  const std::string patch = m_oDir.File("p.orvpatch");
  const std::vector<std::string> cases[] = {
      {"info", ""},
      {"items", ""},
      {"items", map, "--catalogue", ""},
      {"set", "", "-o", m_oDir.File("out.map"), edit},
      {"set", map, "-o", m_oDir.File("out.map"), "--catalogue", "", edit},
      {"expand", "", m_oDir.File("out.map")},
      {"compress", "", m_oDir.File("out.map")},
      {"check", ""},
      {"check", m_oDir.File("canyon01.ini"), "--map", ""},
      {"find", "", "0x00A10002"},
      {"find", map, "0x00A10002", "--catalogue", ""},
      {"diff", "", map},
      {"diff", map, ""},
      {"diff", map, map, "--catalogue", ""},
      {"patch", "make", "", map, "-o", patch},
      {"patch", "make", map, "", "-o", patch},
      {"patch", "make", map, map, "-o", patch, "--catalogue", ""},
      {"patch", "apply", "", patch, "-o", m_oDir.File("out.map")},
      {"patch", "apply", map, "", "-o", m_oDir.File("out.map")},
      {"patch", "show", ""},
      {"patch", "check", "", patch},
      {"patch", "check", map, patch, ""},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args)
      joined += "'" + a + "' ";
    SCOPED_TRACE(joined);
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("an empty path names no file"), std::string::npos) << result.err;
    EXPECT_EQ(m_oDir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map"}));
  }
}

TEST_F(CliUsage, HelpAtEveryLevel) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  } cases[] = {
      {{"--help"},
       {"info", "items", "set", "expand", "compress", "check", "find", "diff", "--version"}},
      {{"-h"}, {"info", "items", "set"}},
      {{"info", "--help"}, {"MAP", "--json"}},
      {{"items", "--help"}, {"MAP", "--catalogue", "--json"}},
      // EDIT is required, though CLI11 takes the EDITs as leftovers and so cannot see it.
      {{"set", "--help"},
       {"MAP", "-o", "--compress", "--level LEVEL", "--catalogue", "EDIT",
        "[OPTIONS] MAP EDIT...\n", "EDIT TEXT ... REQUIRED"}},
      {{"expand", "--help"}, {"IN", "OUT"}},
      {{"compress", "--help"}, {"IN", "OUT", "--level LEVEL"}},
      {{"check", "--help"}, {"INI", "--map", "--json"}},
      {{"find", "--help"},
       {"MAP", "ID", "--aligned", "--catalogue", "--json", "--exit-code", "ID TEXT ... REQUIRED"}},
      {{"diff", "--help"}, {"A", "B", "--catalogue", "--json", "--exit-code"}},
  };
  for (const auto& c : cases) {
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.status, 0) << c.args[0];
    EXPECT_EQ(result.err, "") << c.args[0];
    for (const std::string& word : c.mentions) {
      EXPECT_NE(result.out.find(word), std::string::npos) << c.args[0] << " lacks " << word;
    }
    // A check's own name shown as a type ("TEXT:ID") tells the user nothing.
    EXPECT_EQ(result.out.find("TEXT:"), std::string::npos) << result.out;
  }
}

// A word that begins with "/" is an operand on every system, never an option: on Windows it is
// a root-relative path (and what scripts from Git Bash pass), however much it looks like "/help".
TEST_F(CliUsage, AWordBeginningWithASlashIsAnOperand) {
  // The fixture map spelled from the root of its drive, with "/" as the separator.
  std::string rooted = MapPath();
  CliRunOptions where;
#ifdef _WIN32
  // In a folder on the drive of the test's own working directory: under Wine, which reads a path
  // that begins with "/" as a Unix path, the spelling is then that of the same file too (its Z:
  // drive is the Unix root), so both readings name the map.
  const std::filesystem::path folder = std::filesystem::current_path() / m_oDir.Path().filename();
  std::filesystem::create_directory(folder);
  const struct Removed {
    std::filesystem::path path;
    ~Removed() { std::filesystem::remove_all(path); }
  } removed{folder};
  std::filesystem::copy_file(MapPath(), folder / "canyon01.map");
  rooted = (folder / "canyon01.map").string();
  ASSERT_EQ(rooted.substr(1, 2), ":\\") << rooted;
  rooted.erase(0, 2);
  std::replace(rooted.begin(), rooted.end(), '\\', '/');
  where.workingDir = folder.string();
#endif
  ASSERT_EQ(rooted.front(), '/') << rooted;
  const CliResult info = Run({"info", rooted}, where);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("name: canyon01\n"), std::string::npos) << info.out;

  // "/help" is the second map, which is not there: nothing is compared and no help is shown.
  const CliResult diff = Run({"diff", MapPath(), "/help"});
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(diff.out, "");
  EXPECT_NE(diff.err.find("Open failed on input file."), std::string::npos) << diff.err;
  EXPECT_NE(diff.err.find("/help: "), std::string::npos) << diff.err;

  // "/compress" is an EDIT, and a malformed one: nothing is written, compressed or not.
  const CliResult set = Run({"set", MapPath(), "-o", m_oDir.File("out.map"), "/compress",
                             "[Weapons] Carbine=[Vehicles] Rover"});
  EXPECT_EQ(set.status, 2) << set.err;
  EXPECT_NE(set.err.find("EDIT \"/compress\" is not of the form"), std::string::npos) << set.err;
  EXPECT_EQ(m_oDir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map"}));
}

TEST_F(CliUsage, Version) {
  const CliResult result = Run({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "orvane-cli " ORVANE_TEST_VERSION "\n");
}

}  // namespace
}  // namespace orvane::test
