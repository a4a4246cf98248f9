// patch check MAP PATCH...: what `patch apply --dry-run` says; exit 0 when the patches would
// apply cleanly, 1 when they would not.
#include <memory>

#include "cli/commands.h"
#include "cli/patch_common.h"

namespace orvane::cli {

Command AddPatchCheckCommand(CLI::App& patch) {
  auto options = std::make_shared<PatchRunOptions>();
  CLI::App* app = patch.add_subcommand(
      "check", "Say whether patches would apply cleanly to a map, and what each change meets");
  app->add_option("MAP", options->map, "the map to check the patches against")
      ->required()
      ->check(NonEmptyPath());
  app->add_option("PATCH", options->patches, "the patch files, in the order they would apply")
      ->required()
      ->check(NonEmptyPath());
  return {app, [options] { return RunPatches(*options); }};
}

}  // namespace orvane::cli
