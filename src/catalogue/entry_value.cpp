// The entry value scan.
//
// It is written out by hand rather than left to sscanf, because sscanf's "%x" also skips blanks,
// takes a sign and a second "0x", and wraps numbers too long for 32 bits.
#include "catalogue/entry_value.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "catalogue/profile_file.h"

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

}  // namespace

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
