// The catalogue model: its entries in catalogue order with what a lookup gives for each, and the
// three indexes every face asks (by name, by identifier, by place), on a catalogue with the
// cases that set them apart: merged sections, repeated keys in other letter case, unusable
// values, identifiers carried in two sections, two entries naming one place.
#include "catalogue/catalogue_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "catalogue/catalogue_check.h"
#include "catalogue/item_report.h"
#include "map/map_image.h"

namespace orvane {
namespace {

constexpr char kCatalogue[] =
    "; a remark\n"
    "Before=0x00000010, 0x00000001\n"  // before any header: no entry
    "[Weapons]\n"
    "Carbine=0x00000100, 0x00A10001\n"  // 0
    "Sidearm=0x104, 0xA10002\n"         // 1 usable, though not canonical
    "no entry here\n"                   // not an entry
    "=0x00000108, 0x00A10009\n"         // empty key: not an entry
    "CARBINE=0x00000200, 0x00A10007\n"  // 2 repeated: the lookup gives Carbine's value
    "Broken=0x0000010C 0x00A10003\n"    // 3 no comma: unusable
    "[Vehicles]\n"
    "Rover=0x00000110, 0x00A10001\n"     // 6 shares Carbine's identifier
    "Buggy=0x00000100, 0x00A10004\n"     // 7 names Carbine's place
    "[weapons]\n"                        // Weapons again: its lines join the first ones
    "Launcher=0x00000114, 0x00A10005\n"  // 4
    "carbine=0x00000118, 0x00A10008\n";  // 5 repeated again

std::vector<std::string> Labels(const CatalogueModel& model, std::span<const std::uint32_t> at) {
  std::vector<std::string> labels;
  for (const std::uint32_t entry : at)
    labels.push_back(model.Label(entry));
  return labels;
}

TEST(CatalogueModelTest, EntriesInCatalogueOrderWithTheValueALookupGives) {
  const auto model = CatalogueModel::Build(kCatalogue);
  const struct {
    const char* label;
    bool repeated;
    bool usable;
    std::uint32_t offset;
    std::string_view valueText;
  } expected[] = {
      {"[Weapons] Carbine", false, true, 0x100, "0x00000100, 0x00A10001"},
      {"[Weapons] Sidearm", false, true, 0x104, "0x104, 0xA10002"},
      {"[Weapons] CARBINE", true, true, 0x100, "0x00000100, 0x00A10001"},
      {"[Weapons] Broken", false, false, 0, "0x0000010C 0x00A10003"},
      {"[Weapons] Launcher", false, true, 0x114, "0x00000114, 0x00A10005"},
      {"[Weapons] carbine", true, true, 0x100, "0x00000100, 0x00A10001"},
      {"[Vehicles] Rover", false, true, 0x110, "0x00000110, 0x00A10001"},
      {"[Vehicles] Buggy", false, true, 0x100, "0x00000100, 0x00A10004"},
  };
  ASSERT_EQ(model->Entries().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].label);
    const CatalogueEntry& entry = model->Entries()[i];
    EXPECT_EQ(model->Label(i), expected[i].label);
    EXPECT_EQ(entry.repeatedKey, expected[i].repeated);
    EXPECT_EQ(entry.value.Usable(), expected[i].usable);
    if (expected[i].usable) {
      EXPECT_EQ(entry.value.offset, expected[i].offset);
    }
    EXPECT_EQ(model->ValueText(entry), expected[i].valueText);
  }
  EXPECT_EQ(model->LineOf(model->Entries()[2]), "CARBINE=0x00000200, 0x00A10007");
  // A repeat's value is its first line's, in its own section only.
  const std::size_t firstOfKey[] = {0, 1, 0, 3, 4, 0, 6, 7};
  for (std::size_t i = 0; i < std::size(firstOfKey); ++i)
    EXPECT_EQ(model->FirstOfKey(i), firstOfKey[i]) << model->Label(i);
  EXPECT_EQ(model->Text(), kCatalogue);
}

TEST(CatalogueModelTest, NamesAreFoundIgnoringLetterCaseWithTheirCount) {
  const auto model = CatalogueModel::Build(kCatalogue);
  const struct {
    const char* section;
    const char* key;
    std::size_t first;
    std::size_t count;
  } cases[] = {
      {"Weapons", "Carbine", 0, 3},
      {"WEAPONS", "carbine", 0, 3},
      {"weapons", "Launcher", 4, 1},
      {"Vehicles", "Buggy", 7, 1},
      {"Vehicles", "Carbine", CatalogueModel::kNone, 0},  // another section's key
      {"Weapons", "Broken", 3, 1},                        // an unusable value is still an entry
      {"", "Before", CatalogueModel::kNone, 0},           // lines before any header are no entries
      {"Weapons", "", CatalogueModel::kNone, 0},
      {"Weapons", " Carbine", CatalogueModel::kNone, 0},  // names are matched as given
      {"Nowhere", "Carbine", CatalogueModel::kNone, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    const CatalogueModel::NameFind found = model->FindName(c.section, c.key);
    EXPECT_EQ(found.first, c.first);
    EXPECT_EQ(found.count, c.count);
  }
}

TEST(CatalogueModelTest, IdentifiersAndPlacesNameTheFirstEntryThatIsNoRepeat) {
  const auto model = CatalogueModel::Build(kCatalogue);
  // Carried in catalogue order across sections; a repeated key carries nothing of its own.
  EXPECT_EQ(Labels(*model, model->Carriers(0x00A10001)),
            (std::vector<std::string>{"[Weapons] Carbine", "[Vehicles] Rover"}));
  EXPECT_TRUE(model->Carriers(0x00A10007).empty());
  EXPECT_TRUE(model->Carriers(0x00A10008).empty());
  EXPECT_TRUE(model->Carriers(0x00A10003).empty());  // unusable
  EXPECT_TRUE(model->Carriers(0x00A10009).empty());  // empty key
  EXPECT_TRUE(model->Carriers(0x100).empty());       // an offset is no identifier

  EXPECT_EQ(model->ItemAt(0x100), 0u);  // Carbine before Buggy
  EXPECT_EQ(model->ItemAt(0x114), 4u);
  EXPECT_EQ(model->ItemAt(0x200), CatalogueModel::kNone);  // a repeated key's own value
  EXPECT_EQ(model->ItemAt(0x118), CatalogueModel::kNone);
  EXPECT_EQ(model->ItemAt(0x10C), CatalogueModel::kNone);
  EXPECT_EQ(model->PlaceIndex().size(), 4u);  // 0x100, 0x104, 0x110, 0x114
}

// Carriers and places at a size where the tables collide and identifiers repeat across
// sections, a section opened twice, keys repeated in it and values that do not scan: each
// answer against its definition over the entries in catalogue order.
TEST(CatalogueModelTest, TheIndexesOfABigCatalogueAreTheirDefinitions) {
  std::string text;
  for (int i = 0; i < 2400; ++i) {
    if (i % 600 == 0)
      text += "[S" + std::to_string(i / 600 % 3) + "]\n";  // S0, S1, S2, then S0 again
    char value[48];
    std::snprintf(value, sizeof value, i % 50 == 0 ? "0x%X 0x%X" : "0x%X, 0x%X",
                  0x1000u + 4u * static_cast<unsigned>(i % 700),
                  0xA0000u + static_cast<unsigned>((i * 37) % 450));
    text += "K" + std::to_string(i % 1000) + "=" + value + "\n";
  }
  const auto model = CatalogueModel::Build(text);
  const std::vector<CatalogueEntry>& entries = model->Entries();
  ASSERT_EQ(entries.size(), 2400u);
  std::map<std::uint32_t, std::vector<std::uint32_t>> carried;
  std::map<std::uint32_t, std::uint32_t> placed;
  std::size_t repeats = 0;
  for (std::uint32_t e = 0; e < entries.size(); ++e) {
    if (entries[e].repeatedKey)
      ++repeats;
    if (entries[e].repeatedKey || !entries[e].value.Usable())
      continue;
    carried[entries[e].value.identifier].push_back(e);
    placed.try_emplace(entries[e].value.offset, e);
  }
  EXPECT_EQ(repeats, 400u);  // K0 to K399 come back when S0 opens again
  for (std::uint32_t id = 0xA0000 - 2; id < 0xA0000 + 452; ++id) {
    const std::span<const std::uint32_t> found = model->Carriers(id);
    const auto want = carried.find(id);
    EXPECT_EQ(std::vector<std::uint32_t>(found.begin(), found.end()),
              want == carried.end() ? std::vector<std::uint32_t>() : want->second)
        << std::hex << id;
  }
  std::map<std::uint32_t, std::vector<std::uint32_t>> visited;
  model->ForEachIdentifier([&](std::uint32_t id, std::span<const std::uint32_t> carriers) {
    EXPECT_TRUE(
        visited.emplace(id, std::vector<std::uint32_t>(carriers.begin(), carriers.end())).second)
        << "visited twice: " << std::hex << id;
  });
  EXPECT_EQ(visited, carried);
  for (std::uint32_t offset = 0xFFC; offset < 0x1000 + 4 * 702; ++offset) {
    const auto want = placed.find(offset);
    EXPECT_EQ(model->ItemAt(offset), want == placed.end() ? CatalogueModel::kNone : want->second)
        << std::hex << offset;
  }
  const std::map<std::uint32_t, std::uint32_t> index(model->PlaceIndex().begin(),
                                                     model->PlaceIndex().end());
  EXPECT_EQ(index, placed);
}

TEST(CatalogueModelTest, RecordsPointIntoTheModelsOwnText) {
  std::vector<ProfileLineRecord> records;
  std::string text = "[A]\nk=0x1, 0x2\n";
  const auto model = CatalogueModel::Build(text, &records);
  text.assign(text.size(), 'x');  // the caller's copy is gone
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].name, "k");
  EXPECT_EQ(records[1].value, "0x1, 0x2");
  EXPECT_TRUE(CatalogueModel::Empty()->Entries().empty());
  EXPECT_TRUE(CatalogueModel::Empty()->Sections().empty());
}

// A place the caller read already is not read again, and a report from those values is the
// report from the image; a place it has no value for is read.
TEST(CatalogueModelTest, ReportTakesThePlacesTheCallerRead) {
  const auto model = CatalogueModel::Build(kCatalogue);
  MapImage image;
  image.Adopt(static_cast<std::uint8_t*>(std::calloc(0x1000, 1)), 0x1000);
  image.WriteMapDword(0x100, 0x00A10004);
  image.WriteMapDword(0x110, 0x00A10005);
  const std::vector<ItemReport> read = ReportItems(*model, image);
  const std::uint64_t before = image.DwordReads();
  HeldValues held(model->Entries().size());
  for (std::size_t i = 0; i < held.size(); ++i) {
    const EntryValue value = model->Entries()[i].value;
    if (value.Usable() && i != 6)  // Rover's place left unread
      held[i] = image.ReadMapDword(value.offset);
  }
  const std::uint64_t readByCaller = image.DwordReads() - before;
  const std::vector<ItemReport> given = ReportItems(*model, image, &held);
  EXPECT_EQ(image.DwordReads() - before, readByCaller + 1);  // Rover's alone
  ASSERT_EQ(given.size(), read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(read[i].key);
    EXPECT_EQ(given[i].status, read[i].status);
    EXPECT_EQ(given[i].current, read[i].current);
    EXPECT_EQ(given[i].match.has_value(), read[i].match.has_value());
  }
  EXPECT_EQ(given[6].status, ItemStatus::Ok);  // Rover holds Launcher's identifier
  // Values for another catalogue are not taken for this one's places.
  const HeldValues wrong(3, 0xFFFFFFFFu);
  EXPECT_EQ(ReportItems(*model, image, &wrong)[0].current, read[0].current);
}

// The check on a model read already says what the check on its text says, word for word, with
// or without the places read for it.
TEST(CatalogueModelTest, CheckOnTheModelIsTheCheckOnItsText) {
  const auto model = CatalogueModel::Build(kCatalogue);
  MapImage image;
  image.Adopt(static_cast<std::uint8_t*>(std::calloc(0x180, 1)), 0x180);
  image.WriteMapDword(0x100, 0x00A10004);
  HeldValues held(model->Entries().size());
  for (std::size_t i = 0; i < held.size(); ++i) {
    const EntryValue value = model->Entries()[i].value;
    if (value.Usable() && image.HoldsDword(value.offset))
      held[i] = image.ReadMapDword(value.offset);
  }
  const auto text = [](const std::vector<CatalogueFinding>& findings) {
    std::string all;
    for (const CatalogueFinding& f : findings) {
      all += std::to_string(f.line) + " " + std::string(FindingCodeName(f.code)) + " " +
             std::to_string(f.item.value_or(99)) + " " + f.message + "\n";
    }
    return all;
  };
  const MapImage* const maps[] = {nullptr, &image};
  for (const MapImage* map : maps) {
    const std::string expected = text(CheckCatalogue(kCatalogue, map));
    EXPECT_NE(expected, "");
    EXPECT_EQ(text(CheckCatalogue(model, map)), expected);
    if (map != nullptr) {
      const std::uint64_t before = image.DwordReads();
      EXPECT_EQ(text(CheckCatalogue(model, map, &held)), expected);
      EXPECT_EQ(image.DwordReads(), before);
    }
  }
}

}  // namespace
}  // namespace orvane
