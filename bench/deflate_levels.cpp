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
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t k = 0; k < contenders.size(); ++k) {
        const std::size_t c = (k + static_cast<std::size_t>(r)) % contenders.size();
        const Trial t = Run(body.bytes, contenders[c].engine, contenders[c].level, workers,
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
