// Labelling a whole map against a whole catalogue: what each place holds and which entry that
// is. The command-line tool's item listing, the fuzzers and the benchmarks use ReportItems; the
// editor's current-value display uses EntriesCarrying.
//
// Both answer from one parse of the catalogue and an index from identifier to entries that is
// built once per parse, so labelling every place of a big catalogue stays linear.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/entry_value.h"
#include "catalogue/labels.h"
#include "catalogue/profile_file.h"
#include "map/map_image.h"

namespace orvane {

enum class ItemStatus {
  DuplicateKey,  // the key was given before in its section: every lookup of it gives the first
                 // line's value, so the row shows that line's place, and a pick of the entry
                 // writes that line's identifier
  Ok,            // the place holds `current`, the identifier of the entry `match`
  NoMatch,       // the place holds `current`, which no entry carries
  OutOfRange,    // the four bytes at the entry's offset do not lie wholly inside the map
  NoValue,       // the entry's value does not scan to two numbers
};

struct ItemReport {
  std::string section, key;
  EntryValue value;
  std::optional<std::uint32_t> current;
  std::optional<ChoiceParts> match;
  ItemStatus status;
};

// One row per entry line (EntryLineKey non-null) of each section, in catalogue order: the value
// as LookupValue gives it for the row's key (so of two equal keys the first's value), what the
// map holds at its offset, and the first entry in catalogue order (any category) carrying that.
// The status is the worst that applies, in the order of ItemStatus.
// The catalogue is read once, as it is at the moment of the call.
std::vector<ItemReport> ReportItems(CProfileFile& profile, const MapImage& image);

// Where an entry line lies: its section's index among the parsed sections, the line's among
// that section's lines.
struct EntryPosition {
  std::uint32_t section;
  std::uint32_t line;
};

// Every identifier a usable entry line carries (EntryLineCarries), with the lines carrying it
// in catalogue order: the first of them is the entry a place holding it is labelled with. Only
// what a lookup answers is carried: a line whose key was given before in its section carries
// nothing (a lookup of its key gives the first line's value).
using CarrierIndex = std::unordered_map<std::uint32_t, std::vector<EntryPosition>>;
CarrierIndex IndexCarriers(const std::vector<ProfileSection>& sections);

// ReportItems on sections parsed already, with their index.
std::vector<ItemReport> ReportItems(const std::vector<ProfileSection>& sections,
                                    const CarrierIndex& index, const MapImage& image);

// Every entry line carrying `value` (EntryLineCarries), as section and key, in catalogue order:
// sections in file order, lines in file order. Sees the catalogue as it is at this moment.
std::vector<ChoiceParts> EntriesCarrying(CProfileFile& profile, std::uint32_t value);

// The item at each place: for every offset an entry's value (as LookupValue gives it) names,
// the first such entry in catalogue order. The tools that report places by offset use it.
using ItemsByOffset = std::unordered_map<std::uint32_t, ChoiceParts>;
ItemsByOffset IndexItemsByOffset(const std::vector<ProfileSection>& sections);

}  // namespace orvane
