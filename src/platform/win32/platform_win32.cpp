// The Win32 implementation of Orvane's OS layer.
//
// Paths arrive as UTF-8 and go to the wide-character API as UTF-16, so a map under any name the
// user's file system allows opens and saves whatever the ANSI code page is; a path longer than
// the classic limit is passed in its "\\?\" form. Saves never write into the file they replace:
// a temporary file beside the target is written, flushed and then put in place by ReplaceFileW,
// which keeps the target's attributes and security, or by MoveFileExW for a new file. A target
// that is read-only, or that another program holds open without sharing it, is refused before
// anything is written, so the old file is always kept.
#include <windows.h>

#include "platform/pending_files.h"
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/text_win32.h"

namespace orvane::platform {
namespace {

using win32::Utf8FromWide;
using win32::WideFromUtf8;

// Below this length a path is passed as given; from it on in its "\\?\" form, which has no
// length limit (the margin leaves room for the 8.3 name that directory creation reserves).
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;
// The longest name one path component may have on the file systems Windows writes.
constexpr std::size_t kMaxComponent = 255;

HANDLE Handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

FileHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::optional<std::wstring> FullPath(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  for (int attempt = 0; attempt < 3 && size > 0; ++attempt) {
    std::wstring full(size, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (got == 0)
      return std::nullopt;
    if (got < size) {
      full.resize(got);
      return full;
    }
    size = got;  // the working directory grew in between
  }
  return std::nullopt;
}

// The UTF-16 path the file API is given for a UTF-8 path. Nothing for an empty path or one that
// is not valid UTF-8.
std::optional<std::wstring> SystemPath(const std::string& path) {
  if (path.empty())
    return std::nullopt;
  std::optional<std::wstring> wide = WideFromUtf8(path);
  if (!wide || wide->find(L'\0') != std::wstring::npos)
    return std::nullopt;
  if (StartsWith(*wide, L"\\\\?\\") || StartsWith(*wide, L"\\\\.\\"))
    return wide;
  if (wide->size() < kShortPathLimit)
    return wide;
  std::optional<std::wstring> full = FullPath(*wide);
  if (!full)
    return std::nullopt;
  if (full->size() < kShortPathLimit)
    return full;
  if (StartsWith(*full, L"\\\\"))
    return L"\\\\?\\UNC\\" + full->substr(2);
  return L"\\\\?\\" + *full;
}

std::wstring DirectoryOf(const std::wstring& fullPath) {
  const std::size_t slash = fullPath.find_last_of(L"\\/");
  if (slash == std::wstring::npos)
    return L".";
  // "C:\" keeps its separator; the directory of "C:\x" is the root, not the drive-relative "C:".
  if (slash == 2 && fullPath[1] == L':')
    return fullPath.substr(0, 3);
  return fullPath.substr(0, slash);
}

std::wstring NameOf(const std::wstring& fullPath) {
  const std::size_t slash = fullPath.find_last_of(L"\\/");
  return slash == std::wstring::npos ? fullPath : fullPath.substr(slash + 1);
}

PendingFiles<wchar_t, 4096> g_pending;

std::wstring TempName(std::wstring_view suffix) {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  std::mt19937 gen(seed ^ (static_cast<unsigned>(GetCurrentProcessId()) << 16) ^
                   counter.fetch_add(1));
  static constexpr wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring name = L".orvane-";
  for (int i = 0; i < 10; ++i)
    name += kAlphabet[gen() % (sizeof kAlphabet / sizeof kAlphabet[0] - 1)];
  return name.append(suffix);
}

// What is known of an existing file without opening it for reading or writing, so that a file
// another program holds open without sharing can still be examined.
struct FileFacts {
  DWORD attributes = 0;
  DWORD type = FILE_TYPE_UNKNOWN;
  BY_HANDLE_FILE_INFORMATION info{};
  bool haveInfo = false;
};

enum class Examined { Found, Missing, Failed };

Examined Examine(const std::wstring& path, FileFacts* facts) {
  const HANDLE h =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return Examined::Missing;
    // Some holders refuse even a look; the attributes are still there to read.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
      return Examined::Failed;
    facts->attributes = data.dwFileAttributes;
    facts->type = FILE_TYPE_DISK;
    return Examined::Found;
  }
  facts->type = GetFileType(h);
  facts->haveInfo = GetFileInformationByHandle(h, &facts->info) != 0;
  facts->attributes =
      facts->haveInfo ? facts->info.dwFileAttributes : GetFileAttributesW(path.c_str());
  CloseHandle(h);
  // The handle went through a symbolic link to the file it names; only the path's own
  // attributes say that the path is a link, which the save must resolve, not replace.
  const DWORD own = GetFileAttributesW(path.c_str());
  if (own != INVALID_FILE_ATTRIBUTES)
    facts->attributes |= own & FILE_ATTRIBUTE_REPARSE_POINT;
  return Examined::Found;
}

std::int64_t UnixNanoseconds(const FILETIME& time) {
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  // 100-nanosecond ticks since 1601; the Unix epoch is 11644473600 seconds later.
  return (static_cast<std::int64_t>(ticks) - 116444736000000000LL) * 100;
}

// The final path of a target that is a symbolic link or junction, so that a save replaces the
// file it points to and the link keeps pointing at the new file.
std::optional<std::wstring> ResolveLink(const std::wstring& path) {
  const HANDLE h =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return std::nullopt;
  std::optional<std::wstring> result;
  DWORD size = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED);
  if (size > 0) {
    std::wstring final(size, L'\0');
    const DWORD got = GetFinalPathNameByHandleW(h, final.data(), size, FILE_NAME_NORMALIZED);
    if (got > 0 && got < size) {
      final.resize(got);
      result = std::move(final);
    }
  }
  CloseHandle(h);
  return result;
}

// Gives every page of `buffer` its own memory before ReadFile fills it. Wine's ReadFile first
// touches each page of the buffer by reading a byte and writing it back: on a page never used
// the read maps the system's shared page of zeros and the write then replaces it, which flushes
// that page from every processor running one of the process's threads. With ten threads
// expanding a map while the reader read, that flush was half the reader's time. A write that
// changes nothing, made first, takes a page's own memory at once. Elsewhere it costs one locked
// instruction a page.
void TouchForWrite(void* buffer, std::uint32_t count) {
  constexpr std::uintptr_t kPage = 4096;
  auto* const bytes = static_cast<std::uint8_t*>(buffer);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(bytes);
  for (std::uintptr_t at = 0; at < count; at = (start + at + kPage) / kPage * kPage - start)
    std::atomic_ref<std::uint8_t>(bytes[at]).fetch_or(0, std::memory_order_relaxed);
}

// Records why a call failed, when the caller asked.
void Report(FileError* error, DWORD code, Refusal refusal = Refusal::None) {
  if (error != nullptr)
    *error = FileError{refusal, static_cast<ErrorCode>(code)};
}

Replacement Refused(std::string targetPath, DWORD code, Refusal refusal = Refusal::None) {
  Replacement refused;
  refused.targetPath = std::move(targetPath);
  refused.error = FileError{refusal, static_cast<ErrorCode>(code)};
  return refused;
}

Replacement Refused(std::string targetPath, FileError error) {
  Replacement refused;
  refused.targetPath = std::move(targetPath);
  refused.error = error;
  return refused;
}

FileError Why(DWORD code, Refusal refusal = Refusal::None) {
  return FileError{refusal, static_cast<ErrorCode>(code)};
}

// The steps of CreateReplacement, in order: find the file behind the target's links, check that
// it may be replaced, then create the temporary file beside it.

// The file a save would replace, as found once a link is followed.
struct TargetFile {
  std::wstring path;  // the system's form
  FileFacts facts;
  bool exists = false;
  bool linked = false;  // `path` is where the given link leads
};

// Examines `target` and, when it is a link, the file it leads to; why not, when either fails.
std::optional<FileError> FindTarget(TargetFile* target) {
  const Examined state = Examine(target->path, &target->facts);
  if (state == Examined::Failed)
    return Why(GetLastError());
  target->exists = state == Examined::Found;
  if (!target->exists || (target->facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return std::nullopt;
  const std::optional<std::wstring> resolved = ResolveLink(target->path);
  if (!resolved) {
    // A link the system cannot follow to its end: a loop, or too long a chain.
    const DWORD code = GetLastError();
    return code == ERROR_CANT_RESOLVE_FILENAME ? Why(code, Refusal::LinkLoop) : Why(code);
  }
  if (Examine(*resolved, &target->facts) != Examined::Found)
    return Why(GetLastError());
  target->path = *resolved;
  target->linked = true;
  return std::nullopt;
}

// Why an existing target may not be replaced, or nothing when it may. Never a directory or a
// device; a read-only file is not replaced either: the rename would get round the protection
// that its owner put on it.
std::optional<FileError> CheckReplaceable(const TargetFile& target) {
  if (!target.exists)
    return std::nullopt;
  if (target.facts.type != FILE_TYPE_DISK ||
      (target.facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Why(0, Refusal::NotRegularFile);
  }
  if ((target.facts.attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return Why(ERROR_ACCESS_DENIED, Refusal::WriteProtected);
  // The final step would fail when this user may not write the target, or when another program
  // (the game) holds it open without sharing. Refuse now, while the old file is whole.
  const HANDLE probe = CreateFileW(target.path.c_str(), GENERIC_WRITE | DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED)
      return Why(code, Refusal::WriteProtected);
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
      return Why(code, Refusal::InUse);
    return Why(code);
  }
  CloseHandle(probe);
  return std::nullopt;
}

// The attributes go on the new file from its creation: ReplaceFileW carries them over on
// Windows, but not every implementation of it does (Wine's does not).
DWORD KeptAttributes(const TargetFile& target) {
  return target.exists ? target.facts.attributes &
                             (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                       : 0;
}

// Creates the temporary file beside the target under a name no other file has, listed for
// removal on an interrupt, and puts it in `result`; why not, when it cannot be made.
std::optional<FileError> CreateTemporaryBeside(const TargetFile& target, Replacement* result) {
  const DWORD kept = KeptAttributes(target);
  const std::optional<std::wstring> full = FullPath(target.path);
  if (!full)
    return Why(GetLastError());
  if (NameOf(*full).size() > kMaxComponent)
    return Why(ERROR_FILENAME_EXCED_RANGE);
  const std::wstring dir = DirectoryOf(*full);
  const std::wstring separator = dir.ends_with(L'\\') || dir.ends_with(L'/') ? L"" : L"\\";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring temp = dir + separator + TempName(L".tmp");
    const std::optional<std::wstring> tempSystem = SystemPath(Utf8FromWide(temp));
    if (!tempSystem)
      return Why(ERROR_INVALID_NAME);
    // Listed before it exists, so that an interrupt never finds it unlisted. Shared for
    // deletion so that the interrupt's removal works while the save still holds it open.
    g_pending.Add(*tempSystem);
    const HANDLE h = CreateFileW(
        tempSystem->c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
        (kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL) | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      g_pending.Drop(*tempSystem);
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        continue;
      return Why(error);
    }
    result->handle = FromHandle(h);
    result->tempPath = Utf8FromWide(*tempSystem);
    return std::nullopt;
  }
  return Why(ERROR_FILE_EXISTS);
}

class Win32Platform final : public Platform {
 public:
  FileHandle OpenForRead(const std::string& path, FileError* error) override {
    const std::optional<std::wstring> wide = SystemPath(path);
    if (!wide) {
      Report(error, ERROR_INVALID_NAME);
      return kNoFile;
    }
    const HANDLE h = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      // Opening a directory for reading is refused by the system; it is not a file all the same.
      const DWORD attributes = GetFileAttributesW(wide->c_str());
      if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Report(error, 0, Refusal::NotRegularFile);
      } else {
        Report(error, code);
      }
      return kNoFile;
    }
    // Only files on a disk: a console, a pipe or a device ("CON", "NUL") would block or never end.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK) {
      Report(error, 0, Refusal::NotRegularFile);
      CloseHandle(h);
      return kNoFile;
    }
    if (!GetFileInformationByHandle(h, &info)) {
      Report(error, GetLastError());
      CloseHandle(h);
      return kNoFile;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      Report(error, 0, Refusal::NotRegularFile);
      CloseHandle(h);
      return kNoFile;
    }
    return FromHandle(h);
  }

  FileResult StatFile(const std::string& path, FileStamp* stamp) override {
    const std::optional<std::wstring> wide = SystemPath(path);
    FileFacts facts;
    if (!wide || Examine(*wide, &facts) != Examined::Found)
      return FileResult::Failed;
    if (facts.haveInfo) {
      stamp->device = facts.info.dwVolumeSerialNumber;
      stamp->inode =
          static_cast<std::uint64_t>(facts.info.nFileIndexHigh) << 32 | facts.info.nFileIndexLow;
      stamp->size =
          static_cast<std::uint64_t>(facts.info.nFileSizeHigh) << 32 | facts.info.nFileSizeLow;
      stamp->mtimeNs = UnixNanoseconds(facts.info.ftLastWriteTime);
      return FileResult::Ok;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data))
      return FileResult::Failed;
    *stamp = FileStamp{};
    stamp->size = static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    stamp->mtimeNs = UnixNanoseconds(data.ftLastWriteTime);
    return FileResult::Ok;
  }

  FileResult FileLength(FileHandle file, std::uint64_t* length, FileError* error) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(Handle(file), &size)) {
      Report(error, GetLastError());
      return FileResult::Failed;
    }
    if (size.QuadPart < 0) {
      Report(error, ERROR_INVALID_DATA);
      return FileResult::Failed;
    }
    *length = static_cast<std::uint64_t>(size.QuadPart);
    return FileResult::Ok;
  }

  FileResult Read(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* delivered,
                  FileError* error) override {
    TouchForWrite(buffer, count);
    DWORD got = 0;
    if (!ReadFile(Handle(file), buffer, count, &got, nullptr)) {
      Report(error, GetLastError());
      return FileResult::Failed;
    }
    *delivered = got;
    return FileResult::Ok;
  }

  // The processors of the process's affinity mask (its processor group's), so that work run
  // under a narrowed affinity sizes itself by it. A job object's CPU rate limit is not applied.
  unsigned UsableProcessors() override {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
      return Platform::UsableProcessors();
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }

  FileResult SeekTo(FileHandle file, std::uint64_t offset, FileError* error) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
      Report(error, ERROR_NEGATIVE_SEEK);
      return FileResult::Failed;
    }
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(Handle(file), to, nullptr, FILE_BEGIN)) {
      Report(error, GetLastError());
      return FileResult::Failed;
    }
    return FileResult::Ok;
  }

  Replacement CreateReplacement(const std::string& target) override {
    const std::optional<std::wstring> given = SystemPath(target);
    if (!given)
      return Refused(target, ERROR_INVALID_NAME);
    TargetFile file;
    file.path = *given;
    if (const std::optional<FileError> refusal = FindTarget(&file))
      return Refused(target, *refusal);
    Replacement result;
    result.targetPath = file.linked ? Utf8FromWide(file.path) : target;
    if (const std::optional<FileError> refusal = CheckReplaceable(file))
      return Refused(result.targetPath, *refusal);
    if (const std::optional<FileError> refusal = CreateTemporaryBeside(file, &result))
      return Refused(result.targetPath, *refusal);
    return result;
  }

  FileResult Write(FileHandle file, const void* data, std::uint32_t count, std::uint32_t* written,
                   FileError* error) override {
    DWORD went = 0;
    if (!WriteFile(Handle(file), data, count, &went, nullptr)) {
      Report(error, GetLastError());
      return FileResult::Failed;
    }
    *written = went;
    return FileResult::Ok;
  }

  FileResult Flush(FileHandle file, FileError* error) override {
    if (FlushFileBuffers(Handle(file)))
      return FileResult::Ok;
    Report(error, GetLastError());
    return FileResult::Failed;
  }

  FileResult Close(FileHandle file, FileError* error) override {
    if (CloseHandle(Handle(file)))
      return FileResult::Ok;
    Report(error, GetLastError());
    return FileResult::Failed;
  }

  FileResult CommitReplacement(const Replacement& replacement, FileError* error) override {
    const std::optional<std::wstring> temp = SystemPath(replacement.tempPath);
    const std::optional<std::wstring> target = SystemPath(replacement.targetPath);
    if (!temp || !target) {
      Report(error, ERROR_INVALID_NAME);
      return FileResult::Failed;
    }
    FileFacts facts;
    const Examined state = Examine(*target, &facts);
    if (state == Examined::Failed) {
      Report(error, GetLastError());
      return FileResult::Failed;
    }
    if (state == Examined::Missing) {
      if (!MoveFileExW(temp->c_str(), target->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Report(error, GetLastError());
        return FileResult::Failed;
      }
      g_pending.Drop(*temp);
      return FileResult::Ok;
    }
    // The old file is moved to a backup name first, so that every failure leaves a file under
    // the target's name: the old one, or the new one once it is in place.
    const std::wstring backup = DirectoryOf(*temp) + L"\\" + TempName(L".bak");
    if (ReplaceFileW(target->c_str(), temp->c_str(), backup.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
      g_pending.Drop(*temp);
      DeleteFileW(backup.c_str());
      return FileResult::Ok;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The old file went to the backup name but the new one could not follow: put it back.
      MoveFileExW(backup.c_str(), target->c_str(), MOVEFILE_WRITE_THROUGH);
    }
    Report(error, code);
    return FileResult::Failed;
  }

  FileResult Delete(const std::string& path) override {
    const std::optional<std::wstring> wide = SystemPath(path);
    if (!wide)
      return FileResult::Failed;
    const bool deleted = DeleteFileW(wide->c_str()) != 0;
    g_pending.Drop(*wide);
    return deleted ? FileResult::Ok : FileResult::Failed;
  }

  std::string ErrorText(ErrorCode code) override {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
    if (text != nullptr)
      LocalFree(text);
    // The system's texts end in a full stop and a line break; the faces put their own words round.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                             wide.back() == L'.')) {
      wide.pop_back();
    }
    std::string result = wide.empty() ? std::string() : Utf8FromWide(wide);
    return result.empty() ? "error " + std::to_string(code) : result;
  }

  void YieldProcessor() override { Sleep(0); }

  std::string CurrentDirectory() override {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    for (int attempt = 0; attempt < 3 && size > 0; ++attempt) {
      std::wstring dir(size, L'\0');
      const DWORD got = GetCurrentDirectoryW(size, dir.data());
      if (got == 0)
        return {};
      if (got < size) {
        dir.resize(got);
        return Utf8FromWide(dir);
      }
      size = got;
    }
    return {};
  }

  void DebugTrace(std::string_view line) override {
    const std::string text(line);  // the call wants its terminator
    OutputDebugStringA(text.c_str());
  }

  StreamKind StandardStreamKind(StandardStream stream) override {
    return IsConsole(StandardHandle(stream)) ? StreamKind::Terminal : StreamKind::Other;
  }

  FileResult WriteStandard(StandardStream stream, std::string_view text,
                           FileError* error) override {
    const HANDLE handle = StandardHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
      Report(error, ERROR_INVALID_HANDLE);
      return FileResult::Failed;
    }
    if (IsConsole(handle))
      return WriteConsoleText(handle, text, error);
    while (!text.empty()) {
      const auto count = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
      DWORD written = 0;
      if (!WriteFile(handle, text.data(), count, &written, nullptr)) {
        Report(error, GetLastError());
        return FileResult::Failed;
      }
      if (written == 0) {
        if (error != nullptr)
          *error = FileError{};
        return FileResult::Failed;
      }
      text.remove_prefix(written);
    }
    return FileResult::Ok;
  }

 private:
  // A console answers GetConsoleMode; a redirected stream (file, pipe, NUL) does not.
  static bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
  }

  // UTF-8 to the console as UTF-16, in pieces the console takes at once (older consoles refuse
  // one write of more than about 64 KiB); a piece never ends between the two halves of a pair.
  static FileResult WriteConsoleText(HANDLE handle, std::string_view text, FileError* error) {
    std::wstring wide;
    if (!text.empty() && text.size() <= static_cast<std::size_t>(INT_MAX)) {
      const int length = static_cast<int>(text.size());
      const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
      wide.resize(static_cast<std::size_t>(std::max(needed, 0)));
      if (needed > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
    } else if (!text.empty()) {
      Report(error, ERROR_INVALID_PARAMETER);
      return FileResult::Failed;
    }
    constexpr std::size_t kPiece = 8192;
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      std::size_t count = std::min(rest.size(), kPiece);
      if (count < rest.size() && IS_HIGH_SURROGATE(rest[count - 1]))
        --count;
      DWORD written = 0;
      if (!WriteConsoleW(handle, rest.data(), static_cast<DWORD>(count), &written, nullptr)) {
        Report(error, GetLastError());
        return FileResult::Failed;
      }
      if (written == 0) {
        if (error != nullptr)
          *error = FileError{};
        return FileResult::Failed;
      }
      rest.remove_prefix(std::min<std::size_t>(written, rest.size()));
    }
    return FileResult::Ok;
  }

  static HANDLE StandardHandle(StandardStream stream) {
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  }
};

}  // namespace

std::optional<std::string> FileNameFromText(std::string_view text) {
  const std::optional<std::wstring> wide = win32::WideFromAnsi(text);
  if (!wide)
    return std::nullopt;
  return Utf8FromWide(*wide);
}

std::string ShownFromText(std::string_view text) {
  return Utf8FromWide(win32::ShownFromCodePage(CP_ACP, text));
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr)
    return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i)
    arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::string TextFromArgument(std::string_view argument) {
  const std::optional<std::wstring> wide = WideFromUtf8(argument);
  if (!wide)
    return std::string(argument);
  std::optional<std::string> text = win32::AnsiFromWideExact(*wide);
  return text ? *text : std::string(argument);
}

std::string TextFromUtf16(std::u16string_view text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return win32::AnsiFromWide(
      std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
}

std::string TextFromUtf8(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX))
    return {};
  // Not the strict conversion of paths: a malformed sequence becomes U+FFFD, as the profile
  // functions read one.
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (needed <= 0)
    return {};
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
  return win32::AnsiFromWide(wide);
}

void RemovePendingReplacements() noexcept {
  g_pending.RemoveAll([](const wchar_t* path) { DeleteFileW(path); });
}

void RemovePendingReplacementsOnSignals() {}

Platform& NativeOs() {
  static Win32Platform instance;
  return instance;
}

}  // namespace orvane::platform
