// The tool's exit status: scripts branch on it, so there are exactly three and they never move.
#pragma once

namespace orvane::cli {

enum class ExitCode : int {
  Success = 0,  // the operation was done
  Failed = 1,   // the operation failed and nothing was written
  Usage = 2,    // the command line was not understood; nothing was done
};

inline int ToStatus(ExitCode code) {
  return static_cast<int>(code);
}

}  // namespace orvane::cli
