// orvane-workbench-screenshot.exe: shows the workbench as on its first run (nothing remembered),
// opens MAP, selects ITEM ("-": none; a key in the first category that has it, its category
// opened) and writes what the screen shows of the window to OUT as a 24-bit bitmap.
// scripts/screenshot-windows runs it under Wine and Xvfb, at each scale.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/text_win32.h"
#include "ui/win32/workbench_window.h"

namespace {

namespace pw = orvane::platform::win32;
namespace uw = orvane::ui::win32;

// Handles messages for the given time: the queue is emptied, then ten milliseconds are slept,
// until the end is reached. Sleeping alone would leave posted messages and repaints waiting, and
// the picture would show an unfinished window.
void Pump(DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  while (GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
}

// Copies the window's rectangle from the screen, not from the window itself, so it must be on the
// screen and painted by now, and whatever lies over it comes along. False when the file could not
// be opened or written.
bool WriteBitmap(const std::wstring& path, HWND window) {
  RECT frame;
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height gives the rows bottom first, the order a bitmap file holds them in, so the
  // bits go out as they are.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
  // GDI may still hold the copy in its batch; the bits are read directly below, so it is flushed
  // first.
  GdiFlush();
  // Rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of pixels and a stride
  // of 16.
  const auto stride = static_cast<std::size_t>((width * 3 + 3) & ~3);
  const std::size_t size = stride * static_cast<std::size_t>(height);
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = static_cast<DWORD>(header.bfOffBits + size);
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(size));
  // A bitmap cannot be deleted while a device context holds it, so the old one goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return static_cast<bool>(out);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::string startDir = orvane::platform::Os().CurrentDirectory();
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) {
    std::fprintf(stderr, "usage: orvane-workbench-screenshot MAP ITEM OUT.bmp\n");
    return 2;
  }
  const std::wstring map = argv[1];
  const std::string item = pw::AnsiFromWide(argv[2]);
  const std::wstring outPath = argv[3];
  LocalFree(argv);

  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                   ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  // A key of its own, emptied first: the picture shows the first run.
  const std::wstring key = L"Software\\Orvane\\WorkbenchScreenshot";
  uw::WorkbenchSettings(key).Erase();
  uw::SystemDialogs dialogs;
  uw::WorkbenchWindow window(instance, startDir, dialogs, key);
  if (!window.Create())
    return 1;
  std::vector<wchar_t> full(32768, L'\0');
  GetFullPathNameW(map.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  window.OpenMapPath(pw::Utf8FromWide(full.data()));

  if (item != "-") {
    uw::WorkbenchTree& tree = *window.Tree();
    orvane::editor::TreeItem chosen = orvane::editor::kNoItem;
    // The inner break leaves one category only; the outer condition ends the search. The label
    // must start with ITEM and " ->", so a key that is merely the beginning of a longer one does
    // not match it.
    for (auto root = tree.GetRootItem(); root != orvane::editor::kNoItem && chosen == 0;
         root = tree.GetNextSibling(root))
      for (auto child = tree.GetChildItem(root); child != orvane::editor::kNoItem;
           child = tree.GetNextSibling(child))
        if (tree.GetItemText(child).value_or("").rfind(item + " ->", 0) == 0) {
          chosen = child;
          break;
        }
    if (chosen == orvane::editor::kNoItem) {
      std::fprintf(stderr, "orvane-workbench-screenshot: no item %s\n", item.c_str());
      return 1;
    }
    window.Dialog()->SelectPlace(chosen);
    SetFocus(tree.Handle());
  }
  SetForegroundWindow(window.Hwnd());
  // The picture is taken from the screen, so the window gets a second and a half to paint and
  // settle.
  Pump(1500);
  const bool written = WriteBitmap(outPath, window.Hwnd());
  // Opening a map can store it among the recent ones, so the key is emptied again.
  uw::WorkbenchSettings(key).Erase();
  return written ? 0 : 1;
}
