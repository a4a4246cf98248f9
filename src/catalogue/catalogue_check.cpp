// Each finding is made from the reader's record of its line and from what the scan, the
// labelling index or the item report computed for it; the message then says what those did,
// with the names and numbers they produced. Nothing here re-derives where a key ends or which
// of two entries wins.
#include "catalogue/catalogue_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "catalogue/catalogue_model.h"
#include "catalogue/entry_value.h"
#include "catalogue/item_report.h"
#include "catalogue/labels.h"
#include "catalogue/profile_file.h"
#include "map/map_image.h"

namespace orvane {
namespace {

constexpr std::string_view kUnusable =
    ", so the entry has no usable value: its place is never read, and picking it writes nothing";

std::string Quote(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append("\"").append(text).append("\"");
  return quoted;
}

std::string Number(std::uint64_t value) {
  return std::to_string(value);
}

// "line 12" or "lines 12 to 14".
std::string LineSpan(std::uint32_t first, std::uint32_t last) {
  if (first == last)
    return "line " + Number(first);
  return "lines " + Number(first) + " to " + Number(last);
}

// What the scan read before it stopped.
std::string ScanRead(const EntryValueScan& scan) {
  if (scan.value.count == 0)
    return "no number";
  return "only the offset " + FormatOffsetText(scan.value.offset);
}

// Why the scan stopped, from where it says it stopped.
std::string WhyNotScanned(std::string_view value, const EntryValueScan& scan) {
  const std::string_view which = scan.value.count == 0 ? "the offset" : "the identifier";
  const std::string_view here = value.substr(std::min(scan.at, value.size()));
  switch (scan.stop) {
    case ScanStop::Complete:
      break;
    case ScanStop::NoPrefix:
      if (here.empty()) {
        return scan.value.count == 0 ? std::string("the value is empty")
                                     : std::string(
                                           "nothing follows the comma, where the scan "
                                           "needs the identifier's \"0x\"");
      }
      if (here.starts_with("0X")) {
        return std::string(which) +
               " begins with an upper-case \"0X\"; the scan needs a lower-case \"0x\"";
      }
      if (IsScanSpace(here.front())) {
        return "a blank comes before " + std::string(which) + "; the scan needs \"0x\" at once";
      }
      return Quote(here.substr(0, 1)) + " stands where the scan needs " + std::string(which) +
             "'s \"0x\"";
    case ScanStop::NoDigits:
      return "the \"0x\" of " + std::string(which) + " is followed by no hexadecimal digit";
    case ScanStop::TooManyDigits:
      return std::string(which) + " " + Quote(here.substr(0, 2 + scan.digits)) + " has " +
             Number(scan.digits) + " hexadecimal digits, and the scan reads no number of more " +
             "than " + Number(kMaxHexDigits) + " (32 bits)";
    case ScanStop::NoComma: {
      if (here.empty())
        return "nothing follows the offset; the scan needs a comma and the identifier";
      std::size_t blanks = 0;
      while (blanks < here.size() && IsScanSpace(here[blanks]))
        ++blanks;
      if (blanks > 0 && blanks < here.size() && here[blanks] == ',') {
        return "a blank comes between the offset and the comma; the scan needs the comma right "
               "after the offset's last digit";
      }
      return Quote(here.substr(0, 1)) + " follows the offset where the scan needs a comma";
    }
  }
  return {};
}

std::string Digits(std::size_t count) {
  return Number(count) + (count == 1 ? " digit" : " digits");
}

// How a value that scans differs from the canonical form; empty when it does not.
std::vector<std::string> FormDifferences(std::string_view value, const EntryValueScan& scan) {
  std::vector<std::string> differences;
  if (scan.offsetDigits != kMaxHexDigits)
    differences.push_back("the offset has " + Digits(scan.offsetDigits) + ", not 8");
  if (scan.separator.empty()) {
    differences.push_back("no blank follows the comma");
  } else if (scan.separator != " ") {
    differences.push_back(Quote(scan.separator) + " follows the comma, not one blank");
  }
  if (scan.identifierDigits != kMaxHexDigits)
    differences.push_back("the identifier has " + Digits(scan.identifierDigits) + ", not 8");
  const std::string_view after = value.substr(std::min(scan.at, value.size()));
  if (!after.empty() && !IsScanSpace(after.front())) {
    differences.push_back(Quote(after.substr(0, 1)) +
                          " follows the identifier at once (a remark is set off by a blank)");
  }
  return differences;
}

std::string CanonicalValue(const EntryValue& value) {
  return FormatOffsetText(value.offset) + ", " + FormatOffsetText(value.identifier);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0)
      text += "; ";
    text += parts[i];
  }
  return text;
}

class Checker {
 public:
  // `model`'s text is parsed once more for the records, one at a time: the model keeps none,
  // and the records' sections and lines are the model's, the rules and the text being the same.
  Checker(std::shared_ptr<const CatalogueModel> model, const MapImage* image,
          const HeldValues* held)
      : m_pImage(image), m_pHeld(held), m_pModel(std::move(model)) {
    Index();
  }
  Checker(std::string_view text, const MapImage* image, const HeldValues* held)
      : m_pImage(image), m_pHeld(held), m_pModel(CatalogueModel::Build(std::string(text))) {
    Index();
  }

  // Each line is checked as its record comes, and a header once the lines it contributes are
  // counted (at the next header or the end); the findings are put in line order at the end, so
  // the order they are made in does not show. Of each listed line only its number and use are
  // kept, for the checks that need every entry at once: eight bytes a line, where a record
  // takes ninety-six.
  std::vector<CatalogueFinding> Run() {
    VisitProfileLines(
        m_pModel->Text(),
        [this](const ProfileLineRecord& record) {
          if (record.listed != ProfileLineRecord::kNone)
            m_vLineOf[record.section][record.listed] = Listed{record.number, record.use};
          const bool header = record.use == ProfileLineUse::OpensSection ||
                              record.use == ProfileLineUse::ReopensSection ||
                              record.use == ProfileLineUse::EmptyName;
          if (header) {
            FinishHeader();
            m_oHeader = record;
            m_oContribution = Contribution{};
            m_bHeader = true;
            m_bUnderEmptyName = record.use == ProfileLineUse::EmptyName;
            return;
          }
          if (m_bHeader && record.use != ProfileLineUse::Blank &&
              record.use != ProfileLineUse::Comment) {
            if (m_oContribution.count++ == 0)
              m_oContribution.first = record.number;
            m_oContribution.last = record.number;
          }
          CheckLine(record);
        },
        &m_pModel->Profile());
    FinishHeader();
    CheckSharedIdentifiers();
    if (m_pImage != nullptr)
      CheckAgainstMap();
    std::stable_sort(
        m_vFindings.begin(), m_vFindings.end(),
        [](const CatalogueFinding& a, const CatalogueFinding& b) { return a.line < b.line; });
    return std::move(m_vFindings);
  }

 private:
  // What is kept of a listed line's record.
  struct Listed {
    std::uint32_t number = 0;
    ProfileLineUse use = ProfileLineUse::Blank;
  };
  static constexpr std::uint32_t kNoItem = 0xFFFFFFFFu;
  // The lines a header contributes: the listed (or, under an empty name, unlisted) lines up to
  // the next header.
  struct Contribution {
    std::size_t count = 0;
    std::uint32_t first = 0, last = 0;
  };

  // Room for each listed line's number and use, and each entry line's item number.
  void Index() {
    const std::vector<ProfileSection>& sections = m_pModel->Sections();
    m_vLineOf.resize(sections.size());
    m_vItemOf.resize(sections.size());
    std::uint32_t items = 0;
    for (std::size_t s = 0; s < sections.size(); ++s) {
      const std::vector<std::string_view>& lines = sections[s].lines;
      m_vLineOf[s].resize(lines.size());
      m_vItemOf[s].assign(lines.size(), kNoItem);
      for (std::size_t l = 0; l < lines.size(); ++l) {
        if (EntryLineKey(lines[l]))
          m_vItemOf[s][l] = items++;
      }
    }
  }

  // Listed line `listed` of section `section` as the checks of every entry use it: its number,
  // use, section and place, and for a line with "=" its key. Its text is not kept.
  ProfileLineRecord ListedRecord(std::size_t section, std::size_t listed) const {
    ProfileLineRecord record;
    const Listed& kept = m_vLineOf[section][listed];
    record.number = kept.number;
    record.use = kept.use;
    record.section = section;
    record.listed = listed;
    const std::string_view line = m_pModel->Sections()[section].lines[listed];
    if (const std::size_t eq = line.find('='); eq != std::string_view::npos)
      record.name = line.substr(0, eq);
    return record;
  }

  void FinishHeader() {
    if (m_bHeader)
      CheckHeader(m_oHeader, m_oContribution);
    m_bHeader = false;
  }

  const std::string& SectionName(std::size_t index) const {
    return m_pModel->Sections()[index].name;
  }
  std::string Label(const ProfileLineRecord& record) const {
    return ChoiceLabel(SectionName(record.section), record.name);
  }

  void Add(const ProfileLineRecord& record, FindingCode code, std::string message,
           bool withKey = false) {
    CatalogueFinding finding;
    finding.line = record.number;
    finding.code = code;
    finding.severity = SeverityOf(code);
    finding.message = std::move(message);
    if (record.section != ProfileLineRecord::kNone)
      finding.section = SectionName(record.section);
    if (withKey)
      finding.key = std::string(record.name);
    if (record.listed != ProfileLineRecord::kNone) {
      const std::uint32_t item = m_vItemOf[record.section][record.listed];
      if (item != kNoItem)
        finding.item = item;
    }
    m_vFindings.push_back(std::move(finding));
  }

  void CheckLine(const ProfileLineRecord& record) {
    switch (record.use) {
      case ProfileLineUse::Blank:
      case ProfileLineUse::Comment:
      case ProfileLineUse::OpensSection:
      case ProfileLineUse::ReopensSection:
      case ProfileLineUse::EmptyName:
        return;
      case ProfileLineUse::Entry:
        CheckEntry(record);
        return;
      case ProfileLineUse::ShadowedEntry:
        Add(record, FindingCode::DuplicateKey,
            "the key " + Quote(record.name) + " was given before in " +
                Quote(SectionName(record.section)) + ", at line " + Number(record.earlier) +
                ": names match ignoring letter case and a lookup finds the first, so every " +
                "lookup of " + Label(record) + " gives the value of line " +
                Number(record.earlier) + " and this line is unreachable",
            true);
        return;
      case ProfileLineUse::EmptyKey:
        Add(record, FindingCode::EmptyKey,
            "the line begins with \"=\", so its key is empty: the reader lists it among the "
            "lines of " +
                Quote(SectionName(record.section)) +
                ", but it is no entry and gives no item and no choice");
        return;
      case ProfileLineUse::NoEquals:
        Add(record, FindingCode::NotEntry,
            "the line has no \"=\": the reader lists it among the lines of " +
                Quote(SectionName(record.section)) +
                ", but it is no entry and gives no item and no choice" +
                (record.text.starts_with('#')
                     ? std::string("; \"#\" does not begin a comment, only \";\" does")
                     : std::string()));
        return;
      case ProfileLineUse::Unlisted:
        // Lines under an empty name are counted on their header.
        if (m_bUnderEmptyName)
          return;
        Add(record, FindingCode::NotEntry,
            "the line comes before the first section header: the reader delivers no line "
            "outside a section");
        return;
    }
  }

  // `lines`: what the header contributes (Contribution).
  void CheckHeader(const ProfileLineRecord& record, const Contribution& lines) {
    const std::string_view ignored = record.rest;
    const bool holdsEquals = ignored.find('=') != std::string_view::npos ||
                             record.name.find('=') != std::string_view::npos;
    if (holdsEquals) {
      std::string message =
          "the line begins with \"[\", so the reader takes it for a section header, not an "
          "entry: ";
      if (record.use == ProfileLineUse::EmptyName) {
        message += "it opens a section with an empty name, which is never listed";
      } else {
        message += "it opens the section " + Quote(record.name);
        if (!ignored.empty())
          message += " and ignores " + Quote(ignored);
        message += ", and the lines below belong to " + Quote(SectionName(record.section));
      }
      Add(record, FindingCode::KeyBracket, std::move(message));
    } else if (record.use == ProfileLineUse::EmptyName) {
      std::string message = "the section name is empty: the reader never lists such a section";
      if (lines.count > 0) {
        message += ", so the " + Number(lines.count) + (lines.count == 1 ? " line" : " lines") +
                   " under it (" + LineSpan(lines.first, lines.last) + ") " +
                   (lines.count == 1 ? "is" : "are") + " never read";
      }
      Add(record, FindingCode::EmptySection, std::move(message));
    } else if (record.name.find(']') != std::string_view::npos) {
      Add(record, FindingCode::SectionBracket,
          "the header " + Quote(record.text) + " opens the section " + Quote(record.name) +
              ", which holds \"]\": the reader ends a section name at the line's last \"]\", "
              "but a choice label \"[S] K\" is read back to its first \"]\", so an EDIT cannot "
              "name this section");
    }
    if (record.use == ProfileLineUse::ReopensSection) {
      std::string message = "the section " + Quote(record.name) + " was opened before, at line " +
                            Number(record.earlier) + ": the reader lists it once, as " +
                            Quote(SectionName(record.section)) + ", ";
      if (lines.count == 0) {
        message += "and this header adds no line to it";
      } else {
        message += "and adds the " + Number(lines.count) + (lines.count == 1 ? " line" : " lines") +
                   " under this header (" + LineSpan(lines.first, lines.last) +
                   ") after the lines before it";
      }
      Add(record, FindingCode::DuplicateSection, std::move(message));
    }
  }

  void CheckEntry(const ProfileLineRecord& record) {
    if (record.name.starts_with('[')) {
      Add(record, FindingCode::KeyBracket,
          "the line begins with \"[\" but holds no \"]\", so it is no section header: the "
          "reader takes it for an entry of " +
              Quote(SectionName(record.section)) + " whose key is " + Quote(record.name),
          true);
    } else if (record.name.starts_with('#')) {
      Add(record, FindingCode::KeyHash,
          "the line begins with \"#\", which does not begin a comment (only \";\" does): the "
          "reader takes it for an entry of " +
              Quote(SectionName(record.section)) + " whose key is " + Quote(record.name),
          true);
    }
    if (record.name.find(" ->") != std::string_view::npos) {
      // The tree labels an item with its name cut at the first " ->", the arrow, and the label
      // of what its place holds: here its own, as an example.
      const std::string_view name = RecoverItemName(record.name);
      const std::string label = std::string(name) + " -> " + Label(record);
      Add(record, FindingCode::KeyArrow,
          "the key " + Quote(record.name) +
              " holds \" ->\", the arrow of a tree label: the tree shows the item under the "
              "name before its first \" ->\", " +
              Quote(name) + " (holding its own identifier it reads " + Quote(label) + ")",
          true);
    }
    // An Entry is the first line of its key, so the value a lookup gives is its own line's.
    const std::string_view value =
        ListedLineValue(m_pModel->Sections()[record.section].lines[record.listed]);
    const EntryValueScan scan = ScanEntryValueDetail(value);
    if (scan.stop != ScanStop::Complete) {
      const std::string why = WhyNotScanned(value, scan);
      if (value.find('=') != std::string_view::npos) {
        Add(record, FindingCode::KeyEquals,
            "the key ends at the first \"=\": the reader reads the key " + Quote(record.name) +
                " and the value " + Quote(value) + ", which does not scan to two numbers (" + why +
                "); the scan reads " + ScanRead(scan) + std::string(kUnusable),
            true);
      } else {
        Add(record, FindingCode::ValueScan,
            "the value " + Quote(value) + " does not scan to two numbers: " + why +
                "; the scan reads " + ScanRead(scan) + std::string(kUnusable),
            true);
      }
      return;
    }
    const std::vector<std::string> differences = FormDifferences(value, scan);
    if (!differences.empty()) {
      Add(record, FindingCode::ValueForm,
          "the value " + Quote(value) + " scans to the offset " +
              FormatOffsetText(scan.value.offset) + " and the identifier " +
              FormatOffsetText(scan.value.identifier) + " but is not in the canonical form " +
              Quote(CanonicalValue(scan.value)) + ": " + Joined(differences),
          true);
    }
  }

  void CheckSharedIdentifiers() {
    const std::vector<CatalogueEntry>& entries = m_pModel->Entries();
    m_pModel->ForEachIdentifier(
        [&](std::uint32_t identifier, std::span<const std::uint32_t> carriers) {
          const CatalogueEntry& first = entries[carriers.front()];
          const ProfileLineRecord firstRecord = ListedRecord(first.section, first.line);
          for (std::size_t i = 1; i < carriers.size(); ++i) {
            const CatalogueEntry& at = entries[carriers[i]];
            if (at.section == first.section ||
                m_vLineOf[at.section][at.line].use != ProfileLineUse::Entry)
              continue;
            const ProfileLineRecord record = ListedRecord(at.section, at.line);
            const std::string id = FormatOffsetText(identifier);
            Add(record, FindingCode::SharedIdentifier,
                "the identifier " + id + " is carried also by " + Label(firstRecord) + " (line " +
                    Number(firstRecord.number) +
                    "), which comes first in catalogue order: a place holding " + id +
                    " is labelled " + Label(firstRecord) + ", never " + Label(record),
                true);
          }
        });
  }

  struct Place {
    std::uint32_t offset;
    std::uint32_t number;  // its line's
    std::uint32_t section, listed;
  };
  ProfileLineRecord RecordOf(const Place& place) const {
    return ListedRecord(place.section, place.listed);
  }

  void CheckAgainstMap() {
    const MapImage& image = *m_pImage;
    // The rows are the entry lines with a key, in catalogue order; each is made as it is
    // checked, so no table of them is held beside the records.
    std::vector<Place> places;
    places.reserve(m_pModel->Entries().size());
    std::size_t row = 0;
    for (std::size_t s = 0; s < m_pModel->Sections().size(); ++s) {
      const std::vector<std::string_view>& lines = m_pModel->Sections()[s].lines;
      for (std::size_t l = 0; l < lines.size(); ++l) {
        if (!EntryLineKey(lines[l]))
          continue;
        const ItemState report = ReportItemState(*m_pModel, image, m_pHeld, row++);
        if (m_vLineOf[s][l].use != ProfileLineUse::Entry)
          continue;  // its key's first line speaks for it
        CheckRow(report, ListedRecord(s, l));
        if (report.value.Usable() && image.HoldsDword(report.value.offset))
          places.push_back(Place{report.value.offset, m_vLineOf[s][l].number,
                                 static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(l)});
      }
    }
    // Sorted by offset in place: the alignment check counts them and adds one finding per line,
    // and the findings are put in line order at the end, so their order here does not show.
    CheckOverlaps(places);
    CheckAlignment(places);
  }

  void CheckRow(const ItemState& report, const ProfileLineRecord& record) {
    const std::uint32_t offset = report.value.offset;
    if (report.status == ItemStatus::OutOfRange) {
      const std::uint64_t last = std::uint64_t{offset} + 3;
      Add(record, FindingCode::OutOfRange,
          "the offset " + FormatOffsetText(offset) + " lies outside the map: its four bytes (to " +
              (last > 0xFFFFFFFFu ? "past 0xFFFFFFFF"
                                  : FormatOffsetText(static_cast<std::uint32_t>(last))) +
              ") do not all lie inside the image of " + FormatOffsetText(m_pImage->Size()) +
              " bytes, so the place is never read or written",
          true);
    } else if (report.status == ItemStatus::NoMatch) {
      Add(record, FindingCode::NoMatch,
          "the map holds " + FormatOffsetText(*report.current) + " at " + FormatOffsetText(offset) +
              ", and no entry carries that identifier: the item is shown without a label",
          true);
    }
  }

  // One finding for each offset that several items name, and one for each pair of offsets
  // whose places overlap, however many items name them: the findings and their text grow with
  // the catalogue, never with the square of the items sharing a place.
  void CheckOverlaps(std::vector<Place>& places) {
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
      return a.offset != b.offset ? a.offset < b.offset : a.number < b.number;
    });
    struct Group {
      std::uint32_t begin, end;  // in `places`, in line order
    };
    std::size_t offsets = 0;
    for (std::size_t i = 0; i < places.size(); ++i)
      if (i == 0 || places[i - 1].offset != places[i].offset)
        ++offsets;
    std::vector<Group> groups;
    groups.reserve(offsets);
    for (std::size_t i = 0; i < places.size(); ++i) {
      const auto at = static_cast<std::uint32_t>(i);
      if (groups.empty() || places[groups.back().begin].offset != places[i].offset)
        groups.push_back(Group{at, at});
      groups.back().end = at + 1;
    }
    for (const Group& group : groups)
      SamePlace(places, group.begin, group.end);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      for (std::size_t h = g + 1; h < groups.size(); ++h) {
        const Place& low = places[groups[g].begin];
        const Place& high = places[groups[h].begin];
        if (high.offset - low.offset >= 4)
          break;
        const bool lowFirst = low.number < high.number;
        const Group& other = lowFirst ? groups[g] : groups[h];
        const Place& earlier = lowFirst ? low : high;
        const Place& later = lowFirst ? high : low;
        std::string message = "the place " + FormatOffsetText(later.offset) + " shares " +
                              Number(4 - (high.offset - low.offset)) +
                              " of its four bytes with the place " +
                              FormatOffsetText(earlier.offset) + " of " + LineLabel(earlier);
        const std::size_t others = other.end - other.begin - 1;
        if (others > 0)
          message += " and of " + Count(others, "other item", "other items");
        message += ": writing either changes the other";
        Add(RecordOf(later), FindingCode::Overlap, std::move(message), true);
      }
    }
  }

  // The items of places[begin, end), all at one offset, as one finding on the second of them in
  // line order: the first that names a place named before.
  void SamePlace(const std::vector<Place>& places, std::size_t begin, std::size_t end) {
    constexpr std::size_t kNamed = 5;  // further items are counted, not named
    if (end - begin < 2)
      return;
    const Place& first = places[begin];
    const Place& second = places[begin + 1];
    std::string message = "the place " + FormatOffsetText(second.offset) +
                          " is also the place of " + LineLabel(first);
    const std::size_t after = end - begin - 2;
    if (after == 0) {
      message += ": both items read and write the same four bytes";
    } else {
      message += " and of " + Count(after, "more item", "more items") + ": ";
      const std::size_t named = std::min(after, kNamed);
      for (std::size_t i = 0; i < named; ++i)
        message += (i > 0 ? ", " : "") + LineLabel(places[begin + 2 + i]);
      if (after > named)
        message += " and " + Number(after - named) + " more";
      message += "; all " + Number(end - begin) + " items read and write the same four bytes";
    }
    Add(RecordOf(second), FindingCode::SamePlace, std::move(message), true);
  }

  std::string LineLabel(const Place& place) const {
    return Label(RecordOf(place)) + " (line " + Number(place.number) + ")";
  }

  static std::string Count(std::size_t n, std::string_view one, std::string_view many) {
    return Number(n) + " " + std::string(n == 1 ? one : many);
  }

  void CheckAlignment(const std::vector<Place>& places) {
    const std::size_t aligned = static_cast<std::size_t>(std::count_if(
        places.begin(), places.end(), [](const Place& p) { return p.offset % 4 == 0; }));
    const std::size_t unaligned = places.size() - aligned;
    // The places' own alignment is the catalogue's convention; the odd ones out are suspect.
    if (unaligned == 0 || aligned <= unaligned)
      return;
    for (const Place& place : places) {
      if (place.offset % 4 == 0)
        continue;
      Add(RecordOf(place), FindingCode::Unaligned,
          "the place " + FormatOffsetText(place.offset) + " is not aligned to 4 bytes, while " +
              Number(aligned) + " of the other " + Number(places.size() - 1) + " places are",
          true);
    }
  }

  const MapImage* m_pImage;
  const HeldValues* m_pHeld;
  // Its identifier index serves both the shared-identifier check and the map's report; the
  // records point into its text.
  std::shared_ptr<const CatalogueModel> m_pModel;
  std::vector<std::vector<Listed>> m_vLineOf;         // by section and listed line
  std::vector<std::vector<std::uint32_t>> m_vItemOf;  // item index of each listed line, or kNoItem
  // The header whose contribution is being counted.
  ProfileLineRecord m_oHeader;
  Contribution m_oContribution;
  bool m_bHeader = false;
  std::vector<CatalogueFinding> m_vFindings;
  bool m_bUnderEmptyName = false;
};

}  // namespace

std::string_view FindingCodeName(FindingCode code) {
  switch (code) {
    case FindingCode::ValueScan:
      return "value-scan";
    case FindingCode::KeyEquals:
      return "key-equals";
    case FindingCode::SectionBracket:
      return "section-bracket";
    case FindingCode::KeyArrow:
      return "key-arrow";
    case FindingCode::KeyBracket:
      return "key-bracket";
    case FindingCode::KeyHash:
      return "key-hash";
    case FindingCode::EmptySection:
      return "empty-section";
    case FindingCode::EmptyKey:
      return "empty-key";
    case FindingCode::DuplicateKey:
      return "duplicate-key";
    case FindingCode::NotEntry:
      return "not-entry";
    case FindingCode::DuplicateSection:
      return "duplicate-section";
    case FindingCode::SharedIdentifier:
      return "shared-identifier";
    case FindingCode::ValueForm:
      return "value-form";
    case FindingCode::OutOfRange:
      return "out-of-range";
    case FindingCode::NoMatch:
      return "no-match";
    case FindingCode::Overlap:
      return "overlap";
    case FindingCode::SamePlace:
      return "same-place";
    case FindingCode::Unaligned:
      return "unaligned";
  }
  return "unknown";
}

std::string_view FindingSeverityName(FindingSeverity severity) {
  return severity == FindingSeverity::Error ? "error" : "warning";
}

FindingSeverity SeverityOf(FindingCode code) {
  switch (code) {
    case FindingCode::DuplicateSection:
    case FindingCode::SharedIdentifier:
    case FindingCode::ValueForm:
    case FindingCode::NoMatch:
    case FindingCode::SamePlace:
    case FindingCode::Unaligned:
      return FindingSeverity::Warning;
    default:
      return FindingSeverity::Error;
  }
}

std::vector<CatalogueFinding> CheckCatalogue(std::string_view text, const MapImage* image,
                                             const HeldValues* held) {
  return Checker(text, image, held).Run();
}

std::vector<CatalogueFinding> CheckCatalogue(std::shared_ptr<const CatalogueModel> model,
                                             const MapImage* image, const HeldValues* held) {
  return Checker(std::move(model), image, held).Run();
}

std::size_t CountFindings(const std::vector<CatalogueFinding>& findings, FindingSeverity severity) {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(),
                    [severity](const CatalogueFinding& f) { return f.severity == severity; }));
}

}  // namespace orvane
