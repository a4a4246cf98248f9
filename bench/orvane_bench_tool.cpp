// The Orvane side of bench/compare: each command is one whole process doing one thing through
// the same functions the editor uses, so /usr/bin/time sees exactly its cost.
//   orvane-bench-tool make CLASS OUT           writes a plain level-like map of size class CLASS
//   orvane-bench-tool save IN OUT [THREADS]    opens IN, saves it compressed (0: one per core)
//   orvane-bench-tool open IN                  opens IN
//   orvane-bench-tool compress IN OUT ENGINE LEVEL
//                      what `orvane-cli compress` does to a plain map (read while compressing),
//                      with the engine ("zlib" or "isal") and its level given
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "level_body.h"
#include "map/map_io.h"
#include "map/map_stream.h"

namespace {

int Usage() {
  std::fputs(
      "usage: orvane-bench-tool make CLASS OUT | save IN OUT [THREADS] | open IN | "
      "compress IN OUT zlib|isal LEVEL\n",
      stderr);
  return 2;
}

bool ParseUnsigned(const char* text, unsigned long limit, unsigned long* value) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || v > limit)
    return false;
  *value = v;
  return true;
}

int Make(const char* sizeClassText, const std::string& out) {
  unsigned long sizeClass = 0;
  if (!ParseUnsigned(sizeClassText, orvane::kExpandedSizes.size() - 1, &sizeClass))
    return Usage();
  const auto bytes = orvane::bench::MakeLevelLikeImage(static_cast<std::uint32_t>(sizeClass));
  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr) {
    std::perror(out.c_str());
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !ok) {
    std::perror(out.c_str());
    return 1;
  }
  return 0;
}

int Open(orvane::MapImage& image, const std::string& in) {
  const orvane::MapLoadResult result = orvane::LoadMapFile(image, in);
  if (result != orvane::MapLoadResult::Loaded) {
    std::fprintf(stderr, "%s: %s\n", in.c_str(),
                 std::string(orvane::LoadResultMessage(result)).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return Usage();
  const std::string command = argv[1];
  if (command == "make" && argc == 4)
    return Make(argv[2], argv[3]);
  if (command == "compress" && argc == 6) {
    const std::string engine = argv[4];
    unsigned long level = 0;
    if ((engine != "zlib" && engine != "isal") || !ParseUnsigned(argv[5], 9, &level))
      return Usage();
    orvane::DeflateOptions options;
    options.engine = engine == "isal" ? orvane::DeflateEngine::Isal : orvane::DeflateEngine::Zlib;
    options.level = static_cast<int>(level);
    orvane::PlainMapStream stream;
    if (stream.Open(argv[2]) != orvane::StreamOpen::Plain ||
        stream.SaveCompressed(argv[3], {}, options) != orvane::StreamSave::Saved) {
      std::fprintf(stderr, "%s: not a plain map, or the compressed save failed\n", argv[2]);
      return 1;
    }
    return 0;
  }
  orvane::MapImage image;
  if (command == "open" && argc == 3)
    return Open(image, argv[2]);
  if (command == "save" && (argc == 4 || argc == 5)) {
    unsigned long threads = 0;
    if (argc == 5 && !ParseUnsigned(argv[4], 4096, &threads))
      return Usage();
    if (const int status = Open(image, argv[2]); status != 0)
      return status;
    orvane::DeflateOptions options;
    options.threads = static_cast<unsigned>(threads);
    const auto start = std::chrono::steady_clock::now();
    const orvane::MapSaveResult result = orvane::SaveCompressedMapFileWith(image, argv[3], options);
    // The save alone, the image already in memory: what the window's "Compress" costs.
    std::fprintf(stderr, "save_seconds %.6f\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (result != orvane::MapSaveResult::Saved) {
      std::fprintf(stderr, "%s: %s\n", argv[3],
                   std::string(orvane::SaveResultMessage(result)).c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
