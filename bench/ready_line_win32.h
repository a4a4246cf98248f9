// What the Win32 ready programs share: the common controls every window needs, the map's path as
// the window takes it, and the one line once the thread's queue is empty. Each program only makes
// its own window.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "platform/win32/text_win32.h"

namespace orvane::bench {

inline void InitWindowControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                   ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
}

// `path` made whole against the working directory, in UTF-8.
inline std::string FullPath(const wchar_t* path) {
  wchar_t full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameW(path, MAX_PATH * 4, full, nullptr);
  return orvane::platform::win32::Utf8FromWide(std::wstring(full, length));
}

// Runs `window`'s messages until none waits, then writes the line and ends the process; 1 when
// the window quit first. PeekMessage hands out WM_PAINT last, once nothing else waits: an empty
// queue is a window drawn and idle.
template <typename Window>
int ReportWhenIdle(Window& window) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT)
      return 1;
    if (window.PreTranslate(msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("ready peak_kib=%lu\n", static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024));
  std::fflush(stdout);
  ExitProcess(0);
}

}  // namespace orvane::bench
