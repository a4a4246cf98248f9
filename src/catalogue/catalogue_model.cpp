// The indexes hold entry numbers and views into the model's own lines, never copies: a model is
// built in place and never moved, so the views stay valid for its whole life. The indexes made
// late are made once, under std::call_once, so a model shared between threads stays sound.
#include "catalogue/catalogue_model.h"

#include <algorithm>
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
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const ProfileSection& section = sections[s];
    for (std::size_t l = 0; l < section.lines.size(); ++l) {
      const std::optional<std::string_view> key = EntryLineKey(section.lines[l]);
      if (!key)
        continue;
      CatalogueEntry entry;
      entry.section = static_cast<std::uint32_t>(s);
      entry.line = static_cast<std::uint32_t>(l);
      entry.key = *key;
      entry.repeatedKey = section.KeyRepeats(l);
      // The first line of a key holds the value its lookup gives; a repeat gives that line's,
      // and carries nothing of its own (the first line carries it already).
      if (entry.repeatedKey) {
        entry.value = m_vEntries[FirstOfKey(entry)].value;
      } else {
        entry.value = ScanEntryValue(ListedLineValue(section.lines[l]));
        if (entry.value.Usable())
          m_mapCarriers[entry.value.identifier].push_back(
              static_cast<std::uint32_t>(m_vEntries.size()));
      }
      m_vEntries.push_back(entry);
    }
  }
}

void CatalogueModel::IndexNames() const {
  std::call_once(m_oOnceNames, [this] {
    m_vKeys.resize(m_oProfile.sections.size());
    for (std::size_t number = 0; number < m_vEntries.size(); ++number) {
      const CatalogueEntry& entry = m_vEntries[number];
      NameFind& name = m_vKeys[entry.section][entry.key];
      if (name.count++ == 0)
        name.first = number;
    }
  });
}

void CatalogueModel::IndexPlaces() const {
  std::call_once(m_oOncePlaces, [this] {
    // A repeated key names its first line's place, which that line named before it.
    for (std::size_t number = 0; number < m_vEntries.size(); ++number) {
      const CatalogueEntry& entry = m_vEntries[number];
      if (!entry.repeatedKey && entry.value.Usable())
        m_mapPlaces.try_emplace(entry.value.offset, static_cast<std::uint32_t>(number));
    }
  });
}

std::size_t CatalogueModel::FirstOfKey(const CatalogueEntry& entry) const {
  const std::size_t line = m_oProfile.sections[entry.section].AnsweredBy(entry.line);
  // Entries are in (section, line) order, and the answering line is an entry of the section.
  const auto found = std::lower_bound(
      m_vEntries.begin(), m_vEntries.end(),
      std::pair<std::size_t, std::size_t>(entry.section, line),
      [](const CatalogueEntry& e, const std::pair<std::size_t, std::size_t>& at) {
        return e.section < at.first || (e.section == at.first && e.line < at.second);
      });
  return static_cast<std::size_t>(found - m_vEntries.begin());
}

std::size_t CatalogueModel::FirstOfKey(std::size_t entry) const {
  return FirstOfKey(m_vEntries[entry]);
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
  IndexNames();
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

const std::unordered_map<std::uint32_t, std::uint32_t>& CatalogueModel::PlaceIndex() const {
  IndexPlaces();
  return m_mapPlaces;
}

std::size_t CatalogueModel::ItemAt(std::uint32_t offset) const {
  IndexPlaces();
  const auto found = m_mapPlaces.find(offset);
  return found == m_mapPlaces.end() ? kNone : found->second;
}

}  // namespace orvane
