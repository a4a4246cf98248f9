// Any bytes as a catalogue, read through the profile reader and the catalogue rules. Beyond not
// crashing: nothing listed is empty; the first line of each key looks up its own listed value;
// every value that scans prints back, in the canonical and the shortest form, to text that scans
// to the same numbers; a choice label splits back into its section and key; an item label gives
// back its name; a map name that steers a path names no catalogue; no file stays open.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "catalogue/catalogue_path.h"
#include "catalogue/entry_value.h"
#include "catalogue/labels.h"
#include "catalogue/profile_file.h"
#include "fuzz_check.h"
#include "memory_platform.h"

namespace {

using orvane::EntryValue;
using orvane::ScanEntryValue;

orvane::fuzz::MemoryPlatform& Os() {
  static orvane::fuzz::MemoryPlatform os;
  return os;
}

// The forms a value is printed in: one number; the canonical pair; the shortest pair; upper-case
// digits with a tab after the comma.
enum class Form { One, Canonical, Shortest, UpperTab };

std::string Print(Form form, std::uint32_t a, std::uint32_t b) {
  char text[64];
  const auto x = static_cast<unsigned>(a);
  const auto y = static_cast<unsigned>(b);
  int n = 0;
  switch (form) {
    case Form::One:
      n = std::snprintf(text, sizeof text, "0x%x", x);
      break;
    case Form::Canonical:
      n = std::snprintf(text, sizeof text, "0x%08x, 0x%08x", x, y);
      break;
    case Form::Shortest:
      n = std::snprintf(text, sizeof text, "0x%x,0x%x", x, y);
      break;
    case Form::UpperTab:
      n = std::snprintf(text, sizeof text, "0x%X,\t0x%X", x, y);
      break;
  }
  return std::string(text, static_cast<std::size_t>(n));
}

void CheckScanRoundTrip(std::string_view text) {
  const EntryValue value = ScanEntryValue(text);
  ORVANE_FUZZ_CHECK(value.count >= 0 && value.count <= 2);
  if (value.count == 0)
    return;
  if (value.count == 1) {
    const EntryValue again = ScanEntryValue(Print(Form::One, value.offset, 0));
    ORVANE_FUZZ_CHECK(again.count == 1 && again.offset == value.offset);
    return;
  }
  for (const Form form : {Form::Canonical, Form::Shortest, Form::UpperTab}) {
    const EntryValue again = ScanEntryValue(Print(form, value.offset, value.identifier));
    ORVANE_FUZZ_CHECK(again.Usable());
    ORVANE_FUZZ_CHECK(again.offset == value.offset && again.identifier == value.identifier);
  }
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string Fold(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static orvane::platform::ScopedPlatform scope(Os());
  Os().Reset();
  Os().SetFile("/fuzz/cat.ini", data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The rules on raw text, as a value, a label or a map name might be anything.
  CheckScanRoundTrip(text);
  if (const auto parts = orvane::SplitChoiceLabel(text)) {
    ORVANE_FUZZ_CHECK(parts->section.find(']') == std::string::npos);  // split at the first
    ORVANE_FUZZ_CHECK(parts->section.size() + parts->key.size() < size);
  }
  const std::string_view name = orvane::RecoverItemName(text);
  ORVANE_FUZZ_CHECK(text.substr(0, name.size()) == name);
  if (const auto path = orvane::CataloguePath("/start", text)) {
    ORVANE_FUZZ_CHECK(text.find_first_of("/\\:") == std::string_view::npos);
    ORVANE_FUZZ_CHECK(path->size() == 7 + size + 4);
    ORVANE_FUZZ_CHECK(path->substr(7, size) == text);
  } else {
    ORVANE_FUZZ_CHECK(!orvane::MapNameNamesCatalogue(text));
  }

  orvane::CProfileFile profile;
  profile.SetPath("/fuzz/cat.ini");
  // A byte-order mark the reader does not take is a failure, never an empty catalogue; any
  // other file reads, and reads as the parse of its decoded text.
  const orvane::ProfileRead read = profile.Refresh();
  const std::optional<std::string> decoded = orvane::DecodeProfileText(text);
  ORVANE_FUZZ_CHECK(decoded.has_value() == (read == orvane::ProfileRead::Read));
  ORVANE_FUZZ_CHECK(decoded.has_value() ==
                    (orvane::DetectEncoding(text) != orvane::TextEncoding::Unsupported));
  const std::vector<std::string> sections = profile.ListSections();
  if (decoded) {
    const orvane::ParsedProfile parsed = orvane::ParseProfile(*decoded);
    ORVANE_FUZZ_CHECK(parsed.sections.size() == sections.size());
  } else {
    ORVANE_FUZZ_CHECK(sections.empty());
  }
  for (const std::string& section : sections) {
    ORVANE_FUZZ_CHECK(!section.empty());
    // A header's name runs to its line's last "]", so it may hold "]" but never a line break
    // (LF, or a CR, which ends a line on its own), and it comes trimmed.
    ORVANE_FUZZ_CHECK(section.find_first_of("\r\n") == std::string::npos);
    ORVANE_FUZZ_CHECK(!IsBlank(section.front()) && !IsBlank(section.back()));
    const int image = orvane::CategoryImage(section);
    ORVANE_FUZZ_CHECK(image >= orvane::g_nImageProjectile && image <= orvane::g_nImageOther);

    const std::vector<std::string> lines = profile.ListSectionLines(section);
    std::set<std::string> seen;
    for (const std::string& line : lines) {
      ORVANE_FUZZ_CHECK(!line.empty());
      ORVANE_FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
      const auto key = orvane::EntryLineKey(line);
      if (!key)
        continue;
      ORVANE_FUZZ_CHECK(!key->empty());
      const std::string value = profile.LookupValue(*key, section);
      if (seen.insert(Fold(*key)).second) {
        ORVANE_FUZZ_CHECK(value == orvane::ListedLineValue(line));
        const EntryValue scanned = ScanEntryValue(value);
        if (scanned.Usable())
          ORVANE_FUZZ_CHECK(orvane::EntryLineCarries(line, scanned.identifier));
      }
      CheckScanRoundTrip(value);

      const std::string label = orvane::ChoiceLabel(section, *key);
      const auto parts = orvane::SplitChoiceLabel(label);
      // Split at the first "]", a label names another entry when the section holds one: that is
      // why the faces act on the entry an item was made from, never on its label.
      if (section.find(']') == std::string::npos)
        ORVANE_FUZZ_CHECK(parts && parts->section == section && parts->key == *key);
      else
        ORVANE_FUZZ_CHECK(parts && section.starts_with(parts->section));
      if (key->find(" ->") == std::string_view::npos) {
        ORVANE_FUZZ_CHECK(orvane::RecoverItemName(std::string(*key) + " -> " + label) == *key);
      }
    }
  }
  ORVANE_FUZZ_CHECK(Os().OpenCount() == 0);
  return 0;
}
