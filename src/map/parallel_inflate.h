// Expanding on several cores a zlib stream made of independent blocks, as Orvane's compressed
// saves are (map/parallel_deflate.h).
//
// Such a stream is cut, after every block of the writer, by an empty stored block (`00 00 FF FF`
// on a byte boundary), and no block refers to bytes before it. The writer's blocks all expand to
// the same length but the last. So the expansion takes every place that follows `00 00 FF FF` as
// a candidate start, expands the first piece to learn that length, then expands every other piece
// at once, each straight into its place in the image as if all pieces before it had that length.
//
// Nothing is taken on trust, since any file may hold such bytes. A split is accepted only when
// all of these hold. Every piece but the last is expanded from a start already proven real; the
// first starts at the stream's start. Each such piece reads up to exactly the next candidate,
// stops there at a block boundary outside the stream's last block, and expands to exactly the
// length assumed. The last piece ends the stream. The Adler-32 combined from the pieces equals
// the stream's own. A piece expanded
// without the bytes before it fails if it refers to them. When anything fails, the split is
// refused and the caller expands the stream one after another as before, which gives the same
// image or the same reason a stream written by anything else gets.
//
// Where a piece's reading stops, zlib tells exactly (its state after the last byte), but zlib
// takes more than twice libdeflate's time. libdeflate cannot stop at a block that is not the
// last, so a piece is handed to it followed by a last stored block of its own: 32 bytes drawn at
// random for each stream. libdeflate ends exactly after that block, with those 32 bytes as the
// last it wrote, when the piece's reading ended at a block boundary there. A reading that did not
// end there (a marker inside a block) goes on into the appended bytes as that block's data: a
// stored block copies them, header and all, which the check sees; a Huffman block would have to
// decode bits it could not know beforehand into exactly those 32 bytes and end with them. A real
// last block inside the piece ends libdeflate early, and a reference before the piece fails it.
//
// A map's body may also be split as it is read (ExpandIndependentBlocksFrom): each piece is handed
// to a worker as soon as the next candidate has arrived, so the read and the expansion overlap and
// no more than a window of the body is held at once. The rules for accepting the split are the
// same, checked in the same order of pieces.
#pragma once

#include <cstdint>
#include <vector>

#include "map/body_expand.h"

namespace orvane {

// Pieces that expand to less than this are not worth a worker (the writer's are 128 KiB or more).
inline constexpr std::uint32_t kSplitMinPiece = 64 * 1024;

enum class SplitExpand {
  Expanded,  // the stream was expanded in pieces; the outcome is what one sequential call gives
  NotSplit,  // no split could be proven (or none was worth it): expand it sequentially
};

struct SplitOutcome {
  SplitExpand result = SplitExpand::NotSplit;
  ExpandOutcome outcome;  // when Expanded: Done, with the bytes taken and produced
  // How many bytes from `dest` on may have been written, either way: after NotSplit, the bytes of
  // this range past the sequential expansion's end hold fragments and must be zeroed.
  std::uint32_t touched = 0;
};

enum class SplitEngine {
  Fastest,  // libdeflate per piece where the build has it, else zlib
  Zlib,     // zlib per piece, as a build without libdeflate does
};

// The most of a body a streamed split holds at once (pieces read, queued or being expanded),
// unless a single piece alone is longer. The writer's pieces are at most about 1 MiB.
inline constexpr std::uint64_t kSplitWindow = 16 * 1024 * 1024;

struct SplitOptions {
  unsigned threads = 0;  // workers, the caller's thread among them; 0: every usable processor
  std::uint32_t minPiece = kSplitMinPiece;
  SplitEngine engine = SplitEngine::Fastest;
  std::uint64_t window = kSplitWindow;  // streamed only
};

// ExpandIndependentBlocks: expands the zlib stream at `source` into at most `room` bytes at
// `dest` in pieces when the stream can be proven to be made of independent blocks. Expanded
// gives exactly the bytes, length and stream end a sequential expansion gives; NotSplit says
// nothing about the stream (it may be sound, damaged or too long).
SplitOutcome ExpandIndependentBlocks(const std::uint8_t* source, std::uint32_t sourceLength,
                                     std::uint8_t* dest, std::uint32_t room,
                                     const SplitOptions& options = {});

enum class SourceRead { Ok, Failed };

// The body of a map in order, for a split made as it is read.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // Reads the next bytes of the body, at most `count` of them, into `into`. `*delivered` is 0
  // only at the body's end. Failed stops the split; the source keeps why.
  virtual SourceRead Read(std::uint8_t* into, std::uint32_t count, std::uint32_t* delivered) = 0;
};

enum class StreamSplit {
  Expanded,      // the body was expanded in pieces: what one sequential call over it all gives
  NotSplit,      // no split could be proven: the caller must expand the body from its start
  SourceFailed,  // the source failed; nothing about the stream is known
};

struct StreamSplitOutcome {
  StreamSplit result = StreamSplit::NotSplit;
  ExpandOutcome outcome;               // when Expanded: Done, bytes of the body taken, produced
  std::vector<std::uint8_t> trailing;  // when Expanded: the body's bytes after the stream
  // When not Expanded: how many bytes from `dest` on may hold fragments and must be zeroed past
  // whatever a later expansion produces. When Expanded, the room past the body is as it was.
  std::uint32_t touched = 0;
  std::uint64_t taken = 0;  // bytes read from the source, whatever the result
  // The most bytes of piece input held at once: at most the window, or one piece when a single
  // piece is longer.
  std::uint64_t peakHeld = 0;
};

// ExpandIndependentBlocksFrom: ExpandIndependentBlocks over a body read from `source` as the
// expansion goes. Expanded gives exactly the bytes, length, stream end and trailing bytes a
// sequential expansion of the whole body gives. After NotSplit the source has been read partly
// or wholly. With one thread the caller's thread expands the pieces as they arrive.
StreamSplitOutcome ExpandIndependentBlocksFrom(StreamSource& source, std::uint8_t* dest,
                                               std::uint32_t room,
                                               const SplitOptions& options = {});

}  // namespace orvane
