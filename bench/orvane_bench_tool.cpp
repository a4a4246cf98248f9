// The Orvane side of bench/compare: each command is one whole process doing one thing through
// the same functions the editor uses, so /usr/bin/time sees exactly its cost.
//   orvane-bench-tool make CLASS OUT           writes a plain level-like map of size class CLASS
//   orvane-bench-tool save IN OUT [THREADS]    opens IN, saves it compressed (0: one per core)
//   orvane-bench-tool open IN [WAY]            opens IN; a stream the split does not take is
//                      expanded WAY: "whole" (the body read whole first) or "as-read" (zlib as it
//                      is read); the open's seconds go to stderr
//   orvane-bench-tool expand IN WAY [THREADS]  reads the compressed map IN whole and expands its
//                      body one WAY: "split" (libdeflate per piece where built), "split-zlib"
//                      (zlib per piece) or "one-go" (never split), on THREADS (0: every core)
//   orvane-bench-tool compress IN OUT ENGINE LEVEL [SLOTS [THREADS]]
//                      what `orvane-cli compress` does to a plain map (read while compressing),
//                      with the engine ("zlib" or "isal") and its level given, and the reader's
//                      ring of SLOTS blocks and THREADS workers (0: as chosen)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "level_body.h"
#include "map/body_expand.h"
#include "map/map_io.h"
#include "map/map_stream.h"
#include "map/parallel_inflate.h"

namespace {

int Usage() {
  std::fputs(
      "usage: orvane-bench-tool make CLASS OUT | save IN OUT [THREADS] | open IN [whole|as-read] | "
      "compress IN OUT zlib|isal LEVEL [SLOTS [THREADS]] | expand IN split|split-zlib|one-go "
      "[THREADS]\n",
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

int Open(orvane::MapImage& image, const std::string& in,
         const orvane::MapLoadOptions& options = {}) {
  const orvane::MapLoadResult result = orvane::LoadMapFileWith(image, in, options);
  if (result != orvane::MapLoadResult::Loaded) {
    std::fprintf(stderr, "%s: %s\n", in.c_str(),
                 std::string(orvane::LoadResultMessage(result)).c_str());
    return 1;
  }
  return 0;
}

struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};

int Expand(const std::string& in, const std::string& way, unsigned threads) {
  orvane::SplitOptions options;
  options.threads = threads;
  if (way == "split-zlib")
    options.engine = orvane::SplitEngine::Zlib;
  else if (way == "one-go")
    options.threads = 1;
  else if (way != "split")
    return Usage();
  std::FILE* file = std::fopen(in.c_str(), "rb");
  if (file == nullptr) {
    std::perror(in.c_str());
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t piece[1 << 20];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;)
    bytes.insert(bytes.end(), piece, piece + got);
  std::fclose(file);
  if (bytes.size() < orvane::kMapHeaderSize + 4) {
    std::fprintf(stderr, "%s: too short\n", in.c_str());
    return 1;
  }
  const std::uint32_t sizeClass = orvane::ReadLe32(bytes.data() + orvane::kSizeClassOffset);
  if (sizeClass >= orvane::kExpandedSizes.size()) {
    std::fprintf(stderr, "%s: no size class\n", in.c_str());
    return 1;
  }
  const std::uint32_t room = orvane::kExpandedSizes[sizeClass] - orvane::kMapHeaderSize;
  const std::unique_ptr<std::uint8_t, FreeDeleter> image(
      static_cast<std::uint8_t*>(std::calloc(room, 1)));
  const auto start = std::chrono::steady_clock::now();
  const orvane::ExpandOutcome outcome =
      orvane::ExpandMapBodyWith(bytes.data() + orvane::kMapHeaderSize,
                                static_cast<std::uint32_t>(bytes.size() - orvane::kMapHeaderSize),
                                image.get(), room, options);
  std::fprintf(stderr, "expand_seconds %.6f produced %u\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
               outcome.produced);
  return outcome.status == orvane::ExpandStatus::Done ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return Usage();
  const std::string command = argv[1];
  if (command == "make" && argc == 4)
    return Make(argv[2], argv[3]);
  if (command == "compress" && argc >= 6 && argc <= 8) {
    const std::string engine = argv[4];
    unsigned long level = 0;
    unsigned long slots = 0;
    unsigned long threads = 0;
    if ((engine != "zlib" && engine != "isal") || !ParseUnsigned(argv[5], 9, &level) ||
        (argc >= 7 && !ParseUnsigned(argv[6], 4096, &slots)) ||
        (argc == 8 && !ParseUnsigned(argv[7], 4096, &threads))) {
      return Usage();
    }
    orvane::DeflateOptions options;
    options.ringSlots = static_cast<std::uint32_t>(slots);
    options.threads = static_cast<unsigned>(threads);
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
  if (command == "expand" && (argc == 4 || argc == 5)) {
    unsigned long threads = 0;
    if (argc == 5 && !ParseUnsigned(argv[4], 4096, &threads))
      return Usage();
    return Expand(argv[2], argv[3], static_cast<unsigned>(threads));
  }
  orvane::MapImage image;
  if (command == "open" && argc == 3)
    return Open(image, argv[2]);
  if (command == "open" && argc == 4) {
    const std::string way = argv[3];
    if (way != "whole" && way != "as-read")
      return Usage();
    orvane::MapLoadOptions options;
    options.wholeStream =
        way == "whole" ? orvane::WholeStreamRead::Whole : orvane::WholeStreamRead::AsRead;
    const auto start = std::chrono::steady_clock::now();
    const int status = Open(image, argv[2], options);
    std::fprintf(stderr, "open_seconds %.6f\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return status;
  }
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
