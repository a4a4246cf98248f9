// The POSIX implementation of Orvane's OS layer.
//
// Saves never write into the file they replace: they write a temporary file in the same
// directory (so that the final rename stays on one file system), push it to the disk, and rename
// it over the target. The temporary file's name is short and fixed in shape, so it fits whatever
// the target's name is, and it never ends in ".map", so a leftover one is never taken for a map.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/pending_files.h"
#include "platform/platform.h"
#include "platform/posix/cpu_limit.h"

namespace orvane::platform {
namespace {

int Fd(FileHandle file) {
  return static_cast<int>(file);
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

// Records why a call failed, when the caller asked.
void Report(FileError* error, ErrorCode code, Refusal refusal = Refusal::None) {
  if (error != nullptr)
    *error = FileError{refusal, code};
}

ErrorCode Errno() {
  return static_cast<ErrorCode>(errno);
}

// The text of a small system file (a cgroup setting), or nullopt.
std::optional<std::string> ReadSmallTextFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0 || text.size() > 65536) {
      close(fd);
      if (n < 0)
        return std::nullopt;
      return text;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Whether the kernel's fs.protected_symlinks rule lets this process follow the link `st` at
// `path`. In a directory that is sticky and writable by everyone (/tmp), the kernel follows only
// a link that the follower or the directory's owner owns. No other user can then steer a save
// onto the follower's files. The save follows links itself, so it applies the rule itself.
enum class Follow { Allowed, Refused };

Follow FollowRule(const std::string& path, const struct stat& link) {
  if (link.st_uid == geteuid())
    return Follow::Allowed;
  struct stat dir;
  if (stat(DirectoryOf(path).c_str(), &dir) != 0)
    return Follow::Refused;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == dir.st_uid ? Follow::Allowed : Follow::Refused;
}

// Follows a chain of symbolic links to the file that would be replaced. A dangling link gives
// the path it points to, so that saving through it creates that file. A loop, or a chain longer
// than the system itself follows, is refused: replacing the link would put a regular file where
// the user's link was. A link the rule above refuses ends the chain with that link in
// `*resolved`.
enum class Resolved { Ok, LinkLoop, UnsafeLink };

Resolved ResolveTarget(const std::string& target, std::string* resolved) {
  constexpr int kMaxHops = 40;  // what Linux follows before ELOOP
  std::string path = target;
  for (int hops = 0; hops <= kMaxHops; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *resolved = path;
      return Resolved::Ok;
    }
    if (FollowRule(path, st) == Follow::Refused) {
      *resolved = path;
      return Resolved::UnsafeLink;
    }
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) {
      *resolved = path;
      return Resolved::Ok;
    }
    std::string link(buffer.data(), static_cast<std::size_t>(n));
    if (link.empty()) {
      *resolved = path;
      return Resolved::Ok;
    }
    path = link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
  }
  return Resolved::LinkLoop;
}

// The permission bits a new file gets here: 0666 less the umask. The umask can only be read by
// setting it, which would race with other threads creating files, so Linux's own report of it
// comes first.
mode_t NewFileMode() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found)
      return static_cast<mode_t>(0666 & ~mask);
  }
  const mode_t mask = umask(022);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

PendingFiles<char, PATH_MAX> g_pending;

// The handler is reset to the default on entry (SA_RESETHAND). So when the handler returns, the
// signal raised again ends the process as it would have without this handler.
extern "C" void RemovePendingAndEnd(int signal) {
  RemovePendingReplacements();
  raise(signal);
}

std::string TempName() {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  std::mt19937 gen(seed ^ (static_cast<unsigned>(getpid()) << 16) ^ counter.fetch_add(1));
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".orvane-";
  for (int i = 0; i < 10; ++i)
    name += kAlphabet[gen() % (sizeof kAlphabet - 1)];
  return name + ".tmp";
}

// The steps of CreateReplacement, in order: follow the target's links (ResolveTarget), check the
// file found there, check its name, then create the temporary file beside it.

// The file a save would replace, as found once its links are followed.
struct TargetFile {
  bool exists = false;
  struct stat st {};
};

// Why the file at `path` may not be replaced, or nothing when it may.
std::optional<FileError> CheckReplaceable(const std::string& path, TargetFile* target) {
  target->exists = stat(path.c_str(), &target->st) == 0;
  if (!target->exists && errno == ELOOP)
    return FileError{Refusal::LinkLoop, ELOOP};
  if (!target->exists)
    return std::nullopt;
  if (!S_ISREG(target->st.st_mode))
    return FileError{Refusal::NotRegularFile, kNoErrorCode};  // a directory, a device, a FIFO
  // A file this user may not write is not replaced either: the rename would get round the
  // write protection that its owner put on it. A file nobody may write is refused to root too,
  // whom the access check lets through: its mode says it is not to be changed.
  if ((target->st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return FileError{Refusal::WriteProtected, EACCES};
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    return FileError{Refusal::WriteProtected, Errno()};
  return std::nullopt;
}

// A name that the final rename could not give is refused before anything is written.
std::optional<FileError> CheckNameFits(const std::string& path, const std::string& dir) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameLength = path.size() - (slash == std::string::npos ? 0 : slash + 1);
  const long nameMax = pathconf(dir.c_str(), _PC_NAME_MAX);
  if (path.size() >= PATH_MAX || (nameMax > 0 && nameLength > static_cast<std::size_t>(nameMax)))
    return FileError{Refusal::None, ENAMETOOLONG};
  return std::nullopt;
}

// The new file keeps the old one's owner where this user may give it (root may; others may keep
// the group at most); then its final permission bits, which a change of owner could clear.
// The code of the failed fchmod, or kNoErrorCode.
ErrorCode GiveOwnerAndMode(int fd, const TargetFile& target, mode_t finalMode) {
  if (target.exists && (target.st.st_uid != geteuid() || target.st.st_gid != getegid()) &&
      fchown(fd, target.st.st_uid, target.st.st_gid) != 0) {
    static_cast<void>(fchown(fd, static_cast<uid_t>(-1), target.st.st_gid));
  }
  return fchmod(fd, finalMode) != 0 ? Errno() : kNoErrorCode;
}

// Creates the temporary file in `dir` under a name no other file has, listed for removal on a
// signal, and puts it in `result`; why not, when it cannot be made.
std::optional<FileError> CreateTemporaryIn(const std::string& dir, const TargetFile& target,
                                           Replacement* result) {
  const mode_t finalMode = target.exists ? (target.st.st_mode & 07777) : NewFileMode();
  RemovePendingReplacementsOnSignals();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = dir + "/" + TempName();
    // Listed before it exists, so that no signal can come between its creation and its listing.
    g_pending.Add(temp);
    // 0600 while it is written: nobody else may read a half-written map or open it to write.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
      const ErrorCode code = Errno();
      g_pending.Drop(temp);
      if (code == EEXIST)
        continue;
      return FileError{Refusal::None, code};
    }
    if (const ErrorCode code = GiveOwnerAndMode(fd, target, finalMode); code != kNoErrorCode) {
      close(fd);
      unlink(temp.c_str());
      g_pending.Drop(temp);
      return FileError{Refusal::None, code};
    }
    result->handle = fd;
    result->tempPath = std::move(temp);
    return std::nullopt;
  }
  return FileError{Refusal::None, EEXIST};
}

// madvise over the whole pages inside [block, block + length) only: it works on pages, and the
// block's edges may share theirs with other allocations.
void AdviseWholePages(void* block, std::size_t length, int advice) {
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize <= 0)
    return;
  const auto page = static_cast<std::uintptr_t>(pageSize);
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + length) / page * page;
  if (end > begin)
    madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

class PosixPlatform final : public Platform {
 public:
  FileHandle OpenForRead(const std::string& path, FileError* error) override {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is refused just below.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      Report(error, Errno());
      return kNoFile;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      Report(error, Errno());
      close(fd);
      return kNoFile;
    }
    if (!S_ISREG(st.st_mode)) {
      Report(error, kNoErrorCode, Refusal::NotRegularFile);
      close(fd);
      return kNoFile;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      Report(error, Errno());
      close(fd);
      return kNoFile;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
  }

  FileResult StatFile(const std::string& path, FileStamp* stamp) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || st.st_size < 0)
      return FileResult::Failed;
    stamp->device = static_cast<std::uint64_t>(st.st_dev);
    stamp->inode = static_cast<std::uint64_t>(st.st_ino);
    stamp->size = static_cast<std::uint64_t>(st.st_size);
    stamp->mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return FileResult::Ok;
  }

  FileResult FileLength(FileHandle file, std::uint64_t* length, FileError* error) override {
    struct stat st;
    if (fstat(Fd(file), &st) != 0) {
      Report(error, Errno());
      return FileResult::Failed;
    }
    if (st.st_size < 0) {
      Report(error, EOVERFLOW);
      return FileResult::Failed;
    }
    *length = static_cast<std::uint64_t>(st.st_size);
    return FileResult::Ok;
  }

  FileResult Read(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* delivered,
                  FileError* error) override {
    for (;;) {
      const ssize_t n = read(Fd(file), buffer, count);
      if (n >= 0) {
        *delivered = static_cast<std::uint32_t>(n);
        return FileResult::Ok;
      }
      if (errno != EINTR) {
        Report(error, Errno());
        return FileResult::Failed;
      }
    }
  }

  FileResult SeekTo(FileHandle file, std::uint64_t offset, FileError* error) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      Report(error, EOVERFLOW);
      return FileResult::Failed;
    }
    if (lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET) < 0) {
      Report(error, Errno());
      return FileResult::Failed;
    }
    return FileResult::Ok;
  }

  Replacement CreateReplacement(const std::string& target) override {
    Replacement result;
    const auto refuse = [&result](FileError error) {
      Replacement refused;
      refused.targetPath = std::move(result.targetPath);
      refused.error = error;
      return refused;
    };
    switch (ResolveTarget(target, &result.targetPath)) {
      case Resolved::Ok:
        break;
      case Resolved::LinkLoop:
        return refuse(FileError{Refusal::LinkLoop, ELOOP});
      case Resolved::UnsafeLink:
        return refuse(FileError{Refusal::UnsafeLink, kNoErrorCode});
    }
    TargetFile file;
    if (const std::optional<FileError> refusal = CheckReplaceable(result.targetPath, &file))
      return refuse(*refusal);
    const std::string dir = DirectoryOf(result.targetPath);
    if (const std::optional<FileError> refusal = CheckNameFits(result.targetPath, dir))
      return refuse(*refusal);
    if (const std::optional<FileError> refusal = CreateTemporaryIn(dir, file, &result))
      return refuse(*refusal);
    return result;
  }

  FileResult Write(FileHandle file, const void* data, std::uint32_t count, std::uint32_t* written,
                   FileError* error) override {
    for (;;) {
      const ssize_t n = write(Fd(file), data, count);
      if (n >= 0) {
        *written = static_cast<std::uint32_t>(n);
        return FileResult::Ok;
      }
      if (errno != EINTR) {
        Report(error, Errno());
        return FileResult::Failed;
      }
    }
  }

  FileResult Flush(FileHandle file, FileError* error) override {
    if (fsync(Fd(file)) == 0)
      return FileResult::Ok;
    Report(error, Errno());
    return FileResult::Failed;
  }

  FileResult Close(FileHandle file, FileError* error) override {
    if (close(Fd(file)) == 0)
      return FileResult::Ok;
    Report(error, Errno());
    return FileResult::Failed;
  }

  FileResult CommitReplacement(const Replacement& replacement, FileError* error) override {
    if (rename(replacement.tempPath.c_str(), replacement.targetPath.c_str()) != 0) {
      Report(error, Errno());
      return FileResult::Failed;
    }
    g_pending.Drop(replacement.tempPath);
    // The rename itself must reach the disk too, or a crash could bring back the old name.
    const int dir =
        open(DirectoryOf(replacement.targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
    return FileResult::Ok;
  }

  FileResult Delete(const std::string& path) override {
    const bool deleted = unlink(path.c_str()) == 0;
    g_pending.Drop(path);
    return deleted ? FileResult::Ok : FileResult::Failed;
  }

  std::string ErrorText(ErrorCode code) override {
    // generic_category's message is strerror's text, got in a thread-safe way.
    std::string text = std::generic_category().message(static_cast<int>(code));
    return text.empty() ? "error " + std::to_string(code) : text;
  }

  void YieldProcessor() override { sched_yield(); }

  unsigned UsableProcessors() override {
    unsigned count = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
      count = static_cast<unsigned>(CPU_COUNT(&set));
    if (count == 0) {  // more processors than a cpu_set_t holds, or no answer
      const long online = sysconf(_SC_NPROCESSORS_ONLN);
      count = online > 0 ? static_cast<unsigned>(online) : 1;
    }
    const unsigned quota = posix::CgroupProcessorLimit(ReadSmallTextFile);
    return quota != 0 ? std::min(count, quota) : count;
  }

  void PrepareLargeBlock(void* block, std::size_t length) override {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // A hint; an older kernel refuses it and the pages come one by one as before. No huge pages
    // (MADV_HUGEPAGE): they are ten times cheaper when the system has them at hand, but now and
    // then their first use costs several times what 4 KiB pages ever do, and nothing a program
    // can read foretold when (bench/README.md).
    AdviseWholePages(block, length, MADV_POPULATE_WRITE);
#else
    static_cast<void>(block);
    static_cast<void>(length);
#endif
  }

  void DiscardLargeBlock(void* block, std::size_t length) override {
    // The pages read as zeros afterwards, as fresh ones do, so even a block that malloc hands
    // out again is sound (calloc counts on fresh memory being zero).
    AdviseWholePages(block, length, MADV_DONTNEED);
  }
  bool DiscardsLargeBlocks() override {
    return true;
  }

  std::string CurrentDirectory() override {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
      if (getcwd(buffer.data(), buffer.size()) != nullptr)
        return buffer.data();
      if (errno != ERANGE || buffer.size() > (1u << 20))
        return {};
      buffer.resize(buffer.size() * 2);
    }
  }

  void DebugTrace(std::string_view line) override {
    // One write per line, so that lines from several processes never interleave mid-line.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }

  StreamKind StandardStreamKind(StandardStream stream) override {
    return isatty(StandardFd(stream)) == 1 ? StreamKind::Terminal : StreamKind::Other;
  }

  FileResult WriteStandard(StandardStream stream, std::string_view text,
                           FileError* error) override {
    // Through Write, for its handling of interrupted calls; a piece at a time, as a pipe takes it.
    while (!text.empty()) {
      const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 1u << 20));
      std::uint32_t written = 0;
      if (Write(StandardFd(stream), text.data(), count, &written, error) != FileResult::Ok)
        return FileResult::Failed;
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
  static int StandardFd(StandardStream stream) {
    return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  }
};

}  // namespace

std::optional<std::string> FileNameFromText(std::string_view text) {
  return std::string(text);
}

std::string ShownFromText(std::string_view text) {
  return std::string(text);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string TextFromArgument(std::string_view argument) {
  return std::string(argument);
}

std::string TextFromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto put = [&out](std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t unit = text[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      put(0x10000 + ((unit - 0xD800) << 10) + (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else if (high || low) {
      put(0xFFFD);
    } else {
      put(unit);
    }
  }
  return out;
}

// Texts are UTF-8 here already: the bytes stay exactly as the file has them.
std::string TextFromUtf8(std::string_view text) {
  return std::string(text);
}

void RemovePendingReplacements() noexcept {
  g_pending.RemoveAll([](const char* path) { unlink(path); });
}

void RemovePendingReplacementsOnSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
          current.sa_handler != SIG_DFL) {
        continue;
      }
      struct sigaction action {};
      action.sa_handler = RemovePendingAndEnd;
      sigemptyset(&action.sa_mask);
      action.sa_flags = static_cast<int>(SA_RESETHAND);
      sigaction(signal, &action, nullptr);
    }
  });
}

Platform& NativeOs() {
  static PosixPlatform instance;
  return instance;
}

}  // namespace orvane::platform
