// The model is kept, not the reader: find and diff need nothing from the file after the first
// read.
#include "cli/place_labels.h"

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
  m_pModel = profile.Model();
  return LabelsOpen::Opened;
}

std::optional<std::string> PlaceLabels::ItemAt(std::uint32_t offset) const {
  const std::size_t item = m_pModel->ItemAt(offset);
  if (item == CatalogueModel::kNone)
    return std::nullopt;
  return m_pModel->Label(item);
}

std::optional<std::string> PlaceLabels::EntryCarrying(std::uint32_t value) const {
  const std::span<const std::uint32_t> carriers = m_pModel->Carriers(value);
  if (carriers.empty())
    return std::nullopt;
  return m_pModel->Label(carriers.front());
}

std::vector<std::pair<std::uint32_t, std::string>> PlaceLabels::Places() const {
  std::vector<std::pair<std::uint32_t, std::string>> places;
  places.reserve(m_pModel->PlaceIndex().size());
  for (const auto& [offset, item] : m_pModel->PlaceIndex())
    places.emplace_back(offset, m_pModel->Label(item));
  return places;
}

}  // namespace orvane::cli
