// The catalogue check: each finding on the smallest catalogue that shows it, with what its
// message must say the reader or the scan did; the worked example and its map are clean.
#include "catalogue/catalogue_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_path.h"
#include "catalogue/entry_value.h"
#include "catalogue/labels.h"
#include "catalogue/profile_file.h"
#include "example_map.h"
#include "map/map_image.h"

namespace orvane {
namespace {

// An image of `size` bytes holding each placement's identifier, most significant byte first.
MapImage ImageWith(std::uint32_t size, std::initializer_list<example::Placement> placements) {
  // The block is zero-filled, so a place that no placement covers reads as 0. Tests rely on this
  // when they give items the identifier 0x00000000. The block goes to the image through Adopt and
  // is not freed here.
  auto* block = static_cast<std::uint8_t*>(std::calloc(size, 1));
  MapImage image;
  image.Adopt(block, size);
  for (const example::Placement& at : placements)
    image.WriteMapDword(at.offset, at.identifier);
  return image;
}

// The image must be large enough for the whole example map: with 0x61000 bytes, the last offset at
// which four bytes still fit is 0x60FFC. A worked example that grows past it needs a larger size
// here.
MapImage ExampleImage() {
  MapImage image = ImageWith(0x61000, {});
  for (const example::Placement& at : example::kPlacements)
    image.WriteMapDword(at.offset, at.identifier);
  return image;
}

// Gives one line of text per finding and an empty string for none. Comparing the result with ""
// therefore asserts a clean catalogue and, on failure, prints each finding with its line, code and
// message.
std::string Describe(const std::vector<CatalogueFinding>& findings) {
  std::string text;
  for (const CatalogueFinding& f : findings) {
    text += std::to_string(f.line) + " " + std::string(FindingCodeName(f.code)) + ": " + f.message +
            "\n";
  }
  return text;
}

// The example is checked twice because some findings, such as no-match and out-of-range, come only
// when a map is given. The first call judges the text alone, the second also judges the places the
// entries name.
TEST(CheckCatalogue, WorkedExampleIsClean) {
  EXPECT_EQ(Describe(CheckCatalogue(example::CatalogueText())), "");
  const MapImage image = ExampleImage();
  EXPECT_EQ(Describe(CheckCatalogue(example::CatalogueText(), &image)), "");
}

TEST(CheckCatalogue, WhatTheReaderAcceptsIsClean) {
  // Comments, blank lines, blanks around names and "=", quotes, a remark, lower-case digits,
  // CR LF and a byte-order mark are all read as meant.
  const std::string text =
      "\xEF\xBB\xBF; a catalogue\r\n"
      "; another comment\r\n"
      "\r\n"
      "[Weapons]\r\n"
      "  Carbine =  0x0004f120, 0x00a10001  \r\n"
      "Sidearm=\"0x0004F1C0, 0x00A10002\"\r\n"
      "Rifle='0x0004F1D0, 0x00A10003'\r\n"
      "Knife=0x0004F1E0, 0x00A10004 ; a remark\r\n"
      "   \r\n"
      "[ Vehicles ] trailing words\r\n"
      "Rover=0x00051A00, 0x00B20001\r\n";
  // The check takes the text as the reader decodes the file.
  const std::optional<std::string> decoded = DecodeProfileText(text);
  // ASSERT rather than EXPECT, since the next line dereferences the optional and must not run when
  // decoding gave nothing.
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(Describe(CheckCatalogue(*decoded)), "");
}

// One row of the table below: a catalogue text and the single finding it must give. The text must
// hold no second fault, so values are written in canonical form wherever the value itself is not
// the point of the row.
struct Case {
  const char* name;
  std::string text;
  // Counted from 1 over the lines of the text, headers, comments and blank lines included.
  std::uint32_t line;
  FindingCode code;
  const char* section;            // null: none
  const char* key;                // null: none
  std::vector<const char*> says;  // phrases the message must hold
};

// Each row is run through the check without a map, so only findings about the text itself belong
// in this table. Those that need an image are covered in AgainstAMap and the tests after it.
TEST(CheckCatalogue, EachFindingOnItsLineWithWhatIsDone) {
  const Case cases[] = {
      {"upper-case X",
       "[W]\nA=0X0004F120, 0x00A10001\n",
       2,
       FindingCode::ValueScan,
       "W",
       "A",
       {"\"0X0004F120, 0x00A10001\"", "upper-case \"0X\"", "reads no number"}},
      {"upper-case X before the identifier",
       "[W]\nA=0x0004F120, 0X00A10001\n",
       2,
       FindingCode::ValueScan,
       "W",
       "A",
       {"the identifier begins with an upper-case", "reads only the offset 0x0004F120"}},
      {"blank before the comma",
       "[W]\nA=0x1F , 0x0A\n",
       2,
       FindingCode::ValueScan,
       "W",
       "A",
       {"a blank comes between the offset and the comma", "reads only the offset 0x0000001F"}},
      {"nine-digit offset",
       "[W]\nA=0x0004F1200, 0x00A10001\n",
       2,
       FindingCode::ValueScan,
       "W",
       "A",
       {"\"0x0004F1200\" has 9 hexadecimal digits", "reads no number,"}},
      {"nine-digit identifier",
       "[W]\nA=0x0004F120, 0x00A100010\n",
       2,
       FindingCode::ValueScan,
       "W",
       "A",
       {"the identifier \"0x00A100010\" has 9", "reads only the offset 0x0004F120"}},
      {"no comma",
       "[W]\nA=0x0004F120 0x00A10001\n",
       2,
       FindingCode::ValueScan,
       "W",
       "A",
       {"follows the offset where the scan needs a comma", "reads only the offset"}},
      {"offset alone",
       "[W]\nA=0x0004F120\n",
       2,
       FindingCode::ValueScan,
       "W",
       "A",
       {"nothing follows the offset"}},
      {"empty value", "[W]\nA=\n", 2, FindingCode::ValueScan, "W", "A", {"the value is empty"}},
      {"no digits",
       "[W]\nA=0x, 0x1\n",
       2,
       FindingCode::ValueScan,
       "W",
       "A",
       {"followed by no hexadecimal digit"}},
      {"key meant to hold =",
       "[W]\nA=B=0x0004F120, 0x00A10001\n",
       2,
       FindingCode::KeyEquals,
       "W",
       "A",
       {"the key \"A\"", "the value \"B=0x0004F120, 0x00A10001\"", "\"B\" stands where"}},
      {"section name meant to hold ]",
       "[A]B]\nK=0x0004F120, 0x00A10001\n",
       1,
       FindingCode::SectionBracket,
       "A]B",
       nullptr,
       {"opens the section \"A]B\"", "holds \"]\"", "an EDIT cannot name this section"}},
      {"key holding the arrow",
       "[W]\nGun ->Heavy=0x0004F120, 0x00A10001\n",
       2,
       FindingCode::KeyArrow,
       "W",
       "Gun ->Heavy",
       {"under the name before its first \" ->\", \"Gun\"", "reads \"Gun -> [W] Gun ->Heavy\""}},
      {"key beginning with [",
       "[W]\n[X]Y=0x0004F120, 0x00A10001\n",
       2,
       FindingCode::KeyBracket,
       "X",
       nullptr,
       {"opens the section \"X\"", "ignores \"Y=0x0004F120, 0x00A10001\""}},
      {"key beginning with [ and no ]",
       "[W]\n[Y=0x0004F120, 0x00A10001\n",
       2,
       FindingCode::KeyBracket,
       "W",
       "[Y",
       {"holds no \"]\"", "an entry of \"W\" whose key is \"[Y\""}},
      {"entry commented out with #",
       "[W]\n# Y=0x0004F120, 0x00A10001\n",
       2,
       FindingCode::KeyHash,
       "W",
       "# Y",
       {"does not begin a comment", "an entry of \"W\" whose key is \"# Y\""}},
      {"comment begun with #",
       "[W]\n# a note\nY=0x0004F120, 0x00A10001\n",
       2,
       FindingCode::NotEntry,
       "W",
       nullptr,
       {"has no \"=\"", "\"#\" does not begin a comment, only \";\" does"}},
      {"empty section name",
       "[ ]\nA=0x0004F120, 0x00A10001\n; a comment\nB=0x0004F124, 0x00A10002\n",
       1,
       FindingCode::EmptySection,
       nullptr,
       nullptr,
       {"never lists", "the 2 lines under it (lines 2 to 4) are never read"}},
      {"empty key",
       "[W]\n=0x0004F120, 0x00A10001\n",
       2,
       FindingCode::EmptyKey,
       "W",
       nullptr,
       {"begins with \"=\"", "no item and no choice"}},
      {"blank key",
       "[W]\n  = 0x0004F120, 0x00A10001\n",
       2,
       FindingCode::EmptyKey,
       "W",
       nullptr,
       {"its key is empty"}},
      {"key twice, letter case ignored",
       "[W]\nCarbine=0x0004F120, 0x00A10001\ncarbine=0x0004F124, 0x00A10002\n",
       3,
       FindingCode::DuplicateKey,
       "W",
       "carbine",
       {"given before in \"W\", at line 2", "gives the value of line 2", "unreachable"}},
      {"line without =",
       "[W]\nthis is no entry\n",
       2,
       FindingCode::NotEntry,
       "W",
       nullptr,
       {"has no \"=\"", "lines of \"W\""}},
      {"line before the first section",
       "A=0x0004F120, 0x00A10001\n[W]\n",
       1,
       FindingCode::NotEntry,
       nullptr,
       nullptr,
       {"before the first section header"}},
      {"section twice",
       "[Weapons]\nA=0x0004F120, 0x00A10001\n[Vehicles]\n[weapons]\nB=0x0004F124, "
       "0x00A10002\n\nC=0x0004F128, 0x00A10003\n",
       4,
       FindingCode::DuplicateSection,
       "Weapons",
       nullptr,
       {"opened before, at line 1", "as \"Weapons\"",
        "the 2 lines under this header (lines 5 "
        "to 7)"}},
      {"identifier in two categories",
       "[Weapons]\nCarbine=0x0004F120, 0x00A10001\n[Vehicles]\nRover=0x00051A00, 0x00A10001\n",
       4,
       FindingCode::SharedIdentifier,
       "Vehicles",
       "Rover",
       {"carried also by [Weapons] Carbine (line 2)",
        "labelled [Weapons] Carbine, never "
        "[Vehicles] Rover"}},
      {"short digits",
       "[W]\nA=0x4F120, 0xA10001\n",
       2,
       FindingCode::ValueForm,
       "W",
       "A",
       {"canonical form \"0x0004F120, 0x00A10001\"", "the offset has 5 digits",
        "the identifier has 6 digits"}},
      {"one digit",
       "[W]\nA=0x0004F120, 0x1\n",
       2,
       FindingCode::ValueForm,
       "W",
       "A",
       {"the identifier has 1 digit, not 8"}},
      {"no blank after the comma",
       "[W]\nA=0x0004F120,0x00A10001\n",
       2,
       FindingCode::ValueForm,
       "W",
       "A",
       {"no blank follows the comma"}},
      {"text right after the identifier",
       "[W]\nA=0x0004F120, 0x00A10001x\n",
       2,
       FindingCode::ValueForm,
       "W",
       "A",
       {"\"x\" follows the identifier at once"}},
  };
  // To add a row, give a text with exactly one finding and phrases specific enough to tell its
  // message from that of a neighbouring row: many rows share the code ValueScan and differ only in
  // what the message says.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CatalogueFinding> findings = CheckCatalogue(c.text);
    // An unreadable value must give its value-scan finding alone, without a value-form one beside
    // it. ASSERT leaves the whole test, so a failing row also stops the rows after it; it must
    // come before front(), which needs a finding to refer to.
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);
    const CatalogueFinding& f = findings.front();
    EXPECT_EQ(f.line, c.line);
    // The names are compared instead of the enum values so that a failure prints words. This is as
    // strict as comparing the codes only while no two codes share a name, which
    // CodeNamesAreDistinct checks.
    EXPECT_EQ(FindingCodeName(f.code), FindingCodeName(c.code));
    EXPECT_EQ(f.severity, SeverityOf(c.code));
    // An absent section and a null in the row both become "(none)", so they compare equal, while a
    // section that is present but empty still differs from an absent one. The key is handled in
    // the same way.
    EXPECT_EQ(f.section.value_or("(none)"), c.section ? c.section : "(none)");
    EXPECT_EQ(f.key.value_or("(none)"), c.key ? c.key : "(none)");
    for (const char* phrase : c.says)
      EXPECT_NE(f.message.find(phrase), std::string::npos) << phrase << "\nin: " << f.message;
  }
}

TEST(CheckCatalogue, KeyTwiceAcrossARepeatedSection) {
  const std::vector<CatalogueFinding> findings =
      CheckCatalogue("[W]\nA=0x0004F120, 0x00A10001\n[V]\n[w]\na=0x0004F128, 0x00A10003\n");
  ASSERT_EQ(findings.size(), 2u) << Describe(findings);
  EXPECT_EQ(findings[0].code, FindingCode::DuplicateSection);
  EXPECT_EQ(findings[0].line, 4u);
  EXPECT_EQ(findings[1].code, FindingCode::DuplicateKey);
  EXPECT_EQ(findings[1].line, 5u);
  EXPECT_NE(findings[1].message.find("at line 2"), std::string::npos) << findings[1].message;
}

TEST(CheckCatalogue, ItemIndexCountsItemsInCatalogueOrder) {
  // Items: 0 W/A, 1 W/C (listed after A, from the second [W]), 2 V/B. The lines that are no
  // entry count for nothing; findings outside an item carry none.
  const std::string text =
      "[W]\n"
      "A=0x1, 0x2\n"  // value-form on item 0
      "no entry\n"    // not-entry, no item
      "=0x3, 0x4\n"   // empty-key, no item
      "[V]\n"
      "B=0X5, 0x6\n"   // value-scan on item 2
      "[w]\n"          // duplicate-section, no item
      "C=0x7, 0x8\n";  // value-form on item 1
  std::vector<std::pair<std::uint32_t, std::optional<std::size_t>>> got;
  for (const CatalogueFinding& f : CheckCatalogue(text))
    got.emplace_back(f.line, f.item);
  const std::vector<std::pair<std::uint32_t, std::optional<std::size_t>>> expected = {
      {2, 0}, {3, std::nullopt}, {4, std::nullopt}, {6, 2}, {7, std::nullopt}, {8, 1}};
  EXPECT_EQ(got, expected);
}

// A repeated identifier is reported when its carriers stand in different sections, as in the row
// "identifier in two categories" above. Here both carriers are in [Weapons], so the section named
// for the identifier is right whichever entry is chosen.
TEST(CheckCatalogue, SameIdentifierInOneCategoryIsNoFinding) {
  EXPECT_EQ(Describe(CheckCatalogue(
                "[Weapons]\nCarbine=0x0004F120, 0x00A10001\nCarbine2=0x0004F124, 0x00A10001\n")),
            "");
}

// The two lists fix the severity of each code by hand. A new code has to be added to one of them,
// as nothing here notices a code that is in neither.
TEST(CheckCatalogue, SeveritiesOfTheCodes) {
  for (const FindingCode code :
       {FindingCode::ValueScan, FindingCode::KeyEquals, FindingCode::SectionBracket,
        FindingCode::KeyArrow, FindingCode::KeyBracket, FindingCode::KeyHash,
        FindingCode::EmptySection, FindingCode::EmptyKey, FindingCode::DuplicateKey,
        FindingCode::NotEntry, FindingCode::OutOfRange, FindingCode::Overlap}) {
    EXPECT_EQ(SeverityOf(code), FindingSeverity::Error) << FindingCodeName(code);
  }
  for (const FindingCode code :
       {FindingCode::DuplicateSection, FindingCode::SharedIdentifier, FindingCode::ValueForm,
        FindingCode::NoMatch, FindingCode::SamePlace, FindingCode::Unaligned}) {
    EXPECT_EQ(SeverityOf(code), FindingSeverity::Warning) << FindingCodeName(code);
  }
}

TEST(CheckCatalogue, FindingsComeInLineOrder) {
  const std::string text =
      "[W]\n"
      "A=0x0004F120, 0x00A10001\n"  // 2: labels the shared identifier
      "B=0X1, 0x2\n"                // 3
      "[V]\n"
      "C=0x0004F124, 0x00A10001\n"  // 5: shares A's identifier
      "no entry\n"                  // 6
      "[w]\n";                      // 7: W again
  const std::vector<CatalogueFinding> findings = CheckCatalogue(text);
  std::vector<std::uint32_t> lines;
  for (const CatalogueFinding& f : findings)
    lines.push_back(f.line);
  EXPECT_EQ(lines, (std::vector<std::uint32_t>{3, 5, 6, 7})) << Describe(findings);
  EXPECT_EQ(CountFindings(findings, FindingSeverity::Error), 2u);
  EXPECT_EQ(CountFindings(findings, FindingSeverity::Warning), 2u);
}

// Each entry is placed to meet one rule about the map. The image has 0x400 bytes, so a place fits
// up to 0x3FC, where its last byte is 0x3FF; at 0x3FD the last byte would be 0x400, already
// outside.
TEST(CheckCatalogue, AgainstAMap) {
  const std::string text =
      "[Weapons]\n"
      "Carbine=0x00000100, 0x00A10001\n"  // 2: holds Sidearm
      "Sidearm=0x00000104, 0x00A10002\n"  // 3: holds a value no entry carries
      "Far=0x000003FD, 0x00A10003\n"      // 4: one byte past the end
      "Last=0x000003FC, 0x00A10004\n"     // 5: the last place inside
      "Half=0x00000106, 0x00A10005\n"     // 6: shares two bytes with Sidearm, unaligned
      "Twin=0x00000100, 0x00A10006\n"     // 7: Carbine's place again
      "Top=0xFFFFFFFF, 0x00A10007\n"      // 8: its bytes would pass 4 GiB
      "Broken=0X1, 0x2\n";                // 9: no value: nothing against the map
  // Values are stored most significant byte first, so the place 0x106 reads the last two bytes of
  // 0x0BADF00D, F0 0D, and then the first two at 0x108, 00 00. That gives the 0xF00D0000 expected
  // for Half. The placement of 0 at 0x108 spells out those last two bytes.
  const MapImage image =
      ImageWith(0x400, {{0x100, 0x00A10002}, {0x104, 0x0BADF00D}, {0x3FC, 0x00A10004}, {0x108, 0}});
  const std::vector<CatalogueFinding> findings = CheckCatalogue(text, &image);
  struct Expected {
    std::uint32_t line;
    FindingCode code;
    const char* says;
  };
  // In "4 of the other 4" items are counted, not distinct places: Carbine, Sidearm, Last and Twin,
  // with Twin counted although it repeats Carbine's offset. Far and Top lie outside the map and
  // are left out. The empty phrase in the last row matches whatever the message says.
  const Expected expected[] = {
      {3, FindingCode::NoMatch, "holds 0x0BADF00D at 0x00000104, and no entry carries"},
      {4, FindingCode::OutOfRange, "the offset 0x000003FD lies outside the map"},
      {4, FindingCode::OutOfRange, "(to 0x00000400)"},
      {6, FindingCode::NoMatch, "holds 0xF00D0000 at 0x00000106"},
      {6, FindingCode::Overlap,
       "shares 2 of its four bytes with the place 0x00000104 of "
       "[Weapons] Sidearm (line 3)"},
      {6, FindingCode::Unaligned, "0x00000106 is not aligned to 4 bytes, while 4 of the other 4"},
      {7, FindingCode::SamePlace, "also the place of [Weapons] Carbine (line 2)"},
      {8, FindingCode::OutOfRange, "past 0xFFFFFFFF"},
      {9, FindingCode::ValueScan, ""},
  };
  std::string got = Describe(findings);
  for (const Expected& e : expected) {
    const bool found =
        std::any_of(findings.begin(), findings.end(), [&](const CatalogueFinding& f) {
          return f.line == e.line && f.code == e.code &&
                 f.message.find(e.says) != std::string::npos;
        });
    EXPECT_TRUE(found) << e.line << " " << FindingCodeName(e.code) << " " << e.says << "\nin:\n"
                       << got;
  }
  // Nothing else: the Carbine and Last places hold entries' identifiers, Twin speaks through
  // same-place only, the broken value is not looked up.
  EXPECT_EQ(findings.size(), 8u) << got;
  for (const CatalogueFinding& f : findings) {
    // The value-scan finding comes from the text alone and is skipped. The others come from the
    // map, and each must name the section and the key of its item.
    if (f.code == FindingCode::ValueScan)
      continue;
    EXPECT_EQ(f.section.value_or(""), "Weapons");
    EXPECT_TRUE(f.key.has_value());
  }
}

// Many items at one offset, and at offsets overlapping it: one finding per offset that several
// items share and one per pair of overlapping offsets, each naming a few items and counting the
// rest, so the findings grow with the catalogue and not with the square of the items.
TEST(CheckCatalogue, SharedPlacesGiveOneFindingPerOffset) {
  // The image holds only zeros and the entries below carry the identifier 0, so each place holds a
  // value that an entry carries and no no-match finding mixes with the ones counted here.
  const MapImage image = ImageWith(0x400, {});
  // With 3 items a message can name them all, with 8 the list of names is just cut short, and with
  // 3000 a text that grew with the square would show: 3000 items at one offset make 4,498,500
  // pairs.
  for (const std::size_t many : {std::size_t{3}, std::size_t{8}, std::size_t{3000}}) {
    SCOPED_TRACE(many);
    std::string text = "[W]\n";
    for (std::size_t i = 0; i < many; ++i)
      text += "A" + std::to_string(i) + "=0x00000100, 0x00000000\n";  // lines 2 to many + 1
    for (std::size_t i = 0; i < many; ++i)
      text += "B" + std::to_string(i) + "=0x00000102, 0x00000000\n";
    text += "C=0x00000200, 0x00000000\nD=0x00000200, 0x00000000\n";
    const std::vector<CatalogueFinding> findings = CheckCatalogue(text, &image);
    // The pointers refer into findings, which must stay unchanged while they are used.
    std::vector<const CatalogueFinding*> same, overlap;
    std::size_t characters = 0;
    for (const CatalogueFinding& f : findings) {
      characters += f.message.size();
      // Unaligned findings are let through, since the B offset 0x102 is no multiple of 4 while the
      // other many + 2 items are aligned. Their text still counts in characters; a finding with
      // any other code fails the test.
      if (f.code == FindingCode::SamePlace)
        same.push_back(&f);
      else if (f.code == FindingCode::Overlap)
        overlap.push_back(&f);
      else if (f.code != FindingCode::Unaligned)
        ADD_FAILURE() << f.message;
    }
    // The three shared offsets are 0x100, 0x102 and 0x200. Only 0x100 and 0x102 lie less than four
    // bytes apart, which gives the single overlap. Both asserts guard the indexing below.
    ASSERT_EQ(same.size(), 3u) << Describe(findings);
    ASSERT_EQ(overlap.size(), 1u) << Describe(findings);
    // The bound allows 400 characters for each of the 2 * many + 2 items: 3200 characters for 3
    // items at each offset, 2,400,800 for 3000.
    EXPECT_LT(characters, 400 * (2 * many + 2)) << "the text grows with the square";
    // On the second item of each offset, naming the first and the rest.
    const auto Number = [](std::size_t n) { return std::to_string(n); };
    // Left out of this number are A1, which carries the finding, and A0, which the message names
    // first. With 8 items that leaves 6.
    const std::string more = Number(many - 2);
    EXPECT_EQ(same[0]->line, 3u);
    EXPECT_EQ(same[0]->key, "A1");
    EXPECT_NE(
        same[0]->message.find("0x00000100 is also the place of [W] A0 (line 2) and of " + more +
                              (many == 3 ? " more item: " : " more items: ") + "[W] A2 (line 4)"),
        std::string::npos)
        << same[0]->message;
    EXPECT_NE(same[0]->message.find("all " + Number(many) + " items read and write"),
              std::string::npos);
    // The message accounts for seven items by name: A1 itself, A0, and A2 to A6. The rest are only
    // counted, so 8 items end in "1 more" and 3000 in "2993 more".
    if (many > 7) {
      EXPECT_NE(same[0]->message.find("[W] A6 (line 8) and " + Number(many - 7) + " more;"),
                std::string::npos)
          << same[0]->message;
      // The blank after "A7" keeps the search from matching longer names such as A70.
      EXPECT_EQ(same[0]->message.find("[W] A7 "), std::string::npos);
    }
    EXPECT_EQ(same[1]->key, "B1");
    EXPECT_EQ(same[2]->key, "D");
    // With exactly two items at an offset the wording changes: no count of further items, and
    // "both items" in place of "all".
    EXPECT_NE(same[2]->message.find("also the place of [W] C (line " + Number(2 * many + 2) +
                                    "): both items read and write the same four bytes"),
              std::string::npos)
        << same[2]->message;
    // The overlap of 0x100 and 0x102: on the first item at the later offset.
    EXPECT_EQ(overlap[0]->key, "B0");
    // The places cover 0x100 to 0x103 and 0x102 to 0x105, so the bytes 0x102 and 0x103 are shared.
    // The carrier of this finding stands at the other offset, so only A0 is taken off the count,
    // leaving many - 1.
    EXPECT_NE(overlap[0]->message.find("the place 0x00000102 shares 2 of its four bytes with the "
                                       "place 0x00000100 of [W] A0 (line 2) and of " +
                                       Number(many - 1) + " other items"),
              std::string::npos)
        << overlap[0]->message;
  }
}

TEST(CheckCatalogue, UnalignedOnlyWhereMostPlacesAreAligned) {
  const MapImage image = ImageWith(0x400, {});
  // Two of three unaligned: the catalogue's own convention, not a finding.
  const std::vector<CatalogueFinding> mostly =
      CheckCatalogue("[W]\nA=0x00000101, 0x0\nB=0x00000111, 0x0\nC=0x00000120, 0x0\n", &image);
  // Only the code is looked at, because the identifier 0x0 is not in canonical form and so brings
  // value-form findings of its own.
  for (const CatalogueFinding& f : mostly)
    EXPECT_NE(f.code, FindingCode::Unaligned) << f.message;
  // Without a map the alignment is not judged at all.
  for (const CatalogueFinding& f :
       CheckCatalogue("[W]\nA=0x00000100, 0x00000000\nB=0x00000111, 0x00000000\n"
                      "C=0x00000120, 0x00000000\n")) {
    // Here two of the three places are aligned, 0x100 and 0x120, against 0x111. Unlike the
    // catalogue above, the silence does not rest on unaligned places being in the majority.
    EXPECT_NE(f.code, FindingCode::Unaligned) << f.message;
  }
}

TEST(CheckCatalogue, CodeNamesAreDistinct) {
  std::vector<std::string_view> names;
  // The codes are walked by number, which needs them to run without gaps from 0 and Unaligned to
  // be the last. A code added after Unaligned is not covered until this bound is moved.
  for (int code = 0; code <= static_cast<int>(FindingCode::Unaligned); ++code)
    names.push_back(FindingCodeName(static_cast<FindingCode>(code)));
  // adjacent_find compares neighbours only, so the names must be sorted first to bring equal ones
  // together.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "unknown"), names.end());
}

}  // namespace
}  // namespace orvane
