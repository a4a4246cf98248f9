// The patch reader and writer: the documented example reads as documented, what the writer writes
// reads back the same (unknown members included), and each kind of bad document is refused with
// its kind, its line and its member.
#include <gtest/gtest.h>

#include <string>

#include "map/patch_file.h"
#include "support/test_support.h"

namespace orvane::test {
namespace {

const std::string kExample = R"({
  "format": "orvane-patch",
  "version": 1,
  "title": "Rovers instead of carbines",
  "author": "",
  "notes": "",
  "map": {"name": "canyon01", "size_class": 2, "expanded_length": 36700160,
          "image_crc32": "0x1C291CA3"},
  "changes": [
    {"offset": "0x0004F120", "before": "0x00A10002", "after": "0x00B20001",
     "place": "[Weapons] Carbine", "from": "[Weapons] Sidearm", "to": "[Vehicles] Rover"}
  ]
}
)";

// `text` with `from` replaced by `to` once (the first occurrence must exist).
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // A function that returns a value cannot use an ASSERT macro, so a missing fragment is reported
  // and the text goes back unchanged, which keeps replace from throwing on npos.
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Replaced takes its text by value, so kExample stays as it is and edits do not pile up between
// cases. Two edits in one document need Replaced around Edited.
std::string Edited(const std::string& from, const std::string& to) {
  return Replaced(kExample, from, to);
}

const std::string kSecondChange =
    R"("to": "[Vehicles] Rover"},
    {"offset": "OFFSET", "before": "0x0000", "after": "0x0001"})";

// The offset goes in as text, so a caller chooses its digits as well as its value: 0x4F120 here
// and 0x0004F120 in the sample are the same offset, written differently.
std::string WithSecondChange(const std::string& offset) {
  std::string second = kSecondChange;
  second.replace(second.find("OFFSET"), 6, offset);
  return Edited(R"("to": "[Vehicles] Rover"})", second);
}

TEST(PatchRead, TheDocumentedExampleReadsAsDocumented) {
  Patch patch;
  PatchReadError error;
  ASSERT_EQ(ReadPatchText(kExample, &patch, &error), PatchReadResult::Read) << error.message;
  EXPECT_EQ(patch.version, 1u);
  EXPECT_EQ(patch.title, "Rovers instead of carbines");
  EXPECT_EQ(patch.map.name, "canyon01");
  EXPECT_EQ(patch.map.sizeClass, 2u);
  EXPECT_EQ(patch.map.expandedLength, 36700160u);
  EXPECT_EQ(patch.map.imageCrc32, 0x1C291CA3u);
  // The indexing below needs this element, so a wrong count must end the test.
  ASSERT_EQ(patch.changes.size(), 1u);
  const PatchChange& change = patch.changes[0];
  EXPECT_EQ(change.offset, 0x0004F120u);
  // The digits are taken in written order, two to a byte, so 0x00A10002 gives 00 A1 00 02. Unlike
  // in an offset, leading zeros count here, as they set how many bytes the change covers.
  EXPECT_EQ(change.before, (std::vector<std::uint8_t>{0x00, 0xA1, 0x00, 0x02}));
  EXPECT_EQ(change.after, (std::vector<std::uint8_t>{0x00, 0xB2, 0x00, 0x01}));
  EXPECT_EQ(change.place, "[Weapons] Carbine");
  EXPECT_EQ(change.from, "[Weapons] Sidearm");
  EXPECT_EQ(change.to, "[Vehicles] Rover");
  EXPECT_EQ(change.line, 10u);
}

TEST(PatchRead, WhatTheWriterWritesReadsBackTheSameUnknownMembersIncluded) {
  // In a raw string the backslash and the n stay two characters, so the document holds a JSON
  // escape that the reader turns into a line break. A real line break inside a JSON string is
  // refused, as the table of bad documents shows.
  const std::string text = Edited(
      R"("notes": "")", R"("notes": "line one\nline two", "x-tool": {"a": [1, 2.5e3, null]})");
  std::string withMore = text;
  // Replacing zero characters inserts. One unknown member goes into the change and the next into
  // the map; with x-tool at the top, all three kinds of object that keep unknown members have one.
  withMore.replace(withMore.find(R"("place")"), 0, R"("x-why": "because", )");
  withMore.replace(withMore.find(R"("image_crc32")"), 0, R"("x-build": 7, )");
  Patch patch;
  PatchReadError error;
  ASSERT_EQ(ReadPatchText(withMore, &patch, &error), PatchReadResult::Read) << error.message;
  EXPECT_EQ(patch.notes, "line one\nline two");
  ASSERT_EQ(patch.unknown.size(), 1u);
  EXPECT_EQ(patch.unknown[0].first, "x-tool");
  // An unknown value is kept as its source text, so 2.5e3 and the spacing come back exactly as
  // written.
  EXPECT_EQ(patch.unknown[0].second, R"({"a": [1, 2.5e3, null]})");
  ASSERT_EQ(patch.map.unknown.size(), 1u);
  ASSERT_EQ(patch.changes[0].unknown.size(), 1u);

  // Written and read again: the same patch, and the same text the second time.
  patch.changes.push_back({0x00100000, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {}, {}, {}, {}, 0});
  // The writer has to escape the quotes and the backslash or the text would not read back, while
  // the two bytes of the accented letter must survive as UTF-8.
  patch.changes[0].place = "Caf\xC3\xA9 \"quoted\" \\ back";
  const std::string written = PatchText(patch);
  Patch again;
  ASSERT_EQ(ReadPatchText(written, &again, &error), PatchReadResult::Read)
      << error.line << " " << error.key << " " << error.message << "\n"
      << written;
  // Equal texts alone would not show a member that the writer leaves out both times, so the checks
  // after this compare members too.
  EXPECT_EQ(PatchText(again), written);
  EXPECT_EQ(again.notes, patch.notes);
  EXPECT_EQ(again.map.unknown, patch.map.unknown);
  EXPECT_EQ(again.changes[0].unknown, patch.changes[0].unknown);
  EXPECT_EQ(again.changes[0].place, patch.changes[0].place);
  ASSERT_EQ(again.changes.size(), 2u);
  // The added change is still at index 1, as 0x00100000 sorts after 0x0004F120. At six bytes it
  // also shows that a change is not tied to four-byte values.
  EXPECT_EQ(again.changes[1].before, patch.changes[1].before);
  EXPECT_EQ(again.changes[1].after, patch.changes[1].after);
}

TEST(PatchRead, ChangesInAnotherOrderAreSortedAndAByteOrderMarkIsAllowed) {
  Patch patch;
  PatchReadError error;
  // Leading zeros are no more bits.
  const std::string text =
      "\xEF\xBB\xBF" + Replaced(WithSecondChange("0x10"), "0x0004F120", "0x000000000004F120");
  ASSERT_EQ(ReadPatchText(text, &patch, &error), PatchReadResult::Read) << error.message;
  ASSERT_EQ(patch.changes.size(), 2u);
  // 0x10 stands second in the text but is the lower offset, so it comes first in the list.
  EXPECT_EQ(patch.changes[0].offset, 0x10u);
  EXPECT_EQ(patch.changes[1].offset, 0x0004F120u);
  // Sorting carries the line along with its change, so it still points into the text as written.
  EXPECT_EQ(patch.changes[0].line, 12u);
}

// One document and the error it must give. The key is the member's path, with array indexes in the
// order of the text rather than of the sorted offsets; inMessage is just a part of the message.
struct BadCase {
  const char* name;
  std::string text;
  PatchReadResult result;
  std::uint32_t line;
  std::string key;
  std::string inMessage;
};

// The expected kinds also fix an order of checks: version 7 together with a numeric offset must
// give NewerVersion, not BadField, so the version is judged before the fields of the changes.
TEST(PatchRead, EveryBadDocumentIsRefusedWithItsKindLineAndMember) {
  // In the overlap case the error names the change with the higher offset, changes[0], and
  // mentions the other in its message. At 0xFFFFFFFF two bytes would end past 4 GiB, which counts
  // against before. Control characters in a label or name are shown as escapes such as \x07, and a
  // long value is cut to 64 characters, here 0x and 62 Z.
  const std::vector<BadCase> cases = {
      {"empty", "", PatchReadResult::NotJson, 1, "", "empty"},
      {"not json", "format = orvane-patch\n", PatchReadResult::NotJson, 1, "", "expected a value"},
      {"broken json", Edited(R"("author": "",)", R"("author": "" "x": 1,)"),
       PatchReadResult::NotJson, 5, "author", "expected \",\" or \"}\""},
      {"unclosed", kExample.substr(0, kExample.size() - 3), PatchReadResult::NotJson, 12, "changes",
       ""},
      {"trailing", kExample + "{}", PatchReadResult::NotJson, 14, "", "follows"},
      {"a raw line break in a string", Edited("Rovers instead", "Rovers\ninstead"),
       PatchReadResult::NotJson, 4, "title", "raw control character"},
      {"not utf-8", Edited("Rovers", "R\xF6vers"), PatchReadResult::NotJson, 4, "title",
       "not UTF-8"},
      {"lone surrogate", Edited("Rovers", "\\uD800overs"), PatchReadResult::NotJson, 4, "title",
       "surrogate"},
      {"a member twice", Edited(R"("author": "",)", R"("author": "", "author": "x",)"),
       PatchReadResult::NotJson, 5, "author", "twice"},
      {"an array", "[1, 2]", PatchReadResult::NotAPatch, 1, "", "not a JSON object"},
      {"wrong format", Edited("orvane-patch", "other-patch"), PatchReadResult::NotAPatch, 2,
       "format", "\"other-patch\""},
      {"no format", Edited(R"("format": "orvane-patch",)", ""), PatchReadResult::NotAPatch, 1,
       "format", "missing"},
      {"newer version", Edited(R"("version": 1)", R"("version": 2)"), PatchReadResult::NewerVersion,
       3, "version", "version 2"},
      {"newer version, newer fields",
       Replaced(Edited(R"("version": 1)", R"("version": 7, "changes2": [])"),
                R"("offset": "0x0004F120")", R"("offset": 5)"),
       PatchReadResult::NewerVersion, 3, "version", "version 7"},
      {"version zero", Edited(R"("version": 1)", R"("version": 0)"), PatchReadResult::BadField, 3,
       "version", "no version"},
      {"version a string", Edited(R"("version": 1)", R"("version": "1")"),
       PatchReadResult::BadField, 3, "version", "must be a number"},
      {"offset not hexadecimal", Edited("0x0004F120", "0x0004G120"), PatchReadResult::BadField, 10,
       "changes[0].offset", "not hexadecimal"},
      {"offset upper-case X", Edited("0x0004F120", "0X0004F120"), PatchReadResult::BadField, 10,
       "changes[0].offset", "not hexadecimal"},
      {"offset a number", Edited(R"("0x0004F120")", "323872"), PatchReadResult::BadField, 10,
       "changes[0].offset", "must be a string"},
      {"offset out of 32 bits", Edited("0x0004F120", "0x10004F120"), PatchReadResult::BadField, 10,
       "changes[0].offset", "out of 32 bits"},
      {"crc out of 32 bits", Edited("0x1C291CA3", "0x11C291CA3"), PatchReadResult::BadField, 8,
       "map.image_crc32", "out of 32 bits"},
      {"identifier not hexadecimal", Edited("0x00A10002", "0x00A1000Z"), PatchReadResult::BadField,
       10, "changes[0].before", "not bytes in hexadecimal"},
      {"identifier of an odd digit count", Edited("0x00A10002", "0x0A10002"),
       PatchReadResult::BadField, 10, "changes[0].before", "even number"},
      {"a long bad value is shown cut", Edited("0x00A10002", "0x" + std::string(5000, 'Z')),
       PatchReadResult::BadField, 10, "changes[0].before",
       "\"0x" + std::string(62, 'Z') + "\"... is not bytes"},
      {"no bytes", Edited("0x00A10002", "0x"), PatchReadResult::BadField, 10, "changes[0].before",
       "not bytes"},
      {"before and after of other lengths", Edited("0x00B20001", "0x00B2000100"),
       PatchReadResult::BadField, 10, "changes[0].after", "both must be as long"},
      {"before equal to after", Edited("0x00B20001", "0x00A10002"), PatchReadResult::BadChanges, 10,
       "changes[0].after", "changes nothing"},
      {"two changes at one offset", WithSecondChange("0x4F120"), PatchReadResult::BadChanges, 12,
       "changes[1]", "second change at the offset 0x0004F120 (line 10)"},
      {"overlapping changes", WithSecondChange("0x4F11F"), PatchReadResult::BadChanges, 10,
       "changes[0]", "overlaps the change at 0x0004F11F (line 12)"},
      {"past 4 GiB", WithSecondChange("0xFFFFFFFF"), PatchReadResult::BadField, 12,
       "changes[1].before", "4 GiB"},
      {"a control character in a label", Edited("[Vehicles] Rover", "[Vehicles]\\u0007Rover"),
       PatchReadResult::BadField, 11, "changes[0].to", "\"[Vehicles]\\x07Rover\""},
      {"a C1 control character in a name", Edited("canyon01", "canyon\\u009b01"),
       PatchReadResult::BadField, 7, "map.name", "\"canyon\\xC2\\x9B01\""},
      {"a line break in the title", Edited("Rovers instead", "Rovers\\ninstead"),
       PatchReadResult::BadField, 4, "title", "control character"},
      {"a control character in the notes", Edited(R"("notes": "")", R"("notes": "a\u0001")"),
       PatchReadResult::BadField, 6, "notes", "control character"},
      {"size class negative", Edited(R"("size_class": 2)", R"("size_class": -2)"),
       PatchReadResult::BadField, 7, "map.size_class", "whole number"},
      {"length a fraction", Edited("36700160", "36700160.5"), PatchReadResult::BadField, 7,
       "map.expanded_length", "whole number"},
      {"length past 32 bits", Edited("36700160", "4294967296"), PatchReadResult::BadField, 7,
       "map.expanded_length", "whole number from 0 to 4294967295"},
      {"no map", Edited(R"("map")", R"("x-map")"), PatchReadResult::BadField, 1, "map", "missing"},
      {"no crc", Edited(R"("image_crc32")", R"("crc")"), PatchReadResult::BadField, 7,
       "map.image_crc32", "missing"},
      {"no after", Edited(R"("after")", R"("later")"), PatchReadResult::BadField, 10,
       "changes[0].after", "missing"},
      {"changes an object",
       Replaced(Edited(R"("changes": [)", R"("changes": {"a": [)"), "  ]\n}", "  ]}\n}"),
       PatchReadResult::BadField, 9, "changes", "must be an array"},
      {"a change not an object", Edited(R"("changes": [)", R"("changes": [1, )"),
       PatchReadResult::BadField, 9, "changes[0]", "must be an object"},
      {"too deep",
       Edited(R"("notes": "",)", R"("x": )" + std::string(100, '[') + std::string(100, ']') + ","),
       PatchReadResult::NotJson, 6, "x[0][0][0]", "nested"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Patch patch;
    // A reader that filled the caller's patch while parsing and then failed would overwrite this
    // mark.
    patch.title = "untouched";
    PatchReadError error;
    EXPECT_EQ(ReadPatchText(c.text, &patch, &error), c.result) << error.message;
    // The kind is returned and also stored in the error, and the two must agree.
    EXPECT_EQ(error.result, c.result);
    EXPECT_EQ(error.line, c.line) << error.message;
    EXPECT_EQ(error.key, c.key) << error.message;
    EXPECT_NE(error.message.find(c.inMessage), std::string::npos) << error.message;
    EXPECT_EQ(patch.title, "untouched");  // never half-read
  }
}

TEST(PatchRead, TheErrorLineNamesFileLineAndMember) {
  PatchReadError error;
  Patch patch;
  ASSERT_EQ(ReadPatchText(Edited("0x0004F120", "0x0004G120"), &patch, &error),
            PatchReadResult::BadField);
  // The text carries no file name, so the caller passes one in, and nothing is opened here. The
  // message itself starts with the rejected value in quotes.
  EXPECT_EQ(PatchReadErrorLine("mod.orvpatch", error),
            "mod.orvpatch:10: changes[0].offset: \"0x0004G120\" is not hexadecimal: \"0x\" and "
            "hexadecimal digits");
}

TEST(PatchFile, WrittenAtomicallyAndReadBackOrTheReasonGiven) {
  TempDir dir;
  Patch patch;
  ASSERT_EQ(ReadPatchText(kExample, &patch, nullptr), PatchReadResult::Read);
  const std::string path = dir.File("mod.orvpatch");
  platform::FileError error;
  ASSERT_EQ(WritePatchFile(path, patch, &error), PatchWriteResult::Written);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"mod.orvpatch"});  // no temporary left
  Patch again;
  PatchReadError readError;
  ASSERT_EQ(ReadPatchFile(path, &again, &readError), PatchReadResult::Read) << readError.message;
  EXPECT_EQ(PatchText(again), PatchText(patch));

  EXPECT_EQ(ReadPatchFile(dir.File("missing.orvpatch"), &again, &readError),
            PatchReadResult::FileUnreadable);
  EXPECT_EQ(readError.line, 0u);
  EXPECT_NE(readError.message.find(SystemText(kFileNotFoundCode)), std::string::npos)
      << readError.message;
  // A path that exists but is a directory gives the same result as a missing file.
  EXPECT_EQ(ReadPatchFile(dir.Path().string(), &again, &readError),
            PatchReadResult::FileUnreadable);
}

TEST(PatchFile, CodePageTextBecomesUtf8) {
  // C3 A9 is valid UTF-8 and passes through; converting it byte by byte would give two characters
  // instead of one. E9 alone is an unfinished UTF-8 sequence, so the second text is converted, and
  // U+00E9 becomes C3 A9.
  EXPECT_EQ(PatchTextFromCodePage("Caf\xC3\xA9"), "Caf\xC3\xA9");  // UTF-8 already
  // 8-bit text: Latin-1 byte by byte, and on Windows the ANSI code page, which for this byte
  // (Wine's and most systems' 1252) is the same character.
  EXPECT_EQ(PatchTextFromCodePage("Caf\xE9"), "Caf\xC3\xA9");
}

}  // namespace
}  // namespace orvane::test
