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

EntryIndex::EntryIndex(const std::vector<ProfileSection>& sections) {
  m_sections.reserve(sections.size());
  for (const ProfileSection& section : sections) {
    Keys& keys = m_sections[section.name];
    keys.section = &section;
    keys.occurrences.reserve(section.lines.size());
    for (const std::string& line : section.lines) {
      if (const std::optional<std::string_view> key = EntryLineKey(line))
        ++keys.occurrences[std::string(*key)];
    }
  }
}

FoundEntry EntryIndex::Find(const ChoiceParts& parts) const {
  FoundEntry found;
  const auto section = m_sections.find(parts.section);
  if (section == m_sections.end())
    return found;
  const auto key = section->second.occurrences.find(parts.key);
  if (key == section->second.occurrences.end())
    return found;
  found.occurrences = key->second;
  found.find = found.occurrences == 1 ? EntryFind::Found : EntryFind::Repeated;
  if (const std::string* value = section->second.section->FindValue(parts.key))
    found.value = *value;
  return found;
}

std::optional<MapEdit> ResolveEdit(const EditArg& edit, const EntryIndex& index,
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
             " is listed " + std::to_string(found.occurrences) +
             " times in its section; every lookup gives its first line, so that line's " +
             std::string(uses) + " is used");
  };

  const FoundEntry item = index.Find(edit.item);
  if (item.find == EntryFind::Missing)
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
    target = index.Find(*edit.target);
    if (target->find == EntryFind::Missing)
      return fail("the catalogue has no entry " + targetLabel);
    const EntryValue choice = ScanEntryValue(target->value);
    if (!choice.Usable()) {
      return fail("the entry " + targetLabel + " has no usable value (" + Quoted(target->value) +
                  " is not \"0x<offset>, 0x<identifier>\")");
    }
    identifier = choice.identifier;
  }
  if (item.find == EntryFind::Repeated)
    noteRepeated("item", itemLabel, item, "place " + FormatOffsetText(place.offset));
  if (target && target->find == EntryFind::Repeated) {
    noteRepeated("entry", targetLabel, *target, "identifier " + FormatOffsetText(identifier));
  }
  // What the place holds is not read here: a map being streamed has read only its header.
  return MapEdit{place.offset, 0, identifier};
}

}  // namespace orvane::cli
