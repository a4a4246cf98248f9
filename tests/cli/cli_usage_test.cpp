#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace orvane::test {
namespace {

using CliUsage = CliTest;

TEST_F(CliUsage, UsageErrorsExit2WithADiagnosticOnly) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"info"},
      {"info", "a.map", "b.map"},
      {"info", "a.map", "--bogus"},
      {"items"},
      {"items", "a.map", "--catalogue"},
      {"set", "a.map", "[Weapons] Carbine=[Vehicles] Rover"},  // no -o
      {"set", "a.map", "-o", "b.map"},                         // no EDIT
      {"set", "a.map", "-o"},
      {"expand", "a.map"},
      {"compress"},
      {"compress", "a", "b", "c"},
      {"--json"},
  };
  for (const auto& args : cases) {
    const CliResult result = Run(args);
    std::string joined;
    for (const auto& a : args)
      joined += a + " ";
    EXPECT_EQ(result.status, 2) << joined;
    EXPECT_EQ(result.out, "") << joined;
    EXPECT_EQ(result.err.rfind("orvane-cli: ", 0), 0u) << joined << result.err;
    EXPECT_NE(result.err.find("--help"), std::string::npos) << joined << result.err;
  }
}

TEST_F(CliUsage, HelpAtEveryLevel) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  } cases[] = {
      {{"--help"}, {"info", "items", "set", "expand", "compress", "--version"}},
      {{"-h"}, {"info", "items", "set"}},
      {{"info", "--help"}, {"MAP", "--json"}},
      {{"items", "--help"}, {"MAP", "--catalogue", "--json"}},
      {{"set", "--help"}, {"MAP", "-o", "--compress", "--catalogue", "EDIT"}},
      {{"expand", "--help"}, {"IN", "OUT"}},
      {{"compress", "--help"}, {"IN", "OUT"}},
  };
  for (const auto& c : cases) {
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.status, 0) << c.args[0];
    EXPECT_EQ(result.err, "") << c.args[0];
    for (const std::string& word : c.mentions) {
      EXPECT_NE(result.out.find(word), std::string::npos) << c.args[0] << " lacks " << word;
    }
  }
}

TEST_F(CliUsage, Version) {
  const CliResult result = Run({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "orvane-cli " ORVANE_TEST_VERSION "\n");
}

}  // namespace
}  // namespace orvane::test
