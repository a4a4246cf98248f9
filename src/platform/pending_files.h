// The temporary files of saves under way, listed so that RemovePendingReplacements can delete
// them when the process is interrupted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace orvane::platform {

// A fixed table of plain characters. A signal handler (POSIX) or a console control handler on a
// thread of its own (Windows) may read it at any moment. So a slot is published (kReady) only
// after its path is whole, and it is taken back before the path may change. A path too
// long for a slot is not listed; its save still removes it on failure. Constant-initialised, so
// it is usable before any constructor has run.
template <typename Char, std::size_t kChars, std::size_t kSlots = 16>
class PendingFiles {
 public:
  void Add(std::basic_string_view<Char> path) {
    if (path.size() >= kChars)
      return;
    for (Slot& slot : m_vSlots) {
      int expected = kFree;
      if (slot.state.compare_exchange_strong(expected, kFilling)) {
        std::memcpy(slot.path, path.data(), path.size() * sizeof(Char));
        slot.path[path.size()] = Char{};
        slot.state.store(kReady);
        return;
      }
    }
  }

  void Drop(std::basic_string_view<Char> path) {
    for (Slot& slot : m_vSlots) {
      int expected = kReady;
      if (slot.state.load() == kReady && path == std::basic_string_view<Char>(slot.path) &&
          slot.state.compare_exchange_strong(expected, kFilling)) {
        slot.state.store(kFree);
        return;
      }
    }
  }

  // Calls `remove` with each listed path, NUL-terminated. Async-signal-safe when `remove` is.
  template <typename Remove>
  void RemoveAll(Remove remove) noexcept {
    for (Slot& slot : m_vSlots) {
      if (slot.state.load() == kReady)
        remove(slot.path);
    }
  }

 private:
  enum SlotState : int { kFree, kFilling, kReady };
  struct Slot {
    std::atomic<int> state{kFree};
    Char path[kChars] = {};
  };
  Slot m_vSlots[kSlots];
};

}  // namespace orvane::platform
