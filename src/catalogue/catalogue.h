// The catalogue's rules, shared by every face: where a map's catalogue lies, which image a
// category gets, how an entry value is read, how a choice label is made and split, how an item's
// name is recovered from its label, and which entry a map's value matches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/profile_file.h"

namespace orvane {

class CProfileFile;
class MapImage;

// Tree image indices, in the order the window adds its images. These names and CategoryImage
// keep their form on purpose (the g_n prefix included): every description of the tree uses them.
inline constexpr int g_nImageArrow = 0;
inline constexpr int g_nImageProjectile = 1;
inline constexpr int g_nImageEquipment = 2;
inline constexpr int g_nImageWeapon = 3;
inline constexpr int g_nImageVehicle = 4;
inline constexpr int g_nImageOther = 5;

// CategoryImage: the image of a section and its items, chosen by the name's first four bytes.
int CategoryImage(std::string_view section);

// True unless the map name holds "/", "\" or ":", which would let a map steer what is read.
bool MapNameNamesCatalogue(std::string_view mapName);

// The catalogue path: start directory, separator, map name, ".ini"; nullopt when the name names
// no catalogue (MapNameNamesCatalogue).
std::optional<std::string> CataloguePath(std::string_view startDir, std::string_view mapName);

// What the catalogue search came to.
enum class CatalogueFind {
  Found,       // `found` is the catalogue to read
  NotFound,    // no candidate is there; `candidates` says where the search looked
  Unreadable,  // `found` is there but cannot be opened; the search stopped at it
  UnsafeName,  // the map's name may not name a catalogue; nothing was looked at
};
// Whether the start directory took part: an unreadable one (the face got an empty start
// directory) is left out, and only the map's own directory is looked in.
enum class StartDirectory { Searched, Unknown };

struct CatalogueSearch {
  CatalogueFind outcome = CatalogueFind::NotFound;
  std::vector<std::string> candidates;  // the paths looked at, in order
  std::string found;                    // for Found and Unreadable
  StartDirectory startDirectory = StartDirectory::Searched;
  ProfileRead failure = ProfileRead::Read;  // for Unreadable: ProfileReadReason gives the text
  platform::FileError error;
};

// FindCatalogue: the one search every face uses for a map's catalogue, "<map name>.ini" in the
// start directory, then in the directory of the map file (when that is another one). A regular
// file that is there but cannot be opened ends the search as Unreadable: a catalogue the user
// put in the start directory is never passed over for another one silently. What is not a
// regular file (a directory, a FIFO) is no catalogue and is passed over like a missing one. An
// empty `startDir` (it could not be read) is never taken for the root or the current directory; an
// empty `mapFilePath` has no directory. A Found file may still fail to read (an I/O error): the
// reader's Refresh says so.
CatalogueSearch FindCatalogue(std::string_view startDir, std::string_view mapFilePath,
                              std::string_view mapName);

// The entry value scan, "0x%x, 0x%x": how many of the two numbers were read.
struct EntryValue {
  int count = 0;
  std::uint32_t offset = 0;
  std::uint32_t identifier = 0;
  bool Usable() const { return count == 2; }
};
EntryValue ScanEntryValue(std::string_view value);

// The same scan, with where and why it stopped, for explaining a value to a catalogue's author.
// ScanEntryValue is this scan's `value`.
enum class ScanStop {
  Complete,       // both numbers read
  NoPrefix,       // `at` holds no "0x" where a number must begin
  NoDigits,       // the "0x" at `at` is followed by no hexadecimal digit
  TooManyDigits,  // the number at `at` has `digits` (more than eight) digits: it is not read
  NoComma,        // `at`, right after the offset's last digit, holds no ","
};
struct EntryValueScan {
  EntryValue value;
  ScanStop stop = ScanStop::NoPrefix;
  std::size_t at = 0;      // where in the text the scan stopped, or the end of what it read
  std::size_t digits = 0;  // TooManyDigits: how many the number has
  // Complete: the digit counts of the two numbers and the text between the comma and the
  // identifier's "0x" (the white space the scan skipped).
  std::size_t offsetDigits = 0;
  std::size_t identifierDigits = 0;
  std::string_view separator;
};
EntryValueScan ScanEntryValueDetail(std::string_view value);

// Hexadecimal digits a number may have and still be read (32 bits).
inline constexpr std::size_t kMaxHexDigits = 8;

// The scan's own character classes, for whatever must read or explain a value as the scan does:
// the white space it skips after the comma, and a hexadecimal digit's value (either case; -1
// for none).
bool IsScanSpace(char c);
int HexDigit(char c);

// The choice label "[%s] %s" and its split: the section runs from the second character to the
// first "]", the key is what follows that "]" and one more character. nullopt when there is no
// "]" after the first character.
std::string ChoiceLabel(std::string_view section, std::string_view key);
struct ChoiceParts {
  std::string section;
  std::string key;
};
std::optional<ChoiceParts> SplitChoiceLabel(std::string_view label);

// The item name of a tree label: the text before its first " ->", unless that is at the start.
std::string_view RecoverItemName(std::string_view label);

// The value text "0X%08X".
std::string FormatValueText(std::uint32_t value);

// A number as the catalogue writes it and as offsets are shown, "0x%08X".
std::string FormatOffsetText(std::uint32_t offset);

// The key of an entry line (the text before its first "="), or nullopt when the line has no "="
// or begins with one.
std::optional<std::string_view> EntryLineKey(std::string_view line);

// The current-value match: the line is an entry whose value scans to two numbers and whose
// identifier equals `value`. The value scanned is ListedLineValue(line), the very text that
// LookupValue gives for the line's key, so the label shown and the value written agree.
bool EntryLineCarries(std::string_view line, std::uint32_t value);

}  // namespace orvane
