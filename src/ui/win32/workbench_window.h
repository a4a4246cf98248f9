// orvane-workbench.exe's window: the window for real work on Windows, as the Qt window is on
// Linux, from the same editor (COrvaneDlg) and orvane.exe's controls and prompts. Its template
// holds orvane.exe's nine controls first, then the filter and the entry search; around them it
// adds a menu bar, a header whose columns the tree draws beside each place, a status bar, the
// pending changes window, and what it remembers between runs (WorkbenchSettings). It decides
// nothing itself: every command goes to the editor, one at a time and none while long work runs.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/orvane_dlg.h"
#include "ui/win32/editor_dialog.h"
#include "ui/win32/win32_controls.h"
#include "ui/win32/win32_prompts.h"
#include "ui/win32/workbench_controls.h"

namespace orvane::ui::win32 {

// Where the workbench keeps what it remembers: a key under HKEY_CURRENT_USER.
inline constexpr wchar_t kWorkbenchSettingsKey[] = L"Software\\Orvane\\Workbench";

// The window's place, size and maximised state, the columns' widths and whether each shows, and
// the recent maps, read from and written to one registry key. A value that is missing or not
// of its form reads as none.
class WorkbenchSettings {
 public:
  explicit WorkbenchSettings(std::wstring key) : m_strKey(std::move(key)) {}

  struct Placement {
    RECT normal{};  // the restored frame, in workspace coordinates
    bool maximised = false;
    UINT dpi = 96;  // the scale it was measured at
  };
  std::optional<Placement> ReadPlacement() const;
  void WritePlacement(const Placement& placement) const;
  struct Columns {
    std::array<int, kWorkbenchColumnCount> widths{};  // at `dpi`
    std::array<bool, kWorkbenchColumnCount> hidden{};
    UINT dpi = 96;
  };
  std::optional<Columns> ReadColumns() const;
  void WriteColumns(const Columns& columns) const;
  // UTF-8 paths, most recent first.
  std::vector<std::string> ReadRecent() const;
  void WriteRecent(const std::vector<std::string>& recent) const;
  // Removes the key and everything in it.
  void Erase() const;

 private:
  std::wstring m_strKey;
};

// The version the workbench's own VERSIONINFO gives ("1.2.3"), or empty when it has none.
std::string ModuleVersion(HINSTANCE instance);

class WorkbenchWindow final : public DialogWindow {
 public:
  // `startDir`: the working directory captured at program start. `dialogs` outlives the window.
  // `settingsKey`: where it remembers (tests use one of their own).
  WorkbenchWindow(HINSTANCE instance, std::string startDir, IUserDialogs& dialogs,
                  std::wstring settingsKey = kWorkbenchSettingsKey);
  ~WorkbenchWindow() override;

  // Creates the window where it was last (or centred, the first time) and shows it; false when
  // that failed.
  bool Create(int show = SW_SHOWNORMAL);
  // Runs the window until it ends; returns 0.
  int Run();
  // The keyboard commands, the fields' own keys, then the dialogs' keys: true when `msg` was
  // taken and needs no dispatch.
  bool PreTranslate(MSG& msg);
  // Opens `path` (UTF-8) as "Open Map" does after its file dialog.
  void OpenMapPath(const std::string& path);
  // Opens recent map `path`; a missing one is removed from the list, with a message.
  void OpenRecent(const std::string& path);
  // Ends the window as its close box does (asking about unsaved edits); true when it ended.
  bool Close();

  editor::COrvaneDlg* Dialog() { return m_pDlg.get(); }
  WorkbenchTree* Tree() { return m_pTree.get(); }
  WorkbenchList* List() { return m_pList.get(); }
  WorkbenchPrompts* Prompts() { return m_pPrompts.get(); }
  HWND StatusBar() const { return m_hStatus; }
  HWND Header() const { return m_hHeader; }
  HWND PendingWindow() const { return m_hPending; }
  HWND Suggestions() const { return m_hSuggestions; }
  // The status bar's text in part `part` (0 catalogue, 1 counts, 2 form), or its passing message
  // while one shows (part -1).
  std::string StatusText(int part) const;
  const std::vector<std::string>& RecentMaps() const { return m_vRecent; }
  // What a place's column shows, as drawn.
  std::string ColumnText(editor::TreeItem item, int column) const;
  // The tree's context menu as it would show now; the caller destroys it.
  HMENU MakeContextMenu();
  // The menu bar's popups brought up to date, as when one opens.
  void UpdateMenus();
  // Picks entry `index` of the whole list, as a choice among the search's suggestions does.
  void PickEntry(int index);
  // Help > About's box; tests replace it.
  std::function<void(HWND, const std::wstring& text)> m_fnAboutBox;

  // The window's minimum frame: the template's size at the window's scale.
  SIZE MinimumSize() const { return m_oMinimum; }
  UINT Dpi() const { return m_nDpi; }

 protected:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Anchored {
    HWND hwnd;
    RECT base;  // at m_oBaseClient's size and m_nDpi
    unsigned how;
  };
  void OnInitDialog();
  void OnCommand(WPARAM wParam, LPARAM lParam);
  INT_PTR OnNotify(NMHDR& header);
  void OnContextMenu(HWND from, LPARAM position);
  void OnDropFiles(HDROP drop);
  void OnClose();
  void OnListNotification(int code);
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  LRESULT DrawColumns(NMTVCUSTOMDRAW& draw);
  void DrawListEntry(const DRAWITEMSTRUCT& draw);
  // Runs `handler` unless long work is under way, then brings the window up to date: a tree
  // filled afresh filtered as the field still asks, the pending changes shown afresh.
  template <typename Handler>
  void Command(Handler handler);
  void Layout();
  void MakeColumns();
  void PlaceInitially();
  void RestoreColumns();
  void SaveSettings();
  void SetRecent(std::vector<std::string> recent);
  void FillRecentMenu(HMENU menu);
  // Widens the Place column to the longest label of `items`, or of every place when none given.
  void FitPlaceColumn(const std::vector<editor::TreeItem>* items = nullptr);
  // A first run's window widened by `more` pixels, within its monitor, until the user sizes it.
  void GrowForLabels(int more);
  void ShowColumn(int column, bool shown);
  void SortBy(int column);
  void ShowSortMark();
  void ShowStatus(const editor::StatusTexts& texts);
  void ShowStatusMessage(std::string_view text);
  void FitStatusParts();
  void ShowPendingChanges();
  void FillPendingChanges();
  void UpdateSuggestions();
  void HideSuggestions();
  void ApplyFilter();
  void MakeImages();
  void MakeFont();
  static LRESULT FieldProc(const ControlHook& hook, HWND hwnd, UINT message, WPARAM wParam,
                           LPARAM lParam);
  static INT_PTR CALLBACK PendingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE m_hInst;
  std::string m_szStartDir;
  IUserDialogs& m_rDialogs;
  WorkbenchSettings m_oSettings;
  HICON m_hAppIcon = nullptr;
  HICON m_hSmallIcon = nullptr;
  HICON m_hWarningIcon = nullptr;
  HIMAGELIST m_hImageList = nullptr;
  HBITMAP m_hBanner = nullptr;
  HFONT m_hFont = nullptr;  // the dialog's font at m_nDpi when it is not the template's
  HACCEL m_hAccelerators = nullptr;

  std::unique_ptr<WorkbenchTree> m_pTree;
  std::unique_ptr<WorkbenchList> m_pList;
  std::unique_ptr<Win32TextField> m_pMapName;
  std::unique_ptr<WorkbenchPrompts> m_pPrompts;
  Win32TraceSink m_oTrace;
  std::unique_ptr<editor::COrvaneDlg> m_pDlg;

  HWND m_hHeader = nullptr;
  HWND m_hStatus = nullptr;
  HWND m_hPending = nullptr;
  HWND m_hSuggestions = nullptr;
  HWND m_hFilter = nullptr;
  HWND m_hSearch = nullptr;
  std::array<ControlHook, 4> m_vFieldHooks;  // the filter, the search, the list and the tree
  std::vector<Anchored> m_vAnchored;
  SIZE m_oBaseClient{};
  SIZE m_oMinimum{};
  UINT m_nDpi = 96;
  std::array<int, kWorkbenchColumnCount> m_vColumnWidths{};
  std::array<bool, kWorkbenchColumnCount> m_vColumnHidden{};
  editor::StatusTexts m_oStatusTexts;
  std::string m_strStatusMessage;
  std::vector<std::string> m_vRecent;
  std::vector<int> m_vSuggested;  // the suggestions' list indices
  bool m_bSizedForLabels =
      false;                   // placed by the first run's rule: it may still grow to the labels
  bool m_bDropped = false;     // the list is dropped down
  bool m_bDropChosen = false;  // and a row was chosen in it
  int m_nDropStart = -1;       // the selection when it dropped
  bool m_bEnding = false;
  bool m_bSettingFilter = false;  // the field emptied from code: no filtering of its own
};

// Per-monitor scale helpers: the window's DPI, and `value` at 96 DPI scaled to `dpi`.
UINT WindowDpi(HWND hwnd);
int Scaled(int value, UINT dpi);

// The program: common controls, the start directory, the window, a map named on the command
// line opened first. Returns the process's exit code.
int RunWorkbench(HINSTANCE instance);

}  // namespace orvane::ui::win32
