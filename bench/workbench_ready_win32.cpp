// The workbench started as `orvane-workbench.exe MAP` starts it, timed from outside under Wine
// as window_ready_win32.cpp times orvane.exe's window: one line once the window is up, the map
// opened and the thread's queue empty. It remembers under a key of its own, emptied first, so
// every run is a first run.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "ready_line_win32.h"
#include "ui/win32/workbench_window.h"

int wmain(int argc, wchar_t** argv) {
  namespace win32 = orvane::ui::win32;
  if (argc > 2) {
    std::fprintf(stderr, "workbench_ready: [MAP]\n");
    return 2;
  }
  orvane::bench::InitWindowControls();
  constexpr wchar_t kKey[] = L"Software\\Orvane\\WorkbenchReadyBench";
  win32::WorkbenchSettings(kKey).Erase();
  win32::SystemDialogs dialogs;
  win32::WorkbenchWindow workbench(GetModuleHandleW(nullptr),
                                   orvane::platform::Os().CurrentDirectory(), dialogs, kKey);
  if (!workbench.Create())
    return 1;
  if (argc == 2)
    workbench.OpenMapPath(orvane::bench::FullPath(argv[1]));
  return orvane::bench::ReportWhenIdle(workbench);
}
