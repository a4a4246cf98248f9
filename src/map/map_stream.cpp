// The reader of a plain map being compressed; see map_stream.h.
//
// The body goes through a ring of block-sized slots that the compressor lays out in the feed
// (DeflateFeed's Blocks form), never through the image: faulting in an image of hundreds of MiB
// cost more system time than reading the file, and that time was taken from the compression. The
// image keeps the file's length so that its header and size answer as a loaded map's do; past its
// first piece it is address space the system never backs, unless no reader thread can be had.
// Then the file is read whole into the image first, as a load reads it, and compressed from there.
//
// The reader is the only writer of a slot it holds. It hands the slot over (Filled) only after the
// block is read and edited, so every byte the compressor reads is final. A failure on either side
// abandons the feed, which ends the other side early.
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
    m_oFeed->Abandon();
    m_oReader.join();
  }
  m_oFeed.reset();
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

bool PlainMapStream::ReadPiece(std::uint8_t* into, std::uint32_t want, std::uint32_t* delivered) {
  platform::FileError error;
  // The reasons a load gives for the same reads.
  if (Os().Read(m_hFile, into, want, delivered, &error) != FileResult::Ok)
    m_oReadFailure = {MapFailure::ReadFailed, error.code, m_strPath, {}, 0};
  else if (*delivered == 0)
    m_oReadFailure = {MapFailure::FileShrank, platform::kNoErrorCode, m_strPath, {}, 0};
  else if (*delivered > want)
    m_oReadFailure = {MapFailure::ReadFailed, platform::kNoErrorCode, m_strPath, {}, 0};
  if (m_oReadFailure.reason == MapFailure::None)
    return true;
  m_oFeed->Abandon();
  return false;
}

void PlainMapStream::ReadRest(const std::vector<MapEdit>& edits) {
  std::uint8_t* data = m_oImage.Data();
  const std::uint32_t length = m_oImage.Size();
  const std::uint32_t piece = PieceFor(length);
  while (m_nRead < length) {
    if (m_oFeed->Abandoned())
      return;
    const std::uint32_t want = std::min(length - m_nRead, piece);
    std::uint32_t delivered = 0;
    if (!ReadPiece(data + m_nRead, want, &delivered))
      return;
    WriteEditsInto(data, m_nRead, m_nRead + delivered, edits);
    m_nRead += delivered;
    m_oFeed->Publish(m_nRead - kMapHeaderSize);
    Os().YieldProcessor();
  }
}

void PlainMapStream::ReadIntoRing(const std::vector<MapEdit>& edits) {
  const std::uint32_t piece = PieceFor(m_oImage.Size());
  const std::uint32_t blocks = m_oFeed->Blocks();
  for (std::uint32_t block = 0; block < blocks; ++block) {
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
    std::uint8_t* slot = m_oFeed->SlotFor(block, &begin, &size);
    if (slot == nullptr)
      return;
    const std::uint32_t at = kMapHeaderSize + begin;  // the slot's first byte in the image
    std::uint32_t filled = 0;
    if (at < m_nRead) {
      // Read with the header, and edited then.
      filled = std::min(size, m_nRead - at);
      std::memcpy(slot, m_oImage.Data() + at, filled);
    }
    while (filled < size) {
      const std::uint32_t want = std::min(size - filled, piece);
      std::uint32_t delivered = 0;
      if (!ReadPiece(slot + filled, want, &delivered))
        return;
      WriteEditsIntoPiece(slot + filled, at + filled, delivered, edits);
      filled += delivered;
      m_nRead += delivered;
      Os().YieldProcessor();
    }
    m_oFeed->Filled(block);
  }
}

StreamSave PlainMapStream::SaveCompressed(const std::string& path,
                                          const std::vector<MapEdit>& edits, DeflateOptions options,
                                          const ProgressFn& progress, MapSaveReport* report) {
  MapSaveReport own;
  MapSaveReport& told = report != nullptr ? *report : own;
  told = MapSaveReport();
  if (!m_oImage.IsLoaded() || m_oFeed.has_value()) {
    // Not opened, or saved once already: nothing is read, so the file cannot be.
    told.failure = {MapFailure::ReadFailed, platform::kNoErrorCode, m_strPath, {}, 0};
    return StreamSave::ReadFailed;
  }
  // The first piece is in already; its edits are made here, before the header is written.
  WriteEditsInto(m_oImage.Data(), 0, m_nRead, edits);
  m_oFeed.emplace(FeedForm::Blocks);
  try {
    m_oReader = std::thread([this, &edits] { ReadIntoRing(edits); });
  } catch (const std::system_error&) {
    // No thread to be had: read the file whole, as a load does, then compress the image.
    m_oFeed.emplace(FeedForm::WholeBody);
    m_oFeed->Publish(m_nRead - kMapHeaderSize);
    {
      // The system maps the rest of the image ahead of the reader, as a load has it do.
      const BlockPreparer prepare(m_oImage.Data() + m_nRead, m_oImage.Size() - m_nRead);
      ReadRest(edits);
    }
  }
  options.feed = &*m_oFeed;
  const MapSaveResult saved = SaveCompressedMapFileWith(m_oImage, path, options, progress, &told);
  if (m_oReader.joinable()) {
    if (saved != MapSaveResult::Saved)
      m_oFeed->Abandon();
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
