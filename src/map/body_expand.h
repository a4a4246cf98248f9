// Expanding a map's compressed body: one zlib stream at the start of the body, possibly followed
// by bytes that are no part of it.
//
// Two expanders stand behind one contract: zlib's, which every build has, and libdeflate's, which
// loads use where the build has it. Both are here so that tests hold each to the contract.
#pragma once

#include <cstdint>

namespace orvane {

enum class ExpandStatus {
  Done,         // the stream ended inside the source and fitted the room
  TooLong,      // it expands to more than the room
  Damaged,      // not a sound stream, or cut short before its end
  OutOfMemory,  // the expander's own state could not be had
};

struct ExpandOutcome {
  ExpandStatus status = ExpandStatus::Damaged;
  // When Done: the bytes of the source the stream took, and the bytes it expanded to. What
  // follows `consumed` in the source is the file's own, not the stream's.
  std::uint32_t consumed = 0;
  std::uint32_t produced = 0;
};

// ExpandWithZlib: expands the stream at `source` into at most `room` bytes at `dest` with zlib.
ExpandOutcome ExpandWithZlib(const std::uint8_t* source, std::uint32_t sourceLength,
                             std::uint8_t* dest, std::uint32_t room);

// ExpandMapBody: the same with the fastest expander this build has: in pieces on every core when
// the stream is proven to be made of independent blocks (map/parallel_inflate.h), else in one
// go. When Done, every byte past the bytes produced that the expansion wrote on the way (the
// engine's writes ahead of its output, a refused split's pieces) is zero again, so a zeroed room
// is zero past the body.
ExpandOutcome ExpandMapBody(const std::uint8_t* source, std::uint32_t sourceLength,
                            std::uint8_t* dest, std::uint32_t room);

struct SplitOptions;

// ExpandMapBodyWith: ExpandMapBody with the split's settings given (threads, smallest piece).
ExpandOutcome ExpandMapBodyWith(const std::uint8_t* source, std::uint32_t sourceLength,
                                std::uint8_t* dest, std::uint32_t room,
                                const SplitOptions& options);

// True when ExpandMapBody is libdeflate's, not ExpandWithZlib.
bool ExpandsWithLibdeflate();

}  // namespace orvane
