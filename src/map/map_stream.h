// A plain map compressed while it is still being read from its file.
//
// A load followed by a compressed save reads the whole file before the first block is coded; for
// a map of hundreds of MiB that read is a large part of the whole. Here a helper thread reads the
// file block by block into a bounded ring of reusable slots that the compressor hands out (a
// DeflateFeed of blocks), which codes every block as soon as it is in; the body is never held
// whole, unless no helper thread can be had. The file is read through the platform layer with
// pieces no larger than a load's and a yield after each. Edits to make on the way (a command's
// writes) are applied to each piece before the compressor may see it. Only a face that holds no
// image needs this; the window saves the image it holds. A failure carries the same detail as a
// failed load or save. A face reports it as it reports those, and never tries again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "map/map_edit.h"
#include "map/map_image.h"
#include "map/map_io.h"
#include "map/parallel_deflate.h"

namespace orvane {

enum class StreamOpen {
  Plain,    // a plain map whose header is read; the rest may be streamed
  NotPlain  // compressed, refused or unreadable: load it the ordinary way (which reports why)
};

// On every outcome but Saved the target is as it was and no temporary file remains.
enum class StreamSave {
  Saved,       // the file at the target is the compressed map, edits applied
  ReadFailed,  // reading the opened file failed: the failure detail is a load's (LoadResultFor)
  SaveFailed,  // the save failed: the failure detail is the save's (SaveResultFor)
};

// MayStreamInto: false when `target` is `source` itself (the same file under any name, a link to
// it included), or when that cannot be ruled out. Some systems cannot replace a file held open for
// reading, so such a save goes the ordinary way: load, then save. True when `target` is another
// file or no file yet.
bool MayStreamInto(const std::string& source, const std::string& target);

class PlainMapStream {
 public:
  PlainMapStream() = default;
  ~PlainMapStream();  // waits for the reader, if it runs
  PlainMapStream(const PlainMapStream&) = delete;
  PlainMapStream& operator=(const PlainMapStream&) = delete;

  // Open: opens `path` and reads its first piece, which holds the header. Plain when LoadMapFile
  // would load the file as a plain map (the magic, under 4 GiB, a header whose expanded length is
  // not above the file's length). Then Image() has the file's length and its header; the bytes
  // after the first piece are not read yet.
  StreamOpen Open(const std::string& path);

  // The opened map: only its header and size may be used (its body is not read into it).
  const MapImage& Image() const { return m_oImage; }

  // SaveCompressed: saves the map compressed to `path` while a helper thread reads the rest of
  // the opened file. The file written is exactly the one SaveCompressedMapFileWith(image, path,
  // options) would write after a whole load with each edit's `after` written in order
  // (WriteEditsInto). ReadFailed when a read fails or the file turns out shorter than it was:
  // `report->failure` then says so as LoadMapFile would, naming the opened file. SaveFailed when
  // the save fails for any other reason: `report` is then what SaveCompressedMapFileWith tells.
  // Call once, after Open gave Plain. `options.feed` is replaced by the stream's own.
  StreamSave SaveCompressed(const std::string& path, const std::vector<MapEdit>& edits,
                            DeflateOptions options = {}, const ProgressFn& progress = {},
                            MapSaveReport* report = nullptr);

  // Lets go of the image and the file (after SaveCompressed, before trying another way).
  void Release();

 private:
  // One read of at most `want` bytes into `into`; false (the failure kept, the feed abandoned)
  // when it failed or the file ended.
  bool ReadPiece(std::uint8_t* into, std::uint32_t want, std::uint32_t* delivered);
  // The rest of the file into the feed's ring, block by block.
  void ReadIntoRing(const std::vector<MapEdit>& edits);
  // The rest of the file into the image: the way without a reader thread.
  void ReadRest(const std::vector<MapEdit>& edits);

  MapImage m_oImage;
  std::string m_strPath;  // the opened file
  platform::FileHandle m_hFile = platform::kNoFile;
  std::uint32_t m_nRead = 0;           // bytes of the file read so far
  std::optional<DeflateFeed> m_oFeed;  // made by SaveCompressed
  // Why the reader stopped early; reason None while it has not failed.
  MapFailureDetail m_oReadFailure;
  std::thread m_oReader;
};

}  // namespace orvane
