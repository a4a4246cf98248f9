// Orvane's own OS layer: the few file, process and trace operations the core needs.
//
// Everything above this layer speaks only these operations, so a Win32 implementation can sit
// beside the POSIX one, and tests can put a substitute in place (to make one chosen write, flush,
// rename or create fail, say) without touching the code under test. The layer keeps no state of
// its own besides the installed implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// <windows.h> makes YieldProcessor a macro; the method of that name below must keep its name.
#ifdef YieldProcessor
#undef YieldProcessor
#endif

namespace orvane::platform {

// An open file. kNoFile is never a valid handle.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum class FileResult { Ok, Failed };

// The system's own code for why a call failed: errno on POSIX, GetLastError() on Windows. Only
// ErrorText gives it meaning, so nothing above this layer tests particular values.
using ErrorCode = std::uint32_t;
inline constexpr ErrorCode kNoErrorCode = 0;

// A refusal this layer makes on its own, where the system would have gone ahead (or would have
// blocked, or replaced what must not be replaced).
enum class Refusal {
  None,
  NotRegularFile,  // a directory, a device, a FIFO: reading would block or never end, and
                   // replacing one by a regular file would destroy it
  WriteProtected,  // a save target this user may not write; a rename would get round that
  LinkLoop,        // a save target that is a symbolic link loop or too long a chain to follow
  UnsafeLink,      // a save target reached through a symbolic link the kernel's rule for shared
                   // directories would not follow (POSIX: see CreateReplacement)
  InUse,           // a save target another program holds open without letting it be replaced
                   // (Windows); the system's code says how it is held
};

// Why a call failed: a refusal of this layer, or else the system's code (kNoErrorCode when the
// system gave none, e.g. a write that wrote nothing). Every operation that takes a FileError*
// fills it on failure when it is not null, and leaves it alone on success.
struct FileError {
  Refusal refusal = Refusal::None;
  ErrorCode code = kNoErrorCode;
  bool operator==(const FileError&) const = default;
};

// What identifies one version of a file on disk: a rewrite in place changes the size or the
// modification time, a replacement by rename changes the inode.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;  // modification time in nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
};

// A new file written beside the file it is to replace; see CreateReplacement.
struct Replacement {
  FileHandle handle = kNoFile;
  std::string tempPath;    // the temporary file, in the target's directory
  std::string targetPath;  // the file the commit replaces (a symbolic link resolved)
  FileError error;         // why, when handle is kNoFile
};

// The process's standard output and standard error, which a command-line tool writes through.
enum class StandardStream { Output, Error };
enum class StreamKind { Terminal, Other };

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens an existing regular file for reading, other readers allowed, with the sequential-scan
  // hint. Returns kNoFile when the file is missing, unreadable (the system's code in `*error`) or
  // not a regular file (a directory, a FIFO, a device: Refusal::NotRegularFile).
  virtual FileHandle OpenForRead(const std::string& path, FileError* error) = 0;

  // The stamp of the file at `path` (a symbolic link followed). Failed when there is no such
  // file or it cannot be examined; `*stamp` is then unchanged.
  virtual FileResult StatFile(const std::string& path, FileStamp* stamp) = 0;

  // The length of an open file, 64 bits wide so that callers can refuse what they cannot hold.
  virtual FileResult FileLength(FileHandle file, std::uint64_t* length, FileError* error) = 0;

  // Reads at most `count` bytes at the current position. `*delivered` is 0 at the end of file.
  virtual FileResult Read(FileHandle file, void* buffer, std::uint32_t count,
                          std::uint32_t* delivered, FileError* error) = 0;

  // Moves the position of an open file to `offset` bytes from its start, so that the next Read
  // reads from there. An offset past the end is allowed (a Read there delivers 0). Failed, with
  // the system's code, when the handle cannot seek or the offset is beyond what the system takes.
  virtual FileResult SeekTo(FileHandle file, std::uint64_t offset, FileError* error) = 0;

  // Creates a new, empty temporary file in the directory of `target` (the directory of the file
  // it points to, when `target` is a symbolic link). No one else may open it while it is written
  // (POSIX: mode 0600 from its creation); before it is returned it is given its final permission
  // bits: the existing target's, or, when there is none, the defaults for a new file. On failure
  // the Replacement's handle is kNoFile and `error` holds the reason. The reason is a Refusal when
  // the target is not a regular file, is write-protected, is a symbolic link loop or too long a
  // chain, is reached through a link not to follow, or is held open by another program. Any other
  // failure gives the system's code (no new file can be made in the directory, the name is too
  // long). Nothing
  // is left behind on failure. Write-protected is every user's refusal, root's too: on POSIX a
  // file with no write permission bit, as a read-only file on Windows. On POSIX a link is
  // followed only where the kernel's fs.protected_symlinks rule would follow it, whatever that
  // setting is: the link is the caller's or its directory owner's, or its directory is not both
  // sticky and writable by everyone; the refused link is then the Replacement's targetPath.
  virtual Replacement CreateReplacement(const std::string& target) = 0;

  // Writes at most `count` bytes at the current position; `*written` says how many went.
  virtual FileResult Write(FileHandle file, const void* data, std::uint32_t count,
                           std::uint32_t* written, FileError* error) = 0;

  // Pushes what was written to the storage device.
  virtual FileResult Flush(FileHandle file, FileError* error) = 0;

  // Closes a file. The handle is invalid afterwards, whatever the result; a failure reports data
  // that did not reach the file (a network file system tells of it only here).
  virtual FileResult Close(FileHandle file, FileError* error) = 0;

  // Puts the closed temporary file in place of the target in one step (rename), so that the
  // target is at every moment either the old file or the new one.
  virtual FileResult CommitReplacement(const Replacement& replacement, FileError* error) = 0;

  // Deletes a file.
  virtual FileResult Delete(const std::string& path) = 0;

  // Gives the rest of this thread's time slice to other threads.
  virtual void YieldProcessor() = 0;

  // The system's own text for `code`, as one line without a final full stop (POSIX: strerror;
  // Windows: FormatMessage). Faces show it after their own words, so it must not be empty.
  virtual std::string ErrorText(ErrorCode code) = 0;

  // The process's working directory; empty when it cannot be read.
  virtual std::string CurrentDirectory() = 0;

  // Writes one whole line (it ends in "\n") to the debug trace.
  virtual void DebugTrace(std::string_view line) = 0;

  // For a command-line tool, which reaches its two streams only through these. Terminal when
  // `stream` is an interactive terminal (a console window on Windows): only there may progress be
  // drawn. Other for a file, a pipe, or a stream that is closed.
  virtual StreamKind StandardStreamKind(StandardStream stream) = 0;

  // Writes all of `text` to `stream`, in as few writes as the system allows, so that a line is
  // not broken up by another writer's. Failed, with the reason in `*error` (when not null), when
  // not all of it could be written: a full disk, a closed pipe, a closed stream. To a file or a
  // pipe the bytes go as they are. To a Windows console `text` is UTF-8 and is written as UTF-16
  // (WriteConsoleW), so that it shows whatever the console's code page; a byte that is not UTF-8
  // shows as U+FFFD there. A POSIX terminal gets the bytes.
  virtual FileResult WriteStandard(StandardStream stream, std::string_view text,
                                   FileError* error) = 0;

  // A hint that the `length` bytes at `block`, fresh writable memory, are about to be filled
  // whole: the system may back them with memory now, in large pages where it can, so that filling
  // them does not stop at every page. The bytes stay as they are, so it may run on one thread
  // while another fills the block. Does nothing unless the native implementation can do better.
  virtual void PrepareLargeBlock(void* block, std::size_t length) {
    static_cast<void>(block);
    static_cast<void>(length);
  }

  // A hint that the `length` bytes at `block`, part of a block about to be freed, will not be
  // read again: the system may take their memory back now. Their bytes are unspecified after it,
  // and no byte outside the range changes. Safe on several threads at once for parts of one
  // block (FreeLargeBlock below does that). Does nothing unless the native implementation can
  // do better.
  virtual void DiscardLargeBlock(void* block, std::size_t length) {
    static_cast<void>(block);
    static_cast<void>(length);
  }
  // Whether DiscardLargeBlock does anything here: where it does not, no thread is started for it.
  virtual bool DiscardsLargeBlocks() { return false; }

  // How many threads of this process can run at once: the processors it may run on (its affinity
  // mask: `taskset`, a container's cpuset), fewer where a CPU quota caps it (rounded up), at least
  // 1. Parallel work sizes itself by this, not by the machine's processor count. POSIX: the
  // calling thread's sched_getaffinity and the cgroup quota (cpu.max, or cpu.cfs_quota_us over
  // cpu.cfs_period_us) of every group above the process. A Win32 form would count the bits of
  // GetProcessAffinityMask and apply a job object's CPU rate limit. The default: the machine's
  // count.
  virtual unsigned UsableProcessors();
};

// Deletes the temporary file of every replacement of the native implementation that is neither
// committed nor deleted yet. Async-signal-safe: a command-line tool calls it from its SIGINT and
// SIGTERM handlers, so that an interrupted save leaves nothing behind.
void RemovePendingReplacements() noexcept;

// POSIX: has SIGINT, SIGTERM and SIGHUP first call RemovePendingReplacements, then end the
// process as the signal would have; only a signal whose disposition is still the default is
// taken (a program's own handler, or SIGHUP ignored under nohup, stays). The native
// CreateReplacement calls it before its first temporary file, so every program that saves, a
// window as much as a tool, leaves nothing behind when it is killed. Nothing on Windows, where a
// console tool removes them from its control handler.
void RemovePendingReplacementsOnSignals();

// The path spelling of a file name held as 8-bit text in the system's code page. Names read from
// files (a map's stored name) are held that way. On POSIX, where paths are bytes, the spelling is
// the bytes themselves. On Windows the name is converted from the ANSI code page to the UTF-8 of
// paths. Nothing when the text is not valid in that code page.
std::optional<std::string> FileNameFromText(std::string_view text);

// 8-bit text in the system's code page (a name read from a map or a catalogue) as UTF-8, for a
// console to show: the bytes themselves on POSIX, where a terminal shows bytes as they are; on
// Windows the characters of the ANSI code page, and each byte that is no character there (or a
// C1 control character) as \xNN.
std::string ShownFromText(std::string_view text);

// The program's arguments as UTF-8, the spelling of paths inside Orvane: argv itself on POSIX; on
// Windows the command line's own UTF-16 text converted, since argv there is cut down to the ANSI
// code page and could not name a file outside it.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// An argument (UTF-8) as 8-bit text in the system's code page, to be matched against texts read
// from files (catalogue names): unchanged on POSIX; on Windows converted to the ANSI code page.
// A text with a character the code page lacks stays as given, so it can still match a file
// written in UTF-8.
std::string TextFromArgument(std::string_view argument);

// Unicode text read from a file (a catalogue saved as UTF-16 or UTF-8 with its byte-order mark),
// as 8-bit text. The result is in the code page of every other text read from files, which is also
// the code page texts are shown in. On POSIX that is UTF-8, and the bytes of UTF-8 text stay as
// they are. On Windows it is the ANSI code page. A character the code page lacks becomes its
// default character ("?"), as with Windows' own profile functions. An unpaired surrogate or a
// malformed UTF-8 sequence becomes U+FFFD first.
std::string TextFromUtf16(std::u16string_view text);
std::string TextFromUtf8(std::string_view text);

// Frees `block`, `length` bytes from std::malloc or std::calloc, as std::free does. A block of
// tens of megabytes first has its pages handed back in parts on several threads: the system
// frees a block one page after another, and for an image of hundreds of megabytes that alone
// is a serial tail of tens of milliseconds on every close and at a tool's exit.
void FreeLargeBlock(void* block, std::size_t length) noexcept;

// The implementation in use: the native one unless a test has put another in place.
Platform& Os();

// The native implementation of this system, whatever is installed.
Platform& NativeOs();

// Puts `platform` in place for the life of this object, then restores what was there. For tests;
// install it before the code under test starts and remove it after it returns.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* m_pPrevious;
};

// The directory separator of this system's paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace orvane::platform
