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
#pragma once

#include <cstdint>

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

struct SplitOptions {
  unsigned threads = 0;  // workers, the caller's thread among them; 0: every usable processor
  std::uint32_t minPiece = kSplitMinPiece;
  SplitEngine engine = SplitEngine::Fastest;
};

// ExpandIndependentBlocks: expands the zlib stream at `source` into at most `room` bytes at
// `dest` in pieces when the stream can be proven to be made of independent blocks. Expanded
// gives exactly the bytes, length and stream end a sequential expansion gives; NotSplit says
// nothing about the stream (it may be sound, damaged or too long).
SplitOutcome ExpandIndependentBlocks(const std::uint8_t* source, std::uint32_t sourceLength,
                                     std::uint8_t* dest, std::uint32_t room,
                                     const SplitOptions& options = {});

}  // namespace orvane
