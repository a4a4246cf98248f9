#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

namespace orvane::platform {
namespace {
// Atomic because the parallel compressor's writer may read it from a worker thread.
std::atomic<Platform*> g_pInstalled{nullptr};
}  // namespace

unsigned Platform::UsableProcessors() {
  return std::max(1u, std::thread::hardware_concurrency());
}

void FreeLargeBlock(void* block, std::size_t length) noexcept {
  // Below this one thread frees a block as fast as several could be started, and no part is
  // shorter than half of it. Past 8 threads the system's own locks leave nothing to gain.
  constexpr std::size_t kLeast = 32 * 1024 * 1024;
  constexpr unsigned kMostThreads = 8;
  Platform& os = Os();
  if (block != nullptr && length >= kLeast && os.DiscardsLargeBlocks()) {
    const auto threads = static_cast<unsigned>(
        std::min<std::size_t>({os.UsableProcessors(), kMostThreads, length / (kLeast / 2)}));
    const std::size_t part = length / std::max(threads, 1u);
    auto* const bytes = static_cast<std::uint8_t*>(block);
    // Helpers take the parts from the last down; the caller's thread takes what none took.
    std::size_t mine = length;
    std::vector<std::thread> helpers;
    try {
      helpers.reserve(threads);
      for (unsigned i = threads; i-- > 1;) {
        const std::size_t at = i * part;
        const std::size_t count = mine - at;
        helpers.emplace_back([&os, bytes, at, count] { os.DiscardLargeBlock(bytes + at, count); });
        mine = at;
      }
    } catch (const std::exception&) {
      // A thread that could not be started leaves its part to this one.
    }
    os.DiscardLargeBlock(bytes, mine);
    for (std::thread& helper : helpers)
      helper.join();
  }
  std::free(block);
}

Platform& Os() {
  Platform* installed = g_pInstalled.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : NativeOs();
}

ScopedPlatform::ScopedPlatform(Platform& platform)
    : m_pPrevious(g_pInstalled.exchange(&platform, std::memory_order_acq_rel)) {}

ScopedPlatform::~ScopedPlatform() {
  g_pInstalled.store(m_pPrevious, std::memory_order_release);
}

}  // namespace orvane::platform
