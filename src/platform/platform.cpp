#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace orvane::platform {
namespace {
// Atomic because the parallel compressor's writer may read it from a worker thread.
std::atomic<Platform*> g_pInstalled{nullptr};
}  // namespace

unsigned Platform::UsableProcessors() {
  return std::max(1u, std::thread::hardware_concurrency());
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
