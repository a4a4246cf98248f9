// orvane-workbench.exe: the Win32 window for real work.
#include <windows.h>

#include "ui/win32/workbench_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return orvane::ui::win32::RunWorkbench(instance);
}
