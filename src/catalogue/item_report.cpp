// Every answer comes from the reader's model of the catalogue, which is made anew exactly when
// the reader parses the file anew, so it can never describe another version of the catalogue.
// The model holds entry numbers, not copies; labels are made only for what is asked.
#include "catalogue/item_report.h"

#include <utility>

namespace orvane {

std::vector<ItemReport> ReportItems(CProfileFile& profile, const MapImage& image) {
  return ReportItems(*profile.Model(), image);
}

ItemState ReportItemState(const CatalogueModel& model, const MapImage& image,
                          const HeldValues* held, std::size_t entry) {
  const CatalogueEntry& found = model.Entries()[entry];
  if (held != nullptr && held->size() != model.Entries().size())
    held = nullptr;  // not this model's: the place is read here
  ItemState row;
  row.value = found.value;
  if (row.value.Usable() && image.HoldsDword(row.value.offset)) {
    const bool read = held != nullptr && (*held)[entry].has_value();
    row.current = read ? *(*held)[entry] : image.ReadMapDword(row.value.offset);
  }
  if (row.current) {
    const std::span<const std::uint32_t> carriers = model.Carriers(*row.current);
    if (!carriers.empty())
      row.match = carriers.front();
  }
  if (found.repeatedKey) {
    row.status = ItemStatus::DuplicateKey;
  } else if (!row.value.Usable()) {
    row.status = ItemStatus::NoValue;
  } else if (!row.current) {
    row.status = ItemStatus::OutOfRange;
  } else {
    row.status = row.match != ItemState::kNoMatch ? ItemStatus::Ok : ItemStatus::NoMatch;
  }
  return row;
}

std::vector<ItemReport> ReportItems(const CatalogueModel& model, const MapImage& image,
                                    const HeldValues* held) {
  const std::vector<CatalogueEntry>& entries = model.Entries();
  std::vector<ItemReport> rows;
  rows.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ItemState state = ReportItemState(model, image, held, i);
    rows.push_back(ItemReport{model.SectionOf(entries[i]), std::string(model.KeyOf(entries[i])),
                              state.value, state.current,
                              state.match != ItemState::kNoMatch
                                  ? std::optional<ChoiceParts>(model.Parts(state.match))
                                  : std::nullopt,
                              state.status});
  }
  return rows;
}

std::vector<ChoiceParts> EntriesCarrying(CProfileFile& profile, std::uint32_t value) {
  const std::shared_ptr<const CatalogueModel> model = profile.Model();
  std::vector<ChoiceParts> entries;
  const std::span<const std::uint32_t> carriers = model->Carriers(value);
  entries.reserve(carriers.size());
  for (const std::uint32_t entry : carriers)
    entries.push_back(model->Parts(entry));
  return entries;
}

}  // namespace orvane
