#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <dirent.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <vector>
#endif

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/platform.h"
#include "support/test_support.h"

namespace orvane::platform {
namespace {

TEST(PosixPlatform, OpenForReadRefusesWhatIsNotARegularFile) {
  test::TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Os().OpenForRead(fifo, nullptr), kNoFile) << "must not wait for a writer";
  EXPECT_EQ(Os().OpenForRead(dir.Path().string(), nullptr), kNoFile);
  EXPECT_EQ(Os().OpenForRead("/dev/zero", nullptr), kNoFile);
  EXPECT_EQ(Os().OpenForRead(dir.File("missing"), nullptr), kNoFile);
  test::WriteFileText(dir.File("f"), "abc");
  const FileHandle file = Os().OpenForRead(dir.File("f"), nullptr);
  ASSERT_NE(file, kNoFile);
  std::uint64_t length = 0;
  EXPECT_EQ(Os().FileLength(file, &length, nullptr), FileResult::Ok);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(Os().Close(file, nullptr), FileResult::Ok);
}

// A block's edges may share their pages with other allocations: a discard takes back only the
// whole pages inside the range given, and the block can be written and read again afterwards.
TEST(PosixPlatform, DiscardLargeBlockLeavesEveryByteOutsideItsWholePages) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  ASSERT_GT(page, 0u);
  const std::size_t length = 64 * page;
  std::vector<unsigned char> outer(length + 4 * page, 0xA5);
  struct Case {
    std::size_t offset;  // from the first whole page of `outer`
    std::size_t count;
  };
  const Case cases[] = {{0, 8 * page}, {1, 8 * page}, {page - 1, 3 * page + 2},
                        {7, page},     {3, page / 2}, {0, 0}};
  unsigned char* const aligned = reinterpret_cast<unsigned char*>(
      (reinterpret_cast<std::uintptr_t>(outer.data()) + page - 1) / page * page);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " + " << c.count);
    std::fill(outer.begin(), outer.end(), 0xA5);
    unsigned char* const block = aligned + c.offset;
    Os().DiscardLargeBlock(block, c.count);
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + c.count) / page * page;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < outer.size(); ++i) {
      const auto at = reinterpret_cast<std::uintptr_t>(outer.data() + i);
      if (at >= first && at < end)
        continue;  // unspecified after the discard
      if (outer[i] != 0xA5)
        ++changed;
    }
    EXPECT_EQ(changed, 0u);
    std::fill(block, block + c.count, 0x5A);
    EXPECT_EQ(std::count(block, block + c.count, 0x5A), static_cast<std::ptrdiff_t>(c.count));
  }
}

// A load that must read a body again goes back to its start: every read after a seek starts at
// the offset given, wherever the one before ended, and a handle that cannot seek says why.
TEST(PosixPlatform, SeekToMovesTheNextReadAndReportsWhatCannotSeek) {
  test::TempDir dir;
  test::WriteFileText(dir.File("f"), "0123456789");
  const FileHandle file = Os().OpenForRead(dir.File("f"), nullptr);
  ASSERT_NE(file, kNoFile);
  struct Case {
    std::uint64_t offset;
    std::string expected;  // what a read of up to 4 bytes then gives
  };
  const Case cases[] = {{6, "6789"}, {0, "0123"}, {9, "9"}, {10, ""}, {1000, ""}, {2, "2345"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Os().SeekTo(file, c.offset, nullptr), FileResult::Ok) << c.offset;
    char got[4] = {};
    std::uint32_t delivered = 99;
    ASSERT_EQ(Os().Read(file, got, 4, &delivered, nullptr), FileResult::Ok) << c.offset;
    EXPECT_EQ(std::string(got, delivered), c.expected) << c.offset;
  }
  FileError error;
  EXPECT_EQ(Os().SeekTo(file, std::uint64_t{1} << 63, &error), FileResult::Failed);
  EXPECT_EQ(error.code, static_cast<ErrorCode>(EOVERFLOW));
  EXPECT_EQ(Os().Close(file, nullptr), FileResult::Ok);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  error = {};
  EXPECT_EQ(Os().SeekTo(ends[0], 0, &error), FileResult::Failed);
  EXPECT_EQ(error.code, static_cast<ErrorCode>(ESPIPE));
  close(ends[0]);
  close(ends[1]);
}

TEST(PosixPlatform, NewFileGetsTheUmaskDefaultsAndANonMapName) {
  test::TempDir dir;
  const mode_t old = umask(022);
  Replacement r = Os().CreateReplacement(dir.File("new.map"));
  umask(old);
  ASSERT_NE(r.handle, kNoFile);
  EXPECT_EQ(std::filesystem::path(r.tempPath).parent_path(), dir.Path());
  EXPECT_NE(std::filesystem::path(r.tempPath).extension(), ".map");
  struct stat st;
  ASSERT_EQ(fstat(static_cast<int>(r.handle), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(Os().Close(r.handle, nullptr), FileResult::Ok);
  EXPECT_EQ(Os().CommitReplacement(r, nullptr), FileResult::Ok);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"new.map"});
}

TEST(PosixPlatform, ReplacementKeepsTheTargetsOwnerWhereItMay) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root may give a file to another owner";
  test::TempDir dir;
  const std::string target = dir.File("theirs.map");
  test::WriteFileText(target, "old");
  ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(target.c_str(), 02664), 0);
  Replacement r = Os().CreateReplacement(target);
  ASSERT_NE(r.handle, kNoFile);
  struct stat st;
  ASSERT_EQ(fstat(static_cast<int>(r.handle), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 02664u) << "the bits are set after the owner";
  EXPECT_EQ(Os().Close(r.handle, nullptr), FileResult::Ok);
  EXPECT_EQ(Os().Delete(r.tempPath), FileResult::Ok);
}

// A chain of symbolic links is followed as far as the system itself follows one (40 links); a
// loop or a longer chain is refused, and the link is left as it was rather than replaced by a
// regular file.
TEST(PosixPlatform, LinkLoopsAndOverlongChainsAreRefusedAndLeftAlone) {
  const struct {
    const char* what;
    int links;  // a chain l0 -> l1 -> ... -> l<links>, the last a regular file
    bool loop;  // the last link points back to l0 instead
    bool accepted;
  } cases[] = {
      {"one link", 1, false, true},      {"40 links", 40, false, true},
      {"41 links", 41, false, false},    {"a link to itself", 1, true, false},
      {"a loop of two", 2, true, false},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto name = [](int i) { return "l" + std::to_string(i); };
    for (int i = 0; i < c.links; ++i) {
      const std::string next = c.loop && i == c.links - 1 ? name(0) : name(i + 1);
      std::filesystem::create_symlink(next, dir.Path() / name(i));
    }
    if (!c.loop)
      test::WriteFileText(dir.File(name(c.links)), "old");
    Replacement r = Os().CreateReplacement(dir.File("l0"));
    if (c.accepted) {
      ASSERT_NE(r.handle, kNoFile) << c.what;
      EXPECT_EQ(r.targetPath, dir.File(name(c.links))) << c.what;
      EXPECT_EQ(Os().Close(r.handle, nullptr), FileResult::Ok);
      EXPECT_EQ(Os().Delete(r.tempPath), FileResult::Ok);
      continue;
    }
    EXPECT_EQ(r.handle, kNoFile) << c.what;
    EXPECT_EQ(r.error.refusal, Refusal::LinkLoop) << c.what;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "l0")) << c.what;
    EXPECT_EQ(dir.Entries().size(), static_cast<std::size_t>(c.links + (c.loop ? 0 : 1)))
        << c.what << ": nothing may be left behind";
  }
}

// A link is followed where the kernel's rule for shared directories would follow it, and only
// there: in a sticky directory everyone may write to, a link of another user's (neither the
// caller's nor the directory owner's) is refused, whether the save names it or reaches it
// through links of its own; the file it points at is left as it was.
TEST(PosixPlatform, LinksAreFollowedOnlyWhereTheKernelsSharedDirectoryRuleWould) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can make a link that another user owns";
  constexpr uid_t kOther = 65534;
  constexpr uid_t kThird = 65533;
  const struct {
    const char* what;
    mode_t dirMode;
    uid_t dirOwner;
    uid_t linkOwner;
    bool throughOwnLink;  // the save names a link of the caller's that points at the other one
    bool followed;
  } cases[] = {
      {"another user's link in a sticky shared directory", 01777, 0, kOther, false, false},
      {"reached through a link of the caller's", 01777, 0, kOther, true, false},
      {"the directory owner's link", 01777, kOther, kOther, false, true},
      {"a third user's link in another user's shared directory", 01777, kOther, kThird, false,
       false},
      {"the caller's own link", 01777, kOther, 0, false, true},
      {"another user's link in a shared directory that is not sticky", 0777, 0, kOther, false,
       true},
      {"another user's link in a sticky directory not everyone may write to", 01775, 0, kOther,
       false, true},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string target = dir.File("private.map");
    test::WriteFileText(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    const std::string shared = dir.File("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.dirMode), 0);
    ASSERT_EQ(chown(shared.c_str(), c.dirOwner, c.dirOwner), 0);
    const std::string link = shared + "/out.map";
    std::filesystem::create_symlink("../private.map", link);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    std::string named = link;
    if (c.throughOwnLink) {
      named = dir.File("mine.map");
      std::filesystem::create_symlink(link, named);
    }
    Replacement r = Os().CreateReplacement(named);
    if (c.followed) {
      ASSERT_NE(r.handle, kNoFile) << c.what;
      EXPECT_EQ(std::filesystem::weakly_canonical(r.targetPath), target) << c.what;
      EXPECT_EQ(Os().Close(r.handle, nullptr), FileResult::Ok);
      EXPECT_EQ(Os().Delete(r.tempPath), FileResult::Ok);
      continue;
    }
    EXPECT_EQ(r.handle, kNoFile) << c.what;
    EXPECT_EQ(r.error.refusal, Refusal::UnsafeLink) << c.what;
    EXPECT_EQ(r.targetPath, link) << c.what << ": the link refused";
    EXPECT_EQ(test::ReadFileBytes(target), test::Bytes({'o', 'l', 'd'})) << c.what;
    EXPECT_EQ(dir.Entries().size(), c.throughOwnLink ? 3u : 2u)
        << c.what << ": nothing may be left behind";
  }
}

// A file whose mode gives nobody write permission is refused to every user, root included; a
// single write bit, anyone's, lets root replace it, as root may write it.
TEST(PosixPlatform, FileWithoutAnyWriteBitIsWriteProtectedForEveryone) {
  const struct {
    mode_t mode;
    bool refused;
  } cases[] = {{0444, true},  {0400, true},           {0000, true},
               {0644, false}, {0464, geteuid() != 0}, {0446, geteuid() != 0}};
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string target = dir.File("t.map");
    test::WriteFileText(target, "old");
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    Replacement r = Os().CreateReplacement(target);
    if (!c.refused) {
      ASSERT_NE(r.handle, kNoFile) << std::oct << c.mode;
      EXPECT_EQ(Os().Close(r.handle, nullptr), FileResult::Ok);
      EXPECT_EQ(Os().Delete(r.tempPath), FileResult::Ok);
      continue;
    }
    EXPECT_EQ(r.handle, kNoFile) << std::oct << c.mode;
    EXPECT_EQ(r.error.refusal, Refusal::WriteProtected) << std::oct << c.mode;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"t.map"});
  }
}

// The temporary file gets its final permission bits before it is handed back (so before the
// rename): the target's own, whatever they are, or for a new file what the umask gives.
TEST(PosixPlatform, TemporaryHasItsFinalModeBeforeTheRename) {
  for (const mode_t targetMode :
       std::initializer_list<mode_t>{0600, 0640, 0604, 0664, 0755, 0700}) {
    test::TempDir dir;
    const std::string target = dir.File("t.map");
    test::WriteFileText(target, "old");
    ASSERT_EQ(chmod(target.c_str(), targetMode), 0);
    Replacement r = Os().CreateReplacement(target);
    ASSERT_NE(r.handle, kNoFile);
    struct stat st;
    ASSERT_EQ(fstat(static_cast<int>(r.handle), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, targetMode) << std::oct << targetMode;
    EXPECT_EQ(Os().Close(r.handle, nullptr), FileResult::Ok);
    EXPECT_EQ(Os().Delete(r.tempPath), FileResult::Ok);
  }
  for (const mode_t mask : std::initializer_list<mode_t>{0000, 0002, 0022, 0027, 0077}) {
    test::TempDir dir;
    const mode_t old = umask(mask);
    Replacement r = Os().CreateReplacement(dir.File("new.map"));
    umask(old);
    ASSERT_NE(r.handle, kNoFile);
    struct stat st;
    ASSERT_EQ(fstat(static_cast<int>(r.handle), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << std::oct << mask;
    EXPECT_EQ(Os().Close(r.handle, nullptr), FileResult::Ok);
    EXPECT_EQ(Os().Delete(r.tempPath), FileResult::Ok);
  }
}

#if defined(__linux__) && defined(__NR_fchmod)
// What the child's SIGSYS handler looks at: the directory the temporary file is made in.
char g_replacementDir[4096];

// Runs when the code under test first changes a file's mode: the temporary file exists by then,
// and its mode is the one it was created with. Ends the child: 0 when that mode is 0600.
void OnFirstModeChange(int) {
  int status = 3;  // no temporary file found
  if (DIR* dir = opendir(g_replacementDir)) {
    while (const dirent* entry = readdir(dir)) {
      if (std::strncmp(entry->d_name, ".orvane-", 8) != 0)
        continue;
      const std::string path = std::string(g_replacementDir) + "/" + entry->d_name;
      struct stat st;
      status = lstat(path.c_str(), &st) == 0 && (st.st_mode & 07777) == 0600 ? 0 : 4;
    }
    closedir(dir);
  }
  _exit(status);
}

// In a child: traps every change of a file's mode, then makes a replacement for `target`.
[[noreturn]] void CreateUntilTheFirstModeChange(const std::string& target) {
  std::signal(SIGSYS, OnFirstModeChange);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmodat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    _exit(5);
  }
  Os().CreateReplacement(target);
  _exit(6);  // the final mode was never set
}

// The temporary file is never, not even for a moment, open to others: it is created 0600, and
// only then given its final mode. A seccomp filter stops the child at its first fchmod and
// looks at the file as it was created.
TEST(PosixPlatform, TemporaryIsCreated0600BeforeItGetsItsFinalMode) {
  test::TempDir dir;
  const std::string target = dir.File("t.map");
  test::WriteFileText(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  const std::string path = dir.Path().string();
  ASSERT_LT(path.size(), sizeof g_replacementDir);
  std::memcpy(g_replacementDir, path.c_str(), path.size() + 1);
  EXPECT_EXIT(CreateUntilTheFirstModeChange(target), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(PosixPlatform, CurrentDirectoryIsTheWorkingDirectory) {
  EXPECT_EQ(Os().CurrentDirectory(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace orvane::platform
