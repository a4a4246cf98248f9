// The peer bench/compare measures Orvane against: zlib's one-shot calls on whole buffers, as a
// plain program would use them (the whole file read at once, one call, the result written at once).
//   zlib-reference compress IN OUT   header copied, body compressed with compress2 at level 6
//   zlib-reference uncompress IN     body expanded with uncompress into its size class's room
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "map/map_image.h"

namespace {

// Left uninitialised, as malloc'd memory would be: zeroing hundreds of MiB would bill the peer
// for work it need not do.
struct Buffer {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
  explicit Buffer(std::size_t n = 0) : bytes(new unsigned char[n]), size(n) {}
  unsigned char* data() { return bytes.get(); }
};

bool ReadWhole(const char* path, Buffer* buffer) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr)
    return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long length = ok ? std::ftell(file) : -1;
  ok = ok && length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    *buffer = Buffer(static_cast<std::size_t>(length));
    ok = std::fread(buffer->data(), 1, buffer->size, file) == buffer->size;
  }
  std::fclose(file);
  return ok;
}

int Fail(const char* what) {
  std::fprintf(stderr, "zlib-reference: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  Buffer in;
  if (!((command == "compress" && argc == 4) || (command == "uncompress" && argc == 3))) {
    std::fputs("usage: zlib-reference compress IN OUT | uncompress IN\n", stderr);
    return 2;
  }
  if (!ReadWhole(argv[2], &in) || in.size < orvane::kMapHeaderSize)
    return Fail("cannot read the input map");
  const unsigned char* body = in.data() + orvane::kMapHeaderSize;
  const uLong bodyLength = static_cast<uLong>(in.size - orvane::kMapHeaderSize);

  if (command == "compress") {
    const auto start = std::chrono::steady_clock::now();
    uLongf room = compressBound(bodyLength);
    Buffer out(orvane::kMapHeaderSize + room);
    std::memcpy(out.data(), in.data(), orvane::kMapHeaderSize);
    if (compress2(out.data() + orvane::kMapHeaderSize, &room, body, bodyLength, 6) != Z_OK)
      return Fail("compress2 failed");
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr)
      return Fail("cannot create the output");
    const std::size_t length = orvane::kMapHeaderSize + room;
    const bool ok = std::fwrite(out.data(), 1, length, file) == length;
    const bool closed = std::fclose(file) == 0;
    // Compression and write alone, the input already in memory, as Orvane's save_seconds.
    std::fprintf(stderr, "save_seconds %.6f\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return closed && ok ? 0 : Fail("write failed");
  }

  const std::uint32_t sizeClass = orvane::ReadLe32(in.data() + orvane::kSizeClassOffset);
  if (sizeClass >= orvane::kExpandedSizes.size())
    return Fail("bad size class");
  uLongf room = orvane::kExpandedSizes[sizeClass] - orvane::kMapHeaderSize;
  Buffer image(orvane::kExpandedSizes[sizeClass]);
  std::memcpy(image.data(), in.data(), orvane::kMapHeaderSize);
  if (uncompress(image.data() + orvane::kMapHeaderSize, &room, body, bodyLength) != Z_OK)
    return Fail("uncompress failed");
  return 0;
}
