// deflate-levels: every engine and level on every body of the corpus, against one-shot zlib at
// level 6. Each body is coded through DeflateParallel (independent blocks, as every save) with
// each engine and level, and once with blocks primed by the 32 KiB before them (what
// independence costs) and once in the least block size (what many workers cost), side by side
// in rounds. The level-like body of level_body.h (the 35 MiB image's) is always there; the rest
// are the files of the corpus directory (bench/make-corpus).
//   deflate-levels [--corpus DIR] [WORKERS] [ROUNDS] [ENGINE...]
//   (default: no corpus, 1 worker, 3 rounds, every engine and level; ENGINE as "zlib 6")
// Prints, per body, each contender's median time and size against one-shot zlib 6, then a table
// of the size differences with a row per contender and the worst over every body.
//
// Two more contenders weigh libdeflate's compressor, which no save uses: "libdeflate N" codes each
// block (the save's block size) on one thread whatever WORKERS says, and stops there, since its
// blocks always end the stream; "libdeflate N joined" makes them one stream as well, the way it
// would have to be done: zlib's inflate walks each block to find its last deflate block, whose
// final bit is cleared, and an empty stored block is put behind it. The joined stream is checked
// against the body once, with one-shot uncompress.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "level_body.h"
#include "map/parallel_deflate.h"

namespace {

using orvane::DeflateEngine;

struct Body {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

Body LevelLikeBody() {
  using namespace orvane;
  // The body of MakeLevelLikeImage(2), byte for byte.
  std::vector<std::uint8_t> bytes(kExpandedSizes[2] - kMapHeaderSize);
  bench::FillLevelLikeBody(bytes.data(), bytes.size());
  return {"level-like", std::move(bytes)};
}

std::vector<std::string> CorpusFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().filename() != "MANIFEST")
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Body ReadBody(const std::string& dir, const std::string& name) {
  std::ifstream in(dir + "/" + name, std::ios::binary);
  Body body{name, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "deflate-levels: cannot read %s/%s\n", dir.c_str(), name.c_str());
    std::exit(1);
  }
  return body;
}

std::size_t ZlibOneShot(const std::vector<std::uint8_t>& body) {
  uLongf room = compressBound(body.size());
  std::vector<std::uint8_t> out(room);
  if (compress2(out.data(), &room, body.data(), body.size(), 6) != Z_OK) {
    std::fputs("deflate-levels: compress2 failed\n", stderr);
    std::exit(1);
  }
  return room;
}

struct Trial {
  double seconds = 0;
  std::size_t bytes = 0;
};

// One timed coding of `body`; the stream is counted, not kept.
Trial Run(const std::vector<std::uint8_t>& body, DeflateEngine engine, int level, unsigned workers,
          bool primed, std::uint32_t blockSize) {
  orvane::DeflateOptions options;
  options.engine = engine;
  options.level = level;
  options.threads = workers;
  options.primeBlocks = primed;
  options.blockSize = blockSize;
  Trial trial;
  const auto start = std::chrono::steady_clock::now();
  const auto result =
      orvane::DeflateParallel(body.data(), static_cast<std::uint32_t>(body.size()), options,
                              [&](const std::uint8_t*, std::uint32_t length) {
                                trial.bytes += length;
                                return orvane::SinkResult::Accepted;
                              });
  trial.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result != orvane::DeflateResult::Done) {
    std::fputs("deflate-levels: DeflateParallel failed\n", stderr);
    std::exit(1);
  }
  return trial;
}

// Where the last deflate block of `block` starts and where it ends, in bits, walked by zlib.
bool FindLastBlock(z_stream& walker, std::vector<std::uint8_t>& scratch, std::uint8_t* block,
                   std::size_t length, std::size_t expanded, std::uint64_t* header,
                   std::uint64_t* end) {
  inflateReset(&walker);
  walker.next_in = block;
  walker.avail_in = static_cast<uInt>(length);
  walker.next_out = scratch.data();
  walker.avail_out = static_cast<uInt>(scratch.size());
  *header = 0;
  for (;;) {
    if (inflate(&walker, Z_BLOCK) != Z_OK)
      return false;
    if ((walker.data_type & 128) == 0)
      continue;
    const std::uint64_t at = 8 * std::uint64_t{walker.total_in} - (walker.data_type & 63);
    if ((walker.data_type & 64) != 0) {
      *end = at;
      return walker.total_out == expanded;
    }
    *header = at;
  }
}

// The body coded block by block with libdeflate at `level`; joined, the blocks make one zlib
// stream (checked once per body, below).
Trial RunLibdeflate(const std::vector<std::uint8_t>& body, int level, std::uint32_t blockSize,
                    bool join, std::vector<std::uint8_t>* stream) {
  libdeflate_compressor* coder = libdeflate_alloc_compressor(level);
  z_stream walker{};
  if (coder == nullptr || inflateInit2(&walker, -15) != Z_OK) {
    std::fputs("deflate-levels: no libdeflate compressor\n", stderr);
    std::exit(1);
  }
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(coder, blockSize) + 8);
  std::vector<std::uint8_t> scratch(blockSize + 1);
  if (stream != nullptr)
    *stream = {0x78, 0x9C};
  Trial trial;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < body.size() || at == 0; at += blockSize) {
    const std::size_t size = std::min<std::size_t>(blockSize, body.size() - at);
    std::size_t length =
        libdeflate_deflate_compress(coder, body.data() + at, size, out.data(), out.size() - 8);
    const bool last = at + size >= body.size();
    if (length == 0) {
      std::fputs("deflate-levels: libdeflate gave no block\n", stderr);
      std::exit(1);
    }
    if (join && !last) {
      std::uint64_t header = 0;
      std::uint64_t end = 0;
      if (!FindLastBlock(walker, scratch, out.data(), length, size, &header, &end)) {
        std::fputs("deflate-levels: a libdeflate block did not walk\n", stderr);
        std::exit(1);
      }
      out[header / 8] &= static_cast<std::uint8_t>(~(1u << (header % 8)));
      // Three header bits of an empty stored block behind the last one, then its byte-aligned
      // length and complement.
      if (end - 8 * (length - 1) > 5)
        out[length++] = 0;
      for (const int marker : {0x00, 0x00, 0xFF, 0xFF})
        out[length++] = static_cast<std::uint8_t>(marker);
    }
    trial.bytes += length;
    if (stream != nullptr)
      stream->insert(stream->end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
    if (last)
      break;
  }
  trial.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  trial.bytes += 6;  // the zlib header and trailer
  if (stream != nullptr) {
    const auto adler = static_cast<std::uint32_t>(
        adler32(adler32(0, Z_NULL, 0), body.data(), static_cast<uInt>(body.size())));
    for (const int shift : {24, 16, 8, 0})
      stream->push_back(static_cast<std::uint8_t>(adler >> shift));
  }
  inflateEnd(&walker);
  libdeflate_free_compressor(coder);
  return trial;
}

// A joined libdeflate stream must expand to the body with plain zlib, or its figures mean nothing.
void CheckJoined(const std::vector<std::uint8_t>& body, int level, std::uint32_t blockSize) {
  std::vector<std::uint8_t> stream;
  RunLibdeflate(body, level, blockSize, true, &stream);
  std::vector<std::uint8_t> back(body.size() + 1);
  uLongf length = back.size();
  if (uncompress(back.data(), &length, stream.data(), stream.size()) != Z_OK ||
      length != body.size() || std::memcmp(back.data(), body.data(), body.size()) != 0) {
    std::fputs("deflate-levels: a joined libdeflate stream does not expand to its body\n", stderr);
    std::exit(1);
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--corpus") {
    corpus = argv[2];
    first = 3;
  }
  const unsigned workers = argc > first ? static_cast<unsigned>(std::atoi(argv[first])) : 1;
  const int rounds = argc > first + 1 ? std::max(1, std::atoi(argv[first + 1])) : 3;
  struct Contender {
    DeflateEngine engine;
    int level;
    std::string name;
    bool primed = false;
    std::uint32_t blockSize = 0;
    int libdeflateLevel = 0;  // not 0: libdeflate at this level instead of the engine
    bool joined = false;
  };
  std::vector<Contender> contenders;
  for (int level = 1; level <= 9; ++level)
    contenders.push_back({DeflateEngine::Zlib, level, "zlib " + std::to_string(level)});
  contenders.push_back({DeflateEngine::Zlib, 6, "zlib 6 primed", true});
  contenders.push_back(
      {DeflateEngine::Zlib, 6, "zlib 6, 512 KiB blocks", false, orvane::kDeflateMinBlock});
  if (orvane::DeflateEngineBuilt(DeflateEngine::Isal)) {
    for (int level = 0; level <= 3; ++level)
      contenders.push_back({DeflateEngine::Isal, level, "ISA-L " + std::to_string(level)});
  }
  for (const int level : {6, 9}) {
    const std::string name = "libdeflate " + std::to_string(level);
    contenders.push_back({DeflateEngine::Zlib, 0, name, false, 0, level, false});
    contenders.push_back({DeflateEngine::Zlib, 0, name + " joined", false, 0, level, true});
  }
  if (argc > first + 2) {
    std::vector<Contender> chosen;
    for (const Contender& c : contenders) {
      for (int i = first + 2; i < argc; ++i) {
        if (c.name == argv[i])
          chosen.push_back(c);
      }
    }
    contenders = chosen;
  }
  std::vector<std::string> names = {"level-like"};
  if (!corpus.empty()) {
    for (const std::string& name : CorpusFiles(corpus))
      names.push_back(name);
  }
  // sizes[c][b]: contender c's stream on body b against one-shot zlib 6, in per cent.
  std::vector<std::vector<double>> sizes(contenders.size());
  std::vector<std::vector<double>> seconds(contenders.size());
  std::vector<std::size_t> references;
  std::vector<std::size_t> lengths;
  std::printf("%u worker(s), median of %d rounds\n\n", workers, rounds);
  std::printf("| body | engine | median s | MB/s | stream bytes | vs zlib 6 one-shot |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const std::string& name : names) {
    const Body body = name == "level-like" ? LevelLikeBody() : ReadBody(corpus, name);
    const std::size_t reference = ZlibOneShot(body.bytes);
    references.push_back(reference);
    lengths.push_back(body.bytes.size());
    std::printf("| %s (%zu bytes) | zlib 6 one-shot | | | %zu | |\n", body.name.c_str(),
                body.bytes.size(), reference);
    // Rounds side by side: each round codes the body once with every contender, starting with a
    // different one each time, so that a busy machine slows them alike.
    std::vector<std::vector<double>> times(contenders.size());
    std::vector<std::size_t> bytes(contenders.size(), 0);
    orvane::DeflateOptions sized;
    sized.threads = workers;
    const std::uint32_t blockSize =
        orvane::DeflateBlockSize(static_cast<std::uint32_t>(body.bytes.size()), sized);
    for (const Contender& c : contenders) {
      if (c.libdeflateLevel != 0 && c.joined)
        CheckJoined(body.bytes, c.libdeflateLevel, blockSize);
    }
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t k = 0; k < contenders.size(); ++k) {
        const std::size_t c = (k + static_cast<std::size_t>(r)) % contenders.size();
        const Trial t = contenders[c].libdeflateLevel != 0
                            ? RunLibdeflate(body.bytes, contenders[c].libdeflateLevel, blockSize,
                                            contenders[c].joined, nullptr)
                            : Run(body.bytes, contenders[c].engine, contenders[c].level, workers,
                                  contenders[c].primed, contenders[c].blockSize);
        times[c].push_back(t.seconds);
        bytes[c] = t.bytes;
      }
    }
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      const double median = Median(times[c]);
      const double over = static_cast<double>(bytes[c]) - static_cast<double>(reference);
      const double percent = 100.0 * over / static_cast<double>(reference);
      sizes[c].push_back(percent);
      seconds[c].push_back(median);
      std::printf("| %s | %s | %.3f | %.0f | %zu | %+.3f %% (%+.0f bytes) |\n", body.name.c_str(),
                  contenders[c].name.c_str(), median,
                  static_cast<double>(body.bytes.size()) / median / 1e6, bytes[c], percent, over);
    }
    std::fflush(stdout);
  }

  std::printf("\nSize against one-shot zlib 6, per cent\n\n| engine, level |");
  for (const std::string& name : names)
    std::printf(" %s |", name.c_str());
  std::printf(" worst | MB/s over all |\n|---|");
  for (std::size_t b = 0; b <= names.size() + 1; ++b)
    std::printf("---|");
  std::printf("\n| one-shot zlib 6 (bytes) |");
  for (const std::size_t reference : references)
    std::printf(" %zu |", reference);
  std::printf(" | |\n");
  double totalBytes = 0;
  for (const std::size_t length : lengths)
    totalBytes += static_cast<double>(length);
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    std::printf("| %s |", contenders[c].name.c_str());
    double worst = -1e9;
    double total = 0;
    for (std::size_t b = 0; b < names.size(); ++b) {
      std::printf(" %+.2f |", sizes[c][b]);
      worst = std::max(worst, sizes[c][b]);
      total += seconds[c][b];
    }
    std::printf(" %+.2f | %.0f |\n", worst, totalBytes / total / 1e6);
  }
  std::printf("\nMedian seconds per body\n\n| engine, level |");
  for (const std::string& name : names)
    std::printf(" %s |", name.c_str());
  std::printf(" total |\n|---|");
  for (std::size_t b = 0; b <= names.size(); ++b)
    std::printf("---|");
  std::printf("\n");
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    std::printf("| %s |", contenders[c].name.c_str());
    double total = 0;
    for (std::size_t b = 0; b < names.size(); ++b) {
      std::printf(" %.3f |", seconds[c][b]);
      total += seconds[c][b];
    }
    std::printf(" %.3f |\n", total);
  }
  return 0;
}
