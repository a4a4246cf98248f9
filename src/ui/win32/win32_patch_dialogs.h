// The patch dialogs over Win32, for orvane.exe and the workbench alike: the title and notes
// asked before an export, and the preview of a patch before it is applied, in the pending
// changes' form (place, offset, now, after, state).
//
// Their templates are built in memory rather than taken from a resource script, so that both
// programs show the same two dialogs from this one file. Each runs modally for the user
// (Run), or modelessly for a test that fills it in and presses its buttons (Create); either way
// the answer is read from the object once a button ended it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/patch_preview.h"

namespace orvane::ui::win32 {

// The controls' identifiers, for tests.
inline constexpr int kPatchTitleEdit = 1050;
inline constexpr int kPatchNotesEdit = 1051;
inline constexpr int kPatchPreviewList = 1052;
inline constexpr int kPatchPreviewSummary = 1053;

class PatchDetailsBox {
 public:
  explicit PatchDetailsBox(editor::PatchDetails suggested) : m_oSuggested(std::move(suggested)) {}
  // Modal; what OK took, nullopt for Cancel.
  std::optional<editor::PatchDetails> Run(HWND owner);
  // Modeless: the dialog, ended by IDOK or IDCANCEL sent to it (it then destroys itself).
  HWND Create(HWND owner);
  // What OK took, once it was pressed; nullopt before or after Cancel.
  const std::optional<editor::PatchDetails>& Answer() const { return m_oAnswer; }

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void End(HWND hwnd, int id);

  editor::PatchDetails m_oSuggested;
  std::optional<editor::PatchDetails> m_oAnswer;
  bool m_bModal = false;
};

class PatchPreviewBox {
 public:
  explicit PatchPreviewBox(editor::PatchPreview preview) : m_oPreview(std::move(preview)) {}
  editor::PreviewChoice Run(HWND owner);
  HWND Create(HWND owner);
  // Apply once its button ended the dialog (never when the preview offers no Apply).
  editor::PreviewChoice Answer() const { return m_eAnswer; }

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Fill(HWND hwnd);
  void End(HWND hwnd, int id);

  editor::PatchPreview m_oPreview;
  editor::PreviewChoice m_eAnswer = editor::PreviewChoice::Cancel;
  bool m_bModal = false;
};

// The text of cell (row, column) of the preview's list, for tests.
std::wstring ListCellText(HWND list, int row, int column);

}  // namespace orvane::ui::win32
