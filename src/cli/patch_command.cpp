// patch make|apply|show|check: mods carried as patch files (map/patch_file.h). This file only
// gathers the four subcommands, each in a file of its own, and runs the one chosen.
#include <memory>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/patch_common.h"

namespace orvane::cli {

Command AddPatchCommand(CLI::App& parent) {
  CLI::App* app = parent.add_subcommand(
      "patch", "Make, show, check and apply patch files: a map's edits without the map");
  // At most one command; that there is one is checked when it runs, so a stray word is reported
  // as that word, not as a missing command.
  app->require_subcommand(0, 1);
  auto commands = std::make_shared<std::vector<Command>>(
      std::vector<Command>{AddPatchMakeCommand(*app), AddPatchApplyCommand(*app),
                           AddPatchShowCommand(*app), AddPatchCheckCommand(*app)});
  return {app, [commands] {
            for (const Command& command : *commands) {
              if (command.app->parsed())
                return command.run();
            }
            Diagnose("a command is required: make, apply, show or check");
            Diagnose("see 'orvane-cli patch --help'");
            return ExitCode::Usage;
          }};
}

}  // namespace orvane::cli
