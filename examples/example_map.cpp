// The example map is built as an image first and then written with the map code's own compressed
// save, so it is exactly what the editor itself would write. The body carries a regular record
// pattern besides the item places, so that a cut or misplaced expansion shows when images are
// compared.
#include "example_map.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "map/map_image.h"
#include "map/map_io.h"

namespace orvane::example {
namespace {

constexpr std::uint32_t kSizeClass = 2;
constexpr std::uint32_t kRecordsEnd = 0x00070000u;
constexpr std::uint32_t kRecordStride = 0x40u;

void PutLe32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

const std::string& CatalogueText() {
  static const std::string text =
      "[Weapons]\n"
      "Carbine=0x0004F120, 0x00A10001\n"
      "Sidearm=0x0004F1C0, 0x00A10002\n"
      "\n"
      "[Vehicles]\n"
      "Rover=0x00051A00, 0x00B20001\n"
      "Transport=0x00051A80, 0x00B20002\n"
      "\n"
      "[Projectiles]\n"
      "Grenade=0x00054400, 0x00D40001\n"
      "\n"
      "[Equipment]\n"
      "Medkit=0x00053300, 0x00C30001\n"
      "\n"
      "[Spawn Points]\n"
      "North=0x00060010, 0x00000001\n";
  return text;
}

ExampleResult WriteExample(const std::string& dir) {
  const std::uint32_t size = kExpandedSizes[kSizeClass];
  auto* block = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (block == nullptr)
    return ExampleResult::MapFailed;

  std::memcpy(block, kMapMagic.data(), kMapMagic.size());
  PutLe32(block + kExpandedLengthOffset, size);
  static constexpr char kName[] = "canyon01";
  std::memcpy(block + kMapNameOffset, kName, sizeof kName - 1);
  PutLe32(block + kSizeClassOffset, kSizeClass);
  for (std::uint32_t at = kMapHeaderSize, n = 1; at < kRecordsEnd; at += kRecordStride, ++n)
    PutLe32(block + at, n);

  MapImage image;
  image.Adopt(block, size);
  for (const Placement& place : kPlacements)
    image.WriteMapDword(place.offset, place.identifier);

  if (SaveCompressedMapFile(image, dir + "/canyon01.map") != MapSaveResult::Saved)
    return ExampleResult::MapFailed;

  std::ofstream ini(dir + "/canyon01.ini", std::ios::binary | std::ios::trunc);
  ini << CatalogueText();
  ini.close();
  if (!ini)
    return ExampleResult::CatalogueFailed;
  return ExampleResult::Written;
}

}  // namespace orvane::example
