// The words of an edit (see edit_text.h).
#include "catalogue/edit_text.h"

#include <vector>

#include "catalogue/item_report.h"
#include "catalogue/labels.h"

namespace orvane {

std::string EditText(std::string_view key, std::string_view from, std::string_view to) {
  // The three parts go in as given, untrimmed and unescaped, so an empty `to` leaves the text
  // ending in "-> ".
  std::string text(key);
  text += ": ";
  text += from;
  text += " -> ";
  text += to;
  return text;
}

std::string IdentifierLabel(CProfileFile& profile, std::uint32_t identifier) {
  // These come in catalogue order, so front() is the same entry ReportItemState takes as its
  // match; lines repeating a key are never among them.
  const std::vector<ChoiceParts> carriers = EntriesCarrying(profile, identifier);
  return carriers.empty() ? FormatValueText(identifier)
                          : ChoiceLabel(carriers.front().section, carriers.front().key);
}

}  // namespace orvane
