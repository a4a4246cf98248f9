// Checking a catalogue for its author: every line the reader and the value scan treat otherwise
// than the author most likely meant, with what they actually do with it.
//
// The check has no reading rules of its own. It takes the reader's record of each line
// (ParseProfile), the value scan's account of where it stopped (ScanEntryValueDetail), the
// labelling's index of identifiers (CatalogueModel) and the item report (ReportItems). So a
// finding never describes a rule the reader does not follow. The command-line tool prints
// the findings; the window shows them on the items they concern.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/item_report.h"

namespace orvane {

class MapImage;

enum class FindingSeverity { Error, Warning };

enum class FindingCode {
  // errors in the text
  ValueScan,       // the value does not scan to two numbers
  KeyEquals,       // a key meant to hold "=": the key ends at the first "="
  SectionBracket,  // a section name holding "]", or a header followed by another "]"
  KeyArrow,        // a key holding " ->", where a tree label's name ends
  KeyBracket,      // an entry beginning with "[": read as a section header, or, with no "]",
                   // as an entry whose key begins with "["
  KeyHash,         // an entry beginning with "#", which does not begin a comment
  EmptySection,    // a header with an empty name: the section is never listed
  EmptyKey,        // a line beginning with "=": no entry
  DuplicateKey,    // a key given twice in a section: the second is never looked up
  NotEntry,        // a line that is no entry: no "=", or outside every section
  // warnings in the text
  DuplicateSection,  // a section opened twice: its lines are merged
  SharedIdentifier,  // an identifier carried by entries of two categories
  ValueForm,         // a value that scans but is not in the canonical form
  // findings against a map
  OutOfRange,  // error: the offset's four bytes are not all inside the map's image
  NoMatch,     // warning: the map holds a value at the place that no entry carries
  Overlap,     // error: two places share some but not all of their bytes
  SamePlace,   // warning: two items name the same place
  Unaligned,   // warning: a place not aligned to 4 bytes where most places are
};

// The code as scripts see it ("value-scan", "key-equals", ...) and the severity ("error",
// "warning").
std::string_view FindingCodeName(FindingCode code);
std::string_view FindingSeverityName(FindingSeverity severity);
FindingSeverity SeverityOf(FindingCode code);

struct CatalogueFinding {
  std::uint32_t line = 0;  // from 1
  FindingSeverity severity = FindingSeverity::Error;
  FindingCode code = FindingCode::NotEntry;
  std::string message;  // raw catalogue text inside; escape it for a terminal
  // The section (as the reader lists it) and the key (as written) the finding concerns, where
  // it concerns one.
  std::optional<std::string> section;
  std::optional<std::string> key;
  // The item the finding is on, when it is on one. It is the item's index in catalogue order:
  // every entry line with a key, sections in listed order, each section's lines in listed order.
  // ReportItems' rows and the window's tree use the same order.
  std::optional<std::size_t> item;
};

// CheckCatalogue: every finding in the catalogue `text`, ordered by line (findings of one line
// in the order of the list above). With `image`, also the findings against that map. Blank lines
// and comments are never findings; a catalogue without findings gives an empty list.
// `held`, when given, says what the image holds at each entry's place as the caller read it
// (ReportItems): those places are not read again.
std::vector<CatalogueFinding> CheckCatalogue(std::string_view text, const MapImage* image = nullptr,
                                             const HeldValues* held = nullptr);
// The same check on the text `model` was read from, with its entries and indexes.
std::vector<CatalogueFinding> CheckCatalogue(std::shared_ptr<const CatalogueModel> model,
                                             const MapImage* image = nullptr,
                                             const HeldValues* held = nullptr);

// How many of `findings` have `severity`.
std::size_t CountFindings(const std::vector<CatalogueFinding>& findings, FindingSeverity severity);

}  // namespace orvane
