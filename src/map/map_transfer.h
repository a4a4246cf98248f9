// What the map library's reads and writes of a file share: the piece size, the magic check and
// the preparation of a large new block. Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

#include "map/map_image.h"
#include "map/map_pieces.h"

namespace orvane {

// The piece size for a transfer of `total` bytes.
inline std::uint32_t PieceFor(std::uint64_t total) {
  return total >= kMapIoLargeTransfer ? kMapIoLargeChunk : kMapIoChunk;
}

inline bool HasMagic(const std::uint8_t* header) {
  return std::memcmp(header, kMapMagic.data(), kMapMagic.size()) == 0;
}

// Has the system map large new blocks on a helper thread while this one reads or expands into
// them: on a block of hundreds of MiB, taking its pages one fault at a time costs as much as the
// expansion. Only a hint, so a helper that cannot be started is no failure. The destructor joins
// the helper, so the object must go before the blocks it names.
class BlockPreparer {
 public:
  BlockPreparer(void* first, std::size_t firstLength, void* second = nullptr,
                std::size_t secondLength = 0);
  ~BlockPreparer();
  BlockPreparer(const BlockPreparer&) = delete;
  BlockPreparer& operator=(const BlockPreparer&) = delete;

 private:
  std::thread m_oThread;
};

}  // namespace orvane
