// The reader of a plain map being compressed; see map_stream.h.
//
// The reader is the only writer of the image once it starts, and writes only bytes the compressor
// has not been told of: it publishes a piece (its length counted from the start of the body) only
// after the piece is read and patched, under the feed's lock, so what the compressor reads is
// final. A failure on either side abandons the feed, which ends the other side early.
#include "map/map_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "map/map_transfer.h"

namespace orvane {
namespace {

using platform::FileResult;
using platform::Os;

// Writes the bytes of `patches`, in order, that fall in [begin, end) of `data`: what writing each
// whole dword in order does to those bytes.
void ApplyPatches(std::uint8_t* data, std::uint32_t begin, std::uint32_t end,
                  const std::vector<DwordPatch>& patches) {
  for (const DwordPatch& patch : patches) {
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint64_t at = std::uint64_t{patch.offset} + k;
      if (at >= begin && at < end)
        data[at] = static_cast<std::uint8_t>(patch.value >> (24 - 8 * k));
    }
  }
}

}  // namespace

PlainMapStream::~PlainMapStream() {
  Release();
}

void PlainMapStream::Release() {
  if (m_reader.joinable()) {
    m_feed.Abandon();
    m_reader.join();
  }
  if (m_hFile != platform::kNoFile)
    Os().Close(m_hFile, nullptr);
  m_hFile = platform::kNoFile;
  m_image = MapImage();
}

StreamOpen PlainMapStream::Open(const std::string& path) {
  m_hFile = Os().OpenForRead(path, nullptr);
  if (m_hFile == platform::kNoFile)
    return StreamOpen::NotPlain;
  std::uint64_t fileLength = 0;
  if (Os().FileLength(m_hFile, &fileLength, nullptr) != FileResult::Ok ||
      fileLength < kMapHeaderSize || fileLength > std::numeric_limits<std::uint32_t>::max()) {
    return StreamOpen::NotPlain;
  }
  const auto length = static_cast<std::uint32_t>(fileLength);
  std::uint8_t first[kMapIoChunk];
  const std::uint32_t firstLength = std::min(length, kMapIoChunk);
  for (std::uint32_t count = 0; count < firstLength;) {
    std::uint32_t delivered = 0;
    if (Os().Read(m_hFile, first + count, firstLength - count, &delivered, nullptr) !=
            FileResult::Ok ||
        delivered == 0 || delivered > firstLength - count) {
      return StreamOpen::NotPlain;
    }
    count += delivered;
  }
  if (!HasMagic(first) || ReadLe32(first + kExpandedLengthOffset) > length) {
    return StreamOpen::NotPlain;
  }
  auto* block = static_cast<std::uint8_t*>(std::malloc(length));
  if (block == nullptr)
    return StreamOpen::NotPlain;
  std::memcpy(block, first, firstLength);
  m_image.Adopt(block, length);
  m_nRead = firstLength;
  return StreamOpen::Plain;
}

void PlainMapStream::ReadRest(const std::vector<DwordPatch>& patches) {
  std::uint8_t* data = m_image.Data();
  const std::uint32_t length = m_image.Size();
  const std::uint32_t piece = PieceFor(length);
  while (m_nRead < length) {
    if (m_feed.Abandoned())
      return;
    const std::uint32_t want = std::min(length - m_nRead, piece);
    std::uint32_t delivered = 0;
    if (Os().Read(m_hFile, data + m_nRead, want, &delivered, nullptr) != FileResult::Ok ||
        delivered == 0 || delivered > want) {
      m_bReadFailed = true;
      m_feed.Abandon();
      return;
    }
    ApplyPatches(data, m_nRead, m_nRead + delivered, patches);
    m_nRead += delivered;
    m_feed.Publish(m_nRead - kMapHeaderSize);
    Os().YieldProcessor();
  }
}

StreamSave PlainMapStream::SaveCompressed(const std::string& path,
                                          const std::vector<DwordPatch>& patches,
                                          DeflateOptions options, const ProgressFn& progress) {
  if (!m_image.IsLoaded() || m_reader.joinable())
    return StreamSave::Failed;
  // The first piece is in already; it is patched here, before the header is written.
  ApplyPatches(m_image.Data(), 0, m_nRead, patches);
  m_feed.Publish(m_nRead - kMapHeaderSize);
  // The system maps the rest of the image ahead of the reader, as a load has it do.
  const BlockPreparer prepare(m_image.Data() + m_nRead, m_image.Size() - m_nRead);
  try {
    m_reader = std::thread([this, &patches] { ReadRest(patches); });
  } catch (const std::system_error&) {
    ReadRest(patches);  // no thread to be had: read first, then compress
  }
  options.feed = &m_feed;
  const MapSaveResult saved = SaveCompressedMapFileWith(m_image, path, options, progress);
  if (m_reader.joinable()) {
    if (saved != MapSaveResult::Saved)
      m_feed.Abandon();
    m_reader.join();
  }
  return saved == MapSaveResult::Saved && !m_bReadFailed ? StreamSave::Saved : StreamSave::Failed;
}

}  // namespace orvane
