// The prompts over Win32 (see win32_prompts.h). Long work runs as the editor's long task says;
// this window only pumps its messages and shows the progress dialog.
#include "ui/win32/win32_prompts.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "platform/win32/text_win32.h"
#include "ui/win32/resource.h"
#include "ui/win32/win32_patch_dialogs.h"

namespace orvane::ui::win32 {

namespace pw = orvane::platform::win32;

namespace {

// Room for a path past the old limit; the manifest allows such paths.
constexpr DWORD kPathRoom = 32768;

std::optional<FileAnswer> AskFile(HWND owner, const FileRequest& request, bool save) {
  FileDialogParts parts(request);
  OPENFILENAMEW dialog = parts.Structure(owner, save);
  std::vector<wchar_t>& buffer = parts.file;
  const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  if (!chosen || buffer[0] == L'\0')
    return std::nullopt;
  return FileAnswer{pw::Utf8FromWide(buffer.data()), dialog.nFilterIndex};
}

// Text that is not valid UTF-8 becomes empty rather than being read as ANSI, as MessageText would
// do. For a directory, title or extension, empty then means the system's own default.
std::wstring Wide(std::string_view utf8) {
  return pw::WideFromUtf8(utf8).value_or(std::wstring());
}

// Covers keys, the mouse inside a window, the mouse on its frame and caption, and dropped files.
// Paint and timer messages fall outside these ranges, so windows keep drawing while input is
// dropped.
bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) || message == WM_DROPFILES;
}

// Default handling turns the close box into an IDCANCEL command, and nothing here acts on it. The
// window goes away through HideProgress.
INT_PTR CALLBACK ProgressProc(HWND, UINT message, WPARAM, LPARAM) {
  // Escape and the close box do nothing: the work cannot be stopped halfway.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

// "C:\Tools\orvane.exe" gives "orvane". A dot at the very start of the name is kept, so a file
// called ".exe" does not end up with an empty name. If the path cannot be read, the length is 0
// and so is the name's.
std::wstring ProgramName() {
  std::vector<wchar_t> path(kPathRoom, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), kPathRoom);
  std::wstring name(path.data(), length);
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos)
    name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && dot > 0)
    name.erase(dot);
  return name;
}

std::wstring MessageText(std::string_view text) {
  // Line by line: a message's first line may quote a name from a map while the next names the
  // file by its path.
  std::wstring shown;
  // The loop ends at the line without a '\n' after it. A text ending in '\n' has one last empty
  // line, with start equal to the size, which substr still accepts; the line break is therefore
  // kept.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (const std::optional<std::wstring> wide = pw::WideFromUtf8(line))
      shown += *wide;
    else if (const std::optional<std::wstring> ansi = pw::WideFromAnsi(line))
      shown += *ansi;
    else {
      // Byte 0xE9 becomes U+00E9; widened from a signed char it would become 0xFFE9.
      for (const char c : line)  // each byte as the character of that number, never sign-extended
        shown += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    if (end == std::string_view::npos)
      return shown;
    shown += L'\n';
    start = end + 1;
  }
}

std::wstring DocumentTitle(std::string_view path, bool modified) {
  return MessageText(editor::DocumentTitle(path, modified));
}

FileRequest SystemFileRequest(const editor::FileRequest& request) {
  FileRequest shown;
  shown.title = Wide(request.title);
  shown.directory = Wide(request.directory);
  shown.suggestedName = Wide(request.suggestedName);
  for (const editor::FileFilter& filter : request.filters)
    shown.filters.emplace_back(Wide(filter.Label()), Wide(filter.pattern));
  // The editor counts filters from 0, the system from 1: the first filter, 0, is sent as 1.
  // AskSavePath turns the answer back.
  shown.selectedFilter = static_cast<DWORD>(request.selectedFilter + 1);
  shown.defaultExtension = Wide(request.defaultExtension);
  return shown;
}

// Copies every text out of the request, so the request need not outlive the constructor.
FileDialogParts::FileDialogParts(const FileRequest& request)
    : file(kPathRoom, L'\0'),
      filter(FilterString(request.filters)),
      directory(request.directory),
      title(request.title),
      defaultExtension(request.defaultExtension),
      selectedFilter(request.selectedFilter) {
  // At most 32767 characters go into the 32768 of the buffer, so the last one stays NUL however
  // long the suggested name is.
  std::copy_n(request.suggestedName.begin(),
              std::min<std::size_t>(request.suggestedName.size(), kPathRoom - 1), file.begin());
}

// The structure only points into this object's members. It is valid while the object lives and its
// strings are left alone, and the object must not be a temporary.
OPENFILENAMEW FileDialogParts::Structure(HWND owner, bool save) {
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  // Owned by the window, so that it is modal to it: no second command can start meanwhile.
  dialog.hwndOwner = owner;
  // The filter string has NULs inside; the system reads past them up to the double NUL that
  // FilterString writes.
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = selectedFilter;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  // Null, not an empty string, asks the system for its own choice of folder; the title and
  // extension below are treated alike.
  dialog.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
  dialog.Flags = kFileDialogFlags | (save ? OFN_OVERWRITEPROMPT : 0);
  return dialog;
}

// One filter "All files" with "*.*" becomes 15 characters: 9 and a NUL, 3 and a NUL, then the
// closing NUL. The NULs are appended as single characters, since appending an L"\0" literal would
// add nothing.
std::wstring FilterString(const std::vector<std::pair<std::wstring, std::wstring>>& filters) {
  std::wstring text;
  for (const auto& [name, pattern] : filters) {
    text += name;
    text += L'\0';
    text += pattern;
    text += L'\0';
  }
  text += L'\0';
  return text;
}

FileRequest OpenRequest(std::string_view current, const std::wstring& lastDirectory) {
  return SystemFileRequest(editor::OpenMapRequest(current, pw::Utf8FromWide(lastDirectory)));
}

FileRequest SaveRequest(editor::IPrompts::SaveDialog dialog, std::string_view current, MapForm form,
                        const std::wstring& lastDirectory, editor::DialogStyle style) {
  return SystemFileRequest(
      editor::SaveMapRequest(dialog, current, form, pw::Utf8FromWide(lastDirectory), style));
}

FileRequest CatalogueRequest(const std::wstring& lastDirectory) {
  return SystemFileRequest(editor::OpenCatalogueRequest(pw::Utf8FromWide(lastDirectory)));
}

std::wstring UnsavedQuestion(editor::IPrompts::UnsavedContext context, std::string_view path) {
  return MessageText(editor::UnsavedChangesQuestion(context, path));
}

// ---- System dialogs -------------------------------------------------------------------------

std::optional<FileAnswer> SystemDialogs::OpenFileName(HWND owner, const FileRequest& request) {
  return AskFile(owner, request, false);
}

std::optional<FileAnswer> SystemDialogs::SaveFileName(HWND owner, const FileRequest& request) {
  return AskFile(owner, request, true);
}

void SystemDialogs::Message(HWND owner, std::string_view text) {
  // The temporary strings live until the whole statement ends, which is after the user has closed
  // the box.
  MessageBoxW(owner, MessageText(text).c_str(), ProgramName().c_str(), MB_OK | MB_ICONWARNING);
}

void SystemDialogs::Information(HWND owner, std::string_view text) {
  MessageBoxW(owner, MessageText(text).c_str(), ProgramName().c_str(), MB_OK | MB_ICONINFORMATION);
}

std::optional<editor::PatchDetails> SystemDialogs::PatchDetails(
    HWND owner, const editor::PatchDetails& suggested) {
  // The box can be a local because Run is modal: the window that points to it is gone when Run
  // returns.
  PatchDetailsBox box(suggested);
  return box.Run(owner);
}

editor::PreviewChoice SystemDialogs::PatchPreview(HWND owner, const editor::PatchPreview& preview) {
  PatchPreviewBox box(preview);
  return box.Run(owner);
}

editor::IPrompts::UnsavedChoice SystemDialogs::AskSaveChanges(HWND owner,
                                                              std::wstring_view question) {
  // A string_view need not end in a NUL, which MessageBoxW requires, so the question is copied.
  const std::wstring text(question);
  const int answer =
      MessageBoxW(owner, text.c_str(), ProgramName().c_str(), MB_YESNOCANCEL | MB_ICONWARNING);
  switch (answer) {
    case IDYES:
      return editor::IPrompts::UnsavedChoice::Save;
    case IDNO:
      return editor::IPrompts::UnsavedChoice::Discard;
    // Takes in Cancel, Escape and a message box that could not be shown. A question without an
    // answer thus neither saves nor discards edits.
    default:
      return editor::IPrompts::UnsavedChoice::Cancel;
  }
}

// ---- Prompts --------------------------------------------------------------------------------

std::optional<std::string> Win32Prompts::AskOpenPath(std::string_view current) {
  // The remembered folder changes only after a file was chosen; a cancelled dialog leaves it for
  // the next one. The other path questions below work the same way.
  const std::optional<FileAnswer> answer =
      m_rDialogs.OpenFileName(m_hWindow, OpenRequest(current, m_strLastDirectory));
  if (!answer || answer->path.empty())
    return std::nullopt;
  m_strLastDirectory = Wide(editor::RememberedDirectory(answer->path));
  return answer->path;
}

std::optional<editor::IPrompts::SavePath> Win32Prompts::AskSavePath(SaveDialog dialog,
                                                                    std::string_view current,
                                                                    MapForm form) {
  // The editor's own request is kept, rather than calling SaveRequest, because ChosenForm needs
  // its filters once the dialog has ended.
  const editor::FileRequest request =
      editor::SaveMapRequest(dialog, current, form, pw::Utf8FromWide(m_strLastDirectory), m_eStyle);
  const std::optional<FileAnswer> answer =
      m_rDialogs.SaveFileName(m_hWindow, SystemFileRequest(request));
  if (!answer || answer->path.empty())
    return std::nullopt;
  m_strLastDirectory = Wide(editor::RememberedDirectory(answer->path));
  // The system counts filters from 1; 0 is none chosen.
  const std::size_t chosen =
      answer->chosenFilter == 0 ? request.filters.size() : answer->chosenFilter - std::size_t{1};
  // Filter 2 of the dialog arrives here as index 1. None chosen arrives as the number of filters,
  // one past the last index, so it cannot be taken for a real filter.
  return SavePath{answer->path, editor::ChosenForm(request, chosen, form)};
}

std::optional<std::string> Win32Prompts::AskCataloguePath() {
  const std::optional<FileAnswer> answer =
      m_rDialogs.OpenFileName(m_hWindow, CatalogueRequest(m_strLastDirectory));
  if (!answer || answer->path.empty())
    return std::nullopt;
  m_strLastDirectory = Wide(editor::RememberedDirectory(answer->path));
  return answer->path;
}

std::optional<editor::PatchDetails> Win32Prompts::AskPatchDetails(
    const editor::PatchDetails& suggested) {
  return m_rDialogs.PatchDetails(m_hWindow, suggested);
}

std::optional<std::string> Win32Prompts::AskPatchSavePath(std::string_view current) {
  const std::optional<FileAnswer> answer = m_rDialogs.SaveFileName(
      m_hWindow, SystemFileRequest(editor::SavePatchRequest(
                     current, pw::Utf8FromWide(m_strLastDirectory), m_eStyle)));
  if (!answer || answer->path.empty())
    return std::nullopt;
  m_strLastDirectory = Wide(editor::RememberedDirectory(answer->path));
  return answer->path;
}

std::optional<std::string> Win32Prompts::AskPatchOpenPath(std::string_view current) {
  const std::optional<FileAnswer> answer = m_rDialogs.OpenFileName(
      m_hWindow,
      SystemFileRequest(editor::OpenPatchRequest(current, pw::Utf8FromWide(m_strLastDirectory))));
  if (!answer || answer->path.empty())
    return std::nullopt;
  m_strLastDirectory = Wide(editor::RememberedDirectory(answer->path));
  return answer->path;
}

// The answer comes through IUserDialogs, which may be another implementation than SystemDialogs,
// so the rule that PatchPreviewBox keeps is enforced here again.
editor::PreviewChoice Win32Prompts::ShowPatchPreview(const editor::PatchPreview& preview) {
  const editor::PreviewChoice choice = m_rDialogs.PatchPreview(m_hWindow, preview);
  // Only a preview that offers Apply can be answered with it.
  return preview.CanApply() ? choice : editor::PreviewChoice::Cancel;
}

void Win32Prompts::ShowMessage(std::string_view text) {
  m_rDialogs.Message(m_hWindow, text);
}

void Win32Prompts::ShowInformation(std::string_view text) {
  m_rDialogs.Information(m_hWindow, text);
}

// The question names the file that SetDocument stored last, so SetDocument must have been called
// for the current map first.
editor::IPrompts::UnsavedChoice Win32Prompts::AskSaveChanges(UnsavedContext context) {
  return m_rDialogs.AskSaveChanges(m_hWindow, UnsavedQuestion(context, m_strDocument));
}

// The window's side of a long task: its messages pumped, the user's input dropped until the
// progress dialog shows, and that dialog, with the editor dialog disabled, after.
class Win32Prompts::LongTaskWindow final : public editor::ILongTaskWindow {
 public:
  explicit LongTaskWindow(Win32Prompts& prompts) : m_rPrompts(prompts) {}
  // Wait has taken WM_QUIT out of the queue, so it must be posted again or the program's main loop
  // would not see it. Posting it inside Wait would make that loop fetch it over and over; here the
  // work is finished and the pumping over.
  ~LongTaskWindow() override {
    // A quit seen while the work ran is the caller's to act on.
    if (m_bQuit)
      PostQuitMessage(m_nQuitCode);
  }
  LongTaskWindow(const LongTaskWindow&) = delete;
  LongTaskWindow& operator=(const LongTaskWindow&) = delete;

  // Sleeps until a message arrives or the time is up, then empties the queue; with zero or less it
  // only empties it. Emptying matters, because MsgWaitForMultipleObjects wakes for newly arrived
  // messages, not for ones already seen and left behind.
  void Wait(std::chrono::milliseconds most) override {
    if (most.count() > 0)
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(most.count()), QS_ALLINPUT);
    const HWND progress = m_rPrompts.m_hProgress;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The quit is noted with its exit code and pumping goes on, since the work still has to
        // finish.
        m_bQuit = true;
        m_nQuitCode = static_cast<int>(msg.wParam);
        continue;
      }
      // Before the progress dialog shows, the user's input is dropped: nothing may start.
      if (progress == nullptr && IsUserInput(msg.message))
        continue;
      // Messages that IsDialogMessageW has handled are already dispatched; sending them on would
      // process them twice.
      if (progress != nullptr && IsDialogMessageW(progress, &msg))
        continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Returns false with nothing changed if the dialog cannot be made: the editor window stays
  // enabled and m_hProgress stays null, so Wait keeps dropping input.
  bool ShowProgress(std::string_view title) override {
    const HWND progress = CreateDialogParamW(m_rPrompts.m_hInstance, MAKEINTRESOURCEW(IDD_PROGRESS),
                                             m_rPrompts.m_hWindow, ProgressProc, 0);
    if (progress == nullptr)
      return false;
    const std::wstring caption = MessageText(title);
    SetWindowTextW(progress, caption.c_str());
    SetDlgItemTextW(progress, IDC_PROGRESS_TEXT, (caption + L"...").c_str());
    // Matches the percentages that SetProgress sends as positions.
    SendDlgItemMessageW(progress, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, 100);
    // Disabled before m_hProgress is set. From then on Wait lets input through, and the disabled
    // window is what keeps a second command from starting.
    EnableWindow(m_rPrompts.m_hWindow, FALSE);
    ShowWindow(progress, SW_SHOW);
    m_rPrompts.m_hProgress = progress;
    // Counted last, so that a thread which sees the new count knows the dialog has been shown.
    ++m_rPrompts.m_nProgressShown;
    return true;
  }
  void SetProgress(int percent) override {
    // Kept apart from the bar, so that LastPercentShown still answers after the dialog is gone.
    m_rPrompts.m_nLastPercent = percent;
    SendDlgItemMessageW(m_rPrompts.m_hProgress, IDC_PROGRESS_BAR, PBM_SETPOS,
                        static_cast<WPARAM>(percent), 0);
  }
  void HideProgress() override {
    // The editor window is enabled before the dialog is destroyed. Otherwise Windows would find
    // the owner disabled when it looks for the next window to activate, and might bring another
    // program to the front.
    EnableWindow(m_rPrompts.m_hWindow, TRUE);
    DestroyWindow(m_rPrompts.m_hProgress);
    // Back to null, so ProgressDialog reports none and the next long task starts by dropping input
    // again.
    m_rPrompts.m_hProgress = nullptr;
    SetActiveWindow(m_rPrompts.m_hWindow);
  }

 private:
  Win32Prompts& m_rPrompts;
  bool m_bQuit = false;
  int m_nQuitCode = 0;
};

void Win32Prompts::RunLongTask(std::string_view title,
                               const std::function<void(const ProgressFn&)>& work) {
  // Lives exactly as long as this call. A quit seen during the work is posted by its destructor
  // after Run has returned, and the runner's state is what Busy reports meanwhile.
  LongTaskWindow window(*this);
  m_oRunner.Run(window, title, work);
}

void Win32Prompts::SetDocument(std::string_view path, bool modified) {
  // Copied, because the view may not outlive the call while AskSaveChanges reads the path much
  // later. The modified mark goes only into the title.
  m_strDocument = std::string(path);
  SetWindowTextW(m_hWindow, DocumentTitle(path, modified).c_str());
}

void Win32Prompts::Repaint() {
  // Marks the whole client area, background included, as due for painting; the drawing itself
  // happens when the message loop delivers WM_PAINT.
  InvalidateRect(m_hWindow, nullptr, TRUE);
}

}  // namespace orvane::ui::win32
