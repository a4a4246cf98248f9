// The edit type: an edit writes only over what it was made from, never outside the image, and a
// map edited piece by piece ends as one edited whole.
#include "map/map_edit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace orvane {
namespace {

MapImage ZeroImage(std::uint32_t size) {
  MapImage image;
  image.Adopt(static_cast<std::uint8_t*>(std::calloc(size, 1)), size);
  return image;
}

TEST(MapEditTest, AnEditWritesOnlyOverWhatItWasMadeFrom) {
  MapImage image = ZeroImage(0x1000);
  image.WriteMapDword(0x100, 0x11223344);

  const MapEdit edit = MakeEdit(image, 0x100, 0xAABBCCDD);
  EXPECT_EQ(edit.before, 0x11223344u);
  struct Case {
    std::string name;
    MapEdit edit;
    bool revert;
    EditApply result;
    std::uint32_t after;
  };
  const std::vector<Case> cases = {
      {"revert before it was applied", edit, true, EditApply::NotAsBefore, 0x11223344},
      {"apply", edit, false, EditApply::Applied, 0xAABBCCDD},
      {"apply again", edit, false, EditApply::NotAsBefore, 0xAABBCCDD},
      {"revert", edit, true, EditApply::Applied, 0x11223344},
      {"last whole place", MapEdit{0xFFC, 0, 1}, false, EditApply::Applied, 0x11223344},
      {"three bytes from the end", MapEdit{0xFFD, 0, 1}, false, EditApply::OutOfRange, 0x11223344},
      {"wraps around", MapEdit{0xFFFFFFFE, 0, 1}, false, EditApply::OutOfRange, 0x11223344},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.revert ? RevertEdit(image, c.edit) : ApplyEdit(image, c.edit), c.result);
    EXPECT_EQ(image.ReadMapDword(0x100), c.after);
  }
  EXPECT_EQ(image.ReadMapDword(0xFFC), 1u);
}

// Pieces cut anywhere, even inside a dword, give what whole writes in order give, a later edit
// over an earlier one included.
TEST(MapEditTest, EditsWrittenPieceByPieceGiveTheWholeWrites) {
  const std::vector<MapEdit> edits = {
      {6, 0, 0x01020304}, {8, 0, 0xA0B0C0D0}, {7, 0, 0xEEFF0011}, {28, 0, 0x55667788}};
  MapImage whole = ZeroImage(32);
  for (const MapEdit& edit : edits)
    whole.WriteMapDword(edit.offset, edit.after);
  for (std::uint32_t cut : {1u, 3u, 7u, 9u, 10u, 29u, 31u}) {
    SCOPED_TRACE(cut);
    MapImage pieces = ZeroImage(32);
    WriteEditsInto(pieces.Data(), cut, 32, edits);
    WriteEditsInto(pieces.Data(), 0, cut, edits);
    EXPECT_EQ(std::vector<std::uint8_t>(pieces.Data(), pieces.Data() + 32),
              std::vector<std::uint8_t>(whole.Data(), whole.Data() + 32));
  }
}

}  // namespace
}  // namespace orvane
