// The screenshot programs' shared parts (see screenshot_support.h).
#include "ui/win32/screenshot_support.h"

#include <filesystem>
#include <fstream>

namespace orvane::ui::win32 {

// Empties the queue, sleeps 10 ms and starts again, so the window can paint while the caller
// waits. The time is checked only between rounds, so a slow handler can stretch the wait.
void PumpFor(DWORD milliseconds) {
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

bool WriteWindowBitmap(const std::wstring& path, HWND window) {
  RECT frame;
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height makes the rows run bottom-up, the order a bitmap file uses, so the bits can
  // be written as they lie.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  // Copied from the screen and not from the window, so whatever covers the window appears in the
  // picture.
  BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
  // GDI may batch its drawing; the copy must be finished before `bits` is read directly.
  GdiFlush();
  // Rows are padded to four bytes: a width of 10 gives 30 bytes, and (30 + 3) & ~3 is 32.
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
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return static_cast<bool>(out);
}

}  // namespace orvane::ui::win32
