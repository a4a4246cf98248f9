// orvane-screenshot.exe: shows the Win32 editor window, opens MAP, selects ITEM (a key in the
// first category that has it, its category opened), and writes what the screen shows of the
// window to OUT as a 24-bit bitmap. scripts/screenshot-windows runs it under Wine and Xvfb.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/text_win32.h"
#include "ui/win32/editor_dialog.h"
#include "ui/win32/screenshot_support.h"

#include "platform/platform.h"

namespace {

namespace pw = orvane::platform::win32;
namespace uw = orvane::ui::win32;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::string startDir = orvane::platform::Os().CurrentDirectory();
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) {
    std::fprintf(stderr, "usage: orvane-screenshot MAP ITEM OUT.bmp\n");
    return 2;
  }
  const std::wstring map = argv[1];
  const std::string item = pw::AnsiFromWide(argv[2]);
  const std::wstring outPath = argv[3];
  LocalFree(argv);

  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);
  uw::SystemDialogs dialogs;
  uw::EditorDialog window(instance, startDir, dialogs);
  if (!window.Create())
    return 1;
  std::vector<wchar_t> full(32768, L'\0');
  GetFullPathNameW(map.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  window.OpenMapPath(pw::Utf8FromWide(full.data()));

  uw::Win32ItemTree& tree = *window.Tree();
  orvane::editor::TreeItem chosen = orvane::editor::kNoItem;
  for (auto root = tree.GetRootItem(); root != orvane::editor::kNoItem && chosen == 0;
       root = tree.GetNextSibling(root))
    for (auto child = tree.GetChildItem(root); child != orvane::editor::kNoItem;
         child = tree.GetNextSibling(child))
      if (tree.GetItemText(child).value_or("").rfind(item + " ->", 0) == 0) {
        chosen = child;
        break;
      }
  if (chosen == orvane::editor::kNoItem) {
    std::fprintf(stderr, "orvane-screenshot: no item %s\n", item.c_str());
    return 1;
  }
  window.Dialog()->SelectPlace(chosen);
  SetForegroundWindow(window.Hwnd());
  SetFocus(tree.Handle());
  uw::PumpFor(1500);
  return uw::WriteWindowBitmap(outPath, window.Hwnd()) ? 0 : 1;
}
