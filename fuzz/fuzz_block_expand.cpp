// Any bytes as a compressed body: two bytes choose the room (in 16-byte steps), the rest is the
// stream. The property: expanding in pieces on several threads, with libdeflate or zlib in each
// piece, gives exactly what expanding in one go gives: the same outcome and, when it succeeds,
// the same stream end, the same length and the same room byte for byte (past the body too), or
// both fail alike. Hostile streams with false
// `00 00 FF FF` markers, cut or damaged pieces and forged checksums must never be split into
// another image.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "map/body_expand.h"
#include "map/parallel_inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const std::uint32_t room =
      (static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8) * 16u;
  const std::uint8_t* stream = data + 2;
  const auto length = static_cast<std::uint32_t>(size - 2);

  orvane::SplitOptions sequential;
  sequential.threads = 1;
  std::vector<std::uint8_t> one(room + 1, 0);
  const orvane::ExpandOutcome a =
      orvane::ExpandMapBodyWith(stream, length, one.data(), room, sequential);

  ORVANE_FUZZ_CHECK(one[room] == 0);  // nothing is written past the room
  // Pieces expanded by libdeflate (with the block appended to each) and by zlib.
  for (const orvane::SplitEngine engine :
       {orvane::SplitEngine::Fastest, orvane::SplitEngine::Zlib}) {
    orvane::SplitOptions pieces;
    pieces.threads = 3;
    pieces.minPiece = 1;  // every piece counts, however small
    pieces.engine = engine;
    std::vector<std::uint8_t> many(room + 1, 0);
    const orvane::ExpandOutcome b =
        orvane::ExpandMapBodyWith(stream, length, many.data(), room, pieces);
    ORVANE_FUZZ_CHECK(a.status == b.status);
    if (a.status == orvane::ExpandStatus::Done) {
      ORVANE_FUZZ_CHECK(a.consumed == b.consumed);
      ORVANE_FUZZ_CHECK(a.produced == b.produced);
      ORVANE_FUZZ_CHECK(one == many);
    }
    ORVANE_FUZZ_CHECK(many[room] == 0);
  }
  return 0;
}
