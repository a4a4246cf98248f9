// Helpers shared by the tests: scratch directories, whole-file I/O and map fixtures.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvane {
class MapImage;
}

// Defined where the tests run under AddressSanitizer (GCC and clang say so differently), whose
// shadow memory needs more address space than a test that limits it leaves.
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_TEST_UNDER_ASAN 1
#endif
#endif

namespace orvane::test {

using Bytes = std::vector<std::uint8_t>;

// The code the system gives for a file that is not there, and the system's words for a code, as
// every face shows them (a test that makes a call fail gives its own code, which has its words on
// each system).
#ifdef _WIN32
inline constexpr platform::ErrorCode kFileNotFoundCode = 2;  // ERROR_FILE_NOT_FOUND
#else
inline constexpr platform::ErrorCode kFileNotFoundCode = ENOENT;
#endif
inline std::string SystemText(platform::ErrorCode code) {
  return platform::NativeOs().ErrorText(code);
}

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return m_strPath; }
  std::string File(const std::string& name) const { return (m_strPath / name).string(); }
  // The names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path m_strPath;
};

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
void WriteFileText(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

// A 2048-byte header with the magic, `expandedLength` at offset 8, `name` at 32 and `sizeClass`
// at 96.
Bytes MakeHeader(std::uint32_t expandedLength, const std::string& name, std::uint32_t sizeClass);

// A plain map: the header, then `body`; the expanded length is the file's own length.
Bytes MakePlainMap(const std::string& name, const Bytes& body, std::uint32_t sizeClass = 2);

// A compressed map: the header (expanded length kExpandedSizes[sizeClass] unless given), then
// `body` as one zlib stream.
Bytes MakeCompressedMap(const std::string& name, const Bytes& body, std::uint32_t sizeClass,
                        std::uint32_t expandedLength = 0);

// zlib one-shot compression and expansion of a whole buffer (for checking files).
Bytes ZlibCompress(const Bytes& data, int level = -1);
Bytes ZlibExpand(const std::uint8_t* data, std::size_t length, std::size_t room);

// The big-endian value at `offset` of a map's bytes, read or stored (through the core's own
// ReadBe32 and WriteBe32, with the bounds checked).
void PutBe32(Bytes& map, std::uint32_t offset, std::uint32_t value);
std::uint32_t GetBe32(const Bytes& map, std::uint32_t offset);

// The whole image, as bytes to compare.
Bytes ImageBytes(const MapImage& image);

// Deterministic bytes no compressor can shrink (xorshift from `seed`).
Bytes Noise(std::size_t length, std::uint64_t seed);

// Deterministic bytes that look like a map body: zero runs, small records and noise.
Bytes LevelLikeBody(std::size_t length, std::uint32_t seed = 1);

}  // namespace orvane::test
