// How every command finds and reads a map's catalogue, in-process so that a read error or a
// refused open can be made to happen: a catalogue that is there but cannot be read is a failure
// with its reason, never an empty catalogue and never passed over for another one.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "catalogue/profile_file.h"
#include "cli/map_access.h"
#include "platform/platform.h"
#include "support/forwarding_platform.h"
#include "support/test_support.h"

namespace orvane::cli {
namespace {

// The native platform with a chosen start directory and, optionally, a failing operation.
struct TestPlatform : test::ForwardingPlatform {
  // An empty string here stands for a start directory that cannot be told; CurrentDirectory hands
  // back whatever the field holds at the moment of the call.
  std::string start;
  std::string CurrentDirectory() override { return start; }
};

// Each row sets up the files, puts in a platform that may fail one operation, runs one lookup and
// checks four things: the outcome, the path it settled on, the message and what the reader holds.
TEST(LocateCatalogue, EveryOutcomeAndItsMessage) {
  test::TempDir dir;
  const std::string start = dir.File("start");
  const std::string maps = dir.File("maps");
  std::filesystem::create_directories(start);
  std::filesystem::create_directories(maps);
  const std::string map = maps + "/m.map";
  const std::string inStart = (std::filesystem::path(start) / "canyon01.ini").string();
  const std::string besideMap = (std::filesystem::path(maps) / "canyon01.ini").string();
  // This catalogue stays for all rows, so a row that expects the start directory's path or its
  // error also shows that the search did not fall back to this one.
  test::WriteFileText(besideMap, "[Weapons]\nCarbine=0x0004F120, 0x00A10001\n");

  // `given` is a catalogue named by the caller, and without it the lookup searches; `failing` is
  // the one operation that fails with `error`, and without it `error` has no part in the row.
  const struct {
    const char* what;
    bool startCatalogue;
    std::string startDir;
    std::optional<std::string> given;
    std::optional<test::Op> failing;
    int error;
    CatalogueLookup lookup;
    std::string path, message;
  } cases[] = {
      {"beside the map", false, start, std::nullopt, std::nullopt, 0, CatalogueLookup::Found,
       besideMap, ""},
      {"the start directory's first", true, start, std::nullopt, std::nullopt, 0,
       CatalogueLookup::Found, inStart, ""},
      {"a read error is no empty catalogue", true, start, std::nullopt, test::Op::Read, EIO,
       CatalogueLookup::Unreadable, inStart,
       "cannot read the catalogue " + inStart + ": " + test::SystemText(EIO)},
      {"one that cannot be opened is not passed over", true, start, std::nullopt, test::Op::Open,
       EACCES, CatalogueLookup::Unreadable, inStart,
       "cannot read the catalogue " + inStart + ": " + test::SystemText(EACCES)},
      {"the only one, unreadable", false, start, std::nullopt, test::Op::Read, EIO,
       CatalogueLookup::Unreadable, besideMap,
       "cannot read the catalogue " + besideMap + ": " + test::SystemText(EIO)},
      {"named, unreadable", false, start, besideMap, test::Op::Read, EIO,
       CatalogueLookup::Unreadable, besideMap,
       "cannot read the catalogue " + besideMap + ": " + test::SystemText(EIO)},
      {"named, missing", false, start, dir.File("none.ini"), std::nullopt, 0,
       CatalogueLookup::Unreadable, dir.File("none.ini"),
       "cannot read the catalogue " + dir.File("none.ini") + ": " +
           test::SystemText(test::kFileNotFoundCode)},
      {"unknown start directory", true, "", std::nullopt, std::nullopt, 0, CatalogueLookup::Found,
       besideMap, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A file left by the row before would be found first and spoil the rows that expect the one
    // beside the map. Removing a file that is not there is no error.
    std::filesystem::remove(inStart);
    if (c.startCatalogue)
      test::WriteFileText(inStart, "[Vehicles]\nRover=0x00051A00, 0x00B20001\n");
    // The files are written before this platform is put in place, so the injected failure cannot
    // hit the set-up.
    TestPlatform os;
    os.start = c.startDir;
    os.injectedError = static_cast<platform::ErrorCode>(c.error);
    if (c.failing) {
      // The lambda lives on in `os` after this block ends, so it holds its own copy of the
      // operation, not a reference.
      const test::Op failing = *c.failing;
      os.failWhen = [failing](test::Op op) { return op == failing; };
    }
    platform::ScopedPlatform use(os);
    CProfileFile profile;
    const CatalogueLocation location = LocateCatalogue(c.given, map, "canyon01", &profile);
    EXPECT_EQ(location.lookup, c.lookup);
    EXPECT_EQ(location.path, c.path);
    // A catalogue that was found must give an empty message, so this is checked on successful rows
    // too.
    EXPECT_EQ(DescribeMissingCatalogue(location, "canyon01"), c.message);
    // What was found is what the reader now holds.
    EXPECT_EQ(profile.ListSections().size(), c.lookup == CatalogueLookup::Found ? 1u : 0u);
  }
}

// Neither the map nor a catalogue is written, so both places miss; the message must name them in
// search order, start directory first.
TEST(LocateCatalogue, WhereANotFoundSearchLooked) {
  test::TempDir dir;
  const std::string map = dir.File("m.map");
  TestPlatform os;
  platform::ScopedPlatform use(os);
  os.start = dir.File("start");
  EXPECT_EQ(DescribeMissingCatalogue(LocateCatalogue(std::nullopt, map, "x"), "x"),
            "no catalogue for the map \"x\"; looked for " +
                (std::filesystem::path(os.start) / "x.ini").string() + ", " + dir.File("x.ini"));
  // The platform is already in use, but the directory is asked for at each lookup, so clearing it
  // now is enough. The message must then say why only one place was searched.
  os.start.clear();
  EXPECT_EQ(DescribeMissingCatalogue(LocateCatalogue(std::nullopt, map, "x"), "x"),
            "no catalogue for the map \"x\"; looked for " + dir.File("x.ini") +
                " (the working directory cannot be read, so it was not looked in)");
}

}  // namespace
}  // namespace orvane::cli
