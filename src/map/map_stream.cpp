// The reader of a plain map being compressed; see map_stream.h.
//
// Once the reader starts, it is the only writer of the image. It writes only bytes the compressor
// has not been told of. It publishes a piece, as its length counted from the start of the body,
// under the feed's lock and only after the piece is read and edited. So every byte the compressor
// reads is final. A failure on either side abandons the feed, which ends the other side early.
#include "map/map_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "map/map_transfer.h"

namespace orvane {

using platform::FileResult;
using platform::Os;

bool MayStreamInto(const std::string& source, const std::string& target) {
  platform::FileStamp targetStamp;
  if (Os().StatFile(target, &targetStamp) != FileResult::Ok)
    return true;  // nothing there to replace (a target that cannot be made fails in the save)
  platform::FileStamp sourceStamp;
  if (Os().StatFile(source, &sourceStamp) != FileResult::Ok)
    return false;
  const auto known = [](const platform::FileStamp& stamp) {
    return stamp.device != 0 || stamp.inode != 0;
  };
  if (!known(sourceStamp) || !known(targetStamp))
    return false;
  return sourceStamp.device != targetStamp.device || sourceStamp.inode != targetStamp.inode;
}

PlainMapStream::~PlainMapStream() {
  Release();
}

void PlainMapStream::Release() {
  if (m_oReader.joinable()) {
    m_oFeed.Abandon();
    m_oReader.join();
  }
  if (m_hFile != platform::kNoFile)
    Os().Close(m_hFile, nullptr);
  m_hFile = platform::kNoFile;
  m_oImage = MapImage();
}

StreamOpen PlainMapStream::Open(const std::string& path) {
  m_strPath = path;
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
  m_oImage.Adopt(block, length);
  m_nRead = firstLength;
  return StreamOpen::Plain;
}

void PlainMapStream::ReadRest(const std::vector<MapEdit>& edits) {
  std::uint8_t* data = m_oImage.Data();
  const std::uint32_t length = m_oImage.Size();
  const std::uint32_t piece = PieceFor(length);
  while (m_nRead < length) {
    if (m_oFeed.Abandoned())
      return;
    const std::uint32_t want = std::min(length - m_nRead, piece);
    std::uint32_t delivered = 0;
    platform::FileError error;
    // The reasons a load gives for the same reads.
    if (Os().Read(m_hFile, data + m_nRead, want, &delivered, &error) != FileResult::Ok)
      m_oReadFailure = {MapFailure::ReadFailed, error.code, m_strPath, {}, 0};
    else if (delivered == 0)
      m_oReadFailure = {MapFailure::FileShrank, platform::kNoErrorCode, m_strPath, {}, 0};
    else if (delivered > want)
      m_oReadFailure = {MapFailure::ReadFailed, platform::kNoErrorCode, m_strPath, {}, 0};
    if (m_oReadFailure.reason != MapFailure::None) {
      m_oFeed.Abandon();
      return;
    }
    WriteEditsInto(data, m_nRead, m_nRead + delivered, edits);
    m_nRead += delivered;
    m_oFeed.Publish(m_nRead - kMapHeaderSize);
    Os().YieldProcessor();
  }
}

StreamSave PlainMapStream::SaveCompressed(const std::string& path,
                                          const std::vector<MapEdit>& edits, DeflateOptions options,
                                          const ProgressFn& progress, MapSaveReport* report) {
  MapSaveReport own;
  MapSaveReport& told = report != nullptr ? *report : own;
  told = MapSaveReport();
  if (!m_oImage.IsLoaded() || m_oReader.joinable()) {
    // Not opened, or saved once already: nothing is read, so the file cannot be.
    told.failure = {MapFailure::ReadFailed, platform::kNoErrorCode, m_strPath, {}, 0};
    return StreamSave::ReadFailed;
  }
  // The first piece is in already; its edits are made here, before the header is written.
  WriteEditsInto(m_oImage.Data(), 0, m_nRead, edits);
  m_oFeed.Publish(m_nRead - kMapHeaderSize);
  // The system maps the rest of the image ahead of the reader, as a load has it do.
  const BlockPreparer prepare(m_oImage.Data() + m_nRead, m_oImage.Size() - m_nRead);
  try {
    m_oReader = std::thread([this, &edits] { ReadRest(edits); });
  } catch (const std::system_error&) {
    ReadRest(edits);  // no thread to be had: read first, then compress
  }
  options.feed = &m_oFeed;
  const MapSaveResult saved = SaveCompressedMapFileWith(m_oImage, path, options, progress, &told);
  if (m_oReader.joinable()) {
    if (saved != MapSaveResult::Saved)
      m_oFeed.Abandon();
    m_oReader.join();
  }
  // A failed read abandons the feed, which fails the save as well: the read is the cause.
  if (m_oReadFailure.reason != MapFailure::None) {
    told = MapSaveReport();
    told.failure = m_oReadFailure;
    return StreamSave::ReadFailed;
  }
  return saved == MapSaveResult::Saved ? StreamSave::Saved : StreamSave::SaveFailed;
}

}  // namespace orvane
