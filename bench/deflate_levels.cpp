// deflate-levels: picks the ISA-L level by measurement. For every benchmark body (the level-like
// images of 35, 47 and 278 MiB, and 278 MiB of random bytes and of zero bytes) it codes the body
// with each engine and level through DeflateParallel and compares the stream with one-shot zlib
// at level 6. A level passes a body when its stream is at most 1 % or 64 KiB longer, whichever
// allows more; the level to use is the fastest that passes every body.
//   deflate-levels [WORKERS] [ROUNDS] [ENGINE...]   (default: 1 worker, 3 rounds side by side,
//   every engine and
//                                                  level; ENGINE as "zlib 4", "ISA-L 1")
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

Body MakeBody(int which) {
  using namespace orvane;
  const std::uint32_t big = kExpandedSizes[0] - kMapHeaderSize;
  switch (which) {
    case 0:
    case 1:
    case 2: {
      const std::uint32_t sizeClass = static_cast<std::uint32_t>(2 - which);
      // The body of MakeLevelLikeImage(sizeClass), byte for byte.
      std::vector<std::uint8_t> bytes(kExpandedSizes[sizeClass] - kMapHeaderSize);
      bench::FillLevelLikeBody(bytes.data(), bytes.size());
      return {"level-like " + std::to_string(kExpandedSizes[sizeClass] >> 20) + " MiB",
              std::move(bytes)};
    }
    case 3: {
      std::vector<std::uint8_t> bytes(big);
      bench::Random random(bench::kBodySeed);
      for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t r = random.Next();
        for (unsigned b = 0; b < 8; ++b)
          bytes[i + b] = static_cast<std::uint8_t>(r >> (8 * b));
      }
      return {"random 278 MiB", std::move(bytes)};
    }
    default:
      return {"zeros 278 MiB", std::vector<std::uint8_t>(big, 0)};
  }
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
Trial Run(const std::vector<std::uint8_t>& body, DeflateEngine engine, int level,
          unsigned workers) {
  orvane::DeflateOptions options;
  options.engine = engine;
  options.level = level;
  options.threads = workers;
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
  const unsigned workers = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  struct Contender {
    DeflateEngine engine;
    int level;
    const char* name;
  };
  std::vector<Contender> contenders = {
      {DeflateEngine::Zlib, 1, "zlib 1"}, {DeflateEngine::Zlib, 2, "zlib 2"},
      {DeflateEngine::Zlib, 3, "zlib 3"}, {DeflateEngine::Zlib, 4, "zlib 4"},
      {DeflateEngine::Zlib, 5, "zlib 5"}, {DeflateEngine::Zlib, 6, "zlib 6"}};
  if (orvane::DeflateEngineBuilt(DeflateEngine::Isal)) {
    contenders.insert(contenders.end(), {{DeflateEngine::Isal, 0, "ISA-L 0"},
                                         {DeflateEngine::Isal, 1, "ISA-L 1"},
                                         {DeflateEngine::Isal, 2, "ISA-L 2"},
                                         {DeflateEngine::Isal, 3, "ISA-L 3"}});
  }
  if (argc > 3) {
    std::vector<Contender> chosen;
    for (const Contender& c : contenders) {
      for (int i = 3; i < argc; ++i) {
        if (std::string(c.name) == argv[i])
          chosen.push_back(c);
      }
    }
    contenders = chosen;
  }
  std::vector<bool> passesAll(contenders.size(), true);
  std::vector<double> totalSeconds(contenders.size(), 0);
  std::printf("%u worker(s), median of %d rounds\n\n", workers, rounds);
  std::printf("| body | engine | median s | stream bytes | vs zlib 6 one-shot | passes |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (int which = 0; which < 5; ++which) {
    const Body body = MakeBody(which);
    const std::size_t reference = ZlibOneShot(body.bytes);
    std::printf("| %s | zlib 6 one-shot | | %zu | | |\n", body.name.c_str(), reference);
    const double allowance = std::max(static_cast<double>(reference) / 100.0, 65536.0);
    // Rounds side by side: each round codes the body once with every contender, starting with a
    // different one each time, so that a busy machine slows them alike.
    std::vector<std::vector<double>> times(contenders.size());
    std::vector<std::size_t> bytes(contenders.size(), 0);
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t k = 0; k < contenders.size(); ++k) {
        const std::size_t c = (k + static_cast<std::size_t>(r)) % contenders.size();
        const Trial t = Run(body.bytes, contenders[c].engine, contenders[c].level, workers);
        times[c].push_back(t.seconds);
        bytes[c] = t.bytes;
      }
    }
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      const double seconds = Median(times[c]);
      const double over = static_cast<double>(bytes[c]) - static_cast<double>(reference);
      const bool passes = over <= allowance;
      passesAll[c] = passesAll[c] && passes;
      totalSeconds[c] += seconds;
      std::printf("| %s | %s | %.3f | %zu | %+.3f %% (%+.0f bytes) | %s |\n", body.name.c_str(),
                  contenders[c].name, seconds, bytes[c],
                  100.0 * over / static_cast<double>(reference), over, passes ? "yes" : "no");
    }
    std::fflush(stdout);
  }
  std::printf("\n| engine | seconds over all bodies | passes every body |\n|---|---|---|\n");
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    std::printf("| %s | %.3f | %s |\n", contenders[c].name, totalSeconds[c],
                passesAll[c] ? "yes" : "no");
  }
  return 0;
}
