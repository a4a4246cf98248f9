// The command line itself: usage errors, --help at every level, --version.
#include <gtest/gtest.h>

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
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"canyon01.ini", "canyon01.map"}));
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
       {"MAP", "-o", "--compress", "--catalogue", "EDIT", "[OPTIONS] MAP EDIT...\n",
        "EDIT TEXT ... REQUIRED"}},
      {{"expand", "--help"}, {"IN", "OUT"}},
      {{"compress", "--help"}, {"IN", "OUT"}},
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

TEST_F(CliUsage, Version) {
  const CliResult result = Run({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "orvane-cli " ORVANE_TEST_VERSION "\n");
}

}  // namespace
}  // namespace orvane::test
