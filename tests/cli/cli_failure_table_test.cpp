// The shared table of every load and save failure, through orvane-cli: each case run as the
// command a script would type (exit 1, nothing on standard output, the window's fixed text and
// under it the file and the reason, the target and its directory left as they were), and every
// case through the tool's own load and save calls inside this process, where a failing system
// call can be made. Then the targets whose reasons the tool once guessed wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/map_access.h"
#include "cli/output.h"
#include "cli_fixture.h"
#include "support/map_failure_cases.h"

namespace orvane::test {
namespace {

// A catalogue whose one place is the header's first four bytes and whose one entry carries the
// identifier that overwrites the magic there.
constexpr char kMagicCatalogue[] = "[Header]\nMagic=0x00000000, 0x01020304\n";

// What a script types for `c` on the scene in `dir` whose act is given `path`.
std::vector<std::string> CommandFor(const MapFailureCase& c, const TempDir& dir,
                                    const std::string& path, const std::string& magicCatalogue) {
  const std::string source = dir.File(kFailureSourceName);
  const bool compressed = c.act == MapAct::SaveCompressed;
  if (c.act == MapAct::Load)
    return {"info", path};
  if (!c.editMagic)
    return {compressed ? "compress" : "expand", source, path};
  std::vector<std::string> args = {
      "set", source, "-o", path, "--catalogue", magicCatalogue, "[Header] Magic=[Header] Magic"};
  if (compressed)
    args.push_back("--compress");
  return args;
}

std::string ExpectedDiagnostic(const MapFailureCase& c, const TempDir& dir,
                               const std::string& path) {
  return "orvane-cli: " + std::string(c.firstLine) +
         "\norvane-cli: " + ExpectedFailureLine(c, cli::PrintablePath(path), dir.Path().string()) +
         "\n";
}

TEST(CliFailureTable, EveryCaseThroughItsCommand) {
  TempDir elsewhere;
  WriteFileText(elsewhere.File("magic.ini"), kMagicCatalogue);
  for (const MapFailureCase& c : MapFailureCases()) {
    SCOPED_TRACE(c.name);
    // Cases that need a failing system call are run in the process below; so is a scene only
    // root can build, when not run as root.
    if (c.injection && (!c.injectionUnlessRoot || geteuid() != 0))
      continue;
#if defined(ORVANE_TEST_UNDER_ASAN)
    if (c.addressSpaceLimit != 0)
      continue;  // the tool under ASan needs more address space than the limit leaves
#endif
    TempDir dir;
    const std::string path = c.arrange(dir);
    // A load's scene may hold a file of 4 GiB: only a save's directory is compared.
    const bool save = c.act != MapAct::Load;
    const auto before = save ? DirectoryContents(dir) : std::map<std::string, Bytes>{};
    CliRunOptions options;
    options.workingDir = elsewhere.Path().string();
    if (c.fileSizeLimit != 0)
      options.fileSizeLimit = c.fileSizeLimit;
    if (c.addressSpaceLimit != 0)
      options.addressSpaceLimit = c.addressSpaceLimit;
    const CliResult result = RunCli(CommandFor(c, dir, path, elsewhere.File("magic.ini")), options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, ExpectedDiagnostic(c, dir, path));
    if (save) {
      EXPECT_EQ(DirectoryContents(dir), before) << "the target or a temporary changed";
    }
  }
}

// The platform of a test, which keeps what the tool says on standard error.
struct CapturingPlatform : ForwardingPlatform {
  platform::FileResult WriteStandard(platform::StandardStream stream, std::string_view text,
                                     platform::FileError* error) override {
    if (stream != platform::StandardStream::Error)
      return ForwardingPlatform::WriteStandard(stream, text, error);
    said += text;
    return platform::FileResult::Ok;
  }
  std::string said;
};

// One case through the tool's own load and save calls in this process, whatever brings it about
// (a failing system call included); what differed from the table, or empty.
std::string CheckThroughTheToolsCalls(const MapFailureCase& c, const TempDir& dir,
                                      const std::string& path, bool inject) {
  std::ostringstream wrong;
  CapturingPlatform os;
  platform::ScopedPlatform scope(os);
  MapImage image;
  if (c.act != MapAct::Load) {
    if (cli::LoadMap(image, dir.File(kFailureSourceName), cli::ProgressMode::Off) !=
        MapLoadResult::Loaded) {
      return "the map to save does not load: " + os.said;
    }
    if (c.editMagic)
      image.WriteMapDword(0, 0x01020304u);
  }
  const bool save = c.act != MapAct::Load;
  const auto before = save ? DirectoryContents(dir) : std::map<std::string, Bytes>{};
  if (inject)
    Inject(c, path, os);
  if (c.act == MapAct::Load) {
    if (cli::LoadMap(image, path, cli::ProgressMode::Off) == MapLoadResult::Loaded)
      wrong << "it loaded\n";
  } else {
    const MapForm form = c.act == MapAct::SaveCompressed ? MapForm::Compressed : MapForm::Plain;
    if (cli::SaveMap(image, path, form, cli::ProgressMode::Off) == MapSaveResult::Saved)
      wrong << "it saved\n";
  }
  const std::string wanted = ExpectedDiagnostic(c, dir, path);
  if (os.said != wanted)
    wrong << "said:\n" << os.said << "not:\n" << wanted;
  if (save && DirectoryContents(dir) != before)
    wrong << "the target or a temporary changed\n";
  return wrong.str();
}

TEST(CliFailureTable, EveryCaseThroughTheToolsCalls) {
  ExpectEveryFailureCase(CheckThroughTheToolsCalls);
}

// A directory in which no file may be created while this lives: write permission taken away, or
// for root, whom permissions do not stop, the directory made immutable. `error` is what creating
// a file there then fails with, or 0 when neither could be done.
struct LockedDirectory {
  explicit LockedDirectory(const std::string& dirPath) : path(dirPath) {
    if (geteuid() != 0) {
      if (chmod(path.c_str(), 0555) == 0)
        error = EACCES;
      return;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      if (ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
        error = EPERM;
    }
    if (fd >= 0)
      close(fd);
  }
  ~LockedDirectory() {
    if (error == EACCES) {
      chmod(path.c_str(), 0755);
    } else if (error == EPERM) {
      const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      int flags = 0;
      if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0)
        close(fd);
    }
  }
  LockedDirectory(const LockedDirectory&) = delete;
  LockedDirectory& operator=(const LockedDirectory&) = delete;

  std::string path;
  int error = 0;
};

// Targets for which the tool once blamed the directory ("no new file can be created in its
// directory"): each is now refused for what it is, and left as it was.
TEST(CliFailureTable, TargetsOnceGivenTheWrongReason) {
  TempDir dir;
  WriteFileBytes(dir.File("in.map"), MakePlainMap("in", LevelLikeBody(5000)));
  const std::string notReplaced =
      "it is not a regular file (a directory, a device or a pipe), so it is not replaced";
  ASSERT_EQ(mkfifo(dir.File("pipe.map").c_str(), 0600), 0);
  for (const char* command : {"expand", "compress"}) {
    SCOPED_TRACE(command);
    for (const std::string& target : {std::string("/dev/null"), dir.File("pipe.map")}) {
      const CliResult result = RunCli({command, dir.File("in.map"), target});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "orvane-cli: Open failed on input file.\norvane-cli: " + target + ": " +
                                notReplaced + "\n");
    }
  }
  // A link into a directory where nothing may be created: the reason names the directory of the
  // file it links to, not the link's own.
  std::filesystem::create_directory(dir.Path() / "locked");
  WriteFileText(dir.File("locked/m.map"), "precious");
  std::filesystem::create_symlink(dir.File("locked/m.map"), dir.Path() / "link.map");
  {
    const LockedDirectory locked(dir.File("locked"));
    if (locked.error == 0)
      GTEST_SKIP() << "no way here to make a directory nobody may create files in";
    const CliResult result = RunCli({"expand", dir.File("in.map"), dir.File("link.map")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "orvane-cli: Open failed on input file.\norvane-cli: " + dir.File("link.map") +
                  ": no new file can be created beside the file it links to, " +
                  dir.File("locked/m.map") + ": " + std::strerror(locked.error) + "\n");
  }
  EXPECT_EQ(ReadFileBytes(dir.File("locked/m.map")),
            Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.map", "link.map", "locked", "pipe.map"}));
}

}  // namespace
}  // namespace orvane::test
