// The subcommands. Each adds itself to the parser with its own options and hands back the
// function that runs it once the command line has been parsed; main() runs the one that was
// chosen. One file per subcommand keeps each command's exact form in one place.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

#include "cli/exit_code.h"

namespace orvane::cli {

struct Command {
  CLI::App* app = nullptr;
  std::function<ExitCode()> run;
};

// The check on every argument that names a file to write: an empty path names no file, so it is
// a usage error before anything is read or written.
inline CLI::Validator NonEmptyPath() {
  return CLI::Validator(
      [](const std::string& path) {
        return path.empty() ? std::string("an empty path names no file") : std::string();
      },
      "", "");
}

Command AddInfoCommand(CLI::App& parent);   // info MAP [--json]
Command AddItemsCommand(CLI::App& parent);  // items MAP [--catalogue INI] [--json]
Command AddSetCommand(CLI::App& parent);    // set MAP -o OUT [--compress] [--catalogue INI] EDIT...
Command AddExpandCommand(CLI::App& parent);    // expand IN OUT
Command AddCompressCommand(CLI::App& parent);  // compress IN OUT
Command AddCheckCommand(CLI::App& parent);     // check INI [--map MAP] [--json]
Command AddFindCommand(CLI::App& parent);   // find MAP ID... [--aligned] [--catalogue INI] [--json]
Command AddDiffCommand(CLI::App& parent);   // diff A B [--catalogue INI] [--json]
Command AddPatchCommand(CLI::App& parent);  // patch make|apply|show|check ...

}  // namespace orvane::cli
