// Text conversions at the Windows boundary: one place that calls MultiByteToWideChar and
// WideCharToMultiByte, always in two steps (measure, then convert), so no text is ever cut to a
// buffer's size.
#include <windows.h>

#include "platform/win32/text_win32.h"

#include <climits>

namespace orvane::platform::win32 {
namespace {

std::optional<std::wstring> ToWide(UINT codePage, std::string_view text) {
  if (text.empty())
    return std::wstring();
  if (text.size() > static_cast<std::size_t>(INT_MAX))
    return std::nullopt;
  const int length = static_cast<int>(text.size());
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

}  // namespace orvane::platform::win32
