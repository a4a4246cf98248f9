// Copies of the parsed sections are kept, not the reader: the indexes point into them, and
// find and diff need nothing from the file after the first read.
#include "cli/place_labels.h"

#include "catalogue/entry_value.h"
#include "catalogue/labels.h"
#include "catalogue/profile_file.h"
#include "cli/map_access.h"
#include "cli/output.h"

namespace orvane::cli {

LabelsOpen PlaceLabels::Open(const std::optional<std::string>& given, const std::string& mapPath,
                             std::string_view mapName) {
  CProfileFile profile;
  // One command is one operation: it reads the catalogue once, however often it asks it.
  const CProfileFile::Hold hold(profile);
  const CatalogueLocation location = LocateCatalogue(given, mapPath, mapName, &profile);
  if (location.lookup != CatalogueLookup::Found) {
    Diagnose(DescribeMissingCatalogue(location, mapName));
    return location.lookup == CatalogueLookup::Unreadable ? LabelsOpen::Failed
                                                          : LabelsOpen::NoCatalogue;
  }
  m_sections = profile.ParsedSections();
  m_items = IndexItemsByOffset(m_sections);
  m_carriers = IndexCarriers(m_sections);
  return LabelsOpen::Opened;
}

std::optional<std::string> PlaceLabels::ItemAt(std::uint32_t offset) const {
  const auto found = m_items.find(offset);
  if (found == m_items.end())
    return std::nullopt;
  return ChoiceLabel(found->second.section, found->second.key);
}

std::optional<std::string> PlaceLabels::EntryCarrying(std::uint32_t value) const {
  const auto found = m_carriers.find(value);
  if (found == m_carriers.end())
    return std::nullopt;
  const EntryPosition at = found->second.front();
  const ProfileSection& section = m_sections[at.section];
  return ChoiceLabel(section.name, *EntryLineKey(section.lines[at.line]));
}

std::vector<std::pair<std::uint32_t, std::string>> PlaceLabels::Places() const {
  std::vector<std::pair<std::uint32_t, std::string>> places;
  places.reserve(m_items.size());
  for (const auto& [offset, item] : m_items)
    places.emplace_back(offset, ChoiceLabel(item.section, item.key));
  return places;
}

}  // namespace orvane::cli
