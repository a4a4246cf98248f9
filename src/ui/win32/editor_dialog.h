// The Win32 editor window: a small dialog layer of our own (a dialog object behind its window,
// a modal run with keyboard commands), the editor dialog on template IDD_EDITOR_DIALOG, and the
// application that starts it. The window decides nothing itself: it turns the dialog's
// messages into calls of COrvaneDlg's handlers, one at a time, and none while long work runs.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>

#include "editor/orvane_dlg.h"
#include "ui/win32/win32_controls.h"
#include "ui/win32/win32_prompts.h"

namespace orvane::ui::win32 {

// A dialog object tied to its window: the window's messages reach OnMessage.
class DialogWindow {
 public:
  DialogWindow() = default;
  virtual ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Creates the window from template `id` of `instance`; null when it could not be made.
  HWND Create(HINSTANCE instance, int id, HWND parent);
  // Runs the window until EndModal, each message through PreTranslate first. Returns EndModal's
  // result, or -1 when the window could not be made or was destroyed from outside.
  int RunModal();
  // The keyboard commands (may be null), then the dialog's own keys (Tab, Enter, Escape): true
  // when `msg` was taken as one of them and so needs no dispatch.
  bool PreTranslate(MSG& msg);
  void SetAccelerators(HACCEL accelerators) { m_hAccelerators = accelerators; }
  // Ends the modal run with `result` and destroys the window.
  void EndModal(int result);
  HWND Hwnd() const { return m_hWnd; }

 protected:
  // TRUE when the message was handled; what DWLP_MSGRESULT says then goes back to the sender.
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
  HACCEL m_hAccelerators = nullptr;
  bool m_bEnded = false;
  int m_nResult = -1;
};

// Where the application icon is drawn in a minimised window's client area: centred, both
// divisions truncating toward zero (a 32-pixel icon in a 0 by 0 area is drawn at -15, -15).
POINT IconicIconOrigin(int clientWidth, int clientHeight, int iconWidth, int iconHeight);

// Whether a dropped file names a map: one path ending in ".map", letter case ignored.
bool IsMapFileName(std::wstring_view path);

class EditorDialog final : public DialogWindow {
 public:
  // `startDir`: the working directory captured at program start. `dialogs` outlives the window.
  EditorDialog(HINSTANCE instance, std::string startDir, IUserDialogs& dialogs);
  ~EditorDialog() override;

  // Creates the window (visible, as its template says) with its keyboard commands; false when
  // that failed.
  bool Create();
  // Opens `path` (UTF-8) as "Open Map" does after its file dialog.
  void OpenMapPath(const std::string& path);

  // What exists once the window does (null before).
  editor::COrvaneDlg* Dialog() { return m_pDlg.get(); }
  Win32Prompts* Prompts() { return m_pPrompts.get(); }
  Win32ItemTree* Tree() { return m_pTree.get(); }
  HIMAGELIST ImageList() const { return m_hImageList; }
  // The tree's context menu as it would show now; the caller destroys it.
  HMENU MakeContextMenu();
  HICON AppIcon() const { return m_hAppIcon; }

 protected:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
  bool OnPaint();
  void OnCommand(WPARAM wParam, LPARAM lParam);
  INT_PTR OnNotify(NMHDR& header);
  void OnContextMenu(HWND from, LPARAM position);
  void OnDropFiles(HDROP drop);
  void OnClose();

  HINSTANCE m_hInst;
  std::string m_szStartDir;
  IUserDialogs& m_rDialogs;
  // Named as the dialog's design names them; their form is fixed.
  HICON m_hAppIcon = nullptr;
  HIMAGELIST m_hImageList = nullptr;

  std::unique_ptr<Win32ItemTree> m_pTree;
  std::unique_ptr<Win32ChoiceList> m_pList;
  std::unique_ptr<Win32TextField> m_pMapName;
  std::unique_ptr<Win32Prompts> m_pPrompts;
  Win32TraceSink m_oTrace;
  std::unique_ptr<editor::COrvaneDlg> m_pDlg;
};

// The tree's image list: 16 by 16, masked, the six bitmaps in the order that gives the indices
// arrow 0, projectile 1, equipment 2, weapon 3, vehicle 4, other 5.
HIMAGELIST CreateTreeImageList(HINSTANCE instance);

// What the command line asks for at start: nothing, a map to open first (its full path, UTF-8),
// or more than one file, which is refused.
struct StartRequest {
  enum class Kind { Nothing, Open, TooMany };
  Kind kind = Kind::Nothing;
  std::string path;
};
StartRequest ReadCommandLine(const wchar_t* commandLine);

// The program: common controls, the start directory, the editor dialog run modally, a map named
// on the command line opened first. Returns the process's exit code.
class COrvaneApp {
 public:
  int Run(HINSTANCE instance);
};

}  // namespace orvane::ui::win32
