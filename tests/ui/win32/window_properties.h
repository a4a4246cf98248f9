// What the window tests count of a window's properties: a property the system looks up on every
// message is a call to Wine's server each time.
#pragma once

#include <windows.h>

namespace orvane::test {

// The number of properties `hwnd` holds.
inline int PropertyCount(HWND hwnd) {
  int properties = 0;
  EnumPropsExW(
      hwnd,
      [](HWND, LPWSTR, HANDLE, ULONG_PTR counted) -> BOOL {
        ++*reinterpret_cast<int*>(counted);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&properties));
  return properties;
}

}  // namespace orvane::test
