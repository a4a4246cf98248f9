// orvane.exe's window started as `orvane.exe MAP` starts it, timed from outside under Wine:
// bench/window-ready runs this program and reads its one line, written once the dialog is up,
// the map opened and the thread's queue empty (no message waiting, no window left to paint).
// The line gives the peak working set so far.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "ready_line_win32.h"
#include "ui/win32/editor_dialog.h"

int wmain(int argc, wchar_t** argv) {
  namespace win32 = orvane::ui::win32;
  if (argc > 2) {
    std::fprintf(stderr, "window_ready: [MAP]\n");
    return 2;
  }
  const std::string startDir = orvane::platform::Os().CurrentDirectory();
  orvane::bench::InitWindowControls();
  win32::SystemDialogs dialogs;
  win32::EditorDialog dialog(GetModuleHandleW(nullptr), startDir, dialogs);
  if (!dialog.Create())
    return 1;
  if (argc == 2)
    dialog.OpenMapPath(orvane::bench::FullPath(argv[1]));
  return orvane::bench::ReportWhenIdle(dialog);
}
