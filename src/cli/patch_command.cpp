// patch make|apply|show|check: mods carried as patch files (map/patch_file.h). This file only
// gathers the four subcommands, each in a file of its own, and runs the one chosen.
#include <memory>
#include <vector>

#include "cli/commands.h"
#include "cli/patch_common.h"

namespace orvane::cli {

Command AddPatchCommand(CLI::App& parent) {
  CLI::App* app = parent.add_subcommand(
      "patch", "Make, show, check and apply patch files: a map's edits without the map");
  app->require_subcommand(1);
  auto commands = std::make_shared<std::vector<Command>>(
      std::vector<Command>{AddPatchMakeCommand(*app), AddPatchApplyCommand(*app),
                           AddPatchShowCommand(*app), AddPatchCheckCommand(*app)});
  return {app, [commands] {
            for (const Command& command : *commands) {
              if (command.app->parsed())
                return command.run();
            }
            return ExitCode::Usage;  // require_subcommand makes CLI11 refuse this first
          }};
}

}  // namespace orvane::cli
