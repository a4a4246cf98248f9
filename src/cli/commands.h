// The subcommands. Each adds itself to the parser with its own options and hands back the
// function that runs it once the command line has been parsed; main() runs the one that was
// chosen. One file per subcommand keeps each command's exact form in one place.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>

#include "cli/exit_code.h"

namespace orvane::cli {

struct Command {
  CLI::App* app = nullptr;
  std::function<ExitCode()> run;
};

Command AddInfoCommand(CLI::App& parent);   // info MAP [--json]
Command AddItemsCommand(CLI::App& parent);  // items MAP [--catalogue INI] [--json]
Command AddSetCommand(CLI::App& parent);    // set MAP -o OUT [--compress] [--catalogue INI] EDIT...
Command AddExpandCommand(CLI::App& parent);    // expand IN OUT
Command AddCompressCommand(CLI::App& parent);  // compress IN OUT
Command AddCheckCommand(CLI::App& parent);     // check INI [--map MAP] [--json]
Command AddFindCommand(CLI::App& parent);  // find MAP ID... [--aligned] [--catalogue INI] [--json]
Command AddDiffCommand(CLI::App& parent);  // diff A B [--catalogue INI] [--json]

}  // namespace orvane::cli
