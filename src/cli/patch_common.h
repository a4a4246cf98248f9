// What the patch subcommands share: reading patch files with their errors said, and the words
// and JSON for a run of ApplyPatches, which `apply`, `apply --dry-run` and `check` all report.
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_code.h"
#include "map/patch_apply.h"
#include "map/patch_file.h"

namespace orvane::cli {

// ReadPatches: reads every file of `paths` into `patches`, in order. Each file that cannot be
// read or is no sound patch is said on standard error ("PATCH:LINE: KEY: message"); Failed when
// any was.
ExitCode ReadPatches(const std::vector<std::string>& paths, std::vector<Patch>& patches);

struct PatchRunOptions {
  std::string map;
  std::vector<std::string> patches;
  std::string out;  // empty: write nothing (a dry run)
  bool compress = false;
  bool reverse = false;
  bool json = false;
};

// KnownSameFile: true when `a` and `b` are known to name one file, under any names (a link to
// it included); false when either names no file or the system cannot tell.
bool KnownSameFile(const std::string& a, const std::string& b);

// RunPatches: loads the map, reads the patches, judges them and, when `options.out` names a file
// and nothing conflicts, applies them and saves. Conflicts on standard error, each with the
// patch, the offset, the label, what the place holds and what the patch expected; the summary per
// patch on standard error; a dry run lists every change on standard output; --json one object.
ExitCode RunPatches(const PatchRunOptions& options);

// The four subcommands of `patch`, one file each.
Command AddPatchMakeCommand(CLI::App& patch);   // make ORIGINAL EDITED -o PATCH [...]
Command AddPatchApplyCommand(CLI::App& patch);  // apply MAP PATCH... -o OUT [...]
Command AddPatchShowCommand(CLI::App& patch);   // show PATCH [--json]
Command AddPatchCheckCommand(CLI::App& patch);  // check MAP PATCH...

}  // namespace orvane::cli
