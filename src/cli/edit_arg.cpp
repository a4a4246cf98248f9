// Parsed by position, not by pattern: each boundary is the first of its character, as the window
// splits its labels, so the same text always names the same item for both faces; blanks around
// names are dropped as the catalogue reader drops them, so an EDIT is no stricter than the file.
#include "cli/edit_arg.h"

#include <utility>

#include "catalogue/entry_value.h"
#include "catalogue/labels.h"
#include "cli/output.h"

namespace orvane::cli {

namespace {

// "0x" or "0X" and one to eight hexadecimal digits, nothing else.
std::optional<std::uint32_t> RawIdentifier(std::string_view text) {
  if (text.size() < 3 || text.size() > 2 + kMaxHexDigits || text[0] != '0' ||
      (text[1] != 'x' && text[1] != 'X'))
    return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text.substr(2)) {
    const int digit = HexDigit(c);
    if (digit < 0)
      return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// "[S] K" with blanks anywhere the reader would drop them; nullopt without the brackets or with
// an empty name. The section ends at the first "]".
std::optional<ChoiceParts> Names(std::string_view text) {
  if (text.empty() || text.front() != '[')
    return std::nullopt;
  const std::size_t close = text.find(']', 1);
  if (close == std::string_view::npos)
    return std::nullopt;
  ChoiceParts parts{std::string(TrimProfileBlanks(text.substr(1, close - 1))),
                    std::string(TrimProfileBlanks(text.substr(close + 1)))};
  if (parts.section.empty() || parts.key.empty())
    return std::nullopt;
  return parts;
}

// The entry named `parts` and the value a lookup of it gives (for a repeated key, its first
// line's).
struct FoundEntry : CatalogueModel::NameFind {
  std::string value;
};
FoundEntry Find(const CatalogueModel& catalogue, const ChoiceParts& parts) {
  FoundEntry found{catalogue.FindName(parts.section, parts.key), {}};
  if (found.first != CatalogueModel::kNone)
    found.value = std::string(catalogue.ValueText(catalogue.Entries()[found.first]));
  return found;
}

}  // namespace

std::optional<EditArg> ParseEdit(std::string_view text) {
  const std::string_view trimmed = TrimProfileBlanks(text);
  // The item's "=" is the first after its section's "]": a section may hold "=", a key not.
  const std::size_t close = trimmed.find(']');
  const std::size_t equals =
      close == std::string_view::npos ? std::string_view::npos : trimmed.find('=', close);
  if (equals == std::string_view::npos)
    return std::nullopt;
  std::optional<ChoiceParts> item = Names(trimmed.substr(0, equals));
  if (!item)
    return std::nullopt;

  EditArg edit;
  edit.text = std::string(text);
  edit.item = std::move(*item);
  const std::string_view target = TrimProfileBlanks(trimmed.substr(equals + 1));
  if (std::optional<std::uint32_t> identifier = RawIdentifier(target)) {
    edit.identifier = identifier;
    edit.targetLabel = FormatValueText(*identifier);
  } else if (std::optional<ChoiceParts> entry = Names(target)) {
    edit.targetLabel = ChoiceLabel(entry->section, entry->key);
    edit.target = std::move(entry);
  } else {
    return std::nullopt;
  }
  return edit;
}

std::optional<MapEdit> ResolveEdit(const EditArg& edit, const CatalogueModel& catalogue,
                                   const MapImage& image) {
  const std::string itemLabel = Printable(ChoiceLabel(edit.item.section, edit.item.key));
  const std::string targetLabel = Printable(edit.targetLabel);
  const auto fail = [&](const std::string& why) {
    Diagnose("EDIT " + Quoted(edit.text) + ": " + why);
    return std::nullopt;
  };
  // The window lists every line of a repeated key and acts on it through the reader, which
  // answers with the first line: the EDIT does the same, and says so.
  const auto noteRepeated = [&](std::string_view what, const std::string& label,
                                const FoundEntry& found, std::string_view uses) {
    Diagnose("EDIT " + Quoted(edit.text) + ": note: the " + std::string(what) + " " + label +
             " is listed " + std::to_string(found.count) +
             " times in its section; every lookup gives its first line, so that line's " +
             std::string(uses) + " is used");
  };

  const FoundEntry item = Find(catalogue, edit.item);
  if (item.first == CatalogueModel::kNone)
    return fail("the catalogue has no item " + itemLabel);
  const EntryValue place = ScanEntryValue(item.value);
  if (!place.Usable()) {
    return fail("the item " + itemLabel + " has no usable value (" + Quoted(item.value) +
                " is not \"0x<offset>, 0x<identifier>\")");
  }
  if (!image.HoldsDword(place.offset)) {
    return fail("the offset " + FormatOffsetText(place.offset) + " of " + itemLabel +
                " lies outside the map image of " + std::to_string(image.Size()) + " bytes");
  }

  std::uint32_t identifier = 0;
  std::optional<FoundEntry> target;
  if (edit.identifier) {
    identifier = *edit.identifier;
  } else {
    target = Find(catalogue, *edit.target);
    if (target->first == CatalogueModel::kNone)
      return fail("the catalogue has no entry " + targetLabel);
    const EntryValue choice = ScanEntryValue(target->value);
    if (!choice.Usable()) {
      return fail("the entry " + targetLabel + " has no usable value (" + Quoted(target->value) +
                  " is not \"0x<offset>, 0x<identifier>\")");
    }
    identifier = choice.identifier;
  }
  if (item.count > 1)
    noteRepeated("item", itemLabel, item, "place " + FormatOffsetText(place.offset));
  if (target && target->count > 1) {
    noteRepeated("entry", targetLabel, *target, "identifier " + FormatOffsetText(identifier));
  }
  // What the place holds is not read here: a map being streamed has read only its header.
  return MapEdit{place.offset, 0, identifier};
}

}  // namespace orvane::cli
