// orvane-cli killed with SIGKILL while it writes a large map: afterwards the target must be
// either the complete old file or the complete new one, and a temporary file left behind must
// never pass for a map. The kills are spread over a clean run's duration, so they land in the
// load, in the compression and writing, around the flush and around the rename.
#include <gtest/gtest.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "map/map_io.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using test::Bytes;
using test::CliResult;
using test::RunCli;

constexpr int kKillsPerCommand = 8;

// A size-class-0 map: the whole 278 MiB image, mostly zero runs with item records and some
// noise, quick to make and not trivial to compress.
Bytes BigPlainMap() {
  const std::uint32_t size = kExpandedSizes[0];
  Bytes map = test::MakeHeader(size, "big", 0);
  map.resize(size, 0);
  std::uint64_t x = 0x9E3779B97F4A7C15u;
  for (std::size_t at = kMapHeaderSize; at + 4096 <= size; at += 4096) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    if (x % 4 == 0) {  // a page of noise
      for (std::size_t i = 0; i < 4096; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(&map[at + i], &x, 8);
      }
    } else if (x % 4 == 1) {  // records
      for (std::size_t i = 0; i < 4096; i += 16)
        map[at + i + 1] = static_cast<std::uint8_t>(i);
    }
  }
  return map;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb)
    return false;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  for (;;) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount())
      return false;
    if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
      return false;
    if (fa.gcount() == 0 || !fa)
      return !fb || fb.gcount() == 0 || fa.eof() == fb.eof();
  }
}

// The shape of a save's temporary file: ".orvane-", ten of [a-z0-9], ".tmp".
bool IsTemporaryName(const std::string& name) {
  if (name.size() != 22 || !name.starts_with(".orvane-") || !name.ends_with(".tmp"))
    return false;
  for (std::size_t i = 8; i < 18; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return false;
  }
  return true;
}

class CrashSafety : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new test::TempDir();
    test::WriteFileBytes(s_dir->File("big.map"), BigPlainMap());
    test::WriteFileText(s_dir->File("big.ini"),
                        "[Weapons]\nCarbine=0x0004F120, 0x00A10001\n"
                        "Sidearm=0x0004F1C0, 0x00A10002\n");
    const CliResult packed =
        RunCli({"compress", s_dir->File("big.map"), s_dir->File("packed.map")});
    ASSERT_EQ(packed.status, 0);
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }

  // Runs `args` (which write `out`) once cleanly to learn the new file and the run's length, then
  // kills it at points spread over that length, checking the target after each kill.
  void KillThroughout(const std::vector<std::string>& args) {
    const std::string out = s_dir->File("out.map");
    const std::string old = s_dir->File("old.map");
    const std::string fresh = s_dir->File("new.map");
    test::WriteFileBytes(old, test::MakePlainMap("old", test::LevelLikeBody(30000, 8)));

    std::filesystem::copy_file(old, out, std::filesystem::copy_options::overwrite_existing);
    const CliResult clean = RunCli(args);
    ASSERT_EQ(clean.status, 0);
    std::filesystem::rename(out, fresh);
    ASSERT_FALSE(SameFile(old, fresh));

    int keptOld = 0, gotNew = 0, leftovers = 0;
    for (int k = 0; k < kKillsPerCommand; ++k) {
      std::filesystem::copy_file(old, out, std::filesystem::copy_options::overwrite_existing);
      const double when = clean.seconds * (k + 0.5) / kKillsPerCommand;
      test::CliRunOptions options;
      options.signalAfter = when;
      const CliResult run = RunCli(args, options);
      const std::string what =
          "kill at " + std::to_string(when) + " s of " + std::to_string(clean.seconds) + " s";
      if (!run.Killed()) {
        EXPECT_EQ(run.status, 0) << what;
      }

      const bool isOld = SameFile(out, old);
      const bool isNew = !isOld && SameFile(out, fresh);
      EXPECT_TRUE(isOld || isNew) << what << ": the target is neither the old file nor the new";
      keptOld += isOld;
      gotNew += isNew;

      for (const auto& entry : std::filesystem::directory_iterator(s_dir->Path())) {
        const std::string name = entry.path().filename().string();
        if (name == "big.map" || name == "big.ini" || name == "packed.map" || name == "out.map" ||
            name == "old.map" || name == "new.map") {
          continue;
        }
        EXPECT_TRUE(IsTemporaryName(name)) << what << ": stray file " << name;
        EXPECT_FALSE(name.ends_with(".map")) << what;
        ++leftovers;
        // Loaded on its own, a leftover never gives a map unless it is the whole new file.
        MapImage image;
        if (LoadMapFile(image, entry.path().string()) == MapLoadResult::Loaded) {
          EXPECT_TRUE(SameFile(entry.path().string(), fresh)) << what << ": " << name;
        }
        std::filesystem::remove(entry.path());
      }
    }
    std::printf("%d kills: %d left the old file, %d found the new one, %d temporaries left\n",
                kKillsPerCommand, keptOld, gotNew, leftovers);
    EXPECT_GT(keptOld, 0) << "no kill landed before the rename";
    std::filesystem::remove(fresh);
    std::filesystem::remove(old);
    std::filesystem::remove(out);
  }

  static test::TempDir* s_dir;
};

test::TempDir* CrashSafety::s_dir = nullptr;

TEST_F(CrashSafety, Compress) {
  KillThroughout({"compress", s_dir->File("big.map"), s_dir->File("out.map")});
}

TEST_F(CrashSafety, Expand) {
  KillThroughout({"expand", s_dir->File("packed.map"), s_dir->File("out.map")});
}

TEST_F(CrashSafety, SetPlain) {
  KillThroughout({"set", s_dir->File("big.map"), "-o", s_dir->File("out.map"), "--catalogue",
                  s_dir->File("big.ini"), "[Weapons] Carbine=[Weapons] Sidearm"});
}

TEST_F(CrashSafety, SetCompressed) {
  KillThroughout({"set", s_dir->File("packed.map"), "-o", s_dir->File("out.map"), "--compress",
                  "--catalogue", s_dir->File("big.ini"), "[Weapons] Sidearm=[Weapons] Carbine"});
}

// Interrupted (SIGINT, SIGTERM) while its temporary file exists, the tool removes that file and
// ends by the signal; the target stays the old file.
TEST_F(CrashSafety, InterruptRemovesTheTemporary) {
  const std::string out = s_dir->File("out.map");
  const std::string old = s_dir->File("old.map");
  test::WriteFileBytes(old, test::MakePlainMap("old", test::LevelLikeBody(30000, 8)));
  for (const int signal : {SIGINT, SIGTERM}) {
    std::filesystem::copy_file(old, out, std::filesystem::copy_options::overwrite_existing);
    const std::string big = s_dir->File("big.map");
    // Interrupted as soon as the save has its temporary file.
    bool sawTemporary = false;
    test::CliRunOptions options;
    options.signal = signal;
    options.signalWhen = [&] {
      for (const auto& entry : std::filesystem::directory_iterator(s_dir->Path()))
        sawTemporary |= IsTemporaryName(entry.path().filename().string());
      return sawTemporary;
    };
    const CliResult run = RunCli({"compress", big, out}, options);
    ASSERT_TRUE(sawTemporary) << "the save never started";
    if (run.signal == 0) {
      // It finished before the signal arrived: then the target is the new file.
      EXPECT_EQ(run.status, 0);
      continue;
    }
    EXPECT_EQ(run.signal, signal);
    EXPECT_TRUE(SameFile(out, old)) << "interrupted before the rename, the target is the old file";
    for (const auto& entry : std::filesystem::directory_iterator(s_dir->Path()))
      EXPECT_FALSE(IsTemporaryName(entry.path().filename().string())) << entry.path();
  }
  std::filesystem::remove(old);
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace orvane
