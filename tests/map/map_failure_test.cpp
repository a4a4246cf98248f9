// Every load and save failure of the shared table, through the core: the outcome, the detail, the
// fixed text and the second line, and that nothing was changed.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "map/map_io.h"
#include "support/map_failure_cases.h"

namespace orvane {
namespace {

using test::Bytes;
using test::MapAct;
using test::MapFailureCase;

// Runs `c` on the scene at `path` and says what differed from the table; empty when nothing did.
std::string Check(const MapFailureCase& c, const test::TempDir& dir, const std::string& path,
                  bool inject, const MapLoadOptions& options) {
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
      c.act == MapAct::Load ? std::map<std::string, Bytes>{} : test::DirectoryContents(dir);

  test::ForwardingPlatform os;
  if (inject)
    test::Inject(c, path, os);
  MapFailureDetail detail;
  std::string_view firstLine;
  {
    platform::ScopedPlatform scope(os);
    if (c.act == MapAct::Load) {
      MapLoadReport report;
      firstLine = LoadResultMessage(LoadMapFileWith(image, path, options, {}, &report));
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
    expect(test::DirectoryContents(dir) == contentsBefore,
           "the directory changed (target or a temporary)");
  return wrong.str();
}

TEST(MapFailureTable, EveryCaseGivesItsDetailAndTextsAndChangesNothing) {
  test::ExpectEveryFailureCase([](const MapFailureCase& c, const test::TempDir& dir,
                                  const std::string& path,
                                  bool inject) { return Check(c, dir, path, inject, {}); });
}

// A stream Orvane did not write is expanded whole or as it is read (the build decides); each way
// fails every load of the table alike.
TEST(MapFailureTable, EveryLoadCaseAlikeWhicheverWayAForeignStreamIsExpanded) {
  for (const WholeStreamRead way : {WholeStreamRead::Whole, WholeStreamRead::AsRead}) {
    SCOPED_TRACE(way == WholeStreamRead::AsRead ? "as read" : "whole");
    MapLoadOptions options;
    options.wholeStream = way;
    test::ExpectEveryFailureCase([&options](const MapFailureCase& c, const test::TempDir& dir,
                                            const std::string& path, bool inject) {
      return c.act == MapAct::Load ? Check(c, dir, path, inject, options) : std::string();
    });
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

// Every reason is worded, and worded as its own: a reason handed to the wrong stage's wording,
// or to none, reads as the unknown failure or as another reason's text. Two reasons the table
// cannot provoke (a compressor that refuses, an image shorter than its header) are covered here.
TEST(MapFailureTexts, EveryReasonHasATextOfItsOwn) {
  std::map<std::string, int> seen;
  for (int r = 1; r <= static_cast<int>(MapFailure::WouldLackMagic); ++r) {
    MapFailureDetail detail;
    detail.reason = static_cast<MapFailure>(r);
    detail.path = "a.map";
    const std::string text = MapFailureReason(detail);
    SCOPED_TRACE("reason " + std::to_string(r) + ": " + text);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("unknown"), std::string::npos);
    const auto [at, fresh] = seen.emplace(text, r);
    EXPECT_TRUE(fresh) << "the same text as reason " << at->second;
  }
  MapFailureDetail none;
  EXPECT_EQ(MapFailureReason(none), "");
  MapFailureDetail outOfRange;
  outOfRange.reason = static_cast<MapFailure>(static_cast<int>(MapFailure::WouldLackMagic) + 1);
  EXPECT_EQ(MapFailureReason(outOfRange), "an unknown failure");
}

}  // namespace
}  // namespace orvane
