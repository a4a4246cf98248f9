// Map and catalogue fixtures for the editor's tests: small plain maps with identifiers at chosen
// offsets, written beside a catalogue in a scratch start directory.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "example_map.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace orvane::editor::test {

using orvane::test::Bytes;

using orvane::test::PutBe32;

// A plain map of `size` bytes (at least the header) named `name`, holding each (offset,
// identifier) big-endian.
inline Bytes PlainMap(const std::string& name, std::uint32_t size,
                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& places) {
  if (size < 2048u)
    throw std::invalid_argument("a map holds at least its header");
  Bytes image = orvane::test::MakePlainMap(name, Bytes(size - 2048u));
  for (const auto& [offset, identifier] : places)
    PutBe32(image, offset, identifier);
  return image;
}

// The worked example as a small plain map: every place as the bundled example holds it.
inline Bytes WorkedExampleMap(const std::string& name = "canyon01") {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
  for (const auto& place : orvane::example::kPlacements)
    places.emplace_back(place.offset, place.identifier);
  return PlainMap(name, 0x00061000u, places);
}

// The system's own words, as the platform layer gives them, for why `path` cannot be opened for
// reading, and for why no file can be made to replace `target`: what a message about such a file
// must say on whichever system the tests run.
inline std::string OpenRefusalText(const std::string& path) {
  platform::Platform& os = platform::Os();
  platform::FileError error;
  const platform::FileHandle file = os.OpenForRead(path, &error);
  if (file != platform::kNoFile) {
    os.Close(file, nullptr);
    throw std::logic_error(path + " opens");
  }
  return os.ErrorText(error.code);
}
inline std::string CreateRefusalText(const std::string& target) {
  platform::Platform& os = platform::Os();
  const platform::Replacement replacement = os.CreateReplacement(target);
  if (replacement.handle != platform::kNoFile) {
    os.Close(replacement.handle, nullptr);
    os.Delete(replacement.tempPath);
    throw std::logic_error(target + " can be replaced");
  }
  return os.ErrorText(replacement.error.code);
}

}  // namespace orvane::editor::test
