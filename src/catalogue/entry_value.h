// How an entry's value "0x%x, 0x%x" is read, and which entry line carries a map's value.
//
// One scan serves the labels, the edits and the author's check, so a value is never read one way
// when shown and another when written; the detailed form says where and why it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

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

// The key of an entry line (the text before its first "="), or nullopt when the line has no "="
// or begins with one.
std::optional<std::string_view> EntryLineKey(std::string_view line);

// The current-value match: the line is an entry whose value scans to two numbers and whose
// identifier equals `value`. The value scanned is ListedLineValue(line), the very text that
// LookupValue gives for the line's key, so the label shown and the value written agree.
bool EntryLineCarries(std::string_view line, std::uint32_t value);

}  // namespace orvane
