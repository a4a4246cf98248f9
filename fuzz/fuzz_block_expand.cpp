// Any bytes as a compressed body: two bytes choose the room (in 16-byte steps), the rest is the
// stream. The property: expanding in pieces on several threads, with libdeflate or zlib in each
// piece, gives exactly what expanding in one go gives: the same outcome and, when it succeeds,
// the same stream end, the same length and the same room byte for byte (past the body too), or
// both fail alike. Hostile streams with false
// `00 00 FF FF` markers, cut or damaged pieces and forged checksums must never be split into
// another image. The same holds for the split made while the body is read, in reads of sizes
// drawn from the room's bytes: expanded, it gives the sequential result and the bytes after the
// stream; refused, it wrote nothing past what it says it touched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "map/body_expand.h"
#include "map/parallel_inflate.h"

namespace {

class RaggedSource final : public orvane::StreamSource {
 public:
  RaggedSource(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t step)
      : m_pBytes(bytes), m_nLength(length), m_nStep(step) {}
  orvane::SourceRead Read(std::uint8_t* into, std::uint32_t count,
                          std::uint32_t* delivered) override {
    // Sizes cycle through 1 .. step, so reads end at every kind of place.
    m_nNext = m_nNext % m_nStep + 1;
    const std::uint32_t n = std::min({count, m_nNext, m_nLength - m_nAt});
    std::memcpy(into, m_pBytes + m_nAt, n);
    m_nAt += n;
    *delivered = n;
    return orvane::SourceRead::Ok;
  }

 private:
  const std::uint8_t* m_pBytes;
  std::uint32_t m_nLength;
  std::uint32_t m_nStep;
  std::uint32_t m_nAt = 0;
  std::uint32_t m_nNext = 0;
};

}  // namespace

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

    // The reader alone expands the pieces on one thread, workers on several.
    for (const unsigned threads : {1u, 3u}) {
      orvane::SplitOptions streamedOptions = pieces;
      streamedOptions.threads = threads;
      RaggedSource source(stream, length, 1u + data[0] % 64u * 97u);
      std::vector<std::uint8_t> streamed(room + 1, 0);
      const orvane::StreamSplitOutcome split =
          orvane::ExpandIndependentBlocksFrom(source, streamed.data(), room, streamedOptions);
      ORVANE_FUZZ_CHECK(streamed[room] == 0);
      if (split.result == orvane::StreamSplit::Expanded) {
        ORVANE_FUZZ_CHECK(a.status == orvane::ExpandStatus::Done);
        ORVANE_FUZZ_CHECK(split.outcome.consumed == a.consumed);
        ORVANE_FUZZ_CHECK(split.outcome.produced == a.produced);
        ORVANE_FUZZ_CHECK(streamed == one);
        ORVANE_FUZZ_CHECK(split.trailing.size() == length - a.consumed);
        ORVANE_FUZZ_CHECK(
            std::equal(split.trailing.begin(), split.trailing.end(), stream + a.consumed));
      } else {
        ORVANE_FUZZ_CHECK(split.result == orvane::StreamSplit::NotSplit);
        ORVANE_FUZZ_CHECK(std::all_of(streamed.begin() + std::min(split.touched, room),
                                      streamed.end(), [](std::uint8_t b) { return b == 0; }));
      }
    }
  }
  return 0;
}
