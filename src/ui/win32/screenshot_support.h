// What the screenshot programs share: the messages run for a while, and what the screen shows of
// a window written as a 24-bit bitmap (scripts/bmp-to-png makes a PNG of it).
#pragma once

#include <windows.h>

#include <string>

namespace orvane::ui::win32 {

// Runs the thread's messages for `milliseconds`.
void PumpFor(DWORD milliseconds);

// Writes what the screen shows of `window` (its frame included) to `path`; false on failure.
bool WriteWindowBitmap(const std::wstring& path, HWND window);

}  // namespace orvane::ui::win32
