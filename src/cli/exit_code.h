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

// What `diff --exit-code` and `find --exit-code` answer by the status, as diff(1) and grep(1)
// do: diff whether the maps are the same, find whether anything was found.
enum class Answer { Yes, No };

// The status under --exit-code: 0 for Yes, 1 for No, once the command was done; 2 when it
// failed or was not understood, so that a failure never reads as an answer.
inline int AnswerStatus(ExitCode code, Answer answer) {
  if (code != ExitCode::Success)
    return 2;
  return answer == Answer::Yes ? 0 : 1;
}

}  // namespace orvane::cli
