/*
 * Builds the scratch directories, files and map bytes that tests work on. A fixture is put
 * together in memory, header first and then a plain or zlib-compressed body, and a test can write
 * it into a temporary directory that lives as long as its object. Header fields are stored
 * little-endian, while the accessors for values at an offset use big-endian. Failed file, zlib and
 * bounds checks throw, so a broken fixture stops the test instead of feeding it wrong bytes.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "map/map_image.h"

namespace orvane::test {

// create_directory fails on a name that exists, so two tests never share a directory.
TempDir::TempDir() {
  // Seeded once per process, so later directories continue one random sequence.
  static std::mt19937_64 gen{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = "orvane-test-";
    for (int i = 0; i < 10; ++i)
      name += kAlphabet[gen() % (sizeof kAlphabet - 1)];
    // False means the name is taken and another is drawn; other errors throw at once.
    if (std::filesystem::create_directory(base / name)) {
      m_strPath = base / name;
      std::filesystem::permissions(m_strPath, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace);
      return;
    }
  }
  throw std::runtime_error("no fresh directory in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken permissions away from the directory, which would block the removal
  // below. Errors go to `ec` because a destructor must not throw.
  std::filesystem::permissions(m_strPath, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(m_strPath, ec);
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_strPath)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so sorting lets tests compare against a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

void WriteFileText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // The link itself is examined, so a dangling symbolic link counts as existing. Other errors give
  // a type that isn't not_found either, hence the check of `ec`.
  return std::filesystem::symlink_status(path, ec).type() !=
             std::filesystem::file_type::not_found &&
         !ec;
}

// Lowest byte first: 0x00000800 is stored as 00 08 00 00. The caller must leave four bytes at
// `at`.
static void PutLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

Bytes MakeHeader(std::uint32_t expandedLength, const std::string& name, std::uint32_t sizeClass) {
  Bytes header(kMapHeaderSize, 0);
  std::copy(kMapMagic.begin(), kMapMagic.end(), header.begin());
  PutLe32(header, kExpandedLengthOffset, expandedLength);
  std::copy(name.begin(), name.end(), header.begin() + kMapNameOffset);
  PutLe32(header, kSizeClassOffset, sizeClass);
  // Bytes no field names travel with the header; make them visible.
  for (std::size_t i = 200; i < kMapHeaderSize; ++i)
    header[i] = static_cast<std::uint8_t>(i * 7);
  return header;
}

Bytes MakePlainMap(const std::string& name, const Bytes& body, std::uint32_t sizeClass) {
  Bytes map = MakeHeader(static_cast<std::uint32_t>(kMapHeaderSize + body.size()), name, sizeClass);
  map.insert(map.end(), body.begin(), body.end());
  return map;
}

Bytes MakeCompressedMap(const std::string& name, const Bytes& body, std::uint32_t sizeClass,
                        std::uint32_t expandedLength) {
  // Zero asks for the size class's table value, so a header holding zero can't be made here. The
  // length isn't checked against `body`, which lets a test make the two disagree.
  if (expandedLength == 0)
    expandedLength = kExpandedSizes.at(sizeClass);
  Bytes map = MakeHeader(expandedLength, name, sizeClass);
  const Bytes stream = ZlibCompress(body);
  map.insert(map.end(), stream.begin(), stream.end());
  return map;
}

Bytes ZlibCompress(const Bytes& data, int level) {
  uLongf room = compressBound(static_cast<uLong>(data.size()));
  Bytes out(room);
  // `room` goes in as the worst-case capacity and comes back as the length actually written.
  if (compress2(out.data(), &room, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(room);
  return out;
}

Bytes ZlibExpand(const std::uint8_t* data, std::size_t length, std::size_t room) {
  Bytes out(room);
  uLongf produced = static_cast<uLongf>(room);
  uLong consumed = static_cast<uLong>(length);
  // Output that needs more than `room` bytes fails. Bytes after the end of the stream are
  // accepted, since `consumed` isn't compared with `length`.
  if (uncompress2(out.data(), &produced, data, &consumed) != Z_OK) {
    throw std::runtime_error("uncompress2 failed");
  }
  out.resize(produced);
  return out;
}

void PutBe32(Bytes& map, std::uint32_t offset, std::uint32_t value) {
  // Widened to 64 bits so the sum can't wrap: 0xFFFFFFFE + 4 would be 2 in 32 bits.
  if (std::uint64_t{offset} + 4 > map.size())
    throw std::out_of_range("PutBe32 past the end");
  WriteBe32(map.data() + offset, value);
}

std::uint32_t GetBe32(const Bytes& map, std::uint32_t offset) {
  if (std::uint64_t{offset} + 4 > map.size())
    throw std::out_of_range("GetBe32 past the end");
  return ReadBe32(map.data() + offset);
}

Bytes ImageBytes(const MapImage& image) {
  return Bytes(image.Data(), image.Data() + image.Size());
}

Bytes Noise(std::size_t length, std::uint64_t seed) {
  Bytes bytes(length);
  // `seed` must not be zero: shifts and xors keep zero at zero, so each byte would be zero.
  for (auto& b : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    b = static_cast<std::uint8_t>(seed);
  }
  return bytes;
}

Bytes LevelLikeBody(std::size_t length, std::uint32_t seed) {
  Bytes body(length, 0);
  std::mt19937 gen(seed);
  std::size_t i = 0;
  while (i < length) {
    // Runs are 64 to 4159 bytes long, cut to what is left: with 100 bytes remaining, a draw of 500
    // becomes 100.
    const std::size_t run = std::min<std::size_t>(length - i, 64 + gen() % 4096);
    // Four draws in ten leave zeros, three write records and three write noise.
    switch (gen() % 10) {
      case 0:
      case 1:
      case 2:
      case 3:  // zero run
        break;
      case 4:
      case 5:
      case 6:  // small records
        // A 16-byte pattern rising by 3 with a jitter of 0 to 3, so values stay within 0 to 48.
        for (std::size_t k = 0; k < run; ++k)
          body[i + k] = static_cast<std::uint8_t>((k % 16) * 3 + (gen() % 4));
        break;
      default:  // noise
        for (std::size_t k = 0; k < run; ++k)
          body[i + k] = static_cast<std::uint8_t>(gen());
    }
    i += run;
  }
  return body;
}

}  // namespace orvane::test
