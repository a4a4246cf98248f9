// The catalogue's rules, kept in one place so that the window and the command-line tool can
// never disagree on a path, a category, a value or a label.
//
// The map name comes from inside a map file that anyone may have made, so it is only ever used
// as one path component: a name holding a separator or a drive colon names no catalogue at all.
// The value scan is written out by hand rather than left to sscanf, because sscanf's "%x" also
// skips blanks, takes a sign and a second "0x", and wraps numbers too long for 32 bits.
#include "catalogue/catalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "catalogue/profile_file.h"
#include "platform/platform.h"

namespace orvane {

bool IsScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

namespace {

// One "0x" and the digits after it, consumed from the front of `text` (which starts at `*at` of
// the whole value). More than eight digits would not fit 32 bits, so such a number is not read.
ScanStop ScanPrefixedHex(std::string_view& text, std::size_t* at, std::uint32_t* number,
                         std::size_t* digitCount) {
  if (text.size() < 2 || text[0] != '0' || text[1] != 'x')
    return ScanStop::NoPrefix;
  std::size_t digits = 0;
  std::uint32_t value = 0;
  while (2 + digits < text.size() && HexDigit(text[2 + digits]) >= 0) {
    value = value << 4 | static_cast<std::uint32_t>(HexDigit(text[2 + digits]));
    ++digits;
  }
  *digitCount = digits;
  if (digits == 0)
    return ScanStop::NoDigits;
  if (digits > kMaxHexDigits)
    return ScanStop::TooManyDigits;
  text.remove_prefix(2 + digits);
  *at += 2 + digits;
  *number = value;
  return ScanStop::Complete;
}

bool EndsInSeparator(std::string_view dir) {
  return !dir.empty() && (dir.back() == '/' || dir.back() == platform::kPathSeparator);
}

// The directory part of a file path; the working directory when the path has none ("." when
// the working directory's name cannot be read: the path was just opened relative to it).
std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.find_last_of(platform::kPathSeparator == '/' ? "/" : "/\\");
  if (slash == std::string_view::npos) {
    std::string current = platform::Os().CurrentDirectory();
    return current.empty() ? std::string(".") : current;
  }
  if (slash == 0)
    return std::string(1, path[0]);
  return std::string(path.substr(0, slash));
}

// A directory with every "/" written as the system's separator, so that a path built on it reads
// as one ("Z:/maps" and "\\" on Windows would give "Z:/maps\\canyon01.ini"). Unchanged on POSIX.
std::string InSystemSeparators(std::string_view dir) {
  std::string spelled(dir);
  if (platform::kPathSeparator != '/')
    std::replace(spelled.begin(), spelled.end(), '/', platform::kPathSeparator);
  return spelled;
}

bool SameDirectory(std::string_view a, std::string_view b) {
  while (a.size() > 1 && EndsInSeparator(a))
    a.remove_suffix(1);
  while (b.size() > 1 && EndsInSeparator(b))
    b.remove_suffix(1);
  return InSystemSeparators(a) == InSystemSeparators(b);
}

}  // namespace

int CategoryImage(std::string_view section) {
  struct Stem {
    std::array<std::string_view, 3> spellings;
    int image;
  };
  static constexpr std::array<Stem, 4> kStems = {{
      {{"weap", "Weap", "WEAP"}, g_nImageWeapon},
      {{"vehi", "Vehi", "VEHI"}, g_nImageVehicle},
      {{"equi", "Equi", "EQUI"}, g_nImageEquipment},
      {{"proj", "Proj", "PROJ"}, g_nImageProjectile},
  }};
  if (section.size() < 4)
    return g_nImageOther;
  const std::string_view head = section.substr(0, 4);
  for (const Stem& stem : kStems) {
    for (const std::string_view spelling : stem.spellings) {
      if (head == spelling)
        return stem.image;
    }
  }
  return g_nImageOther;
}

namespace {
// The map name as a file name, or nothing when it names no catalogue. The check is made on the
// converted name, so that in a double-byte code page a second byte that happens to equal "\\"
// neither refuses a good name nor hides a real separator.
std::optional<std::string> CatalogueFileName(std::string_view mapName) {
  std::optional<std::string> name = platform::FileNameFromText(mapName);
  if (!name || name->find_first_of("/\\:") != std::string::npos)
    return std::nullopt;
  return name;
}
}  // namespace

bool MapNameNamesCatalogue(std::string_view mapName) {
  return CatalogueFileName(mapName).has_value();
}

std::optional<std::string> CataloguePath(std::string_view startDir, std::string_view mapName) {
  const std::optional<std::string> name = CatalogueFileName(mapName);
  if (!name)
    return std::nullopt;
  std::string path = InSystemSeparators(startDir);
  path.reserve(startDir.size() + name->size() + 5);
  // The separator goes in always, even after one the directory already ends in.
  path.append(1, platform::kPathSeparator).append(*name).append(".ini");
  return path;
}

CatalogueSearch FindCatalogue(std::string_view startDir, std::string_view mapFilePath,
                              std::string_view mapName) {
  CatalogueSearch search;
  if (!MapNameNamesCatalogue(mapName)) {
    search.outcome = CatalogueFind::UnsafeName;
    return search;
  }
  if (startDir.empty()) {
    search.startDirectory = StartDirectory::Unknown;
  } else {
    search.candidates.push_back(*CataloguePath(startDir, mapName));
  }
  if (!mapFilePath.empty()) {
    const std::string mapDir = DirectoryOf(mapFilePath);
    if (startDir.empty() || !SameDirectory(mapDir, startDir))
      search.candidates.push_back(*CataloguePath(mapDir, mapName));
  }
  platform::Platform& os = platform::Os();
  for (const std::string& candidate : search.candidates) {
    platform::FileStamp stamp;
    if (os.StatFile(candidate, &stamp) != platform::FileResult::Ok)
      continue;  // not there (or not to be seen): the next place
    platform::FileError error;
    const platform::FileHandle file = os.OpenForRead(candidate, &error);
    // A directory or a FIFO of that name is no catalogue at all: passed over like a missing one.
    if (file == platform::kNoFile && error.refusal == platform::Refusal::NotRegularFile)
      continue;
    search.found = candidate;
    if (file == platform::kNoFile) {
      search.error = error;
      search.outcome = CatalogueFind::Unreadable;
      search.failure = ProfileRead::Failed;
      return search;
    }
    os.Close(file, nullptr);
    search.outcome = CatalogueFind::Found;
    return search;
  }
  return search;
}

EntryValue ScanEntryValue(std::string_view value) {
  return ScanEntryValueDetail(value).value;
}

EntryValueScan ScanEntryValueDetail(std::string_view value) {
  EntryValueScan scan;
  std::string_view rest = value;
  scan.stop = ScanPrefixedHex(rest, &scan.at, &scan.value.offset, &scan.digits);
  if (scan.stop != ScanStop::Complete)
    return scan;
  scan.value.count = 1;
  scan.offsetDigits = scan.digits;
  if (rest.empty() || rest.front() != ',') {
    scan.stop = ScanStop::NoComma;
    return scan;
  }
  rest.remove_prefix(1);
  ++scan.at;
  const std::size_t separatorStart = scan.at;
  while (!rest.empty() && IsScanSpace(rest.front())) {
    rest.remove_prefix(1);
    ++scan.at;
  }
  scan.separator = value.substr(separatorStart, scan.at - separatorStart);
  scan.stop = ScanPrefixedHex(rest, &scan.at, &scan.value.identifier, &scan.digits);
  if (scan.stop != ScanStop::Complete)
    return scan;
  scan.value.count = 2;
  scan.identifierDigits = scan.digits;
  return scan;  // whatever follows the identifier is a remark
}

std::string ChoiceLabel(std::string_view section, std::string_view key) {
  std::string label;
  label.reserve(section.size() + key.size() + 3);
  label.append("[").append(section).append("] ").append(key);
  return label;
}

std::optional<ChoiceParts> SplitChoiceLabel(std::string_view label) {
  const std::size_t close = label.find(']');
  if (close == std::string_view::npos || close == 0)
    return std::nullopt;
  ChoiceParts parts;
  parts.section = std::string(label.substr(1, close - 1));
  if (close + 2 <= label.size())
    parts.key = std::string(label.substr(close + 2));
  return parts;
}

std::string_view RecoverItemName(std::string_view label) {
  const std::size_t arrow = label.find(" ->");
  if (arrow == std::string_view::npos || arrow == 0)
    return label;
  return label.substr(0, arrow);
}

std::string FormatValueText(std::uint32_t value) {
  std::array<char, 11> text{};
  std::snprintf(text.data(), text.size(), "0X%08X", static_cast<unsigned>(value));
  return std::string(text.data(), 10);
}

std::string FormatOffsetText(std::uint32_t offset) {
  std::array<char, 11> text{};
  std::snprintf(text.data(), text.size(), "0x%08X", static_cast<unsigned>(offset));
  return std::string(text.data(), 10);
}

std::optional<std::string_view> EntryLineKey(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0)
    return std::nullopt;
  return line.substr(0, eq);
}

bool EntryLineCarries(std::string_view line, std::uint32_t value) {
  if (!EntryLineKey(line))
    return false;
  // The value scanned is the one LookupValue gives for this line's key, so the label shown for a
  // place and the identifier written when that label is picked always agree.
  const EntryValue scanned = ScanEntryValue(ListedLineValue(line));
  return scanned.Usable() && scanned.identifier == value;
}

}  // namespace orvane
