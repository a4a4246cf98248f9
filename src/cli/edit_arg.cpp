// Parsed by position, not by pattern: each boundary is the first of its character, as the window
// splits its labels, so the same text always names the same item for both faces.
#include "cli/edit_arg.h"

#include <utility>

#include "cli/output.h"

namespace orvane::cli {

std::optional<EditArg> ParseEdit(std::string_view text) {
  if (text.empty() || text.front() != '[')
    return std::nullopt;
  const std::size_t close = text.find(']', 1);
  if (close == std::string_view::npos)
    return std::nullopt;
  if (close + 1 >= text.size() || text[close + 1] != ' ')
    return std::nullopt;
  const std::size_t keyStart = close + 2;
  const std::size_t equals = text.find('=', keyStart);
  if (equals == std::string_view::npos)
    return std::nullopt;

  const std::string_view label = text.substr(equals + 1);
  if (label.empty() || label.front() != '[')
    return std::nullopt;
  std::optional<ChoiceParts> target = SplitChoiceLabel(label);
  // The window's split skips one character after "]" whatever it is; a typed label must have
  // the blank there, or "[A]xB" would quietly name the entry B.
  if (!target || ChoiceLabel(target->section, target->key) != label)
    return std::nullopt;

  EditArg edit;
  edit.text = std::string(text);
  edit.item.section = std::string(text.substr(1, close - 1));
  edit.item.key = std::string(text.substr(keyStart, equals - keyStart));
  edit.target = std::move(*target);
  edit.targetLabel = std::string(label);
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

  const FoundEntry item = index.Find(edit.item);
  if (item.find == EntryFind::Missing)
    return fail("the catalogue has no item " + itemLabel);
  if (item.find == EntryFind::Repeated) {
    return fail("the item " + itemLabel + " is listed " + std::to_string(item.occurrences) +
                " times in its section, so its place is ambiguous");
  }
  const EntryValue place = ScanEntryValue(item.value);
  if (!place.Usable()) {
    return fail("the item " + itemLabel + " has no usable value (" + Quoted(item.value) +
                " is not \"0x<offset>, 0x<identifier>\")");
  }
  if (!image.HoldsDword(place.offset)) {
    return fail("the offset " + FormatOffsetText(place.offset) + " of " + itemLabel +
                " lies outside the map image of " + std::to_string(image.Size()) + " bytes");
  }

  const FoundEntry target = index.Find(edit.target);
  if (target.find == EntryFind::Missing)
    return fail("the catalogue has no entry " + targetLabel);
  if (target.find == EntryFind::Repeated) {
    return fail("the entry " + targetLabel + " is listed " + std::to_string(target.occurrences) +
                " times in its section, so its identifier is ambiguous");
  }
  const EntryValue choice = ScanEntryValue(target.value);
  if (!choice.Usable()) {
    return fail("the entry " + targetLabel + " has no usable value (" + Quoted(target.value) +
                " is not \"0x<offset>, 0x<identifier>\")");
  }
  // What the place holds is not read here: a map being streamed has read only its header.
  return MapEdit{place.offset, 0, choice.identifier};
}

}  // namespace orvane::cli
