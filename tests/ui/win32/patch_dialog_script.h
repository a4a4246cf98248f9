// The patch dialogs answered as a user would, for the Win32 window tests: the real dialog made
// (modeless, so the test keeps running), read back, filled in, and ended by its own buttons.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/patch_preview.h"
#include "ui/win32/win32_patch_dialogs.h"

namespace orvane::ui::win32::test {

class PatchDialogScript {
 public:
  // Title and notes typed, then OK; nullopt: Cancel.
  std::deque<std::optional<std::pair<std::wstring, std::wstring>>> details;
  // Apply pressed (when it is offered) or Cancel.
  std::deque<editor::PreviewChoice> choices;
  struct Seen {
    std::wstring title;
    std::wstring summary;
    std::vector<std::vector<std::wstring>> rows;  // Place, Offset, Now, After, State
    bool applyEnabled = false;
  };
  std::vector<Seen> previews;
  int detailsAsked = 0;

  std::optional<editor::PatchDetails> Details(HWND owner, const editor::PatchDetails& suggested) {
    ++detailsAsked;
    PatchDetailsBox box(suggested);
    const HWND dialog = box.Create(owner);
    if (dialog == nullptr) {
      ADD_FAILURE() << "the details dialog was not made: error " << GetLastError();
      return std::nullopt;
    }
    std::optional<std::pair<std::wstring, std::wstring>> answer;
    if (!details.empty()) {
      answer = details.front();
      details.pop_front();
    }
    if (answer) {
      SetDlgItemTextW(dialog, kPatchTitleEdit, answer->first.c_str());
      SetDlgItemTextW(dialog, kPatchNotesEdit, answer->second.c_str());
    }
    Press(GetDlgItem(dialog, answer ? IDOK : IDCANCEL));
    return box.Answer();
  }

  editor::PreviewChoice Preview(HWND owner, const editor::PatchPreview& preview) {
    PatchPreviewBox box(preview);
    const HWND dialog = box.Create(owner);
    if (dialog == nullptr) {
      ADD_FAILURE() << "the preview was not made: error " << GetLastError();
      return editor::PreviewChoice::Cancel;
    }
    Seen seen;
    seen.title = Text(dialog);
    seen.summary = Text(GetDlgItem(dialog, kPatchPreviewSummary));
    const HWND list = GetDlgItem(dialog, kPatchPreviewList);
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      std::vector<std::wstring> cells;
      for (int column = 0; column < 5; ++column)
        cells.push_back(ListCellText(list, row, column));
      seen.rows.push_back(cells);
    }
    const HWND apply = GetDlgItem(dialog, IDOK);
    seen.applyEnabled = IsWindowEnabled(apply) != FALSE;
    previews.push_back(seen);
    editor::PreviewChoice wanted = editor::PreviewChoice::Cancel;
    if (!choices.empty()) {
      wanted = choices.front();
      choices.pop_front();
    }
    // A disabled button takes no click; the dialog is then closed by Cancel.
    if (wanted == editor::PreviewChoice::Apply && seen.applyEnabled)
      Press(apply);
    if (IsWindow(dialog))
      Press(GetDlgItem(dialog, IDCANCEL));
    return box.Answer();
  }

 private:
  static void Press(HWND button) {
    SendMessageW(GetParent(button), WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }
  static std::wstring Text(HWND hwnd) {
    std::vector<wchar_t> buffer(2048, L'\0');
    GetWindowTextW(hwnd, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
  }
};

}  // namespace orvane::ui::win32::test
