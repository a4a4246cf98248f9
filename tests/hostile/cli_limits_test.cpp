// orvane-cli against hostile paths and an exhausted machine: every case ends at once with exit
// status 1 and the fixed message of its outcome on standard error, and leaves what was on disk
// as it was. A hang shows as the test's timeout.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_run.h"
#include "map/map_image.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using test::Bytes;
using test::CliRunOptions;
using test::Noise;
using test::RunCli;

class CliLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFileBytes(m_strSmall, test::MakePlainMap("small", test::LevelLikeBody(20000)));
    ASSERT_EQ(mkfifo(m_strFifo.c_str(), 0644), 0);
    ASSERT_EQ(mkdir(m_oDir.File("asdir.ini").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(m_oDir.File("asfifo.ini").c_str(), 0644), 0);
  }

  // Runs the CLI and expects exit status 1 with `message` on standard error.
  void ExpectFailure(const std::vector<std::string>& args, const std::string& message,
                     const CliRunOptions& options = {}) {
    const test::CliResult run = RunCli(args, options);
    const std::string& text = run.err;
    std::string what;
    for (const std::string& a : args)
      what += (a.size() > 60 ? a.substr(0, 60) + "..." : a) + " ";
    EXPECT_EQ(run.signal, 0) << what;
    EXPECT_EQ(run.status, 1) << what << "\n" << text;
    EXPECT_NE(text.find("orvane-cli: " + message), std::string::npos) << what << "\n" << text;
  }

  test::TempDir m_oDir;
  const std::string m_strSmall = m_oDir.File("small.map");
  const std::string m_strFifo = m_oDir.File("fifo.map");
};

TEST_F(CliLimits, HostileInputsEndInTheirMessage) {
  const std::string huge = m_oDir.File("huge.map");
  test::WriteFileBytes(huge, test::MakeHeader(0, "huge", 0));
  ASSERT_EQ(truncate(huge.c_str(), (off_t{1} << 32) + 4096), 0) << std::strerror(errno);
  const long nameMax = pathconf(m_oDir.Path().c_str(), _PC_NAME_MAX);
  const std::string tooLong = m_oDir.File(std::string(static_cast<std::size_t>(nameMax) + 1, 'n'));
  std::string deep = m_oDir.Path().string();
  while (deep.size() <= PATH_MAX)
    deep += "/" + std::string(200, 'd');

  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"info", "/dev/zero"}, "Open failed on input file."},
      {{"info", m_strFifo}, "Open failed on input file."},
      {{"info", m_oDir.Path().string()}, "Open failed on input file."},
      {{"info", tooLong}, "Open failed on input file."},
      {{"info", deep + "/m.map"}, "Open failed on input file."},
      {{"info", huge}, "Failed to load Map."},
      {{"expand", "/dev/zero", m_oDir.File("out.map")}, "Open failed on input file."},
      {{"items", m_strSmall, "--catalogue", m_oDir.File("asfifo.ini")},
       "cannot read the catalogue"},
      {{"items", m_strSmall, "--catalogue", m_oDir.File("asdir.ini")}, "cannot read the catalogue"},
      {{"items", m_strSmall, "--catalogue", deep + "/c.ini"}, "cannot read the catalogue"},
      {{"compress", m_strSmall, tooLong + ".map"}, "Open failed on input file."},
      {{"expand", m_strSmall, deep + "/out.map"}, "Open failed on input file."},
      {{"compress", m_strSmall, m_strFifo}, "Open failed on input file."},
  };
  for (const auto& c : cases)
    ExpectFailure(c.args, c.message);

  // Nothing was created, and the FIFO is still a FIFO.
  EXPECT_EQ(m_oDir.Entries(), (std::vector<std::string>{"asdir.ini", "asfifo.ini", "fifo.map",
                                                        "huge.map", "small.map"}));
  struct stat st;
  ASSERT_EQ(stat(m_strFifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(CliLimits, FullDiskKeepsTheOldFile) {
  const std::string big = m_oDir.File("noise.map");
  test::WriteFileBytes(big, test::MakePlainMap("noise", Noise(3 << 20, 7)));
  const Bytes old = test::MakePlainMap("old", test::LevelLikeBody(4000, 2));

  const std::string disk = m_oDir.File("disk");
  std::filesystem::create_directory(disk);
  const std::string out = disk + "/out.map";
  bool mounted = false;
  if (geteuid() == 0) {
    mounted = mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
  }
  CliRunOptions options;
  if (!mounted)
    options.fileSizeLimit = 1 << 20;  // without a mount, a file size limit
  for (const char* command : {"compress", "expand"}) {
    test::WriteFileBytes(out, old);
    ExpectFailure({command, big, out}, "Failed to save Map.", options);
    EXPECT_EQ(test::ReadFileBytes(out), old) << command;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.map"}) << command;
  }
  if (mounted)
    umount2(disk.c_str(), MNT_DETACH);
}

// No thread to spare: every thread a command would start is refused (each would get a stack far
// larger than the address space allowed), yet compress, info and diff do their work on the one
// thread they have, with the same results as with threads. Sanitizers reserve address space of
// their own, so the limit is left to builds without them.
#if !defined(ORVANE_TEST_UNDER_ASAN)
TEST_F(CliLimits, WithNoThreadToSpareEveryCommandWorksOnItsOwnThread) {
  const Bytes body = test::LevelLikeBody(3 << 20, 4);
  const std::string plain = m_oDir.File("plain.map");
  test::WriteFileBytes(plain, test::MakePlainMap("lim", body));
  const std::string other = m_oDir.File("other.map");
  test::WriteFileBytes(other, test::MakeCompressedMap("lim", body, 2));

  CliRunOptions starved;
  starved.stackLimit = std::uint64_t{1} << 30;
  starved.addressSpaceLimit = std::uint64_t{512} << 20;
  // Orvane's own stream is split where threads can be had; here it is expanded on one.
  const std::string packed = m_oDir.File("packed.map");
  const test::CliResult compress = RunCli({"compress", plain, packed}, starved);
  ASSERT_EQ(compress.status, 0) << compress.err;
  ASSERT_EQ(RunCli({"compress", plain, m_oDir.File("free.map")}).status, 0);
  EXPECT_EQ(test::ReadFileBytes(packed), test::ReadFileBytes(m_oDir.File("free.map")));

  const test::CliResult info = RunCli({"info", packed}, starved);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, RunCli({"info", packed}).out);
  const test::CliResult diff = RunCli({"diff", packed, other}, starved);
  EXPECT_EQ(diff.signal, 0);
  EXPECT_EQ(diff.status, 0) << diff.err;
  EXPECT_EQ(diff.err.find("internal error"), std::string::npos) << diff.err;
  EXPECT_EQ(diff.out, RunCli({"diff", packed, other}).out);
}
#endif

}  // namespace
}  // namespace orvane
