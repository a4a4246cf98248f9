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
  std::size_t lines = 0;
  for (const ProfileSection& section : sections)
    lines += section.lines.size();
  m_vEntries.reserve(lines);
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const ProfileSection& section = sections[s];
    for (std::size_t l = 0; l < section.lines.size(); ++l) {
      const std::optional<std::string_view> key = EntryLineKey(section.lines[l]);
      if (!key)
        continue;
      CatalogueEntry entry;
      entry.section = static_cast<std::uint32_t>(s);
      entry.line = static_cast<std::uint32_t>(l);
      entry.repeatedKey = section.KeyRepeats(l);
      // The first line of a key holds the value its lookup gives; a repeat gives that line's,
      // and carries nothing of its own (the first line carries it already).
      if (entry.repeatedKey) {
        entry.value = m_vEntries[FirstOfKey(entry)].value;
      } else {
        entry.value = ScanEntryValue(ListedLineValue(section.lines[l]));
      }
      m_vEntries.push_back(entry);
    }
  }
  IndexCarriers();
}

std::size_t CatalogueModel::CarrierSlot(std::uint32_t identifier) const {
  // Fibonacci hashing: identifiers often differ only in their low bits.
  return static_cast<std::size_t>((std::uint64_t{identifier} * 0x9E3779B97F4A7C15ull) >> 32) &
         (m_vCarrierSlots.size() - 1);
}

void CatalogueModel::IndexCarriers() {
  // The first line of a key carries its value; a repeat carries nothing of its own.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> carried;  // (identifier, entry)
  for (std::size_t number = 0; number < m_vEntries.size(); ++number) {
    const CatalogueEntry& entry = m_vEntries[number];
    if (!entry.repeatedKey && entry.value.Usable())
      carried.emplace_back(entry.value.identifier, static_cast<std::uint32_t>(number));
  }
  std::sort(carried.begin(), carried.end());
  m_vCarriers.reserve(carried.size());
  m_vCarrierIds.reserve(carried.size());
  for (const auto& [identifier, number] : carried) {
    m_vCarrierIds.push_back(identifier);
    m_vCarriers.push_back(number);
  }
  carried = {};
  // At most half the slots are used, so a probe ends soon.
  std::size_t slots = 16;
  while (slots < 2 * m_vCarriers.size())
    slots *= 2;
  m_vCarrierSlots.assign(slots, 0);
  for (std::size_t at = 0; at < m_vCarrierIds.size(); ++at) {
    if (at > 0 && m_vCarrierIds[at] == m_vCarrierIds[at - 1])
      continue;
    std::size_t slot = CarrierSlot(m_vCarrierIds[at]);
    while (m_vCarrierSlots[slot] != 0)
      slot = (slot + 1) & (slots - 1);
    m_vCarrierSlots[slot] = static_cast<std::uint32_t>(at + 1);
  }
}

void CatalogueModel::IndexNames() const {
  std::call_once(m_oOnceNames, [this] {
    m_vKeys.resize(m_oProfile.sections.size());
    for (std::size_t number = 0; number < m_vEntries.size(); ++number) {
      const CatalogueEntry& entry = m_vEntries[number];
      NameFind& name = m_vKeys[entry.section][KeyOf(entry)];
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
        m_vPlaces.emplace_back(entry.value.offset, static_cast<std::uint32_t>(number));
    }
    // By offset, and of the entries naming one place the first alone.
    std::sort(m_vPlaces.begin(), m_vPlaces.end());
    m_vPlaces.erase(std::unique(m_vPlaces.begin(), m_vPlaces.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    m_vPlaces.end());
    m_vPlaces.shrink_to_fit();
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
  return m_oProfile.sections[entry.section].FindValue(KeyOf(entry)).value_or(std::string_view());
}

ChoiceParts CatalogueModel::Parts(std::size_t entry) const {
  const CatalogueEntry& found = m_vEntries[entry];
  return ChoiceParts{SectionOf(found), std::string(KeyOf(found))};
}

std::string CatalogueModel::Label(std::size_t entry) const {
  const CatalogueEntry& found = m_vEntries[entry];
  return ChoiceLabel(SectionOf(found), KeyOf(found));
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
  const std::size_t mask = m_vCarrierSlots.size() - 1;
  for (std::size_t slot = CarrierSlot(identifier);; slot = (slot + 1) & mask) {
    const std::uint32_t first = m_vCarrierSlots[slot];
    if (first == 0)
      return {};
    if (m_vCarrierIds[first - 1] != identifier)
      continue;
    std::size_t end = first;
    while (end < m_vCarrierIds.size() && m_vCarrierIds[end] == identifier)
      ++end;
    return std::span<const std::uint32_t>(m_vCarriers).subspan(first - 1, end - (first - 1));
  }
}

const std::vector<std::pair<std::uint32_t, std::uint32_t>>& CatalogueModel::PlaceIndex() const {
  IndexPlaces();
  return m_vPlaces;
}

std::size_t CatalogueModel::ItemAt(std::uint32_t offset) const {
  IndexPlaces();
  const auto found = std::lower_bound(m_vPlaces.begin(), m_vPlaces.end(), offset,
                                      [](const std::pair<std::uint32_t, std::uint32_t>& place,
                                         std::uint32_t at) { return place.first < at; });
  return found == m_vPlaces.end() || found->first != offset ? kNone : found->second;
}

}  // namespace orvane
