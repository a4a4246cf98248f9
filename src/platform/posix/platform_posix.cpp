// The POSIX implementation of Orvane's OS layer.
//
// Saves never write into the file they replace: they write a temporary file in the same
// directory (so that the final rename stays on one file system), push it to the disk, and rename
// it over the target. The temporary file's name is short and fixed in shape, so it fits whatever
// the target's name is, and it never ends in ".map", so a leftover one is never taken for a map.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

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

// Follows a chain of symbolic links to the file that would be replaced. A dangling link gives
// the path it points to, so that saving through it creates that file.
std::string ResolveTarget(const std::string& target) {
  std::string path = target;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return path;
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size())
      return path;
    std::string link(buffer.data(), static_cast<std::size_t>(n));
    if (link.empty())
      return path;
    path = link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
  }
  return path;
}

// The temporary files of saves under way, for RemovePendingReplacements. A fixed table of plain
// bytes, because a signal handler may read it at any moment: a slot is published (kReady) only
// once its path is whole, and taken back before the path may change.
constexpr int kPendingSlots = 16;
enum SlotState : int { kFree, kFilling, kReady };
struct PendingSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = {};
};
PendingSlot g_pending[kPendingSlots];

void AddPending(const std::string& path) {
  if (path.size() >= PATH_MAX)
    return;
  for (PendingSlot& slot : g_pending) {
    int expected = kFree;
    if (slot.state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(slot.path, path.c_str(), path.size() + 1);
      slot.state.store(kReady);
      return;
    }
  }
}

void DropPending(const std::string& path) {
  for (PendingSlot& slot : g_pending) {
    int expected = kReady;
    if (slot.state.load() == kReady && path == slot.path &&
        slot.state.compare_exchange_strong(expected, kFilling)) {
      slot.state.store(kFree);
      return;
    }
  }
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

class PosixPlatform final : public Platform {
 public:
  FileHandle OpenForRead(const std::string& path) override {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is refused just below.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
      return kNoFile;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return kNoFile;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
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

  FileResult FileLength(FileHandle file, std::uint64_t* length) override {
    struct stat st;
    if (fstat(Fd(file), &st) != 0 || st.st_size < 0)
      return FileResult::Failed;
    *length = static_cast<std::uint64_t>(st.st_size);
    return FileResult::Ok;
  }

  FileResult Read(FileHandle file, void* buffer, std::uint32_t count,
                  std::uint32_t* delivered) override {
    for (;;) {
      const ssize_t n = read(Fd(file), buffer, count);
      if (n >= 0) {
        *delivered = static_cast<std::uint32_t>(n);
        return FileResult::Ok;
      }
      if (errno != EINTR)
        return FileResult::Failed;
    }
  }

  Replacement CreateReplacement(const std::string& target) override {
    Replacement result;
    result.targetPath = ResolveTarget(target);
    struct stat st;
    const bool exists = stat(result.targetPath.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
      return Replacement{};  // never replace a directory or device
    // A file this user may not write is not replaced either: the rename would get round the
    // write protection that its owner put on it.
    if (exists && faccessat(AT_FDCWD, result.targetPath.c_str(), W_OK, AT_EACCESS) != 0)
      return Replacement{};
    const std::string dir = DirectoryOf(result.targetPath);
    // A name that the final rename could not give is refused now, before anything is written.
    const std::size_t slash = result.targetPath.find_last_of('/');
    const std::size_t nameLength =
        result.targetPath.size() - (slash == std::string::npos ? 0 : slash + 1);
    const long nameMax = pathconf(dir.c_str(), _PC_NAME_MAX);
    if (result.targetPath.size() >= PATH_MAX ||
        (nameMax > 0 && nameLength > static_cast<std::size_t>(nameMax))) {
      return Replacement{};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temp = dir + "/" + TempName();
      // Listed before it exists, so that no signal can come between its creation and its listing.
      AddPending(temp);
      // 0666 lets the umask decide a new file's permissions, as for any other new file.
      const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0) {
        const int error = errno;
        DropPending(temp);
        if (error == EEXIST)
          continue;
        return Replacement{};
      }
      // The new file keeps the old one's owner where this user may give it (root may; others
      // may keep the group at most); then its permission bits, which a change of owner can clear.
      if (exists && (st.st_uid != geteuid() || st.st_gid != getegid()) &&
          fchown(fd, st.st_uid, st.st_gid) != 0) {
        static_cast<void>(fchown(fd, static_cast<uid_t>(-1), st.st_gid));
      }
      if (exists && fchmod(fd, st.st_mode & 07777) != 0) {
        close(fd);
        unlink(temp.c_str());
        DropPending(temp);
        return Replacement{};
      }
      result.handle = fd;
      result.tempPath = std::move(temp);
      return result;
    }
    return Replacement{};
  }

  FileResult Write(FileHandle file, const void* data, std::uint32_t count,
                   std::uint32_t* written) override {
    for (;;) {
      const ssize_t n = write(Fd(file), data, count);
      if (n >= 0) {
        *written = static_cast<std::uint32_t>(n);
        return FileResult::Ok;
      }
      if (errno != EINTR)
        return FileResult::Failed;
    }
  }

  FileResult Flush(FileHandle file) override {
    return fsync(Fd(file)) == 0 ? FileResult::Ok : FileResult::Failed;
  }

  FileResult Close(FileHandle file) override {
    return close(Fd(file)) == 0 ? FileResult::Ok : FileResult::Failed;
  }

  FileResult CommitReplacement(const Replacement& replacement) override {
    if (rename(replacement.tempPath.c_str(), replacement.targetPath.c_str()) != 0) {
      return FileResult::Failed;
    }
    DropPending(replacement.tempPath);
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
    DropPending(path);
    return deleted ? FileResult::Ok : FileResult::Failed;
  }

  void YieldProcessor() override { sched_yield(); }

  void PrepareLargeBlock(void* block, std::size_t length) override {
#if defined(__linux__)
    // Only the whole pages inside the block: madvise works on pages, and the block's edges may
    // share theirs with other allocations.
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
      return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + length) / page * page;
    if (end <= begin)
      return;
    void* const first = reinterpret_cast<void*>(begin);
    // Both are hints; an older kernel refuses them and the pages come one by one as before.
    madvise(first, end - begin, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    madvise(first, end - begin, MADV_POPULATE_WRITE);
#endif
#else
    static_cast<void>(block);
    static_cast<void>(length);
#endif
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
};

}  // namespace

std::optional<std::string> FileNameFromText(std::string_view text) {
  return std::string(text);
}

void RemovePendingReplacements() noexcept {
  for (PendingSlot& slot : g_pending) {
    if (slot.state.load() == kReady)
      unlink(slot.path);
  }
}

Platform& NativeOs() {
  static PosixPlatform instance;
  return instance;
}

}  // namespace orvane::platform
