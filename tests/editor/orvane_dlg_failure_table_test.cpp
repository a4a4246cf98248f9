// The shared table of every load and save failure, through the window's logic: "Open Map",
// "Save Map" and "Compress" show the table's fixed first line and, under it, the file and the
// reason, and leave the open map, its image and its document as they were.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fake_controls.h"
#include "support/map_failure_cases.h"

namespace orvane::editor::test {
namespace {

using orvane::test::Bytes;
using orvane::test::ImageBytes;
using orvane::test::MapAct;
using orvane::test::MapFailureCase;
using orvane::test::TempDir;

// A catalogue for any map, whose one place is the header's first four bytes, and whose one entry
// carries the identifier that overwrites the magic there.
constexpr char kMagicCatalogue[] = "[Header]\nMagic=0x00000000, 0x01020304\n";

// Acts `c` through the dialog on the scene at `path` and says what differed from the table;
// empty when nothing did.
std::string Check(const MapFailureCase& c, const TempDir& dir, const std::string& path,
                  bool inject) {
  std::ostringstream wrong;
  TempDir elsewhere;
  Harness h{elsewhere.Path().string()};
  // A load fails over a map that is open, a save fails for the map that is open.
  std::string before = dir.File(orvane::test::kFailureSourceName);
  if (c.act == MapAct::Load) {
    before = elsewhere.File("good.map");
    orvane::test::WriteFileBytes(before, orvane::test::MakePlainMap("good", Bytes(100, 7)));
  }
  h.Open(before);
  if (!h.prompts.messages.empty())
    return "the map to start from does not open: " + h.prompts.messages.front();
  if (c.editMagic) {
    orvane::test::WriteFileText(elsewhere.File("magic.ini"), kMagicCatalogue);
    h.dlg.UseCatalogue(elsewhere.File("magic.ini"));
    h.tree.Select(h.dlg, h.tree.Find("Header", "Magic"));
    h.list.Pick(h.dlg, "[Header] Magic");
    if (h.dlg.Image().ReadMapDword(0) != 0x01020304u)
      return "the pick did not overwrite the magic";
  }
  h.prompts.messages.clear();
  const Bytes imageBefore = ImageBytes(h.dlg.Image());
  const bool modifiedBefore = h.dlg.IsModified();

  orvane::test::ForwardingPlatform os;
  if (inject)
    orvane::test::Inject(c, path, os);
  {
    platform::ScopedPlatform scope(os);
    switch (c.act) {
      case MapAct::Load:
        h.Open(path);
        break;
      case MapAct::SavePlain:
        h.prompts.savePaths = {path};
        h.dlg.OnSaveMap();
        break;
      case MapAct::SaveCompressed:
        h.prompts.savePaths = {path};
        h.dlg.OnCompress();
        break;
    }
  }
  const std::string wanted = std::string(c.firstLine) + "\n" +
                             orvane::test::ExpectedFailureLine(c, path, dir.Path().string());
  if (h.prompts.messages != std::vector<std::string>{wanted}) {
    wrong << "messages:";
    for (const std::string& message : h.prompts.messages)
      wrong << "\n  " << message;
    wrong << "\nnot\n  " << wanted << "\n";
  }
  if (ImageBytes(h.dlg.Image()) != imageBefore)
    wrong << "the image changed\n";
  if (h.dlg.MapFilePath() != before)
    wrong << "the document became " << h.dlg.MapFilePath() << "\n";
  if (h.dlg.IsModified() != modifiedBefore)
    wrong << "the modified mark changed\n";
  if (h.mapName.text != std::string(h.dlg.Image().MapName()))
    wrong << "the map name field shows " << h.mapName.text << "\n";
  return wrong.str();
}

TEST(DialogFailureTable, EveryCaseShowsItsTwoLinesAndKeepsTheOpenMap) {
  orvane::test::ExpectEveryFailureCase(Check);
}

}  // namespace
}  // namespace orvane::editor::test
