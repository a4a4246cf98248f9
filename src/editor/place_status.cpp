// The window's verdicts and summaries (see place_status.h).
#include "editor/place_status.h"

#include <algorithm>
#include <filesystem>

#include "catalogue/labels.h"

namespace orvane::editor {
namespace {

char Fold(char c) {
  // Folds ASCII letters only, whatever the locale; other bytes stay as they are, so accented
  // letters match only in the same case.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size())
    return false;
  // An empty needle in an empty haystack gives end() and so counts as not found;
  // PlaceMatchesFilter therefore deals with the empty needle itself.
  const auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                                 [](char a, char b) { return Fold(a) == Fold(b); });
  return found != haystack.end();
}

std::string Count(std::size_t n, std::string_view one, std::string_view many) {
  // Zero takes the plural: "0 places", "1 place", "2 places".
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "a", "a and b", "a, b and c".
std::string Enumerate(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // With three parts the second gets ", " and the third " and "; the first gets nothing before
    // it, and an empty list gives an empty text.
    if (i > 0)
      text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

// Where the catalogue was looked for: its file name once, then the directories.
}  // namespace

std::string CatalogueLookedIn(const CatalogueStatus& status) {
  if (status.candidates.empty())
    return "the map's name \"" + status.mapName + "\" names no catalogue file";
  std::vector<std::string> dirs;
  std::string file;
  for (const std::string& candidate : status.candidates) {
    const std::filesystem::path path(candidate);
    // Overwritten on each pass, so the last candidate's file name is the one shown; the sentence
    // holds only if the candidates differ in directory alone.
    file = path.filename().string();
    std::string dir = path.parent_path().string();
    // A linear search rather than a set keeps the directories in the order they were tried.
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
      dirs.push_back(std::move(dir));
  }
  return "looked for " + file + " in " + Enumerate(dirs);
}

std::string_view PlaceStatusText(PlaceStatus status) {
  switch (status) {
    case PlaceStatus::Ok:
      return "ok";
    case PlaceStatus::DuplicateKey:
      return "duplicate key";
    case PlaceStatus::NoValue:
      return "no usable value";
    case PlaceStatus::OutOfRange:
      return "out of range";
    case PlaceStatus::NoMatch:
      return "no match";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new verdict is not handled.
  return "ok";
}

std::string OffsetText(std::uint32_t offset) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  // Takes four bits at a time from the top, so there are always eight digits: 0x4F120 gives
  // "0x0004F120". `shift` must be signed, as the loop ends when it reaches -4.
  for (int shift = 28; shift >= 0; shift -= 4)
    text += kDigits[(offset >> shift) & 0xFu];
  return text;
}

std::string PlaceDetails::StatusColumnText() const {
  // Remarks are added whatever the verdict, so a place can read "ok (1 remark)".
  std::string text(PlaceStatusText(status));
  if (!findings.empty())
    text += " (" + Count(findings.size(), "remark", "remarks") + ")";
  return text;
}

std::string PlaceDetails::ToolTip() const {
  std::string text;
  // The two forms differ only in the case of their "x": each is named.
  if (offsetText.empty())
    text = "No usable value in the catalogue";
  else if (valueText.empty())
    text = "Offset " + offsetText + ": out of range";
  else
    text = "Offset " + offsetText + ", raw value " + valueText;
  // Each further part brings its own leading line feed, so the tip never ends in an empty line.
  if (!problem.empty())
    text += "\n" + problem;
  for (const std::string& finding : findings)
    text += "\n" + finding;
  return text;
}

PlaceDetails DescribePlace(const EntryValue& value, bool repeatedKey, std::uint32_t mapSize,
                           std::optional<std::uint32_t> held, bool carried) {
  PlaceDetails details;
  // Both texts are filled before the verdict is chosen, so a repeated key still shows the offset
  // and value of the line that counts.
  if (value.Usable())
    details.offsetText = OffsetText(value.offset);
  if (held)
    details.valueText = FormatValueText(*held);
  // Without a value read from the map there is nothing an entry could carry, so the caller's
  // `carried` is ignored then.
  details.carried = held && carried;
  // The first test that holds decides, so the order is the ranking: a repeated key hides an
  // unusable value, and that hides a missing read. A place that passes them all keeps the default
  // Ok and an empty `problem`.
  if (repeatedKey) {
    details.status = PlaceStatus::DuplicateKey;
    details.problem =
        "This key is listed more than once in its category and only the first line counts, so "
        "this item shows that line's place. Rename or remove the repeated line in the "
        "catalogue.";
  } else if (!value.Usable()) {
    details.status = PlaceStatus::NoValue;
    details.problem =
        "Its catalogue value is not \"0x<offset>, 0x<identifier>\", so this place can be neither "
        "read nor written. Correct the line in the catalogue.";
  } else if (!held) {
    // Any usable value that comes without `held` is reported as outside the map, so the caller
    // must pass nullopt for no other reason.
    details.status = PlaceStatus::OutOfRange;
    details.problem = "Its four bytes do not lie inside the map (" + std::to_string(mapSize) +
                      " bytes). Check the offset in the catalogue, or that the catalogue was "
                      "written for this map.";
  } else if (!carried) {
    details.status = PlaceStatus::NoMatch;
    details.problem =
        "No catalogue entry carries the identifier the map holds here. Pick what "
        "the place should hold in \"Change To:\", or add an entry for " +
        details.valueText + " to the catalogue.";
  }
  return details;
}

std::string RepeatedKeyNote(std::string_view firstLabel) {
  return "Duplicate key: this key is given again in its category and only its first line, " +
         std::string(firstLabel) +
         ", counts, so picking this writes that line's identifier. Rename or remove the "
         "repeated line in the catalogue.";
}

std::optional<std::string> UnusableEntryReason(const EntryValue& value) {
  if (value.Usable())
    return std::nullopt;
  return "Its catalogue value is not \"0x<offset>, 0x<identifier>\": picking it writes nothing.";
}

bool ShownAsRemark(FindingCode code) {
  // The test names what to hide, so a finding code added later is shown as a remark until it is
  // listed here.
  return code != FindingCode::DuplicateKey && code != FindingCode::OutOfRange &&
         code != FindingCode::NoMatch;
}

std::string FindingRemark(const CatalogueFinding& finding) {
  return "Line " + std::to_string(finding.line) + ", " +
         std::string(FindingSeverityName(finding.severity)) + ": " + finding.message;
}

StatusTexts DescribeStatus(const CatalogueStatus& status) {
  StatusTexts texts;
  // Without a map all three texts stay empty and the other fields are not looked at.
  if (!status.mapOpen)
    return texts;
  // A catalogue in use wins over an unreadable one, and the places searched are named only when
  // there is neither.
  if (!status.cataloguePath.empty())
    texts.catalogue =
        (status.chosenByUser ? "Catalogue (chosen): " : "Catalogue: ") + status.cataloguePath;
  else if (!status.unreadablePath.empty())
    texts.catalogue = "Catalogue unreadable: " + status.unreadablePath;
  else
    texts.catalogue = "No catalogue: " + CatalogueLookedIn(status);
  texts.counts =
      Count(status.places, "place", "places") + ", " + std::to_string(status.problems) + " not ok";
  // Only a catalogue in use has check counts to show, giving for instance "12 places, 1 not ok;
  // catalogue check: 0 errors, 2 warnings".
  if (!status.cataloguePath.empty()) {
    texts.counts +=
        status.checkOfSavedMap ? "; catalogue check of the saved map: " : "; catalogue check: ";
    texts.counts += Count(status.checkErrors, "error", "errors") + ", " +
                    Count(status.checkWarnings, "warning", "warnings");
  }
  // The test keeps an empty form from turning into a bare " map".
  texts.form = status.form.empty() ? std::string() : status.form + " map";
  return texts;
}

std::optional<std::uint32_t> ParseIdentifierEntry(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  // Three to ten characters means the prefix and one to eight digits, so the value cannot overflow
  // 32 bits. The length is tested first, which makes reading `text[0]` and `text[1]` valid.
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text.substr(2)) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else
      return std::nullopt;
    // The shift binds tighter than the `|`: for "0x1F" the value goes from 1 to 0x10 | 0xF, which
    // is 31.
    value = value << 4 | digit;
  }
  return value;
}

std::string UnreadableCatalogueText(const CatalogueStatus& status) {
  return "The catalogue " + status.unreadablePath + " cannot be read: " + status.unreadableReason;
}

std::string NoCatalogueText(const CatalogueStatus& status) {
  // Empty also when no map is open, not only when a catalogue is in use.
  if (!status.mapOpen || !status.cataloguePath.empty())
    return {};
  std::string text = status.unreadablePath.empty()
                         ? "This map has no catalogue: " + CatalogueLookedIn(status) + "."
                         : UnreadableCatalogueText(status) + ".";
  text += "\nFile > Open Catalogue... uses another one.";
  return text;
}

bool PlaceMatchesFilter(std::string_view needle, std::string_view key, std::string_view section,
                        std::string_view label, std::string_view offsetText) {
  if (needle.empty())
    return true;
  // The needle has to occur whole within one of the texts; words spread over key and category do
  // not match.
  return ContainsNoCase(key, needle) || ContainsNoCase(section, needle) ||
         ContainsNoCase(label, needle) || ContainsNoCase(offsetText, needle);
}

std::vector<std::string> WithRecentMap(std::vector<std::string> recent, const std::string& path) {
  std::vector<std::string> result;
  result.reserve(kRecentMapsMax);
  result.push_back(path);
  for (std::string& earlier : recent) {
    // Tested before each addition, so the oldest paths fall off: ten maps and a new one give the
    // new one and the first nine.
    if (result.size() == kRecentMapsMax)
      break;
    // Drops the old position of a path that moves to the front. The comparison is exact, so two
    // spellings of one path stay two entries.
    if (earlier != path)
      result.push_back(std::move(earlier));
  }
  return result;
}

std::vector<std::string> WithoutRecentMap(std::vector<std::string> recent,
                                          const std::string& path) {
  // remove() only gathers the paths to keep at the front; erase() then cuts the rest. A path not
  // in the list leaves it unchanged.
  recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
  return recent;
}

}  // namespace orvane::editor
