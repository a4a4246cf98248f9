// Text conversions at the Windows boundary: one place that calls MultiByteToWideChar and
// WideCharToMultiByte, always in two steps (measure, then convert), so no text is ever cut to a
// buffer's size.
#include <windows.h>

#include "platform/win32/text_win32.h"

#include <algorithm>
#include <climits>

namespace orvane::platform::win32 {
namespace {

// Returns nothing on failure, so that an empty string can only mean empty input.
// MB_ERR_INVALID_CHARS makes invalid bytes fail the call instead of being replaced or dropped, and
// the fallback in ShownFromCodePage depends on that.
std::optional<std::wstring> ToWide(UINT codePage, std::string_view text) {
  // The API rejects a length of zero and returns 0, the same as its failure value, so empty text
  // must be answered before the call.
  if (text.empty())
    return std::wstring();
  if (text.size() > static_cast<std::size_t>(INT_MAX))
    return std::nullopt;
  const int length = static_cast<int>(text.size());
  // With an explicit length the text needs no terminator, as a string_view may have none, and the
  // count in `needed` includes none.
  const int needed =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed <= 0)
    return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(),
                          needed) != needed) {
    return std::nullopt;
  }
  return wide;
}

// Has no separate failure result: empty input, input longer than INT_MAX and a failed conversion
// all return an empty string.
std::string FromWide(UINT codePage, std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX))
    return {};
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0)
    return {};
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
  return narrow;
}

}  // namespace

std::optional<std::wstring> WideFromUtf8(std::string_view text) {
  return ToWide(CP_UTF8, text);
}

std::string Utf8FromWide(std::wstring_view text) {
  return FromWide(CP_UTF8, text);
}

std::optional<std::wstring> WideFromAnsi(std::string_view text) {
  return ToWide(CP_ACP, text);
}

std::string AnsiFromWide(std::wstring_view text) {
  return FromWide(CP_ACP, text);
}

std::optional<std::string> AnsiFromWideExact(std::wstring_view text) {
  if (text.empty())
    return std::string();
  if (text.size() > static_cast<std::size_t>(INT_MAX))
    return std::nullopt;
  const int length = static_cast<int>(text.size());
  BOOL defaulted = FALSE;
  // The flag turns off best-fit look-alikes, so a character without an exact form falls to the
  // default character, which sets `defaulted`.
  const int needed = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr,
                                         0, nullptr, &defaulted);
  if (needed <= 0 || defaulted)
    return std::nullopt;
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, narrow.data(), needed,
                      nullptr, &defaulted);
  if (defaulted)
    return std::nullopt;
  return narrow;
}

namespace {

bool HasC1Control(std::wstring_view text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0x80 && c <= 0x9F; });
}

void AppendHexEscape(std::wstring& out, unsigned char byte) {
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  out += L"\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

// Tries the whole text first, then goes through it character by character, so one bad byte costs
// only its own escape and not the text around it.
std::wstring ShownFromCodePage(unsigned codePage, std::string_view text) {
  // The common case, text that is all characters, in one conversion.
  if (std::optional<std::wstring> whole = ToWide(codePage, text); whole && !HasC1Control(*whole))
    return *whole;
  CPINFO info;
  // If the code page is unknown the limit is 1; each byte from 0x80 up then fails to convert and
  // is escaped.
  const std::size_t longest = GetCPInfo(codePage, &info) ? std::max<UINT>(info.MaxCharSize, 1) : 1;
  std::wstring shown;
  shown.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Only a byte at the start of a character gets here: a double-byte trail byte below 0x80 was
    // already consumed with its lead byte.
    if (byte < 0x80) {
      shown += static_cast<wchar_t>(byte);
      ++i;
      continue;
    }
    // The shortest run of bytes from here that is one character: no prefix of a longer
    // character converts on its own, in a double-byte code page or in UTF-8.
    std::size_t length = 0;
    std::optional<std::wstring> character;
    for (std::size_t n = 1; n <= longest && i + n <= text.size(); ++n) {
      character = ToWide(codePage, text.substr(i, n));
      if (character) {
        length = n;
        break;
      }
    }
    // A C1 control converts, so `length` is set, but all its bytes are escaped: in UTF-8, C2 85
    // gives \xC2\x85.
    if (character && !HasC1Control(*character)) {
      shown += *character;
      i += length;
      continue;
    }
    // `length` is 0 when nothing converted; taking at least 1 keeps the loop moving. A UTF-8 text
    // ending in E2 82 gives \xE2, then \x82 on the next pass.
    for (std::size_t k = 0; k < std::max<std::size_t>(length, 1); ++k)
      AppendHexEscape(shown, static_cast<unsigned char>(text[i + k]));
    i += std::max<std::size_t>(length, 1);
  }
  return shown;
}

}  // namespace orvane::platform::win32
