// Saves and loads against the machine's limits: a full disk, a read-only directory, a directory
// that vanishes mid-save, files too long to hold, names too long for the system, and paths that
// name a FIFO, a device or a directory. Each must end in its message, at once, with the open map
// and the file on disk as they were. The test's timeout is what catches a hang.
//
// A real full disk and a real read-only directory need mounts, so as root these tests mount a
// small tmpfs of their own; otherwise they fall back to RLIMIT_FSIZE and permission bits.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue_path.h"
#include "catalogue/profile_file.h"
#include "map/map_io.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using test::Bytes;
using test::ImageBytes;
using test::Noise;

enum class Form { Plain, Compressed };
constexpr Form kForms[] = {Form::Plain, Form::Compressed};

MapSaveResult Save(Form form, const MapImage& image, const std::string& path) {
  return form == Form::Plain ? SaveMapFile(image, path) : SaveCompressedMapFile(image, path);
}
const char* FormName(Form form) {
  return form == Form::Plain ? "plain" : "compressed";
}

bool IsRoot() {
  return geteuid() == 0;
}

// In a child process: the save under a 1 MiB file size limit; exits 0 when it failed as it must.
[[noreturn]] void SaveUnderFileSizeLimit(Form form, const MapImage& image,
                                         const std::string& target) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = 1 << 20;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::_Exit(Save(form, image, target) == MapSaveResult::WriteFailed ? 0 : 1);
}

// A tmpfs of its own at `dir`, unmounted however the test ends.
class TmpfsMount {
 public:
  TmpfsMount(const std::string& dir, const std::string& options) : m_strDir(dir) {
    m_bMounted = mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!m_bMounted)
      m_strError = std::strerror(errno);
  }
  ~TmpfsMount() {
    if (m_bMounted)
      umount2(m_strDir.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool Mounted() const { return m_bMounted; }
  const std::string& Error() const { return m_strError; }
  bool MakeReadOnly() {
    return mount(nullptr, m_strDir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                 nullptr) == 0;
  }

 private:
  std::string m_strDir;
  bool m_bMounted = false;
  std::string m_strError;
};

class Limits : public ::testing::Test {
 protected:
  void LoadImage(const Bytes& bytes) {
    const std::string source = m_oDir.File("source.map");
    test::WriteFileBytes(source, bytes);
    ASSERT_EQ(LoadMapFile(m_oImage, source), MapLoadResult::Loaded);
    std::filesystem::remove(source);
  }
  // The target directory holds exactly `target` with `content`, or nothing when it is empty.
  static void ExpectOnly(const std::string& directory, const std::string& target,
                         const Bytes& content, const std::string& what) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
      names.push_back(entry.path().filename().string());
    if (content.empty()) {
      EXPECT_TRUE(names.empty()) << what;
      return;
    }
    EXPECT_EQ(names, std::vector<std::string>{std::filesystem::path(target).filename().string()})
        << what;
    EXPECT_EQ(test::ReadFileBytes(target), content) << what;
  }

  test::TempDir m_oDir;
  MapImage m_oImage;
};

TEST_F(Limits, FullDiskFailsTheSaveAndKeepsTheOldFile) {
  LoadImage(test::MakePlainMap("full", Noise(3 << 20, 11)));
  const Bytes old = test::MakePlainMap("old", Noise(40000, 3));
  const std::string disk = m_oDir.File("disk");
  std::filesystem::create_directory(disk);
  const std::string target = disk + "/t.map";

  if (IsRoot()) {
    TmpfsMount mount(disk, "size=1m,mode=0755");
    if (mount.Mounted()) {
      for (const Form form : kForms) {
        test::WriteFileBytes(target, old);
        const MapSaveResult result = Save(form, m_oImage, target);
        EXPECT_EQ(result, MapSaveResult::WriteFailed) << FormName(form);
        EXPECT_EQ(SaveResultMessage(result), "Failed to save Map.");
        ExpectOnly(disk, target, old, FormName(form));
      }
      return;
    }
    std::fprintf(stderr, "no tmpfs (%s); using RLIMIT_FSIZE\n", mount.Error().c_str());
  }
  // Without a mount: a file size limit makes the system refuse the write the same way.
  for (const Form form : kForms) {
    test::WriteFileBytes(target, old);
    EXPECT_EXIT(SaveUnderFileSizeLimit(form, m_oImage, target), ::testing::ExitedWithCode(0), "")
        << FormName(form);
    ExpectOnly(disk, target, old, FormName(form));
  }
}

TEST_F(Limits, ReadOnlyDirectoryRefusesTheSaveAtTheStart) {
  LoadImage(test::MakePlainMap("ro", test::LevelLikeBody(50000)));
  const Bytes old = test::MakePlainMap("old", test::LevelLikeBody(3000, 4));
  const std::string ro = m_oDir.File("ro");
  std::filesystem::create_directory(ro);
  const std::string target = ro + "/t.map";

  std::unique_ptr<TmpfsMount> mount;
  if (IsRoot()) {
    // Permission bits do not stop root; only a read-only file system does.
    mount = std::make_unique<TmpfsMount>(ro, "size=1m,mode=0755");
    if (!mount->Mounted())
      GTEST_SKIP() << "as root, needs a tmpfs mount: " << mount->Error();
    test::WriteFileBytes(target, old);
    ASSERT_TRUE(mount->MakeReadOnly()) << std::strerror(errno);
  } else {
    test::WriteFileBytes(target, old);
    ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  }
  for (const Form form : kForms) {
    const MapSaveResult result = Save(form, m_oImage, target);
    EXPECT_EQ(result, MapSaveResult::OpenFailed) << FormName(form);
    EXPECT_EQ(SaveResultMessage(result), "Open failed on input file.");
    ExpectOnly(ro, target, old, FormName(form));
  }
  chmod(ro.c_str(), 0755);
}

// In a child process: the save as an unprivileged user; exits 0 when it was refused at the start.
[[noreturn]] void SaveAsNobody(Form form, const MapImage& image, const std::string& target) {
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
    std::_Exit(2);
  std::_Exit(Save(form, image, target) == MapSaveResult::OpenFailed ? 0 : 1);
}

TEST_F(Limits, WriteProtectedTargetFileIsNotReplaced) {
  LoadImage(test::MakePlainMap("prot", test::LevelLikeBody(50000)));
  const Bytes old = test::MakePlainMap("old", test::LevelLikeBody(3000, 4));
  const std::string target = m_oDir.File("t.map");
  test::WriteFileBytes(target, old);
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  for (const Form form : kForms) {
    if (IsRoot()) {
      // Root may write any file; the protection is for the users it was set against. The
      // directory is open to all, so only the file's own bits stand in the way.
      ASSERT_EQ(chmod(m_oDir.Path().c_str(), 0777), 0);
      EXPECT_EXIT(SaveAsNobody(form, m_oImage, target), ::testing::ExitedWithCode(0), "")
          << FormName(form);
      ASSERT_EQ(chmod(m_oDir.Path().c_str(), 0700), 0);
    } else {
      const MapSaveResult result = Save(form, m_oImage, target);
      EXPECT_EQ(result, MapSaveResult::OpenFailed) << FormName(form);
      EXPECT_EQ(SaveResultMessage(result), "Open failed on input file.");
    }
    ExpectOnly(m_oDir.Path().string(), target, old, FormName(form));
  }
}

TEST_F(Limits, TargetDirectoryRemovedMidSaveFailsWithoutRecreatingIt) {
  // Half noise, so both forms make several writes; half zero bytes, so the compressed form is
  // shorter than the expanded length and is a file that loads back.
  Bytes body = Noise(3 << 19, 5);
  body.resize(3 << 20, 0);
  LoadImage(test::MakePlainMap("gone", body));
  const Bytes before = ImageBytes(m_oImage);
  const struct {
    test::Op op;
    int nth;
  } moments[] = {
      {test::Op::Write, 0}, {test::Op::Write, 2}, {test::Op::Flush, 0}, {test::Op::Commit, 0}};
  for (const Form form : kForms) {
    for (const auto& moment : moments) {
      const std::string sub = m_oDir.File("sub");
      std::filesystem::create_directory(sub);
      test::WriteFileText(sub + "/t.map", "old");
      test::ForwardingPlatform os;
      int seen = 0;
      os.failWhen = [&](test::Op op) {
        if (op == moment.op && seen++ == moment.nth)
          std::filesystem::remove_all(sub);
        return false;
      };
      MapSaveResult result;
      {
        platform::ScopedPlatform scope(os);
        result = Save(form, m_oImage, sub + "/t.map");
      }
      const std::string what = std::string(FormName(form)) + ", removed at op " +
                               std::to_string(static_cast<int>(moment.op)) + " #" +
                               std::to_string(moment.nth);
      ASSERT_GT(seen, moment.nth) << what << ": the save never got there";
      EXPECT_EQ(result, MapSaveResult::WriteFailed) << what;
      EXPECT_EQ(SaveResultMessage(result), "Failed to save Map.") << what;
      EXPECT_FALSE(test::FileExists(sub)) << what;
      EXPECT_EQ(ImageBytes(m_oImage), before) << what;
    }
  }
}

TEST_F(Limits, MapOf4GiBOrMoreIsRefusedWithoutReadingIt) {
  LoadImage(test::MakePlainMap("open", test::LevelLikeBody(5000)));
  const Bytes before = ImageBytes(m_oImage);
  for (const std::uint64_t length : {std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 4096}) {
    const std::string path = m_oDir.File("huge.map");
    // Sparse: the header, then a hole up to the length. Plain by its header, or compressed.
    for (const std::uint32_t expanded : {0u, 0xFFFFFFFFu}) {
      test::WriteFileBytes(path, test::MakeHeader(expanded, "huge", 0));
      ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(length)), 0) << std::strerror(errno);
      test::ForwardingPlatform os;
      MapLoadResult result;
      {
        platform::ScopedPlatform scope(os);
        result = LoadMapFile(m_oImage, path);
      }
      EXPECT_EQ(result, MapLoadResult::ReadFailed) << length;
      EXPECT_EQ(LoadResultMessage(result), "Failed to load Map.");
      EXPECT_TRUE(os.readSizes.empty()) << "nothing of it is read";
      EXPECT_EQ(ImageBytes(m_oImage), before);
      std::filesystem::remove(path);
    }
  }
}

TEST_F(Limits, NamesAndPathsBeyondTheSystemLimits) {
  LoadImage(test::MakePlainMap("names", test::LevelLikeBody(5000)));
  const Bytes before = ImageBytes(m_oImage);
  const long nameMax = pathconf(m_oDir.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 0);
  std::string deep = m_oDir.Path().string();
  while (deep.size() <= PATH_MAX)
    deep += "/" + std::string(200, 'd');
  // A directory that exists, whose path leaves too little room for the target's name.
  std::string nearly = m_oDir.Path().string();
  while (nearly.size() + 201 < PATH_MAX - 100)
    nearly += "/" + std::string(200, 'e');
  ASSERT_TRUE(std::filesystem::create_directories(nearly));
  const std::string paths[] = {
      nearly + "/" + std::string(static_cast<std::size_t>(PATH_MAX) - nearly.size(), 'n'),
      m_oDir.File(std::string(static_cast<std::size_t>(nameMax) + 1, 'n') + ".map"),
      deep + "/m.map",
      m_oDir.File(std::string(static_cast<std::size_t>(nameMax) + 1, 'n')) + "/m.map",
  };
  for (const std::string& path : paths) {
    const std::string what = "path of " + std::to_string(path.size()) + " characters";
    const MapLoadResult loaded = LoadMapFile(m_oImage, path);
    EXPECT_EQ(loaded, MapLoadResult::OpenFailed) << what;
    EXPECT_EQ(LoadResultMessage(loaded), "Open failed on input file.") << what;
    EXPECT_EQ(ImageBytes(m_oImage), before) << what;
    for (const Form form : kForms) {
      const MapSaveResult saved = Save(form, m_oImage, path);
      EXPECT_EQ(saved, MapSaveResult::OpenFailed) << what << " " << FormName(form);
      EXPECT_EQ(SaveResultMessage(saved), "Open failed on input file.") << what;
    }
    CProfileFile profile;
    profile.SetPath(path);
    EXPECT_TRUE(profile.ListSections().empty()) << what;
    EXPECT_TRUE(profile.ListSectionLines("Weapons").empty()) << what;
    EXPECT_EQ(profile.LookupValue("Carbine", "Weapons"), "") << what;
  }
  std::filesystem::remove_all(m_oDir.File(std::string(200, 'e')));
  EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{}) << "nothing was created";

  // A catalogue looked for from a start directory too long to name it is simply not found.
  const CatalogueSearch search = FindCatalogue(deep, deep + "/m.map", "names");
  EXPECT_TRUE(search.found.empty());

  // The longest name the system allows still saves: the temporary file's own name is short.
  const std::string longest =
      m_oDir.File(std::string(static_cast<std::size_t>(nameMax) - 4, 'l') + ".map");
  for (const Form form : kForms) {
    ASSERT_EQ(Save(form, m_oImage, longest), MapSaveResult::Saved) << FormName(form);
    MapImage back;
    ASSERT_EQ(LoadMapFile(back, longest), MapLoadResult::Loaded) << FormName(form);
  }
  EXPECT_EQ(m_oDir.Entries().size(), 1u);
}

TEST_F(Limits, CatalogueThatIsADirectoryOrAFifoReadsAsMissing) {
  ASSERT_EQ(mkdir(m_oDir.File("asdir.ini").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(m_oDir.File("asfifo.ini").c_str(), 0644), 0);
  for (const char* name : {"asdir", "asfifo"}) {
    const std::string path = m_oDir.File(std::string(name) + ".ini");
    CProfileFile profile;
    profile.SetPath(path);
    EXPECT_TRUE(profile.ListSections().empty()) << name;
    EXPECT_TRUE(profile.ListSectionLines("Weapons").empty()) << name;
    EXPECT_EQ(profile.LookupValue("Carbine", "Weapons"), "") << name;
    const CatalogueSearch search =
        FindCatalogue(m_oDir.Path().string(), m_oDir.File("m.map"), name);
    EXPECT_TRUE(search.found.empty()) << name << " is no catalogue";
  }
}

TEST_F(Limits, MapThatIsAFifoADeviceOrADirectory) {
  LoadImage(test::MakePlainMap("dev", test::LevelLikeBody(5000)));
  const Bytes before = ImageBytes(m_oImage);
  const std::string fifo = m_oDir.File("fifo.map");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& path :
       {fifo, std::string("/dev/zero"), std::string("/dev/null"), m_oDir.Path().string()}) {
    const MapLoadResult result = LoadMapFile(m_oImage, path);
    EXPECT_EQ(result, MapLoadResult::OpenFailed) << path;
    EXPECT_EQ(LoadResultMessage(result), "Open failed on input file.") << path;
    EXPECT_EQ(ImageBytes(m_oImage), before) << path;
  }
  // Saving over one of them is refused too; it stays what it was.
  for (const Form form : kForms) {
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
      EXPECT_EQ(Save(form, m_oImage, path), MapSaveResult::OpenFailed) << path << FormName(form);
    }
  }
  struct stat st;
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(m_oDir.Entries(), std::vector<std::string>{"fifo.map"});
}

}  // namespace
}  // namespace orvane
