// The catalogue as find and diff use it: which item a place belongs to and which entry carries a
// value, answered from one read of the catalogue and its model's indexes, so that labelling
// millions of hits costs two hash lookups each.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue_model.h"

namespace orvane::cli {

enum class LabelsOpen {
  Opened,       // a catalogue was found and read
  NoCatalogue,  // the map has none (said on standard error); every answer is empty
  Failed,       // the catalogue named with --catalogue cannot be read (said on standard error)
};

class PlaceLabels {
 public:
  // Finds the map's catalogue as `items` does (`given` names one instead) and reads it.
  LabelsOpen Open(const std::optional<std::string>& given, const std::string& mapPath,
                  std::string_view mapName);

  // The label "[S] K" of the item whose place is `offset`, or nullopt.
  std::optional<std::string> ItemAt(std::uint32_t offset) const;
  // The label of the entry a place holding `value` is labelled with, or nullopt.
  std::optional<std::string> EntryCarrying(std::uint32_t value) const;
  // Every item's place, as offset and label "[S] K", in no particular order.
  std::vector<std::pair<std::uint32_t, std::string>> Places() const;

 private:
  std::shared_ptr<const CatalogueModel> m_pModel = CatalogueModel::Empty();
};

}  // namespace orvane::cli
