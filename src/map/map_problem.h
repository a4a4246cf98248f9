// A failure on its way out of a load or a save, shared by the load, the saves and nothing else.
// Internal to the library. The functions return it rather than the outcome so that the detail a
// caller sees and the fixed text derived from it can never disagree.
#pragma once

#include <cstdint>
#include <string>

#include "map/map_io.h"
#include "platform/platform.h"

namespace orvane {

// A failure on its way out of a load or a save; reason None is success.
struct Problem {
  MapFailure reason = MapFailure::None;
  platform::ErrorCode code = platform::kNoErrorCode;
  std::uint64_t figure = 0;
  std::uint64_t headerBodyLength = 0;  // see MapFailureDetail
  std::uint64_t fileBodyLength = 0;
  bool Failed() const { return reason != MapFailure::None; }
};

inline Problem Fail(MapFailure reason, platform::ErrorCode code = platform::kNoErrorCode,
                    std::uint64_t figure = 0) {
  return Problem{reason, code, figure};
}

// The detail a caller is given for `problem` met at `path`; `target` is a save's real target.
inline MapFailureDetail DetailOf(const Problem& problem, const std::string& path,
                                 const std::string& target = {}) {
  MapFailureDetail detail;
  detail.reason = problem.reason;
  detail.systemError = problem.code;
  detail.path = path;
  if (target != path)
    detail.target = target;
  detail.figure = problem.figure;
  detail.headerBodyLength = problem.headerBodyLength;
  detail.fileBodyLength = problem.fileBodyLength;
  return detail;
}

}  // namespace orvane
