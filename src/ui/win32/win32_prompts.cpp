// The prompts over Win32 (see win32_prompts.h). Long work runs on a std::thread; this thread
// only reads shared atomics, so the work's progress calls never touch a window.
#include "ui/win32/win32_prompts.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32/text_win32.h"
#include "ui/win32/resource.h"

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

// The directory part of a path as wide characters; empty when it has none.
std::wstring DirectoryOf(std::string_view utf8Path) {
  const std::wstring path = pw::WideFromUtf8(utf8Path).value_or(std::wstring());
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos)
    return {};
  // "C:\" itself, not "C:", which would mean the drive's current directory.
  return path.substr(0, slash > 0 && path[slash - 1] == L':' ? slash + 1 : slash);
}

std::wstring NameOf(std::string_view utf8Path) {
  const std::wstring path = pw::WideFromUtf8(utf8Path).value_or(std::wstring());
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) || message == WM_DROPFILES;
}

// What the worker shares with this thread.
struct TaskState {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> finished{false};
  std::exception_ptr error;  // written by the worker before `finished`, read after it

  int Percent() const {
    const std::uint64_t t = total.load(std::memory_order_relaxed);
    const std::uint64_t d = done.load(std::memory_order_relaxed);
    if (t == 0)
      return 0;
    return d >= t ? 100 : static_cast<int>(d * 100 / t);
  }
};

INT_PTR CALLBACK ProgressProc(HWND, UINT message, WPARAM, LPARAM) {
  // Escape and the close box do nothing: the work cannot be stopped halfway.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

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
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (const std::optional<std::wstring> wide = pw::WideFromUtf8(line))
      shown += *wide;
    else if (const std::optional<std::wstring> ansi = pw::WideFromAnsi(line))
      shown += *ansi;
    else {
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
  if (path.empty())
    return L"Orvane";
  std::wstring name = MessageText(path);
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos)
    name.erase(0, slash + 1);
  return name + (modified ? L"*" : L"") + L" - Orvane";
}

FileDialogParts::FileDialogParts(const FileRequest& request)
    : file(kPathRoom, L'\0'),
      filter(FilterString(request.filters)),
      directory(request.directory),
      title(request.title),
      selectedFilter(request.selectedFilter) {
  std::copy_n(request.suggestedName.begin(),
              std::min<std::size_t>(request.suggestedName.size(), kPathRoom - 1), file.begin());
}

OPENFILENAMEW FileDialogParts::Structure(HWND owner, bool save) {
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  // Owned by the window, so that it is modal to it: no second command can start meanwhile.
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = selectedFilter;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.Flags = kFileDialogFlags | (save ? OFN_OVERWRITEPROMPT : 0);
  return dialog;
}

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
  FileRequest request;
  request.title = L"Open Map";
  request.directory = current.empty() ? lastDirectory : DirectoryOf(current);
  request.filters = {{kMapFilterName, L"*.map"}, {kAllFilesFilterName, L"*.*"}};
  return request;
}

FileRequest SaveRequest(editor::IPrompts::SaveDialog dialog, std::string_view current, MapForm form,
                        const std::wstring& lastDirectory) {
  using SaveDialog = editor::IPrompts::SaveDialog;
  FileRequest request;
  request.directory = current.empty() ? lastDirectory : DirectoryOf(current);
  request.suggestedName = current.empty() ? std::wstring() : NameOf(current);
  request.filters = {{kMapFilterName, L"*.map"}, {kAllFilesFilterName, L"*.*"}};
  switch (dialog) {
    case SaveDialog::Plain:
      request.title = L"Save Map (plain)";
      break;
    case SaveDialog::Compressed:
      request.title = L"Save Map (compressed)";
      break;
    case SaveDialog::SaveAs:
      // The form is chosen with the filter.
      request.title = L"Save Map As";
      request.filters = {{kPlainFilterName, L"*.map"},
                         {kCompressedFilterName, L"*.map"},
                         {kAllFilesFilterName, L"*.*"}};
      request.selectedFilter = form == MapForm::Compressed ? 2 : 1;
      break;
  }
  return request;
}

FileRequest CatalogueRequest(const std::wstring& lastDirectory) {
  FileRequest request;
  request.title = L"Open Catalogue";
  request.directory = lastDirectory;
  request.filters = {{L"Catalogue (*.ini)", L"*.ini"}, {kAllFilesFilterName, L"*.*"}};
  return request;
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
  MessageBoxW(owner, MessageText(text).c_str(), ProgramName().c_str(), MB_OK | MB_ICONWARNING);
}

void SystemDialogs::Information(HWND owner, std::string_view text) {
  MessageBoxW(owner, MessageText(text).c_str(), ProgramName().c_str(), MB_OK | MB_ICONINFORMATION);
}

editor::IPrompts::UnsavedChoice SystemDialogs::AskSaveChanges(HWND owner,
                                                              std::wstring_view question) {
  const std::wstring text(question);
  const int answer =
      MessageBoxW(owner, text.c_str(), ProgramName().c_str(), MB_YESNOCANCEL | MB_ICONWARNING);
  switch (answer) {
    case IDYES:
      return editor::IPrompts::UnsavedChoice::Save;
    case IDNO:
      return editor::IPrompts::UnsavedChoice::Discard;
    default:
      return editor::IPrompts::UnsavedChoice::Cancel;
  }
}

// ---- Prompts --------------------------------------------------------------------------------

std::optional<std::string> Win32Prompts::AskOpenPath(std::string_view current) {
  const std::optional<FileAnswer> answer =
      m_dialogs.OpenFileName(m_window, OpenRequest(current, m_lastDirectory));
  if (!answer || answer->path.empty())
    return std::nullopt;
  m_lastDirectory = DirectoryOf(answer->path);
  return answer->path;
}

std::optional<editor::IPrompts::SavePath> Win32Prompts::AskSavePath(SaveDialog dialog,
                                                                    std::string_view current,
                                                                    MapForm form) {
  const FileRequest request = SaveRequest(dialog, current, form, m_lastDirectory);
  const std::optional<FileAnswer> answer = m_dialogs.SaveFileName(m_window, request);
  if (!answer || answer->path.empty())
    return std::nullopt;
  m_lastDirectory = DirectoryOf(answer->path);
  MapForm chosen = form;
  if (dialog == SaveDialog::SaveAs && answer->chosenFilter == 1)
    chosen = MapForm::Plain;
  else if (dialog == SaveDialog::SaveAs && answer->chosenFilter == 2)
    chosen = MapForm::Compressed;
  return SavePath{answer->path, chosen};
}

std::optional<std::string> Win32Prompts::AskCataloguePath() {
  const std::optional<FileAnswer> answer =
      m_dialogs.OpenFileName(m_window, CatalogueRequest(m_lastDirectory));
  if (!answer || answer->path.empty())
    return std::nullopt;
  m_lastDirectory = DirectoryOf(answer->path);
  return answer->path;
}

void Win32Prompts::ShowMessage(std::string_view text) {
  m_dialogs.Message(m_window, text);
}

void Win32Prompts::ShowInformation(std::string_view text) {
  m_dialogs.Information(m_window, text);
}

editor::IPrompts::UnsavedChoice Win32Prompts::AskSaveChanges(UnsavedContext context) {
  return m_dialogs.AskSaveChanges(m_window, UnsavedQuestion(context, m_document));
}

void Win32Prompts::RunLongTask(std::string_view title,
                               const std::function<void(const ProgressFn&)>& work) {
  if (m_busy) {
    // Work started from inside other work already sits behind the first one's dialog.
    work(ProgressFn{});
    return;
  }
  auto state = std::make_shared<TaskState>();
  std::thread worker;
  try {
    worker = std::thread([&work, state] {
      const ProgressFn progress = [state](std::uint64_t done, std::uint64_t total) {
        state->total.store(total, std::memory_order_relaxed);
        state->done.store(done, std::memory_order_relaxed);
      };
      try {
        work(progress);
      } catch (...) {
        state->error = std::current_exception();
      }
      state->finished.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the work runs here, the window waiting for it, rather than not
    // at all or leaving the window busy for good.
    work(ProgressFn{});
    return;
  }
  m_busy = true;

  const ULONGLONG start = GetTickCount64();
  bool quit = false;
  int quitCode = 0;
  const auto pump = [&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(msg.wParam);
        continue;
      }
      // Before the progress dialog shows, the user's input is dropped: nothing may start.
      if (m_progress == nullptr && IsUserInput(msg.message))
        continue;
      if (m_progress != nullptr && IsDialogMessageW(m_progress, &msg))
        continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  };
  for (bool finished = false; !finished;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    finished = state->finished.load(std::memory_order_acquire);
    // Once more after the end: what arrived while the work ran is taken as arriving then, so a
    // command queued meanwhile does not run after it.
    pump();
    if (finished)
      break;
    if (m_progress == nullptr && GetTickCount64() - start >= kProgressDelayMs &&
        !state->finished.load(std::memory_order_acquire)) {
      m_progress =
          CreateDialogParamW(m_instance, MAKEINTRESOURCEW(IDD_PROGRESS), m_window, ProgressProc, 0);
      if (m_progress != nullptr) {
        const std::wstring caption = MessageText(title);
        SetWindowTextW(m_progress, caption.c_str());
        SetDlgItemTextW(m_progress, IDC_PROGRESS_TEXT, (caption + L"...").c_str());
        SendDlgItemMessageW(m_progress, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, 100);
        EnableWindow(m_window, FALSE);
        ShowWindow(m_progress, SW_SHOW);
        ++m_progressShown;
      }
    }
    if (m_progress != nullptr) {
      m_lastPercent = state->Percent();
      SendDlgItemMessageW(m_progress, IDC_PROGRESS_BAR, PBM_SETPOS,
                          static_cast<WPARAM>(m_lastPercent), 0);
    }
  }
  worker.join();
  if (m_progress != nullptr) {
    EnableWindow(m_window, TRUE);
    DestroyWindow(m_progress);
    m_progress = nullptr;
    SetActiveWindow(m_window);
  }
  m_busy = false;
  if (quit)
    PostQuitMessage(quitCode);
  if (state->error)
    std::rethrow_exception(state->error);
}

void Win32Prompts::SetDocument(std::string_view path, bool modified) {
  m_document = std::string(path);
  SetWindowTextW(m_window, DocumentTitle(path, modified).c_str());
}

void Win32Prompts::Repaint() {
  InvalidateRect(m_window, nullptr, TRUE);
}

}  // namespace orvane::ui::win32
