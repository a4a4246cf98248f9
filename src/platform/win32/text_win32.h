// Text conversions at the Windows boundary.
//
// Orvane holds paths as UTF-8 and texts read from files (map names, catalogue sections, keys and
// values) as bytes in the user's ANSI code page; Windows' wide-character API takes UTF-16. Every
// crossing goes through these functions, so that no caller picks a code page of its own.
// Include <windows.h> before this header's users include platform/platform.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform::win32 {

// UTF-8 to UTF-16. Nothing when `text` is not valid UTF-8: a path that cannot be spelled must
// name no file rather than another one.
std::optional<std::wstring> WideFromUtf8(std::string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// Bytes in the ANSI code page to UTF-16. Nothing when they are not valid in that code page.
std::optional<std::wstring> WideFromAnsi(std::string_view text);

// UTF-16 to bytes in the ANSI code page; a character the code page lacks becomes its default
// character ("?").
std::string AnsiFromWide(std::wstring_view text);

// UTF-16 to bytes in the ANSI code page, or nothing when a character has no exact form there
// (no "best fit" stand-ins either).
std::optional<std::string> AnsiFromWideExact(std::wstring_view text);

// Bytes in `codePage` as UTF-16 for a person to read. Each character is shown as itself. A byte
// that is no character there (a lone lead byte, a byte the code page leaves unassigned) is shown
// as the four characters \xNN. So is a byte that stands for a C1 control character, which a
// terminal may obey.
// Nothing is dropped or replaced by a guess. `codePage` is a Windows code page identifier (CP_ACP
// for the ANSI code page); one the system cannot convert shows every byte from 0x80 up as \xNN.
std::wstring ShownFromCodePage(unsigned codePage, std::string_view text);

}  // namespace orvane::platform::win32
