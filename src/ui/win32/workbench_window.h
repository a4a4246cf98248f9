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
  explicit WorkbenchSettings(std::wstring key) : m_key(std::move(key)) {}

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
  std::wstring m_key;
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

  editor::COrvaneDlg* Dialog() { return m_dlg.get(); }
  WorkbenchTree* Tree() { return m_tree.get(); }
  WorkbenchList* List() { return m_list.get(); }
  WorkbenchPrompts* Prompts() { return m_prompts.get(); }
  HWND StatusBar() const { return m_status; }
  HWND Header() const { return m_header; }
  HWND PendingWindow() const { return m_pending; }
  HWND Suggestions() const { return m_suggestions; }
  // The status bar's text in part `part` (0 catalogue, 1 counts, 2 form), or its passing message
  // while one shows (part -1).
  std::string StatusText(int part) const;
  const std::vector<std::string>& RecentMaps() const { return m_recent; }
  // What a place's column shows, as drawn.
  std::string ColumnText(editor::TreeItem item, int column) const;
  // The tree's context menu as it would show now; the caller destroys it.
  HMENU MakeContextMenu();
  // The menu bar's popups brought up to date, as when one opens.
  void UpdateMenus();
  // Picks entry `index` of the whole list, as a choice among the search's suggestions does.
  void PickEntry(int index);
  // Help > About's box; tests replace it.
  std::function<void(HWND, const std::wstring& text)> aboutBox;

  // The window's minimum frame: the template's size at the window's scale.
  SIZE MinimumSize() const { return m_minimum; }
  UINT Dpi() const { return m_dpi; }

 protected:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Anchored {
    HWND hwnd;
    RECT base;  // at m_baseClient's size and m_dpi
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
  void FitPlaceColumn();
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
  static LRESULT CALLBACK FieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR self);
  static INT_PTR CALLBACK PendingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE m_hInst;
  std::string m_szStartDir;
  IUserDialogs& m_dialogs;
  WorkbenchSettings m_settings;
  HICON m_hAppIcon = nullptr;
  HICON m_hSmallIcon = nullptr;
  HICON m_warningIcon = nullptr;
  HIMAGELIST m_hImageList = nullptr;
  HBITMAP m_banner = nullptr;
  HFONT m_font = nullptr;  // the dialog's font at m_dpi when it is not the template's
  HACCEL m_accelerators = nullptr;

  std::unique_ptr<WorkbenchTree> m_tree;
  std::unique_ptr<WorkbenchList> m_list;
  std::unique_ptr<Win32TextField> m_mapName;
  std::unique_ptr<WorkbenchPrompts> m_prompts;
  Win32TraceSink m_trace;
  std::unique_ptr<editor::COrvaneDlg> m_dlg;

  HWND m_header = nullptr;
  HWND m_status = nullptr;
  HWND m_pending = nullptr;
  HWND m_suggestions = nullptr;
  HWND m_filter = nullptr;
  HWND m_search = nullptr;
  std::vector<Anchored> m_anchored;
  SIZE m_baseClient{};
  SIZE m_minimum{};
  UINT m_dpi = 96;
  std::array<int, kWorkbenchColumnCount> m_columnWidths{};
  std::array<bool, kWorkbenchColumnCount> m_columnHidden{};
  editor::StatusTexts m_statusTexts;
  std::string m_statusMessage;
  std::vector<std::string> m_recent;
  std::vector<int> m_suggested;  // the suggestions' list indices
  bool m_bSizedForLabels =
      false;                  // placed by the first run's rule: it may still grow to the labels
  bool m_dropped = false;     // the list is dropped down
  bool m_dropChosen = false;  // and a row was chosen in it
  int m_dropStart = -1;       // the selection when it dropped
  bool m_ending = false;
  bool m_settingFilter = false;  // the field emptied from code: no filtering of its own
};

// Per-monitor scale helpers: the window's DPI, and `value` at 96 DPI scaled to `dpi`.
UINT WindowDpi(HWND hwnd);
int Scaled(int value, UINT dpi);

// The program: common controls, the start directory, the window, a map named on the command
// line opened first. Returns the process's exit code.
int RunWorkbench(HINSTANCE instance);

}  // namespace orvane::ui::win32
