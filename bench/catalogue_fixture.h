// A big catalogue over a plain map for the benchmarks that open maps: the map holds each entry's
// own identifier at its place, so every item is labelled with its own entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::bench {

// Writes bench.map and bench.ini into `dir`: `entries` lines, `perSection` to a section, each key
// `keyPrefix` and the entry's number. The map is `mapSize` bytes when that is larger than its
// places need (a real level is megabytes), zeros after the places.
inline void WriteCatalogueFixture(const std::filesystem::path& dir, int entries, int perSection,
                                  const std::string& keyPrefix, std::uint32_t mapSize = 0) {
  std::filesystem::create_directories(dir);
  const std::uint32_t size =
      std::max(mapSize, 2048u + 8u * static_cast<std::uint32_t>(entries) + 8u);
  std::vector<char> map(size, 0);
  const char magic[] = {'d', 'a', 'e', 'h'};
  std::copy(magic, magic + 4, map.begin());
  for (int i = 0; i < 4; ++i)
    map[8 + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
  const std::string name = "bench";
  std::copy(name.begin(), name.end(), map.begin() + 32);
  map[96] = 2;
  std::ofstream ini(dir / "bench.ini", std::ios::binary);
  for (int i = 0; i < entries; ++i) {
    if (i % perSection == 0)
      ini << "[Section" << i / perSection << "]\n";
    const std::uint32_t offset = 2048u + 8u * static_cast<std::uint32_t>(i);
    const std::uint32_t id = 0x01000000u + static_cast<std::uint32_t>(i);
    char value[32];
    std::snprintf(value, sizeof value, "=0x%08X, 0x%08X\n", offset, id);
    ini << keyPrefix << i << value;
    for (int b = 0; b < 4; ++b)
      map[offset + static_cast<std::uint32_t>(b)] = static_cast<char>(id >> (24 - 8 * b));
  }
  std::ofstream(dir / "bench.map", std::ios::binary).write(map.data(), size);
}

// The files above in a directory of their own under the system's temporary one, removed with it.
struct CatalogueFixture {
  CatalogueFixture(const std::string& dirName, int entries, int perSection,
                   const std::string& keyPrefix)
      : dir(std::filesystem::temp_directory_path() / dirName) {
    WriteCatalogueFixture(dir, entries, perSection, keyPrefix);
  }
  ~CatalogueFixture() { std::filesystem::remove_all(dir); }
  CatalogueFixture(const CatalogueFixture&) = delete;
  CatalogueFixture& operator=(const CatalogueFixture&) = delete;

  std::filesystem::path MapPath() const { return dir / "bench.map"; }

  std::filesystem::path dir;
};

}  // namespace orvane::bench
