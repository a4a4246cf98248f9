// A plain map compressed while it is still being read from its file.
//
// A load followed by a compressed save reads the whole file before the first block is coded; for
// a map of hundreds of MiB that read is a large part of the whole. Here a helper thread reads the
// file into the image piece by piece and publishes each piece to the compressor (a DeflateFeed),
// which codes every block as soon as it and the 32 KiB before it are in. The file is read through
// the platform layer with the same pieces and yields as a load. Edits to make on the way (a
// command's writes) are applied to each piece before the compressor may see it. Only what a face
// that holds no image needs: the window saves the image it holds.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "map/map_image.h"
#include "map/map_io.h"
#include "map/parallel_deflate.h"

namespace orvane {

// A big-endian dword to write at an image offset, as MapImage::WriteMapDword does.
struct DwordPatch {
  std::uint32_t offset = 0;
  std::uint32_t value = 0;
};

enum class StreamOpen {
  Plain,    // a plain map whose header is read; the rest may be streamed
  NotPlain  // compressed, refused or unreadable: load it the ordinary way (which reports why)
};

enum class StreamSave {
  Saved,   // the file at the target is the compressed map, edits applied
  Failed,  // the read or the save failed; the target is as it was and no temporary file remains
};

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

  // The image being filled: only its header and size may be used before SaveCompressed.
  const MapImage& Image() const { return m_image; }

  // SaveCompressed: reads the rest of the opened file on a helper thread while it saves the map
  // compressed to `path` exactly as SaveCompressedMapFileWith(image, path, options) would once
  // the file was loaded and `patches` written in order. Failed when a read fails, the file
  // turns out shorter than it was, or the save fails for any reason; the target is then as it
  // was. Call once, after Open gave Plain. `options.feed` is replaced by the stream's own.
  StreamSave SaveCompressed(const std::string& path, const std::vector<DwordPatch>& patches,
                            DeflateOptions options = {}, const ProgressFn& progress = {});

  // Lets go of the image and the file (after SaveCompressed, before trying another way).
  void Release();

 private:
  void ReadRest(const std::vector<DwordPatch>& patches);

  MapImage m_image;
  platform::FileHandle m_hFile = platform::kNoFile;
  std::uint32_t m_nRead = 0;  // bytes of the file in the image so far
  DeflateFeed m_feed;
  bool m_bReadFailed = false;
  std::thread m_reader;
};

}  // namespace orvane
