// orvane.exe: the Win32 editor window.
#include <windows.h>

#include "ui/win32/editor_dialog.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return orvane::ui::win32::COrvaneApp().Run(instance);
}
