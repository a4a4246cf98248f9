/*
 * Runs one set of cases over two expanders, ExpandWithZlib and ExpandMapBody, through a shared
 * function pointer type, so both are held to the same status, counts and bytes. The tests mostly
 * build a source with test::ZlibCompress, often with other bytes joined behind it, and expand it
 * into a buffer whose size is the room allowed. Expectations go in the test bodies, not in
 * per-expander branches, so another expander needs only another entry in the instantiation at the
 * end.
 */
#include "map/body_expand.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/test_support.h"

namespace orvane {
namespace {

using test::Bytes;

using Expander = ExpandOutcome (*)(const std::uint8_t*, std::uint32_t, std::uint8_t*,
                                   std::uint32_t);

struct ExpanderCase {
  const char* name;
  Expander expand;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case shows the expander's name
// instead of the struct's raw bytes.
void PrintTo(const ExpanderCase& expander, std::ostream* out) {
  *out << expander.name;
}

class BodyExpand : public ::testing::TestWithParam<ExpanderCase> {
 protected:
  // The size of `dest` is the room handed to the expander and is never changed here, so callers
  // size and fill it first and can then inspect the bytes past the output.
  ExpandOutcome Expand(const Bytes& source, Bytes& dest) const {
    return GetParam().expand(source.data(), static_cast<std::uint32_t>(source.size()), dest.data(),
                             static_cast<std::uint32_t>(dest.size()));
  }
};

// Takes `first` by value, so the caller's stream keeps its own length to compare `consumed` with.
Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Whatever follows the stream, the expander stops at the stream's end and says where that is.
TEST_P(BodyExpand, StopsAtTheStreamsEndAndSaysWhere) {
  const Bytes body = test::LevelLikeBody(70000, 5);
  const Bytes stream = test::ZlibCompress(body);
  const Bytes emptyStream = test::ZlibCompress({});
  const struct {
    const char* what;
    Bytes stream;
    Bytes after;
    Bytes expanded;
  } cases[] = {
      {"nothing after", stream, {}, body},
      {"one byte", stream, {0xFF}, body},
      {"zero padding", stream, Bytes(4096, 0), body},
      {"a second stream", stream, test::ZlibCompress(Bytes(500, 'b')), body},
      {"noise", stream, test::Noise(3000, 9), body},
      {"empty stream, then bytes", emptyStream, {1, 2, 3}, {}},
  };
  for (const auto& c : cases) {
    // Ten bytes to spare keep room from being the limit, and the 0xAA fill keeps unwritten bytes
    // from passing as zeros.
    Bytes dest(body.size() + 10, 0xAA);
    const ExpandOutcome outcome = Expand(Joined(c.stream, c.after), dest);
    ASSERT_EQ(outcome.status, ExpandStatus::Done) << c.what;
    // The joined bytes must not count: with 3000 bytes of noise behind it, `consumed` is still the
    // stream's length alone.
    EXPECT_EQ(outcome.consumed, c.stream.size()) << c.what;
    EXPECT_EQ(outcome.produced, c.expanded.size()) << c.what;
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(c.expanded.size())),
              c.expanded)
        << c.what;
  }
}

TEST_P(BodyExpand, RoomExactlyFilledIsEnoughAndOneByteLessIsNot) {
  const Bytes body = test::LevelLikeBody(50000, 2);
  // The two extra bytes mean a full buffer coincides with the stream's end but not with the
  // source's end.
  const Bytes source = Joined(test::ZlibCompress(body), {7, 7});
  Bytes exact(body.size());
  EXPECT_EQ(Expand(source, exact).status, ExpandStatus::Done);
  EXPECT_EQ(exact, body);
  Bytes short_(body.size() - 1);
  EXPECT_EQ(Expand(source, short_).status, ExpandStatus::TooLong);
}

TEST_P(BodyExpand, DamagedOrCutStreamsAreRefused) {
  const Bytes stream = test::ZlibCompress(test::LevelLikeBody(40000, 3));
  Bytes flipped = stream;
  flipped[flipped.size() / 2] ^= 0xFF;
  flipped[flipped.size() / 2 + 1] ^= 0x5A;
  Bytes badChecksum = stream;
  // A zlib stream ends in a four-byte Adler-32, so this leaves the compressed data intact and only
  // the check fails. Cutting 4 bytes below removes just that checksum; cutting 10 also takes 6
  // bytes of compressed data.
  badChecksum.back() ^= 1;
  const struct {
    const char* what;
    Bytes source;
  } cases[] = {
      {"empty", {}},
      {"cut short", Bytes(stream.begin(), stream.end() - 10)},
      {"cut before its checksum", Bytes(stream.begin(), stream.end() - 4)},
      {"flipped bytes", flipped},
      {"wrong checksum", badChecksum},
      {"no stream at all", Bytes(100, 0x42)},
  };
  for (const auto& c : cases) {
    // More room than the 40000 bytes asked for above, so a refusal comes from damage and not from
    // TooLong.
    Bytes dest(50000);
    EXPECT_EQ(Expand(c.source, dest).status, ExpandStatus::Damaged) << c.what;
  }
}

// The image past the body is zero whatever follows the stream in the file: an engine that writes
// ahead of its output must not leave that behind (both builds must read the same image).
TEST_P(BodyExpand, TheRoomPastTheBodyStaysZero) {
  const Bytes body = test::LevelLikeBody(70000, 5);
  const Bytes stream = test::ZlibCompress(body);
  for (const Bytes& after : {test::Noise(32, 1), Bytes(64, 0xFF), test::Noise(4096, 2)}) {
    // The 8192 spare bytes exceed the longest trailer, 4096, so even one copied whole behind the
    // body would land inside the checked range.
    Bytes dest(body.size() + 8192, 0);
    const ExpandOutcome outcome = Expand(Joined(stream, after), dest);
    ASSERT_EQ(outcome.status, ExpandStatus::Done) << after.size();
    ASSERT_EQ(outcome.produced, body.size());
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(body.size())), body);
    EXPECT_EQ(Bytes(dest.begin() + static_cast<std::ptrdiff_t>(body.size()), dest.end()),
              Bytes(8192, 0))
        << after.size() << " bytes after the stream";
  }
}

INSTANTIATE_TEST_SUITE_P(Expanders, BodyExpand,
                         ::testing::Values(ExpanderCase{"zlib", &ExpandWithZlib},
                                           ExpanderCase{"loads", &ExpandMapBody}),
                         [](const ::testing::TestParamInfo<ExpanderCase>& expander) {
                           // This becomes the last part of the test's name, so each name must be
                           // unique and hold only letters, digits or underscores.
                           return std::string(expander.param.name);
                         });

}  // namespace
}  // namespace orvane
