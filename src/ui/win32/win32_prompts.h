// The prompts of the controls vocabulary over Win32: file dialogs, message boxes, the
// unsaved-edits question, long work behind a progress dialog, the title and the repaint.
//
// The four questions that need a person go through IUserDialogs, so the window test replaces
// exactly those and keeps the rest real: the worker thread, the progress dialog, the title and
// the repaint are the window's own behaviour and are tested as such.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <optional>
#include <string>
#include <string_view>

#include "editor/controls.h"

namespace orvane::ui::win32 {

// The modal questions put to the user; `owner` is the window they belong to. Paths are UTF-8.
class IUserDialogs {
 public:
  virtual ~IUserDialogs() = default;
  virtual std::optional<std::string> OpenFileName(HWND owner) = 0;
  // After the system's overwrite question.
  virtual std::optional<std::string> SaveFileName(HWND owner) = 0;
  // One OK button, the warning icon, captioned with the program's name.
  virtual void Message(HWND owner, std::string_view text) = 0;
  virtual editor::IPrompts::UnsavedChoice AskSaveChanges(HWND owner) = 0;
};

// The system's dialogs.
class SystemDialogs final : public IUserDialogs {
 public:
  std::optional<std::string> OpenFileName(HWND owner) override;
  std::optional<std::string> SaveFileName(HWND owner) override;
  void Message(HWND owner, std::string_view text) override;
  editor::IPrompts::UnsavedChoice AskSaveChanges(HWND owner) override;
};

// The file dialogs' filter: the map files, then every file.
extern const wchar_t kMapFileFilter[];
// The flags of both file dialogs; the save dialog adds the overwrite question.
inline constexpr DWORD kFileDialogFlags = OFN_EXPLORER | OFN_HIDEREADONLY;

// The executable's file name without its extension: the caption of every message box.
std::wstring ProgramName();

// A message text as wide characters: UTF-8 when it is valid UTF-8 (messages name files by their
// paths), else bytes of the ANSI code page (names read from a map or a catalogue).
std::wstring MessageText(std::string_view text);

class Win32Prompts final : public editor::IPrompts {
 public:
  // `window` is the editor dialog; `dialogs` outlives this object.
  Win32Prompts(HWND window, HINSTANCE instance, IUserDialogs& dialogs)
      : m_window(window), m_instance(instance), m_dialogs(dialogs) {}

  // The dialogs do not yet start beside `current` nor suggest its name, and the form of
  // Save As is the one offered (the open file's).
  std::optional<std::string> AskOpenPath(std::string_view current) override;
  std::optional<SavePath> AskSavePath(SaveDialog dialog, std::string_view current,
                                      MapForm form) override;
  void ShowMessage(std::string_view text) override;
  UnsavedChoice AskSaveChanges(UnsavedContext context) override;
  // Runs `work` on a worker thread while this thread keeps the windows painting. For its first
  // half second the user's input is dropped; after that a progress dialog shows, and the editor
  // dialog is disabled until the work ends. Returns after it ended; an exception of `work` is
  // raised again here.
  void RunLongTask(std::string_view title,
                   const std::function<void(const ProgressFn&)>& work) override;
  void SetDocument(std::string_view path, bool modified) override;
  void Repaint() override;

  // True while RunLongTask runs: the window handles no command and no tree or list event then.
  bool Busy() const { return m_busy; }
  // The progress dialog while it shows, else null.
  HWND ProgressDialog() const { return m_progress; }
  // How often a progress dialog has shown, and the last percentage it showed.
  int ProgressShownCount() const { return m_progressShown; }
  int LastPercentShown() const { return m_lastPercent; }

  static constexpr DWORD kProgressDelayMs = 500;

 private:
  HWND m_window;
  HINSTANCE m_instance;
  IUserDialogs& m_dialogs;
  bool m_busy = false;
  HWND m_progress = nullptr;
  int m_progressShown = 0;
  int m_lastPercent = -1;
};

// The window title for a document: "Orvane" without one, else its file name, "*" when it has
// unsaved edits, and " - Orvane".
std::wstring DocumentTitle(std::string_view path, bool modified);

}  // namespace orvane::ui::win32
