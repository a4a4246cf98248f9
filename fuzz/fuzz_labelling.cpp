// A whole map labelled against a whole catalogue, both from the input: a 4-byte length, that
// many bytes of catalogue, and the rest as the map image, so offsets point anywhere, inside,
// across and past its end. Each row of the report is checked against a plain walk of the same
// catalogue: the value its key looks up, what the image holds there read byte by byte, and the
// first line in catalogue order that carries it, where a line carries only what a lookup of its
// key answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/entry_value.h"
#include "catalogue/item_report.h"
#include "catalogue/labels.h"
#include "fuzz_check.h"
#include "map/map_image.h"
#include "memory_platform.h"

namespace {

using orvane::ItemStatus;

orvane::fuzz::MemoryPlatform& Os() {
  static orvane::fuzz::MemoryPlatform os;
  return os;
}

struct Line {
  std::string section, line;
  bool repeated;  // an earlier line of the section has the same key, letter case ignored
};

std::string Fold(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4)
    return 0;
  static orvane::platform::ScopedPlatform scope(Os());
  Os().Reset();
  std::uint32_t catalogueLength = orvane::ReadLe32(data);
  if (catalogueLength > size - 4)
    catalogueLength = static_cast<std::uint32_t>(size - 4);
  Os().SetFile("/fuzz/cat.ini", data + 4, catalogueLength);
  const std::uint8_t* bytes = data + 4 + catalogueLength;
  const auto imageSize = static_cast<std::uint32_t>(size - 4 - catalogueLength);

  orvane::MapImage image;
  // A zero-length image still needs a block: a loaded map is one whose block is not null.
  auto* block = static_cast<std::uint8_t*>(std::malloc(imageSize == 0 ? 1 : imageSize));
  if (imageSize != 0)
    std::memcpy(block, bytes, imageSize);
  image.Adopt(block, imageSize);

  orvane::CProfileFile profile;
  profile.SetPath("/fuzz/cat.ini");
  const std::vector<orvane::ItemReport> rows = orvane::ReportItems(profile, image);

  std::vector<Line> lines;
  const std::vector<std::string> sections = profile.ListSections();
  for (const std::string& section : sections) {
    std::set<std::string> keys;
    for (const std::string& line : profile.ListSectionLines(section)) {
      if (const auto key = orvane::EntryLineKey(line))
        lines.push_back({section, line, !keys.insert(Fold(*key)).second});
    }
  }
  ORVANE_FUZZ_CHECK(rows.size() == lines.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const orvane::ItemReport& row = rows[i];
    ORVANE_FUZZ_CHECK(row.section == lines[i].section);
    ORVANE_FUZZ_CHECK(row.key == *orvane::EntryLineKey(lines[i].line));
    const orvane::EntryValue value =
        orvane::ScanEntryValue(profile.LookupValue(row.key, row.section));
    ORVANE_FUZZ_CHECK(row.value.count == value.count);
    // A repeated key is told first, whatever else holds; the rest of the row is as for its
    // key's first line.
    const auto status = [&](ItemStatus otherwise) {
      return lines[i].repeated ? ItemStatus::DuplicateKey : otherwise;
    };
    if (!value.Usable()) {
      ORVANE_FUZZ_CHECK(row.status == status(ItemStatus::NoValue) && !row.current && !row.match);
      continue;
    }
    ORVANE_FUZZ_CHECK(row.value.offset == value.offset);
    ORVANE_FUZZ_CHECK(row.value.identifier == value.identifier);
    const std::uint64_t end = std::uint64_t{value.offset} + 4;
    if (end > imageSize) {
      ORVANE_FUZZ_CHECK(row.status == status(ItemStatus::OutOfRange) && !row.current && !row.match);
      continue;
    }
    const std::uint8_t* at = bytes + value.offset;
    const std::uint32_t held = orvane::ReadBe32(at);
    ORVANE_FUZZ_CHECK(row.current && *row.current == held);
    // The carrier is the first line whose key's lookup answers `held`: a repeated key's line
    // carries nothing of its own.
    const Line* first = nullptr;
    for (const Line& line : lines) {
      if (!line.repeated && orvane::EntryLineCarries(line.line, held)) {
        first = &line;
        break;
      }
    }
    if (first == nullptr) {
      ORVANE_FUZZ_CHECK(row.status == status(ItemStatus::NoMatch) && !row.match);
      continue;
    }
    const orvane::EntryValue answered = orvane::ScanEntryValue(
        profile.LookupValue(*orvane::EntryLineKey(first->line), first->section));
    ORVANE_FUZZ_CHECK(answered.Usable() && answered.identifier == held);
    ORVANE_FUZZ_CHECK(row.status == status(ItemStatus::Ok) && row.match);
    ORVANE_FUZZ_CHECK(row.match->section == first->section);
    ORVANE_FUZZ_CHECK(row.match->key == *orvane::EntryLineKey(first->line));
    const std::vector<orvane::ChoiceParts> carrying = orvane::EntriesCarrying(profile, held);
    ORVANE_FUZZ_CHECK(!carrying.empty());
    ORVANE_FUZZ_CHECK(carrying.front().section == row.match->section);
    ORVANE_FUZZ_CHECK(carrying.front().key == row.match->key);
  }
  ORVANE_FUZZ_CHECK(Os().OpenCount() == 0);
  return 0;
}
