// The preparation of a large new block, shared by the load and the streamed load. A helper thread
// is only a hint to the system, so one that cannot be started is silently done without.
#include <system_error>
#include <thread>

#include "map/map_transfer.h"
#include "platform/platform.h"

namespace orvane {

BlockPreparer::BlockPreparer(void* first, std::size_t firstLength, void* second,
                             std::size_t secondLength) {
  if (firstLength + secondLength < kMapIoLargeTransfer)
    return;
  platform::Platform& os = platform::Os();
  try {
    m_oThread = std::thread([&os, first, firstLength, second, secondLength] {
      if (first != nullptr)
        os.PrepareLargeBlock(first, firstLength);
      if (second != nullptr)
        os.PrepareLargeBlock(second, secondLength);
    });
  } catch (const std::system_error&) {
  }
}

BlockPreparer::~BlockPreparer() {
  if (m_oThread.joinable())
    m_oThread.join();
}

}  // namespace orvane
