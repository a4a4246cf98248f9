#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

TEST(PosixPlatform, CurrentDirectoryIsTheWorkingDirectory) {
  EXPECT_EQ(Os().CurrentDirectory(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace orvane::platform
