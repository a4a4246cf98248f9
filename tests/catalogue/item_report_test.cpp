// Labelling a map against its catalogue: each place's status, the first carrying entry in
// catalogue order, and an identifier index that never outlives the catalogue it describes.
#include "catalogue/item_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/labels.h"
#include "platform/platform.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane {
namespace {

// An image of `size` zero bytes with the given big-endian values put in.
MapImage ImageWith(std::uint32_t size,
                   std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values) {
  MapImage image;
  // Zero-filled, so an offset not listed in `values` reads as 0. The image must hold the block
  // before the loop below, whose writes go into it.
  auto* block = static_cast<std::uint8_t*>(std::calloc(size, 1));
  image.Adopt(block, size);
  for (const auto& [offset, value] : values)
    image.WriteMapDword(offset, value);
  return image;
}

// Turns entries into their "[section] key" text, in the order given, so that one comparison checks
// both which entries came back and their order, and a failure prints readable labels.
std::vector<std::string> Labels(const std::vector<ChoiceParts>& parts) {
  std::vector<std::string> labels;
  for (const ChoiceParts& p : parts)
    labels.push_back(ChoiceLabel(p.section, p.key));
  return labels;
}

// The seconds count from the file clock's own epoch, which differs between systems. Only the
// difference between two stamps means anything here, not the date they spell.
void SetMtime(const std::string& path, std::int64_t seconds) {
  namespace fs = std::filesystem;
  fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(seconds)));
}

// Each test gets a new fixture, so no listing or index read by one test's profile can reach
// another's.
class ItemReportTest : public ::testing::Test {
 protected:
  // A second call would overwrite the same file, since the name is fixed; a test that needs
  // control over the stamp writes to m_strPath itself.
  void Use(const std::string& text) {
    m_strPath = m_oDir.File("c.ini");
    test::WriteFileText(m_strPath, text);
    m_oProfile.SetPath(m_strPath);
  }
  // Declared before the profile and so destroyed after it: the directory object outlives the
  // reader whose path points into it.
  test::TempDir m_oDir;
  std::string m_strPath;
  CProfileFile m_oProfile;
};

// Ok means that some entry carries the value found at the place, not that the place holds its own
// entry's identifier. Carbine expects 0x00A10001, the image has 0x00A10002 at 0x0004F120, and the
// match is therefore Sidearm.
TEST_F(ItemReportTest, WorkedExampleCarbinePlaceHoldsASidearm) {
  Use("[Weapons]\n"
      "Carbine=0x0004F120, 0x00A10001\n"
      "Sidearm=0x0004F1C0, 0x00A10002\n"
      "[Vehicles]\n"
      "Rover=0x00051A00, 0x00B20001\n");
  const MapImage image = ImageWith(
      0x60000, {{0x0004F120, 0x00A10002}, {0x0004F1C0, 0x00A10002}, {0x00051A00, 0x12345678}});
  const std::vector<ItemReport> rows = ReportItems(m_oProfile, image);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].section, "Weapons");
  EXPECT_EQ(rows[0].key, "Carbine");
  EXPECT_EQ(rows[0].value.offset, 0x0004F120u);
  EXPECT_EQ(rows[0].value.identifier, 0x00A10001u);
  EXPECT_EQ(rows[0].current, 0x00A10002u);
  ASSERT_TRUE(rows[0].match.has_value());
  EXPECT_EQ(ChoiceLabel(rows[0].match->section, rows[0].match->key), "[Weapons] Sidearm");
  EXPECT_EQ(rows[0].status, ItemStatus::Ok);
  EXPECT_EQ(rows[1].status, ItemStatus::Ok);
  EXPECT_EQ(rows[1].match->key, "Sidearm");
  EXPECT_EQ(rows[2].key, "Rover");
  EXPECT_EQ(rows[2].current, 0x12345678u);
  // The place was read, so `current` is set, but no entry has 0x12345678 as its identifier; that
  // is NoMatch and leaves `match` empty.
  EXPECT_EQ(rows[2].match, std::nullopt);
  EXPECT_EQ(rows[2].status, ItemStatus::NoMatch);
}

// Four bytes at 0xFFD would end at 0x1001, one past the image's 0x1000. Far guards the range check
// against wrapping: 0xFFFFFFFF + 4 is 3 in 32 bits, which would look in range.
TEST_F(ItemReportTest, EachStatusAndTheEdgesOfTheImage) {
  // A 4096-byte image: offset 4092 is the last whose four bytes fit.
  Use("[Places]\n"
      "Last=0x00000FFC, 0x00000001\n"
      "Past1=0x00000FFD, 0x00000001\n"
      "Past3=0x00000FFF, 0x00000001\n"
      "Far=0xFFFFFFFF, 0x00000001\n"
      "One=0x00000010\n"
      "Upper=0X00000010, 0x00000001\n"
      "Blank=\n"
      "no entry line\n"
      "=0x00000010, 0x00000001\n"
      "Zero=0x00000000, 0x00000001\n");
  // Offset 0 is a valid place. What is put there is no entry's identifier, so Zero comes out as
  // NoMatch and not as OutOfRange.
  const MapImage image = ImageWith(4096, {{0xFFC, 0x00000001}, {0, 0x64616568}});
  struct Expect {
    const char* key;
    ItemStatus status;
  };
  // Ten lines give eight rows: the line without "=" and the one with nothing before it are no
  // entries. A key with an empty or half-read value still gets its row, as NoValue.
  const Expect expected[] = {
      {"Last", ItemStatus::Ok},          {"Past1", ItemStatus::OutOfRange},
      {"Past3", ItemStatus::OutOfRange}, {"Far", ItemStatus::OutOfRange},
      {"One", ItemStatus::NoValue},      {"Upper", ItemStatus::NoValue},
      {"Blank", ItemStatus::NoValue},    {"Zero", ItemStatus::NoMatch},
  };
  const std::vector<ItemReport> rows = ReportItems(m_oProfile, image);
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].key, expected[i].key);
    EXPECT_EQ(rows[i].status, expected[i].status) << rows[i].key;
    // `current` is set only where the image was read. One has an offset that fits, 0x10, yet stays
    // without a current value because its text lacks the identifier.
    EXPECT_EQ(rows[i].current.has_value(),
              rows[i].status == ItemStatus::Ok || rows[i].status == ItemStatus::NoMatch)
        << rows[i].key;
    EXPECT_EQ(rows[i].match.has_value(), rows[i].status == ItemStatus::Ok) << rows[i].key;
  }
  // Every usable line here has identifier 1, so the match shows that the first of them in the
  // catalogue is taken.
  EXPECT_EQ(rows[0].match->key, "Last");

  const MapImage none;  // no map loaded: every offset is out of range
  for (const ItemReport& row : ReportItems(m_oProfile, none)) {
    // The rows differ in status, as those without a usable value need not be OutOfRange. What they
    // share is that neither status that needs a value read from the image may appear.
    EXPECT_NE(row.status, ItemStatus::Ok) << row.key;
    EXPECT_NE(row.status, ItemStatus::NoMatch) << row.key;
  }
}

TEST_F(ItemReportTest, FirstCarrierInCatalogueOrderWhateverItsCategory) {
  Use("[Vehicles]\n"
      "Rover=0x00000100, 0x00000007\n"
      "[Weapons]\n"
      "Pistol=0x00000200, 0x00000009\n"
      "Twin=0x00000300, 0x00000009\n"
      "[vehicles]\n"
      "Buggy=0x00000400, 0x00000009\n");
  // Rover's place holds 9, which three entries carry. Buggy stands last in the text, but its
  // section merges into the first, so it precedes Pistol and Twin and gives the label.
  const MapImage image = ImageWith(0x1000, {{0x100, 9}});
  const std::vector<ItemReport> rows = ReportItems(m_oProfile, image);
  ASSERT_EQ(rows.size(), 4u);
  // Rows follow the listing: Buggy merged into the first Vehicles section.
  EXPECT_EQ(rows[0].key, "Rover");
  EXPECT_EQ(rows[1].key, "Buggy");
  EXPECT_EQ(rows[1].section, "Vehicles");
  EXPECT_EQ(ChoiceLabel(rows[0].match->section, rows[0].match->key), "[Vehicles] Buggy");
  EXPECT_EQ(Labels(EntriesCarrying(m_oProfile, 9)),
            (std::vector<std::string>{"[Vehicles] Buggy", "[Weapons] Pistol", "[Weapons] Twin"}));
  EXPECT_EQ(Labels(EntriesCarrying(m_oProfile, 7)), (std::vector<std::string>{"[Vehicles] Rover"}));
  EXPECT_TRUE(EntriesCarrying(m_oProfile, 0x100).empty());  // an offset is not an identifier
  EXPECT_TRUE(EntriesCarrying(m_oProfile, 8).empty());
}

TEST_F(ItemReportTest, RepeatedKeyUsesTheFirstValueAsTheEditorDoes) {
  Use("[W]\n"
      "Gun=0x00000010, 0x00000001\n"
      "gun=0x00000020, 0x00000002\n");
  // The values are crossed on purpose: 0x10 holds the second line's identifier and 0x20 the
  // first's. Both rows look up the key without regard to case and get offset 0x10, so the 1 at
  // 0x20 is never reported.
  const MapImage image = ImageWith(0x100, {{0x10, 2}, {0x20, 1}});
  const std::vector<ItemReport> rows = ReportItems(m_oProfile, image);
  ASSERT_EQ(rows.size(), 2u);
  for (const ItemReport& row : rows) {
    EXPECT_EQ(row.value.offset, 0x10u) << row.key;
    EXPECT_EQ(row.current, 2u) << row.key;
    // A lookup of "gun" gives the first line, so nothing answers 2: the second line labels
    // no place.
    EXPECT_FALSE(row.match.has_value()) << row.key;
  }
  EXPECT_EQ(rows[0].status, ItemStatus::NoMatch);
  EXPECT_EQ(rows[1].key, "gun");
  // DuplicateKey takes precedence over what the place holds: here it stands where the first row
  // has NoMatch, and below where the first row has Ok. The match is filled in separately from the
  // status.
  EXPECT_EQ(rows[1].status, ItemStatus::DuplicateKey);
  EXPECT_TRUE(EntriesCarrying(m_oProfile, 2).empty());
  EXPECT_EQ(Labels(EntriesCarrying(m_oProfile, 1)), (std::vector<std::string>{"[W] Gun"}));

  // Where the first line's identifier is there, both rows name it; the repeat still says so.
  const MapImage first = ImageWith(0x100, {{0x10, 1}});
  const std::vector<ItemReport> again = ReportItems(m_oProfile, first);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].status, ItemStatus::Ok);
  EXPECT_EQ(again[1].status, ItemStatus::DuplicateKey);
  for (const ItemReport& row : again)
    EXPECT_EQ(ChoiceLabel(row.match->section, row.match->key), "[W] Gun") << row.key;
}

// The identifier index holds only what lookups answer: a shadowed line, whatever its letter
// case, its section's occurrence or its value, carries nothing; its key's first line does.
TEST_F(ItemReportTest, AShadowedLineCarriesNothing) {
  Use("[A]\n"
      "X=0x00000010, 0x11111111\n"
      "x=0x00000020, 0xAABBCCDD\n"
      "[B]\n"
      "Y=0x00000030, 0x22222222\n"
      "[a]\n"
      "X=0x00000040, 0x33333333\n");
  EXPECT_TRUE(EntriesCarrying(m_oProfile, 0xAABBCCDD).empty());
  EXPECT_TRUE(EntriesCarrying(m_oProfile, 0x33333333).empty());
  EXPECT_EQ(Labels(EntriesCarrying(m_oProfile, 0x11111111)), (std::vector<std::string>{"[A] X"}));
  // The place of X holds the identifier of the shadowed x, which must find nothing; the place of Y
  // holds that of the first X, which must still be found.
  const MapImage image = ImageWith(0x100, {{0x10, 0xAABBCCDD}, {0x30, 0x11111111}});
  const std::vector<ItemReport> rows = ReportItems(m_oProfile, image);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].status, ItemStatus::NoMatch);  // holds the shadowed line's identifier
  EXPECT_FALSE(rows[0].match.has_value());
  // The merged section's lines come first: X, x, X, then [B] Y.
  EXPECT_EQ(rows[1].status, ItemStatus::DuplicateKey);
  EXPECT_EQ(rows[2].status, ItemStatus::DuplicateKey);
  ASSERT_TRUE(rows[3].match.has_value());
  EXPECT_EQ(ChoiceLabel(rows[3].match->section, rows[3].match->key), "[A] X");
  // The model's lookup by offset follows the same rule as the one by identifier: 0x20 and 0x40
  // occur only on shadowed lines and lead to no item. kNone is ruled out before Parts is asked for
  // the entry.
  const std::shared_ptr<const CatalogueModel> model = m_oProfile.Model();
  EXPECT_EQ(model->ItemAt(0x20), CatalogueModel::kNone);
  EXPECT_EQ(model->ItemAt(0x40), CatalogueModel::kNone);
  ASSERT_NE(model->ItemAt(0x10), CatalogueModel::kNone);
  EXPECT_EQ(model->Parts(model->ItemAt(0x10)).key, "X");
}

TEST_F(ItemReportTest, IndexFollowsTheCatalogueOnDisk) {
  Use("[W]\nA=0x00000010, 0x00000001\n");
  // Both stamps are set by hand because the edit below keeps the file's size, and two quick writes
  // could otherwise end up with the same time.
  SetMtime(m_strPath, 1'000'000'000);
  EXPECT_EQ(Labels(EntriesCarrying(m_oProfile, 1)), (std::vector<std::string>{"[W] A"}));
  EXPECT_TRUE(EntriesCarrying(m_oProfile, 2).empty());

  test::WriteFileText(m_strPath, "[W]\nA=0x00000010, 0x00000002\n");  // same size, in place
  SetMtime(m_strPath, 1'000'000'001);
  EXPECT_TRUE(EntriesCarrying(m_oProfile, 1).empty());
  EXPECT_EQ(Labels(EntriesCarrying(m_oProfile, 2)), (std::vector<std::string>{"[W] A"}));
  const MapImage image = ImageWith(0x100, {{0x10, 2}});
  EXPECT_EQ(ReportItems(m_oProfile, image).at(0).status, ItemStatus::Ok);

  // A removed catalogue empties the answers instead of leaving the last ones standing, and a new
  // file at the same path is picked up without another SetPath.
  std::filesystem::remove(m_strPath);
  EXPECT_TRUE(EntriesCarrying(m_oProfile, 2).empty());
  EXPECT_TRUE(ReportItems(m_oProfile, image).empty());
  test::WriteFileText(m_strPath, "[V]\nB=0x00000010, 0x00000002\n");
  EXPECT_EQ(Labels(EntriesCarrying(m_oProfile, 2)), (std::vector<std::string>{"[V] B"}));
}

TEST_F(ItemReportTest, NoCatalogueGivesNoRows) {
  m_oProfile.SetPath(m_oDir.File("missing.ini"));
  const MapImage image = ImageWith(0x100, {});
  EXPECT_TRUE(ReportItems(m_oProfile, image).empty());
  // Identifier 0 is asked for because a missing catalogue must not pass for an entry whose
  // identifier is zero.
  EXPECT_TRUE(EntriesCarrying(m_oProfile, 0).empty());
}

// One look at the disk per report, so that its rows all come from one version of the catalogue.
TEST_F(ItemReportTest, ReportReadsTheCatalogueOnce) {
  Use("[A]\nx=0x1, 0x2\ny=0x5, 0x2\n[B]\nz=0x9, 0x3\n");
  const MapImage image = ImageWith(0x100, {{0x1, 2}, {0x5, 3}});
  // Put in place after Use has written the file, so the counts cover the report alone. Three
  // entries in two sections still make one open, not one for each section or key.
  test::ForwardingPlatform os;
  platform::ScopedPlatform use(os);
  EXPECT_EQ(ReportItems(m_oProfile, image).size(), 3u);
  EXPECT_EQ(os.stats, 0);  // its content is read, never its stamp
  EXPECT_EQ(os.opens, 1);
}

TEST_F(ItemReportTest, ReportLeavesTheReadersListsAlone) {
  Use("[A]\nx=0x1, 0x2\n[B]\ny=0x1, 0x3\n");
  // Kept as references, not copies: if a report or an identifier search refilled the reader's own
  // lists, the change would show in the comparisons at the end.
  const std::vector<std::string>& names = m_oProfile.ListSections();
  const std::vector<std::string>& lines = m_oProfile.ListSectionLines("B");
  const MapImage image = ImageWith(0x100, {});
  ReportItems(m_oProfile, image);
  EntriesCarrying(m_oProfile, 2);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"y=0x1, 0x3"}));
}

}  // namespace
}  // namespace orvane
