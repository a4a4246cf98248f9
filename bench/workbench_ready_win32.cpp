// The workbench started as `orvane-workbench.exe MAP` starts it, timed from outside under Wine
// as window_ready_win32.cpp times orvane.exe's window: one line once the window is up, the map
// opened and the thread's queue empty. It remembers under a key of its own, emptied first, so
// every run is a first run.
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/win32/text_win32.h"
#include "ui/win32/workbench_window.h"

int wmain(int argc, wchar_t** argv) {
  namespace win32 = orvane::ui::win32;
  if (argc > 2) {
    std::fprintf(stderr, "workbench_ready: [MAP]\n");
    return 2;
  }
  const std::string startDir = orvane::platform::Os().CurrentDirectory();
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                   ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  const std::wstring key = L"Software\\Orvane\\WorkbenchReadyBench";
  win32::WorkbenchSettings(key).Erase();
  win32::SystemDialogs dialogs;
  win32::WorkbenchWindow dialog(GetModuleHandleW(nullptr), startDir, dialogs, key);
  if (!dialog.Create())
    return 1;
  if (argc == 2) {
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(argv[1], MAX_PATH * 4, full, nullptr);
    dialog.OpenMapPath(orvane::platform::win32::Utf8FromWide(std::wstring(full, length)));
  }
  // PeekMessage hands out WM_PAINT last, once nothing else waits: an empty queue is a window
  // drawn and idle.
  MSG msg;
  for (;;) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      break;
    if (msg.message == WM_QUIT)
      return 1;
    if (dialog.PreTranslate(msg))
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
