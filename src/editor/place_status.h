// What the window says about each place and about the catalogue, beyond the labels: a place's
// offset and raw value, whether something is wrong with it and what to do, the status bar's
// summary, the filter's match and the recent-maps list.
//
// These are the logic's rules, kept free of any toolkit so that every front end shows the same
// verdicts; a front end only decides how they look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_check.h"
#include "catalogue/entry_value.h"

namespace orvane::editor {

// A place's verdict, worst first in the order it is decided: a key listed again in its section
// (the reader only ever gives the first line's value), a value that does not scan, an offset
// whose four bytes leave the map, an identifier no entry carries.
enum class PlaceStatus { Ok, DuplicateKey, NoValue, OutOfRange, NoMatch };

// "ok", "duplicate key", "no usable value", "out of range", "no match".
std::string_view PlaceStatusText(PlaceStatus status);

// Everything a front end shows of one place beside its label.
struct PlaceDetails {
  PlaceStatus status = PlaceStatus::Ok;
  std::string offsetText;  // "0x%08X"; empty without a usable value
  std::string valueText;   // "0X%08X"; empty when nothing can be read there
  std::string problem;     // what is wrong and what to do; empty for a place that is ok
  bool carried = false;    // an entry carries what the map holds there
  // Further remarks on the place, each one line; a place with any counts as a problem.
  std::vector<std::string> findings;

  bool HasProblem() const { return status != PlaceStatus::Ok || !findings.empty(); }
  // The status column's text: the verdict, and the number of remarks when there are any.
  std::string StatusColumnText() const;
  // The whole tooltip: offset and raw value (or why there are none), then the problem.
  std::string ToolTip() const;
};

// The verdict on a place from its catalogue value as the reader gives it, whether its key is a
// repeat in its section, the map's length, what the map holds there (nullopt: not read) and
// whether an entry carries that.
PlaceDetails DescribePlace(const EntryValue& value, bool repeatedKey, std::uint32_t mapSize,
                           std::optional<std::uint32_t> held, bool carried);

// The offset text "0x%08X".
std::string OffsetText(std::uint32_t offset);

// The tooltip of a list entry whose key was given before in its category: only the first line,
// `firstLabel`, counts, and picking the entry writes that line's identifier.
std::string RepeatedKeyNote(std::string_view firstLabel);

// The reason a list entry cannot be written, or nullopt when its value is usable.
std::optional<std::string> UnusableEntryReason(const EntryValue& value);

// The status bar's account of the open map and its catalogue.
struct CatalogueStatus {
  bool mapOpen = false;
  std::string cataloguePath;  // the catalogue in use; empty: none
  // A catalogue that is there but could not be read, and why; the map is then shown without one.
  std::string unreadablePath;
  std::string unreadableReason;
  bool chosenByUser = false;            // "Open Catalogue..." chose it
  std::string mapName;                  // the name stored in the map
  std::vector<std::string> candidates;  // where it was looked for when none was found
  std::size_t places = 0;
  // The places whose verdict is not "ok" (the status column's verdicts; remarks not counted).
  std::size_t problems = 0;
  // The catalogue check's findings on the catalogue in use against the map as last opened or
  // saved: every finding, counted as the command-line check counts them.
  std::size_t checkErrors = 0;
  std::size_t checkWarnings = 0;
  // The map holds edits since, so the check's counts are those of the saved file.
  bool checkOfSavedMap = false;
  std::string form;  // "plain" or "compressed"; empty without a map
};

// Whether a catalogue check finding is shown among a place's remarks. Findings the place's own
// verdict already gives are not shown: a repeated key, an offset outside the map, a value no
// entry carries. The last two follow the map as it is edited.
bool ShownAsRemark(FindingCode code);

// A finding as one remark line: "Line 4, error: the value ...".
std::string FindingRemark(const CatalogueFinding& finding);

// A raw identifier typed where a list entry is asked for: "0x" or "0X" and one to eight
// hexadecimal digits, blanks around it ignored; nullopt for anything else.
std::optional<std::uint32_t> ParseIdentifierEntry(std::string_view text);

// The three parts of the status bar: the catalogue (path, or the names and directories looked
// in), the counts, the file's form. Each empty when there is nothing to say.
struct StatusTexts {
  std::string catalogue;
  std::string counts;
  std::string form;
};
StatusTexts DescribeStatus(const CatalogueStatus& status);

// Where a catalogue that was not found was looked for: "looked for NAME.ini in DIR and DIR", or
// that the map's name names none.
std::string CatalogueLookedIn(const CatalogueStatus& status);

// "The catalogue PATH cannot be read: REASON", for a status with an unreadable catalogue.
std::string UnreadableCatalogueText(const CatalogueStatus& status);

// What the tree says in place of items when the map has no catalogue; empty when it has one.
std::string NoCatalogueText(const CatalogueStatus& status);

// The filter: true when `needle` is empty or occurs, ignoring ASCII letter case, in any of the
// place's texts (its key, its category, its label, its offset text).
bool PlaceMatchesFilter(std::string_view needle, std::string_view key, std::string_view section,
                        std::string_view label, std::string_view offsetText);

// The recent maps, most recent first, at most kRecentMapsMax, each path once.
inline constexpr std::size_t kRecentMapsMax = 10;
std::vector<std::string> WithRecentMap(std::vector<std::string> recent, const std::string& path);
std::vector<std::string> WithoutRecentMap(std::vector<std::string> recent, const std::string& path);

}  // namespace orvane::editor
