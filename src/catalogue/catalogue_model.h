// CatalogueModel: one read of a catalogue file, parsed once and indexed once.
//
// Every face asks the same questions of a catalogue: which entries it has and in which order,
// what each entry's value scans to, whether its key repeats, which entry a name, an identifier
// or an offset stands for. One model answers them all from one parse, so no face builds an
// index of its own and no two faces can disagree about the same bytes. A model never changes
// after it is built; whoever holds it sees the catalogue as it was read, and a new read makes a
// new model (CProfileFile keeps one while the file's bytes stay the same). Its answers are the
// same from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalogue/entry_value.h"
#include "catalogue/labels.h"
#include "catalogue/profile_file.h"

namespace orvane {

// One entry line (a listed line with a key, EntryLineKey) of a named section. Its key is the
// model's KeyOf: it is not held here, which keeps an entry at 24 bytes.
struct CatalogueEntry {
  std::uint32_t section = 0;  // index into Sections()
  std::uint32_t line = 0;     // index among that section's lines
  // The scan of the value a lookup of the key gives: for a repeated key, its first line's value.
  EntryValue value;
  // The key was given before in its section (letter case ignored): a lookup never gives this
  // line's value, and the line carries no identifier and names no place of its own.
  bool repeatedKey = false;
};

class CatalogueModel {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Parses `text` (as DecodeProfileText gives it) and indexes it. When `records` is given it
  // receives ParseProfile's record of each line; their views point into the model's own text,
  // so they stay valid while the model lives.
  static std::shared_ptr<const CatalogueModel> Build(
      std::string text, std::vector<ProfileLineRecord>* records = nullptr);
  // The model of no catalogue: no sections, no entries.
  static std::shared_ptr<const CatalogueModel> Empty();

  CatalogueModel(const CatalogueModel&) = delete;
  CatalogueModel& operator=(const CatalogueModel&) = delete;

  // The text the model was parsed from, and the parse.
  std::string_view Text() const { return m_strText; }
  const ParsedProfile& Profile() const { return m_oProfile; }
  const std::vector<ProfileSection>& Sections() const { return m_oProfile.sections; }

  // Every entry in catalogue order: sections in file order, lines in file order. An entry's
  // index here is the same in every face (the editor's tree, the item report, the check).
  const std::vector<CatalogueEntry>& Entries() const { return m_vEntries; }
  const std::string& SectionOf(const CatalogueEntry& entry) const {
    return m_oProfile.sections[entry.section].name;
  }
  // The entry's listed line, "key=value", and its key, as listed.
  std::string_view LineOf(const CatalogueEntry& entry) const {
    return m_oProfile.sections[entry.section].lines[entry.line];
  }
  std::string_view KeyOf(const CatalogueEntry& entry) const {
    const std::string_view line = LineOf(entry);
    return line.substr(0, line.find('='));
  }
  // The value a lookup of the entry's key gives (its first line's for a repeated key).
  std::string_view ValueText(const CatalogueEntry& entry) const;
  ChoiceParts Parts(std::size_t entry) const;
  std::string Label(std::size_t entry) const;

  // The entries named `key` in `section`, names matched as a lookup matches them (ASCII letter
  // case ignored, no trimming): the first of them and how many there are. {kNone, 0} for none.
  struct NameFind {
    std::size_t first = kNone;
    std::size_t count = 0;
  };
  NameFind FindName(std::string_view section, std::string_view key) const;
  // The entry whose value a lookup of `entry`'s key gives: `entry` itself unless its key
  // repeats, then the first line of that key.
  std::size_t FirstOfKey(std::size_t entry) const;

  // The entries carrying `identifier`, in catalogue order: the first is the entry a place
  // holding it is labelled with. Only entries whose value scans whole and whose key does not
  // repeat carry anything. Empty for none.
  std::span<const std::uint32_t> Carriers(std::uint32_t identifier) const;
  // Calls `visit(identifier, carriers)` once for every identifier some entry carries, with its
  // carriers as Carriers gives them, in no particular order.
  template <typename Visit>
  void ForEachIdentifier(Visit&& visit) const {
    for (std::size_t at = 0; at < m_vCarrierIds.size();) {
      std::size_t end = at + 1;
      while (end < m_vCarrierIds.size() && m_vCarrierIds[end] == m_vCarrierIds[at])
        ++end;
      visit(m_vCarrierIds[at], std::span<const std::uint32_t>(m_vCarriers).subspan(at, end - at));
      at = end;
    }
  }

  // The first entry in catalogue order whose place is `offset` (value usable, key not repeated),
  // or kNone.
  std::size_t ItemAt(std::uint32_t offset) const;
  // Every place, with the first entry naming it, by offset.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& PlaceIndex() const;

 private:
  CatalogueModel() = default;
  void Index();
  // The name and place indexes are made on the first question that needs them: the editor's
  // fill asks neither, and they cost as much memory as the entries themselves.
  void IndexNames() const;
  void IndexPlaces() const;
  void IndexCarriers();
  std::size_t CarrierSlot(std::uint32_t identifier) const;
  std::size_t FirstOfKey(const CatalogueEntry& entry) const;

  using KeyCounts = std::unordered_map<std::string_view, NameFind, NoCaseHash, NoCaseEqual>;

  std::string m_strText;
  ParsedProfile m_oProfile;
  std::vector<CatalogueEntry> m_vEntries;
  // The carriers of every identifier: entry numbers in order of identifier and then of entry,
  // the identifier of each beside it, and an open-addressing table from an identifier to its
  // first carrier's index plus one (0: empty). Twelve to sixteen bytes a carrier, where a map of
  // vectors costs eighty.
  std::vector<std::uint32_t> m_vCarriers;
  std::vector<std::uint32_t> m_vCarrierIds;
  std::vector<std::uint32_t> m_vCarrierSlots;
  mutable std::once_flag m_oOnceNames;
  mutable std::vector<KeyCounts> m_vKeys;  // by section
  mutable std::once_flag m_oOncePlaces;
  mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> m_vPlaces;  // (offset, entry)
};

}  // namespace orvane
