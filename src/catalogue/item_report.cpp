// The identifier index lives in the reader's derived-cache slot, so it is dropped exactly when
// the reader parses the file anew and can never describe another version of the catalogue.
// It holds positions, not copies, of the entries; labels are made only for what is asked.
#include "catalogue/item_report.h"

#include <memory>
#include <unordered_map>
#include <utility>

namespace orvane {
namespace {

struct IdentifierIndex final : CProfileFile::Derived {
  CarrierIndex byIdentifier;
};

const IdentifierIndex& IndexOf(CProfileFile& profile, const std::vector<ProfileSection>& sections) {
  if (const auto* index = dynamic_cast<const IdentifierIndex*>(profile.DerivedCache())) {
    return *index;
  }
  auto index = std::make_unique<IdentifierIndex>();
  index->byIdentifier = IndexCarriers(sections);
  const IdentifierIndex& built = *index;
  profile.SetDerivedCache(std::move(index));
  return built;
}

ChoiceParts PartsAt(const std::vector<ProfileSection>& sections, EntryPosition at) {
  const ProfileSection& section = sections[at.section];
  return ChoiceParts{section.name, std::string(*EntryLineKey(section.lines[at.line]))};
}

}  // namespace

CarrierIndex IndexCarriers(const std::vector<ProfileSection>& sections) {
  CarrierIndex index;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const std::vector<std::string>& lines = sections[s].lines;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      // A repeated key's line carries nothing: every lookup of its key gives the first line's
      // value, which that line carries already.
      if (!EntryLineKey(lines[l]) || sections[s].KeyRepeats(l))
        continue;
      const EntryValue scanned = ScanEntryValue(ListedLineValue(lines[l]));
      if (!scanned.Usable())
        continue;
      index[scanned.identifier].push_back(
          EntryPosition{static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(l)});
    }
  }
  return index;
}

std::vector<ItemReport> ReportItems(CProfileFile& profile, const MapImage& image) {
  const std::vector<ProfileSection>& sections = profile.ParsedSections();
  return ReportItems(sections, IndexOf(profile, sections).byIdentifier, image);
}

std::vector<ItemReport> ReportItems(const std::vector<ProfileSection>& sections,
                                    const CarrierIndex& index, const MapImage& image) {
  std::vector<ItemReport> rows;
  for (const ProfileSection& section : sections) {
    for (std::size_t l = 0; l < section.lines.size(); ++l) {
      const std::optional<std::string_view> key = EntryLineKey(section.lines[l]);
      if (!key)
        continue;
      ItemReport row{section.name, std::string(*key), {},
                     std::nullopt, std::nullopt,      ItemStatus::NoValue};
      if (const std::string* value = section.FindValue(*key))
        row.value = ScanEntryValue(*value);
      if (row.value.Usable() && image.HoldsDword(row.value.offset)) {
        row.current = image.ReadMapDword(row.value.offset);
        const auto found = index.find(*row.current);
        if (found != index.end())
          row.match = PartsAt(sections, found->second.front());
      }
      if (section.KeyRepeats(l)) {
        row.status = ItemStatus::DuplicateKey;
      } else if (!row.value.Usable()) {
        row.status = ItemStatus::NoValue;
      } else if (!row.current) {
        row.status = ItemStatus::OutOfRange;
      } else {
        row.status = row.match ? ItemStatus::Ok : ItemStatus::NoMatch;
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

ItemsByOffset IndexItemsByOffset(const std::vector<ProfileSection>& sections) {
  ItemsByOffset items;
  for (const ProfileSection& section : sections) {
    for (std::size_t l = 0; l < section.lines.size(); ++l) {
      // A repeated key names its first line's place, which that line named before it.
      const std::optional<std::string_view> key = EntryLineKey(section.lines[l]);
      if (!key || section.KeyRepeats(l))
        continue;
      const std::string* value = section.FindValue(*key);
      const EntryValue scanned = value != nullptr ? ScanEntryValue(*value) : EntryValue{};
      if (scanned.Usable())
        items.try_emplace(scanned.offset, ChoiceParts{section.name, std::string(*key)});
    }
  }
  return items;
}

std::vector<ChoiceParts> EntriesCarrying(CProfileFile& profile, std::uint32_t value) {
  std::vector<ChoiceParts> entries;
  const std::vector<ProfileSection>& sections = profile.ParsedSections();
  const IdentifierIndex& index = IndexOf(profile, sections);
  const auto found = index.byIdentifier.find(value);
  if (found == index.byIdentifier.end())
    return entries;
  entries.reserve(found->second.size());
  for (const EntryPosition at : found->second)
    entries.push_back(PartsAt(sections, at));
  return entries;
}

}  // namespace orvane
