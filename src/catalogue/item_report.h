// Labelling a whole map against a whole catalogue: what each place holds and which entry that
// is. The command-line tool's item listing, the fuzzers and the benchmarks use ReportItems; the
// editor's current-value display uses EntriesCarrying.
//
// Both answer from the catalogue's model, whose identifier index is built once per parse, so
// labelling every place of a big catalogue stays linear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_model.h"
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

// One row per entry line (EntryLineKey non-null) of each section, in catalogue order. A row holds
// the value LookupValue gives for its key (of two equal keys, the first one's value), what the
// map holds at its offset, and the first entry in catalogue order, in any category, that carries
// that.
// The status is the worst that applies, in the order of ItemStatus.
// The catalogue is read once, as it is at the moment of the call.
std::vector<ItemReport> ReportItems(CProfileFile& profile, const MapImage& image);

// What each entry's place holds, by entry number (CatalogueModel::Entries), as a caller read it
// from the image already; nullopt where it read nothing.
using HeldValues = std::vector<std::optional<std::uint32_t>>;

// One row of ReportItems without its texts: the match as an entry number (kNoMatch: none).
struct ItemState {
  static constexpr std::uint32_t kNoMatch = 0xFFFFFFFFu;
  EntryValue value;
  std::optional<std::uint32_t> current;
  std::uint32_t match = kNoMatch;
  ItemStatus status = ItemStatus::NoValue;
};
// Entry `entry`'s row (an index into model.Entries()) as ReportItems makes it; `held` as there.
ItemState ReportItemState(const CatalogueModel& model, const MapImage& image,
                          const HeldValues* held, std::size_t entry);

// ReportItems on a model read already. With `held` (one per entry), a place it has a value for
// is not read again: its row takes that value.
std::vector<ItemReport> ReportItems(const CatalogueModel& model, const MapImage& image,
                                    const HeldValues* held = nullptr);

// Every entry line carrying `value` (EntryLineCarries), as section and key, in catalogue order:
// sections in file order, lines in file order. Sees the catalogue as it is at this moment.
std::vector<ChoiceParts> EntriesCarrying(CProfileFile& profile, std::uint32_t value);

}  // namespace orvane
