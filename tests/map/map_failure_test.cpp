// Every load and save failure of the shared table, through the core: the outcome, the detail, the
// fixed text and the second line, and that nothing was changed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "map/map_io.h"
#include "support/map_failure_cases.h"

namespace orvane {
namespace {

using test::Bytes;
using test::MapAct;
using test::MapFailureCase;

// Every entry of `dir` and, for regular files, its bytes: what a failed save must leave as it was.
std::map<std::string, Bytes> Contents(const test::TempDir& dir) {
  std::map<std::string, Bytes> contents;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    contents[name] = entry.symlink_status().type() == std::filesystem::file_type::regular
                         ? test::ReadFileBytes(entry.path().string())
                         : Bytes{};
  }
  return contents;
}

// Runs `c` on the scene at `path` and says what differed from the table; empty when nothing did.
std::string Check(const MapFailureCase& c, const test::TempDir& dir, const std::string& path,
                  bool inject) {
  std::ostringstream wrong;
  const auto expect = [&wrong](bool ok, const std::string& what) {
    if (!ok)
      wrong << what << "\n";
  };
  MapImage image;
  test::TempDir elsewhere;
  const std::string before =
      c.act == MapAct::Load ? elsewhere.File("good.map") : dir.File(test::kFailureSourceName);
  if (c.act == MapAct::Load)
    test::WriteFileBytes(before, test::MakePlainMap("good", Bytes(100, 7)));
  if (LoadMapFile(image, before) != MapLoadResult::Loaded)
    return "the map to start from does not load";
  if (c.editMagic)
    image.WriteMapDword(0, 0x01020304u);
  const Bytes imageBefore = test::ImageBytes(image);
  const auto contentsBefore =
      c.act == MapAct::Load ? std::map<std::string, Bytes>{} : Contents(dir);

  test::ForwardingPlatform os;
  if (inject)
    test::Inject(c, os);
  MapFailureDetail detail;
  std::string_view firstLine;
  {
    platform::ScopedPlatform scope(os);
    if (c.act == MapAct::Load) {
      MapLoadReport report;
      firstLine = LoadResultMessage(LoadMapFile(image, path, {}, &report));
      detail = report.failure;
    } else {
      MapSaveReport report;
      firstLine = SaveResultMessage(SaveMapFileAs(
          image, path, c.act == MapAct::SaveCompressed ? MapForm::Compressed : MapForm::Plain, {},
          &report));
      detail = report.failure;
    }
  }
  expect(firstLine == c.firstLine, "first line: " + std::string(firstLine));
  expect(detail.reason == c.reason, "reason: " + std::to_string(static_cast<int>(detail.reason)));
  expect(detail.systemError == c.systemError,
         "system error: " + std::to_string(detail.systemError));
  expect(!c.figure || detail.figure == *c.figure, "figure: " + std::to_string(detail.figure));
  expect(detail.path == path, "path: " + detail.path);
  const std::string line = MapFailureLine(detail);
  const std::string wanted = test::ExpectedFailureLine(c, path, dir.Path().string());
  expect(line == wanted, "second line:\n  " + line + "\nnot\n  " + wanted);
  expect(test::ImageBytes(image) == imageBefore, "the image changed");
  if (c.act != MapAct::Load)
    expect(Contents(dir) == contentsBefore, "the directory changed (target or a temporary)");
  return wrong.str();
}

void SetLimit(int resource, std::uint64_t bytes) {
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(bytes);
  setrlimit(resource, &limit);
}

TEST(MapFailureTable, EveryCaseGivesItsDetailAndTextsAndChangesNothing) {
  for (const MapFailureCase& c : test::MapFailureCases()) {
    SCOPED_TRACE(c.name);
#if defined(ORVANE_TEST_UNDER_ASAN)
    if (c.addressSpaceLimit != 0)
      continue;
#endif
    test::TempDir dir;
    const std::string path = c.arrange(dir);
    // As root the scene alone may not be enough (root writes what is write-protected).
    const bool inject = !c.injectionOnlyAsRoot || geteuid() == 0;
    if (c.fileSizeLimit == 0 && c.addressSpaceLimit == 0) {
      EXPECT_EQ(Check(c, dir, path, inject), "");
      continue;
    }
    EXPECT_EXIT(
        {
          std::signal(SIGXFSZ, SIG_IGN);
          if (c.fileSizeLimit != 0)
            SetLimit(RLIMIT_FSIZE, c.fileSizeLimit);
          // The map to start from is loaded before the address space is limited.
          if (c.addressSpaceLimit != 0)
            SetLimit(RLIMIT_AS, c.addressSpaceLimit);
          const std::string wrong = Check(c, dir, path, inject);
          std::fputs(wrong.c_str(), stderr);
          std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// The outcome each reason comes with is the one the table's first line names.
TEST(MapFailureTable, OutcomesFollowTheReason) {
  for (const MapFailureCase& c : test::MapFailureCases()) {
    SCOPED_TRACE(c.name);
    if (c.act == MapAct::Load)
      EXPECT_EQ(LoadResultMessage(LoadResultFor(c.reason)), c.firstLine);
    else
      EXPECT_EQ(SaveResultMessage(SaveResultFor(c.reason)), c.firstLine);
  }
}

}  // namespace
}  // namespace orvane
