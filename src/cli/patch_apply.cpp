// patch apply MAP PATCH... -o OUT [--compress] [--reverse] [--dry-run] [--json]
//
// The patches are judged in the order given, each against the map as the ones before it leave
// it, and OUT is written only when none conflicts. OUT is written by the same atomic save as
// every other command, plain unless --compress; OUT may be MAP.
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/patch_common.h"

namespace orvane::cli {

Command AddPatchApplyCommand(CLI::App& patch) {
  auto options = std::make_shared<PatchRunOptions>();
  auto out = std::make_shared<std::optional<std::string>>();
  auto dryRun = std::make_shared<bool>(false);
  CLI::App* app = patch.add_subcommand(
      "apply", "Apply patches to a map and save it to OUT; nothing is written on a conflict");
  app->add_option("MAP", options->map, "the map to apply the patches to")
      ->required()
      ->check(NonEmptyPath());
  app->add_option("PATCH", options->patches, "the patch files, applied in order")
      ->required()
      ->check(NonEmptyPath());
  app->add_option("-o,--output", *out, "the file to write; may be MAP itself")
      ->check(NonEmptyPath());
  app->add_flag("--compress", options->compress, "save with the body compressed (default plain)");
  app->add_flag("--reverse", options->reverse,
                "take the patches back: each change's before and after swapped");
  app->add_flag("--dry-run", *dryRun, "say what would be done, write nothing");
  app->add_flag("--json", options->json, "print one JSON object with every change's state");
  app->callback([out, dryRun] {
    if (!*dryRun && !*out)
      throw CLI::RequiredError("--output (needed unless --dry-run)");
    if (*dryRun && *out)
      throw CLI::ExcludesError("--dry-run", "--output");
  });
  return {app, [options, out] {
            PatchRunOptions run = *options;
            run.out = out->value_or(std::string());
            return RunPatches(run);
          }};
}

}  // namespace orvane::cli
