// diff on small maps made in the test: the changed places with both values and what the
// catalogue says of them, images of different lengths, bytes past the last whole place, and a
// map compared with its own compressed copy.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace orvane::test {
namespace {

// Runs the tool's diff command on pairs of small images and checks its three answers: the listing
// on standard output, the remarks on standard error and the exit status. The constructor builds
// one base image and its catalogue; a test copies the base, changes chosen bytes, stores both
// sides with Write and passes the paths to Run. The changes go into copies, so the listing holds
// just what the test put there. Some later runs in a test reuse files stored by earlier ones, so
// the order of the runs matters.
class CliDiff : public CliTest {
 protected:
  CliDiff() {
    // 2048 header bytes and 4096 of body make 6144 bytes, so the body starts at 0x0800 and the
    // image ends at 0x1800. The zero body makes an untouched place read 0X00000000.
    m_vBefore = MakePlainMap("small", Bytes(4096, 0));
    PutBe32(m_vBefore, 0x0800, 0x00A10001);  // Carbine's place holds a Carbine
    // The catalogue carries the name in the map header, "small", not the name of a file being
    // compared; that is how a.map and b.map both find it. An entry serves in two ways: its offset
    // names the item at a place, its identifier names the value found there.
    WriteFileText(m_oDir.File("small.ini"),
                  "[Weapons]\nCarbine=0x00000800, 0x00A10001\n[Vehicles]\n"
                  "Rover=0x00000B00, 0x00B20001\n");
  }
  // Stores the image under the scratch directory and returns its full path, so a call can stand
  // directly in an argument list.
  std::string Write(const std::string& name, const Bytes& map) const {
    WriteFileBytes(m_oDir.File(name), map);
    return m_oDir.File(name);
  }

  Bytes m_vBefore;
};

// The columns are the offset, the value in A, the value in B, the item at that offset, and the
// catalogue entries for the two values. A dash stands where the catalogue has nothing to say.
TEST_F(CliDiff, ChangedPlacesWithValuesItemAndEntries) {
  Bytes after = m_vBefore;
  PutBe32(after, 0x0800, 0x00B20001);  // Carbine's place now holds a Rover
  PutBe32(after, 0x0C00, 0x00A10001);  // no item's place; the value is a Carbine
  // Places are read big-endian, four bytes at a time: the byte at 0x0D01 is the second of its
  // place, so the place is listed at 0x0D00 with 0X007F0000.
  after[0x0D01] = 0x7F;                // one byte inside the place 0x0D00
  const CliResult result = Run({"diff", Write("a.map", m_vBefore), Write("b.map", after)});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "0x00000800\t0X00A10001\t0X00B20001\t[Weapons] Carbine\t[Weapons] Carbine\t"
            "[Vehicles] Rover\n"
            "0x00000C00\t0X00000000\t0X00A10001\t-\t-\t[Weapons] Carbine\n"
            "0x00000D00\t0X00000000\t0X007F0000\t-\t-\t-\n");
  EXPECT_EQ(result.err, "");
}

// JSON gives offsets and values as numbers, where the text form writes them in hexadecimal. The
// field count is checked too, so a seventh field would fail the test.
TEST_F(CliDiff, JsonObjectWithLengthsAndPlaces) {
  Bytes after = m_vBefore;
  PutBe32(after, 0x0800, 0x00B20001);
  const CliResult result =
      Run({"diff", Write("a.map", m_vBefore), Write("b.map", after), "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json diff = Json(result);
  ASSERT_TRUE(diff.is_object());
  EXPECT_EQ(diff.at("a_length"), m_vBefore.size());
  EXPECT_EQ(diff.at("b_length"), after.size());
  EXPECT_EQ(diff.at("compared_length"), m_vBefore.size());
  ASSERT_EQ(diff.at("places").size(), 1u);
  const nlohmann::json& place = diff.at("places")[0];
  EXPECT_EQ(place.size(), 6u) << place;
  EXPECT_EQ(place.at("offset"), 0x0800);
  EXPECT_EQ(place.at("a"), 0x00A10001);
  EXPECT_EQ(place.at("b"), 0x00B20001);
  EXPECT_EQ(place.at("item"), "[Weapons] Carbine");
  EXPECT_EQ(place.at("a_entry"), "[Weapons] Carbine");
  EXPECT_EQ(place.at("b_entry"), "[Vehicles] Rover");

  // Reuses the a.map stored above. Equal images must still give an empty array, not null or a
  // missing key, and leave standard error empty.
  const CliResult same = Run({"diff", m_oDir.File("a.map"), m_oDir.File("a.map"), "--json"});
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(Json(same).at("places"), nlohmann::json::array());
  EXPECT_EQ(same.err, "");
}

TEST_F(CliDiff, DifferentLengthsCompareOverTheShorterAndSaySo) {
  Bytes longer = m_vBefore;
  longer.resize(m_vBefore.size() + 64, 0xEE);  // the added bytes differ from nothing
  // 0x0900 lies inside the shared length and is the one change there; the header is copied
  // unchanged, so its length field does not show up as a difference.
  PutBe32(longer, 0x0900, 0x00B20001);
  const CliResult result = Run({"diff", Write("a.map", m_vBefore), Write("b.map", longer)});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "0x00000900\t0X00000000\t0X00B20001\t-\t-\t[Vehicles] Rover\n");
  EXPECT_NE(result.err.find("the images differ in length"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("compared the first 6144 bytes"), std::string::npos) << result.err;

  // With the sides swapped the longer image is A: a_length is 6144 + 64 = 6208, while the compared
  // length stays that of the shorter one.
  const CliResult json = Run({"diff", m_oDir.File("b.map"), m_oDir.File("a.map"), "--json"});
  EXPECT_EQ(Json(json).at("compared_length"), 6144);
  EXPECT_EQ(Json(json).at("a_length"), 6208);
}

// The images are equally long but not a multiple of four. The differing tail cannot be printed as
// a place, so it goes to standard error and the listing stays empty.
TEST_F(CliDiff, BytesPastTheLastWholePlaceAreNotPassedOverSilently) {
  const struct {
    std::size_t extra;
    std::string said;
  } cases[] = {
      {2, "the last 2 compared bytes, from 0x00001800, differ too; they make no whole place"},
      {1, "the last compared byte, at 0x00001800, differs too; it makes no whole place"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    Bytes a = m_vBefore;
    a.resize(m_vBefore.size() + c.extra, 0);
    Bytes b = a;
    // Just the final byte differs. With two extra bytes that is 0x1801, yet the message speaks of
    // the whole tail from 0x1800; with one extra byte the singular wording is expected.
    b.back() = 1;
    const CliResult result = Run({"diff", Write("a.map", a), Write("b.map", b)});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
  }
}

// The header field at offset 8 differs because the plain map states its own length, 2048 + 8192 =
// 10240, while the compressed one states the full expanded length of its size class. As bytes,
// 10240 is 00 28 00 00, which reads as 0X00280000 when taken as a big-endian place.
TEST_F(CliDiff, AMapAndItsCompressedCopyDifferOnlyInTheHeadersExpandedLength) {
  Bytes body(8192, 0);
  // Image offset 2048 + 16 = 0x0810 holds the same value on both sides and so must not be listed,
  // which holds only if the packed body is expanded before the comparison.
  PutBe32(body, 16, 0x00A10001);
  const std::string plain = Write("p.map", MakePlainMap("small", body, 2));
  const std::string packed = Write("c.map", MakeCompressedMap("small", body, 2));
  const CliResult result = Run({"diff", plain, packed});
  ASSERT_EQ(result.status, 0) << result.err;
  // The header's little-endian length field, read as a place: 0x2800 against 0x2300000.
  EXPECT_EQ(result.out, "0x00000008\t0X00280000\t0X00003002\t-\t-\t-\n");
  EXPECT_NE(result.err.find("compared the first " + std::to_string(2048 + body.size())),
            std::string::npos)
      << result.err;
}

TEST_F(CliDiff, NamedCatalogueAndFailures) {
  Bytes after = m_vBefore;
  PutBe32(after, 0x0B00, 0x00A10001);
  const std::string a = Write("a.map", m_vBefore);
  const std::string b = Write("b.map", after);
  WriteFileText(m_oDir.File("other.ini"), "[Spots]\nHere=0x00000B00, 0x00A10001\n");
  // The named catalogue is used in place of small.ini: the item at 0x0B00 is Here and not Rover,
  // and the value is no longer called Carbine.
  const CliResult named = Run({"diff", a, b, "--catalogue", m_oDir.File("other.ini")});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "0x00000B00\t0X00000000\t0X00A10001\t[Spots] Here\t-\t[Spots] Here\n");

  // A catalogue asked for by name must be readable. The run fails without printing even the
  // differences it could list without names.
  const CliResult unreadable = Run({"diff", a, b, "--catalogue", m_oDir.File("none.ini")});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.out, "");

  // With small.ini gone and no catalogue named, the lack is only a remark: the places are still
  // listed, with dashes for the names, and the status is 0.
  std::filesystem::remove(m_oDir.File("small.ini"));
  const CliResult without = Run({"diff", a, b});
  ASSERT_EQ(without.status, 0);
  EXPECT_EQ(without.out, "0x00000B00\t0X00000000\t0X00A10001\t-\t-\t-\n");
  EXPECT_NE(without.err.find("no catalogue for the map \"small\""), std::string::npos);

  // Either side may be the one that fails to load; the message has to name the missing file.
  for (const auto& args : {std::vector<std::string>{"diff", a, m_oDir.File("none.map")},
                           std::vector<std::string>{"diff", m_oDir.File("none.map"), b}}) {
    const CliResult failed = Run(args);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("none.map"), std::string::npos) << failed.err;
  }
}

// --exit-code answers by the status, as diff does: 0 the same, 1 different (a place, the bytes
// past the last whole place, the length), 2 a failure; the output is the same either way, and
// without the option the statuses stay 0 done, 1 failed.
TEST_F(CliDiff, ExitCodeAnswersWhetherTheImagesDiffer) {
  Bytes place = m_vBefore;
  PutBe32(place, 0x0800, 0x00B20001);
  Bytes longer = m_vBefore;
  // Four zero bytes make one more whole place, but it has no counterpart in A. The length alone
  // must therefore bring about status 1.
  longer.insert(longer.end(), 4, 0);
  Bytes tailA = m_vBefore;
  tailA.resize(m_vBefore.size() + 2, 0);
  Bytes tailB = tailA;
  tailB.back() = 1;
  const std::string a = Write("a.map", m_vBefore);
  // Status 1 means "different" with the option and "failed" without it, so failures move to 2 when
  // the option is given. A command line that is not understood gives 2 either way.
  const struct {
    const char* what;
    std::vector<std::string> args;
    int withOption;
    int without;
  } cases[] = {
      {"the same", {a, Write("same.map", m_vBefore)}, 0, 0},
      {"a place differs", {a, Write("place.map", place)}, 1, 0},
      {"a place differs, as JSON", {a, Write("place.map", place), "--json"}, 1, 0},
      {"only the lengths differ", {a, Write("longer.map", longer)}, 1, 0},
      {"only the bytes past the last place differ",
       {Write("ta.map", tailA), Write("tb.map", tailB)},
       1,
       0},
      {"B does not load", {a, m_oDir.File("none.map")}, 2, 1},
      {"the catalogue cannot be read",
       {a, Write("place.map", place), "--catalogue", m_oDir.File("none.ini")},
       2,
       1},
      {"a command line not understood", {a}, 2, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"diff"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult without = Run(args);
    EXPECT_EQ(without.status, c.without) << c.what << ": " << without.err;
    // The option is added only after the first run, so both runs have otherwise the same arguments
    // and their outputs can be compared.
    args.push_back("--exit-code");
    const CliResult with = Run(args);
    EXPECT_EQ(with.status, c.withOption) << c.what << ": " << with.err;
    EXPECT_EQ(with.out, without.out) << c.what;
  }
}

}  // namespace
}  // namespace orvane::test
