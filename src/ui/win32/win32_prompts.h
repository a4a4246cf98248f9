// The prompts of the controls vocabulary over Win32: file dialogs, message boxes, the
// unsaved-edits question, long work behind a progress dialog, the title and the repaint.
//
// The four questions that need a person go through IUserDialogs, so the window test replaces
// exactly those and keeps the rest real: the worker thread, the progress dialog, the title and
// the repaint are the window's own behaviour and are tested as such.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/controls.h"
#include "editor/file_requests.h"
#include "editor/long_task.h"

namespace orvane::ui::win32 {

// One file dialog as the prompts ask for it (an editor::FileRequest in the system's terms).
// Filters are (description, pattern) pairs.
struct FileRequest {
  std::wstring title;
  std::wstring directory;      // where it starts; empty: where the system chooses
  std::wstring suggestedName;  // the file name already typed in; empty: none
  std::vector<std::pair<std::wstring, std::wstring>> filters;
  DWORD selectedFilter = 1;       // 1 for the first, as the system counts them
  std::wstring defaultExtension;  // added to a name typed without one; empty: none
};
FileRequest SystemFileRequest(const editor::FileRequest& request);
struct FileAnswer {
  std::string path;        // UTF-8
  DWORD chosenFilter = 1;  // the filter the dialog ended on
};

// The modal questions put to the user; `owner` is the window they belong to.
class IUserDialogs {
 public:
  virtual ~IUserDialogs() = default;
  virtual std::optional<FileAnswer> OpenFileName(HWND owner, const FileRequest& request) = 0;
  // After the system's overwrite question.
  virtual std::optional<FileAnswer> SaveFileName(HWND owner, const FileRequest& request) = 0;
  // One OK button, the warning icon, captioned with the program's name.
  virtual void Message(HWND owner, std::string_view text) = 0;
  // The same with the information icon, for a note that tells of no fault.
  virtual void Information(HWND owner, std::string_view text) = 0;
  virtual editor::IPrompts::UnsavedChoice AskSaveChanges(HWND owner,
                                                         std::wstring_view question) = 0;
  // The title and notes of a patch to export, and the preview of one to apply
  // (win32_patch_dialogs.h). Dialogs that put no question answer as cancelled.
  virtual std::optional<editor::PatchDetails> PatchDetails(
      HWND /*owner*/, const editor::PatchDetails& /*suggested*/) {
    return std::nullopt;
  }
  virtual editor::PreviewChoice PatchPreview(HWND /*owner*/,
                                             const editor::PatchPreview& /*preview*/) {
    return editor::PreviewChoice::Cancel;
  }
};

// The system's dialogs.
class SystemDialogs final : public IUserDialogs {
 public:
  std::optional<FileAnswer> OpenFileName(HWND owner, const FileRequest& request) override;
  std::optional<FileAnswer> SaveFileName(HWND owner, const FileRequest& request) override;
  void Message(HWND owner, std::string_view text) override;
  void Information(HWND owner, std::string_view text) override;
  editor::IPrompts::UnsavedChoice AskSaveChanges(HWND owner, std::wstring_view question) override;
  std::optional<editor::PatchDetails> PatchDetails(HWND owner,
                                                   const editor::PatchDetails& suggested) override;
  editor::PreviewChoice PatchPreview(HWND owner, const editor::PatchPreview& preview) override;
};

// The flags of both file dialogs; the save dialog adds the overwrite question.
inline constexpr DWORD kFileDialogFlags = OFN_EXPLORER | OFN_HIDEREADONLY;
// The filters as the system's dialog takes them: each description and pattern ended by a NUL,
// the whole ended by one more.
std::wstring FilterString(const std::vector<std::pair<std::wstring, std::wstring>>& filters);

// What the system's file dialog is given for `request`, kept alive while it runs: the name
// buffer (the suggested name already in it, room for long paths), the filter string, the start
// directory and the title.
struct FileDialogParts {
  explicit FileDialogParts(const FileRequest& request);
  // The dialog's structure over these parts; `save` adds the overwrite question.
  OPENFILENAMEW Structure(HWND owner, bool save);

  std::vector<wchar_t> file;
  std::wstring filter;
  std::wstring directory;
  std::wstring title;
  std::wstring defaultExtension;
  DWORD selectedFilter;
};

// The editor's requests (editor/file_requests.h) as this window asks them, `style` saying which
// window it is. `current` is the open map's file (UTF-8, empty: none), `lastDirectory` where the
// last dialog ended.
FileRequest OpenRequest(std::string_view current, const std::wstring& lastDirectory);
FileRequest SaveRequest(editor::IPrompts::SaveDialog dialog, std::string_view current, MapForm form,
                        const std::wstring& lastDirectory,
                        editor::DialogStyle style = editor::DialogStyle::Fixed);
FileRequest CatalogueRequest(const std::wstring& lastDirectory);
// The question names the open map's file `path` (UTF-8; empty: none).
std::wstring UnsavedQuestion(editor::IPrompts::UnsavedContext context, std::string_view path);

// The executable's file name without its extension: the caption of every message box.
std::wstring ProgramName();

// A message text as wide characters, each line UTF-8 when it is valid UTF-8 (messages name files
// by their paths), else bytes of the ANSI code page (names read from a map or a catalogue).
std::wstring MessageText(std::string_view text);

class Win32Prompts final : public editor::IPrompts {
 public:
  // `window` is the editor dialog; `dialogs` outlives this object; `style` says which window's
  // file dialogs these are.
  Win32Prompts(HWND window, HINSTANCE instance, IUserDialogs& dialogs,
               editor::DialogStyle style = editor::DialogStyle::Fixed)
      : m_hWindow(window), m_hInstance(instance), m_rDialogs(dialogs), m_eStyle(style) {}

  // The dialogs start beside `current`, else where the last one ended (in this run). Save As
  // takes the form from the filter chosen ("All files": the one offered).
  std::optional<std::string> AskOpenPath(std::string_view current) override;
  std::optional<SavePath> AskSavePath(SaveDialog dialog, std::string_view current,
                                      MapForm form) override;
  void ShowMessage(std::string_view text) override;
  void ShowInformation(std::string_view text) override;
  UnsavedChoice AskSaveChanges(UnsavedContext context) override;
  // Starts where the last dialog ended; offers catalogues and every file.
  std::optional<std::string> AskCataloguePath() override;
  // Runs `work` as editor::LongTaskRunner does, this thread keeping the windows painting: for
  // its first half second the user's input is dropped; after that a progress dialog shows, and
  // the editor dialog is disabled until the work ends.
  void RunLongTask(std::string_view title,
                   const std::function<void(const ProgressFn&)>& work) override;
  void SetDocument(std::string_view path, bool modified) override;
  void Repaint() override;
  // The patch dialogs start beside `current`, else where the last dialog ended.
  std::optional<editor::PatchDetails> AskPatchDetails(
      const editor::PatchDetails& suggested) override;
  std::optional<std::string> AskPatchSavePath(std::string_view current) override;
  std::optional<std::string> AskPatchOpenPath(std::string_view current) override;
  editor::PreviewChoice ShowPatchPreview(const editor::PatchPreview& preview) override;

  // True while RunLongTask runs: the window handles no command and no tree or list event then.
  bool Busy() const { return m_oRunner.Busy(); }
  // The clock long work is timed by from the next work on; for tests.
  void SetClock(editor::IClock& clock) { m_oRunner.SetClock(clock); }
  // The progress dialog while it shows, else null.
  HWND ProgressDialog() const { return m_hProgress; }
  // How often a progress dialog has shown (read from any thread), and the last percentage it
  // showed.
  int ProgressShownCount() const { return m_nProgressShown.load(); }
  int LastPercentShown() const { return m_nLastPercent; }

 private:
  class LongTaskWindow;

  HWND m_hWindow;
  HINSTANCE m_hInstance;
  IUserDialogs& m_rDialogs;
  editor::DialogStyle m_eStyle;
  std::wstring m_strLastDirectory;
  editor::SteadyClock m_oClock;
  editor::LongTaskRunner m_oRunner{m_oClock};
  std::string m_strDocument;  // the open map's file, as SetDocument last gave it
  HWND m_hProgress = nullptr;
  std::atomic<int> m_nProgressShown{0};
  int m_nLastPercent = -1;
};

// The window title for a document: "Orvane" without one, else its file name, "*" when it has
// unsaved edits, and " - Orvane".
std::wstring DocumentTitle(std::string_view path, bool modified);

}  // namespace orvane::ui::win32
