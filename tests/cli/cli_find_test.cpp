// find on small maps made in the test: every offset at any alignment or only aligned ones, the
// item at a hit, several identifiers, compressed maps, and identifiers that are not.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace orvane::test {
namespace {

// Runs the tool's find command against one prepared map and checks the hits, the remarks on
// standard error and the exit status. The constructor plants known identifiers at chosen offsets
// and writes a catalogue that names some of those offsets, so the expected listings follow
// directly from it. The tests vary the arguments and leave the shared map unchanged; those about
// compressed or missing maps use a path of their own.
class CliFind : public CliTest {
 protected:
  CliFind() {
    // A small plain map "small" with 0x00A10001 at an aligned item place, an unaligned spot and
    // two overlapping spots, and 0x00B20001 once.
    Bytes map = MakePlainMap("small", Bytes(4096, 0x11));
    PutBe32(map, 0x0800, 0x00A10001);  // Carbine's place
    // 0x0901 is not divisible by four, so this hit tells a search at any alignment from an aligned
    // one.
    PutBe32(map, 0x0901, 0x00A10001);
    PutBe32(map, 0x0A00, 0x00A10001);  // with the next: 00 A1 00 01 00 A1 00 01
    // Both hits count, and the offsets between them match nothing: at 0x0A02, for example, the
    // bytes read 0x000100A1.
    PutBe32(map, 0x0A04, 0x00A10001);
    PutBe32(map, 0x0B00, 0x00B20001);
    // Ends exactly at the image's last byte, so a search that stops one offset early would miss
    // it.
    PutBe32(map, static_cast<std::uint32_t>(map.size() - 4), 0x00A10001);  // the last place
    WriteFileBytes(SmallPath(), map);
    // Odd names offset 0x0901 but carries another identifier than the one planted there. The item
    // in a result must therefore come from the offset of the hit, not from the value found.
    WriteFileText(m_oDir.File("small.ini"),
                  "[Weapons]\nCarbine=0x00000800, 0x00A10001\n[Vehicles]\n"
                  "Rover=0x00000B00, 0x00B20001\nOdd=0x00000901, 0x00B20002\n");
  }
  std::string SmallPath() const { return m_oDir.File("small.map"); }
  // Header plus body less one place: 6144 - 4 = 6140, or 0x17FC. It must follow the body size used
  // in the constructor.
  static constexpr std::uint32_t kLast = 2048 + 4096 - 4;
};

TEST_F(CliFind, EveryOffsetWithTheItemThere) {
  const CliResult result = Run({"find", SmallPath(), "0x00A10001"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "0X00A10001\t0x00000800\t[Weapons] Carbine\n"
            "0X00A10001\t0x00000901\t[Vehicles] Odd\n"
            "0X00A10001\t0x00000A00\t-\n"
            "0X00A10001\t0x00000A04\t-\n"
            "0X00A10001\t0x000017FC\t-\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(CliFind, AlignedKeepsOffsetsDivisibleBy4) {
  // The identifier is typed in lower case without a prefix or leading zeros; the output still
  // shows it in full as 0X00A10001. Of the five hits only 0x0901 drops out.
  const CliResult result = Run({"find", SmallPath(), "a10001", "--aligned"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "0X00A10001\t0x00000800\t[Weapons] Carbine\n"
            "0X00A10001\t0x00000A00\t-\n"
            "0X00A10001\t0x00000A04\t-\n"
            "0X00A10001\t0x000017FC\t-\n");
}

// Results follow the order of the arguments, not of the offsets. 0XB20001 and 0x00b20001 are one
// number in two spellings and are reported once. An identifier without a hit is told on standard
// error and does not make the search fail.
TEST_F(CliFind, SeveralIdentifiersInTheirOrderOnceEach) {
  const CliResult result =
      Run({"find", SmallPath(), "0XB20001", "0xDEADBEEF", "0x00b20001", "0x00A10001", "--aligned"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "0X00B20001\t0x00000B00\t[Vehicles] Rover\n"
            "0X00A10001\t0x00000800\t[Weapons] Carbine\n"
            "0X00A10001\t0x00000A00\t-\n"
            "0X00A10001\t0x00000A04\t-\n"
            "0X00A10001\t0x000017FC\t-\n");
  EXPECT_EQ(result.err, "orvane-cli: no aligned place holds 0xDEADBEEF\n");
}

TEST_F(CliFind, JsonArrayOfHits) {
  const CliResult result = Run({"find", SmallPath(), "0x00B20001", "0x00A10001", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json hits = Json(result);
  ASSERT_TRUE(hits.is_array());
  // One hit for 0x00B20001 and, without --aligned, five for 0x00A10001. The first identifier's hit
  // leads, so index 5 is the map's last place.
  ASSERT_EQ(hits.size(), 6u);
  for (const nlohmann::json& hit : hits) {
    EXPECT_EQ(hit.size(), 3u) << hit;
    EXPECT_TRUE(hit.at("identifier").is_number_unsigned());
    EXPECT_TRUE(hit.at("offset").is_number_unsigned());
    EXPECT_TRUE(hit.at("item").is_string() || hit.at("item").is_null());
  }
  EXPECT_EQ(hits[0].at("identifier"), 0x00B20001);
  EXPECT_EQ(hits[0].at("offset"), 0x0B00);
  EXPECT_EQ(hits[0].at("item"), "[Vehicles] Rover");
  EXPECT_EQ(hits[5].at("offset"), kLast);
  EXPECT_TRUE(hits[5].at("item").is_null());

  // A search without hits still prints an array, so a reader of the JSON needs no special case.
  const CliResult none = Run({"find", SmallPath(), "0x12345678", "--json"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(Json(none), nlohmann::json::array());
}

TEST_F(CliFind, SearchesTheImageOfACompressedMap) {
  Bytes body(8192, 0);
  // Offsets count from the start of the expanded image, header included: 2048 + 100 = 2148 =
  // 0x864. The offset in the packed file plays no part.
  PutBe32(body, 100, 0xCAFEF00D);  // image offset 2148
  WriteFileBytes(m_oDir.File("packed.map"), MakeCompressedMap("packed", body, 2));
  const CliResult result = Run({"find", m_oDir.File("packed.map"), "CAFEF00D"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "0XCAFEF00D\t0x00000864\t-\n");
}

// The refused spellings cover no digits at all, a letter beyond F, more than eight digits with and
// without the prefix, a sign, and a space inside. Leaving the identifier out altogether is refused
// in the same way. Status 2 keeps these apart from a map that does not load, which gives 1.
TEST_F(CliFind, WhatIsNoIdentifierIsAUsageError) {
  for (const char* id : {"", "0x", "0xG1", "123456789", "0x123456789", "-1", "12 34"}) {
    const CliResult result = Run({"find", SmallPath(), id});
    EXPECT_EQ(result.status, 2) << '"' << id << '"';
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("orvane-cli: "), std::string::npos);
  }
  EXPECT_EQ(Run({"find", SmallPath()}).status, 2);
}

TEST_F(CliFind, AMapThatDoesNotLoadFails) {
  const CliResult result = Run({"find", m_oDir.File("none.map"), "0x1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("none.map"), std::string::npos);
}

// --exit-code answers by the status, as grep does: 0 when any identifier is found, 1 when none
// is, 2 a failure; the output is the same either way, and without the option a search that finds
// nothing still exits 0.
TEST_F(CliFind, ExitCodeAnswersWhetherAnythingIsFound) {
  // The filler byte 0x11 runs up to the zero that begins a planted identifier, so 0x11111100 does
  // occur, for instance at 0x08FE and 0x09FD. Such offsets are not divisible by four, so with
  // --aligned nothing is found and the status is 1. One hit among several identifiers is enough
  // for 0.
  const struct {
    const char* what;
    std::vector<std::string> args;
    int withOption;
    int without;
  } cases[] = {
      {"found", {SmallPath(), "0x00B20001"}, 0, 0},
      {"found as JSON", {SmallPath(), "0x00B20001", "--json"}, 0, 0},
      {"nothing found", {SmallPath(), "0x00C30001"}, 1, 0},
      {"nothing found as JSON", {SmallPath(), "0x00C30001", "--json"}, 1, 0},
      {"one of two found", {SmallPath(), "0x00C30001", "0x00B20001"}, 0, 0},
      {"found only unaligned", {SmallPath(), "0x11111100", "--aligned"}, 1, 0},
      {"the map does not load", {m_oDir.File("none.map"), "0x1"}, 2, 1},
      {"not an identifier", {SmallPath(), "0xG1"}, 2, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult without = Run(args);
    EXPECT_EQ(without.status, c.without) << c.what << ": " << without.err;
    args.push_back("--exit-code");
    const CliResult with = Run(args);
    EXPECT_EQ(with.status, c.withOption) << c.what << ": " << with.err;
    // The option may change the status alone; what is printed must stay the same.
    EXPECT_EQ(with.out, without.out) << c.what;
  }
}

}  // namespace
}  // namespace orvane::test
