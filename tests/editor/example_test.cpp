// The committed example must be what its generator makes: the catalogue byte for byte, and the map
// loading to the same image (compressed bytes may differ with the compressor, images may not).
#include <gtest/gtest.h>

#include <cstring>

#include "example_map.h"
#include "map/map_image.h"
#include "map/map_io.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using test::ReadFileBytes;
using test::TempDir;

const std::string kCommitted = ORVANE_EXAMPLES_DIR;

TEST(ExampleTest, RegeneratedFilesMatchTheCommittedOnes) {
  TempDir dir;
  ASSERT_EQ(example::WriteExample(dir.Path().string()), example::ExampleResult::Written);

  EXPECT_EQ(ReadFileBytes(dir.File("canyon01.ini")), ReadFileBytes(kCommitted + "/canyon01.ini"));

  MapImage fresh;
  MapImage committed;
  ASSERT_EQ(LoadMapFile(fresh, dir.File("canyon01.map")), MapLoadResult::Loaded);
  ASSERT_EQ(LoadMapFile(committed, kCommitted + "/canyon01.map"), MapLoadResult::Loaded);
  ASSERT_EQ(fresh.Size(), committed.Size());
  EXPECT_EQ(std::memcmp(fresh.Data(), committed.Data(), fresh.Size()), 0);
}

TEST(ExampleTest, CommittedMapIsACompressedCanyonOfSizeClassTwo) {
  const auto file = ReadFileBytes(kCommitted + "/canyon01.map");
  MapImage image;
  ASSERT_EQ(LoadMapFile(image, kCommitted + "/canyon01.map"), MapLoadResult::Loaded);
  EXPECT_LT(file.size(), image.ExpandedLength());
  EXPECT_LT(file.size(), 1u << 20);
  EXPECT_EQ(image.SizeClass(), 2u);
  EXPECT_EQ(image.Size(), kExpandedSizes[2]);
  EXPECT_EQ(image.MapName(), "canyon01");

  const std::uint8_t* carbine = image.Data() + 0x0004F120;
  EXPECT_EQ((std::vector<std::uint8_t>{carbine, carbine + 4}),
            (std::vector<std::uint8_t>{0x00, 0xA1, 0x00, 0x02}));
  for (const auto& place : example::kPlacements)
    EXPECT_EQ(image.ReadMapDword(place.offset), place.identifier) << std::hex << place.offset;
}

}  // namespace
}  // namespace orvane
