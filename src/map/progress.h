// The one progress callback of the core's long transfers (loads, saves, compression).
#pragma once

#include <cstdint>
#include <functional>

namespace orvane {

// Reports how far a long transfer has come: `done` of `total` units (bytes of the body). It may be
// called from any one thread the work runs on, never from two at once; it must not throw.
using ProgressFn = std::function<void(std::uint64_t done, std::uint64_t total)>;

}  // namespace orvane
