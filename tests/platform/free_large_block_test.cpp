// FreeLargeBlock hands a block's pages back in parts on several threads before freeing it. A
// part that reached past the block would discard another allocation's bytes, so the parts are
// checked to cover the block exactly, each byte once, whatever the processors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "support/forwarding_platform.h"

namespace orvane {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

class DiscardRecorder : public test::ForwardingPlatform {
 public:
  unsigned m_nProcessors = 1;
  bool m_bDiscards = true;
  std::mutex m_oMutex;
  std::vector<std::pair<std::uintptr_t, std::size_t>> m_vParts;
  std::vector<std::thread::id> m_vThreads;

  unsigned UsableProcessors() override { return m_nProcessors; }
  bool DiscardsLargeBlocks() override { return m_bDiscards; }
  void DiscardLargeBlock(void* block, std::size_t length) override {
    const std::lock_guard<std::mutex> lock(m_oMutex);
    m_vParts.emplace_back(reinterpret_cast<std::uintptr_t>(block), length);
    m_vThreads.push_back(std::this_thread::get_id());
  }
};

TEST(FreeLargeBlock, ThePartsCoverTheBlockExactlyOnSeveralThreads) {
  struct Case {
    std::size_t length;
    unsigned processors;
    std::size_t parts;  // 0: freed without a part handed back
  };
  const Case cases[] = {
      {32 * kMiB - 1, 15, 0},     // small enough for std::free alone
      {32 * kMiB, 1, 1},          // one processor: the caller's thread alone
      {32 * kMiB, 15, 2},         // no part shorter than 16 MiB
      {100 * kMiB + 3, 3, 3},     // an odd length: the last part takes the rest
      {278 * kMiB, 15, 8},        // no more than eight threads
      {278 * kMiB + 4093, 8, 8},  // a length that is no multiple of a page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " bytes, " << c.processors << " processors");
    DiscardRecorder recorder;
    recorder.m_nProcessors = c.processors;
    const platform::ScopedPlatform installed(recorder);
    // Never touched: the pages are only reserved, and the recorder discards nothing.
    void* block = std::malloc(c.length);
    ASSERT_NE(block, nullptr);
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    platform::FreeLargeBlock(block, c.length);

    ASSERT_EQ(recorder.m_vParts.size(), c.parts);
    if (c.parts == 0)
      continue;
    std::vector<std::pair<std::uintptr_t, std::size_t>> parts = recorder.m_vParts;
    std::sort(parts.begin(), parts.end());
    std::uintptr_t next = start;
    for (const auto& [at, length] : parts) {
      EXPECT_EQ(at, next);
      EXPECT_GE(length, 16 * kMiB);
      next = at + length;
    }
    EXPECT_EQ(next, start + c.length);
    std::vector<std::thread::id> threads = recorder.m_vThreads;
    std::sort(threads.begin(), threads.end());
    EXPECT_EQ(std::unique(threads.begin(), threads.end()) - threads.begin(),
              static_cast<std::ptrdiff_t>(c.parts));
  }
}

// No part is handed back for a null block, nor where the system takes no such hint (no thread
// is started for nothing).
TEST(FreeLargeBlock, NothingIsHandedBackForANullBlockOrASystemThatTakesNoHint) {
  DiscardRecorder recorder;
  recorder.m_nProcessors = 4;
  const platform::ScopedPlatform installed(recorder);
  platform::FreeLargeBlock(nullptr, 64 * kMiB);
  EXPECT_TRUE(recorder.m_vParts.empty());
  recorder.m_bDiscards = false;
  platform::FreeLargeBlock(std::malloc(64 * kMiB), 64 * kMiB);
  EXPECT_TRUE(recorder.m_vParts.empty());
}

}  // namespace
}  // namespace orvane
