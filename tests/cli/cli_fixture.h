// A scratch directory holding the fixture map and its catalogue, and the tool run inside it.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_run.h"

namespace orvane::test {

class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    WriteFileBytes(MapPath(), MakeFixtureMap());
    WriteFileText(m_oDir.File("canyon01.ini"), kFixtureCatalogue);
  }
  std::string MapPath() const { return m_oDir.File("canyon01.map"); }
  CliResult Run(const std::vector<std::string>& args, CliRunOptions options = {}) const {
    if (options.workingDir.empty())
      options.workingDir = m_oDir.Path().string();
    return RunCli(args, options);
  }
  static nlohmann::json Json(const CliResult& result) { return nlohmann::json::parse(result.out); }

  TempDir m_oDir;
};

}  // namespace orvane::test
