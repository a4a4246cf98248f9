// The indexes hold entry numbers and views into the model's own lines, never copies: a model is
// built in place and never moved, so the views stay valid for its whole life.
#include "catalogue/catalogue_model.h"

#include <utility>

namespace orvane {

std::shared_ptr<const CatalogueModel> CatalogueModel::Build(
    std::string text, std::vector<ProfileLineRecord>* records) {
  std::shared_ptr<CatalogueModel> model(new CatalogueModel());
  model->m_strText = std::move(text);
  model->m_oProfile = ParseProfile(model->m_strText, records);
  model->Index();
  return model;
}

std::shared_ptr<const CatalogueModel> CatalogueModel::Empty() {
  static const std::shared_ptr<const CatalogueModel> kEmpty = Build(std::string());
  return kEmpty;
}

void CatalogueModel::Index() {
  const std::vector<ProfileSection>& sections = m_oProfile.sections;
  m_vKeys.resize(sections.size());
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const ProfileSection& section = sections[s];
    KeyCounts& keys = m_vKeys[s];
    keys.reserve(section.lines.size());
    for (std::size_t l = 0; l < section.lines.size(); ++l) {
      const std::optional<std::string_view> key = EntryLineKey(section.lines[l]);
      if (!key)
        continue;
      CatalogueEntry entry;
      entry.section = static_cast<std::uint32_t>(s);
      entry.line = static_cast<std::uint32_t>(l);
      entry.key = *key;
      entry.repeatedKey = section.KeyRepeats(l);
      const auto number = static_cast<std::uint32_t>(m_vEntries.size());
      NameFind& name = keys[*key];
      if (name.count++ == 0)
        name.first = number;
      // The first line of a key holds the value its lookup gives; a repeat gives that line's.
      entry.value = entry.repeatedKey ? m_vEntries[name.first].value
                                      : ScanEntryValue(ListedLineValue(section.lines[l]));
      // A repeated key's line carries nothing and names no place: every lookup of its key gives
      // the first line's value, which that line carries and names already.
      if (!entry.repeatedKey && entry.value.Usable()) {
        m_mapCarriers[entry.value.identifier].push_back(number);
        m_mapPlaces.try_emplace(entry.value.offset, number);
      }
      m_vEntries.push_back(entry);
    }
  }
}

std::string_view CatalogueModel::ValueText(const CatalogueEntry& entry) const {
  const std::string* value = m_oProfile.sections[entry.section].FindValue(entry.key);
  return value != nullptr ? std::string_view(*value) : std::string_view();
}

ChoiceParts CatalogueModel::Parts(std::size_t entry) const {
  const CatalogueEntry& found = m_vEntries[entry];
  return ChoiceParts{SectionOf(found), std::string(found.key)};
}

std::string CatalogueModel::Label(std::size_t entry) const {
  const CatalogueEntry& found = m_vEntries[entry];
  return ChoiceLabel(SectionOf(found), found.key);
}

CatalogueModel::NameFind CatalogueModel::FindName(std::string_view section,
                                                  std::string_view key) const {
  const auto named = m_oProfile.byName.find(section);
  if (named == m_oProfile.byName.end())
    return {};
  const KeyCounts& keys = m_vKeys[named->second];
  const auto found = keys.find(key);
  return found == keys.end() ? NameFind{} : found->second;
}

std::span<const std::uint32_t> CatalogueModel::Carriers(std::uint32_t identifier) const {
  const auto found = m_mapCarriers.find(identifier);
  if (found == m_mapCarriers.end())
    return {};
  return found->second;
}

std::size_t CatalogueModel::ItemAt(std::uint32_t offset) const {
  const auto found = m_mapPlaces.find(offset);
  return found == m_mapPlaces.end() ? kNone : found->second;
}

}  // namespace orvane
