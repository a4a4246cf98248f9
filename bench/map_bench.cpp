// Google Benchmark cases for the map's heavy work: compressing a body (Orvane's parallel blocks
// against one-shot zlib), expanding one (libdeflate against zlib, Orvane's stream in pieces, and
// the whole load), and the piece size of plain file transfers. Bodies are the level-like ones of
// level_body.h, built once. Files go to $ORVANE_BENCH_DIR (default /tmp).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#if ORVANE_BENCH_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "level_body.h"
#include "map/body_expand.h"
#include "map/map_io.h"
#include "map/parallel_deflate.h"
#include "map/parallel_inflate.h"
#include "platform/platform.h"

namespace orvane::bench {
namespace {

// Builds the image of a size class on the first request and keeps it for the life of the process.
// The benchmarks hold the returned reference through their loops, which works because inserting
// into a std::map leaves references to its other elements valid. The lookup and the insertion take
// no lock, so calls must not overlap.
const std::vector<std::uint8_t>& Image(std::uint32_t sizeClass) {
  static std::map<std::uint32_t, std::vector<std::uint8_t>> images;
  auto found = images.find(sizeClass);
  if (found == images.end())
    found = images.emplace(sizeClass, MakeLevelLikeImage(sizeClass)).first;
  return found->second;
}

// One zlib stream at level 6 over the body alone, cached per size class like the images.
// BM_ExpandZlib, BM_ExpandLibdeflate and BM_ExpandForeignAsRead all expand this same stream, so
// their times differ by decoder and feeding, not by input.
const std::vector<std::uint8_t>& ZlibStream(std::uint32_t sizeClass) {
  static std::map<std::uint32_t, std::vector<std::uint8_t>> streams;
  auto found = streams.find(sizeClass);
  if (found == streams.end()) {
    const auto& image = Image(sizeClass);
    // compressBound is zlib's worst case for this input length, so compress2 cannot run out of
    // room even on the random runs that do not shrink.
    uLongf room = compressBound(image.size() - kMapHeaderSize);
    std::vector<std::uint8_t> stream(room);
    compress2(stream.data(), &room, image.data() + kMapHeaderSize, image.size() - kMapHeaderSize,
              6);
    // compress2 has replaced the capacity in `room` with the length it produced. Without the cut,
    // stream.size() would count unused bytes, and the callers use it both as the input length and
    // for the ratio.
    stream.resize(room);
    found = streams.emplace(sizeClass, std::move(stream)).first;
  }
  return found->second;
}

// The stream Orvane's compressed save writes for the body: independent blocks.
const std::vector<std::uint8_t>& OrvaneStream(std::uint32_t sizeClass) {
  static std::map<std::uint32_t, std::vector<std::uint8_t>> streams;
  auto found = streams.find(sizeClass);
  if (found == streams.end()) {
    const auto& image = Image(sizeClass);
    std::vector<std::uint8_t> stream;
    DeflateParallel(image.data() + kMapHeaderSize,
                    static_cast<std::uint32_t>(image.size() - kMapHeaderSize), DeflateOptions{},
                    [&](const std::uint8_t* data, std::uint32_t length) {
                      // Appends in the order of the sink's calls, so the vector is a valid stream
                      // only as long as the compressor delivers its output in stream order.
                      stream.insert(stream.end(), data, data + length);
                      return SinkResult::Accepted;
                    });
    found = streams.emplace(sizeClass, std::move(stream)).first;
  }
  return found->second;
}

std::string BenchDir() {
  const char* dir = std::getenv("ORVANE_BENCH_DIR");
  // An empty variable counts as unset. Otherwise BenchFile would build a path that starts with
  // "/orvane-bench-" in the root directory.
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// The process id keeps two runs at the same time from sharing files: process 4242 asking for
// "load.map" gets /tmp/orvane-bench-4242-load.map by default. Within one process the same name
// gives the same path, so each benchmark uses names of its own.
std::string BenchFile(const std::string& name) {
  return BenchDir() + "/orvane-bench-" + std::to_string(getpid()) + "-" + name;
}

// Must be called after the timed loop, when state.iterations() is the final count. Throughput is
// counted in plain body bytes for compressing and expanding alike, so the two directions can be
// compared. The ratio is compressed over plain: a 40 MiB body with a 10 MiB stream shows 0.25, and
// smaller is better.
void SetBodyCounters(benchmark::State& state, std::size_t bodyBytes, std::size_t outBytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bodyBytes));
  state.counters["ratio"] = static_cast<double>(outBytes) / static_cast<double>(bodyBytes);
}

// args: size class, workers (0: one per core), block KiB (0: chosen by the compressor)
void BM_ParallelDeflate(benchmark::State& state) {
  const auto& image = Image(static_cast<std::uint32_t>(state.range(0)));
  DeflateOptions options;
  options.threads = static_cast<unsigned>(state.range(1));
  // The argument is in KiB and the option in bytes, so 256 becomes 262144. A 0 stays 0 and leaves
  // the choice to the compressor.
  options.blockSize = static_cast<std::uint32_t>(state.range(2)) * 1024;
  std::size_t out = 0;
  for (auto _ : state) {
    // Reset in each round so that the ratio comes from one run's output and not from the sum over
    // all rounds.
    out = 0;
    const DeflateResult result = DeflateParallel(
        image.data() + kMapHeaderSize, static_cast<std::uint32_t>(image.size() - kMapHeaderSize),
        options, [&](const std::uint8_t*, std::uint32_t length) {
          // The sink only counts and drops the bytes, which keeps the cost of storing the output
          // out of the measured time.
          out += length;
          return SinkResult::Accepted;
        });
    if (result != DeflateResult::Done)
      state.SkipWithError("deflate failed");
  }
  SetBodyCounters(state, image.size() - kMapHeaderSize, out);
}

void BM_ZlibCompressOneShot(benchmark::State& state) {
  const auto& image = Image(static_cast<std::uint32_t>(state.range(0)));
  const uLong body = image.size() - kMapHeaderSize;
  std::vector<std::uint8_t> out(compressBound(body));
  uLongf produced = 0;
  for (auto _ : state) {
    // compress2 reads the capacity from `produced` and writes the output length back to it.
    // Without the reset, the next round would be offered only the length of the previous output as
    // its room.
    produced = out.size();
    if (compress2(out.data(), &produced, image.data() + kMapHeaderSize, body, 6) != Z_OK)
      state.SkipWithError("compress2 failed");
  }
  SetBodyCounters(state, body, produced);
}

void BM_ExpandZlib(benchmark::State& state) {
  const auto sizeClass = static_cast<std::uint32_t>(state.range(0));
  const auto& stream = ZlibStream(sizeClass);
  // Sized for the whole image, so it has kMapHeaderSize bytes more than the body expands to.
  // `produced` starts each round as this capacity and ends it as the body's length.
  std::vector<std::uint8_t> out(kExpandedSizes[sizeClass]);
  for (auto _ : state) {
    uLongf produced = out.size();
    if (uncompress(out.data(), &produced, stream.data(), stream.size()) != Z_OK)
      state.SkipWithError("uncompress failed");
  }
  SetBodyCounters(state, Image(sizeClass).size() - kMapHeaderSize, stream.size());
}

void BM_ExpandLibdeflate(benchmark::State& state) {
  const auto sizeClass = static_cast<std::uint32_t>(state.range(0));
  const auto& stream = ZlibStream(sizeClass);
  std::vector<std::uint8_t> out(kExpandedSizes[sizeClass]);
  // Allocated once and reused by each round, so its setup is not part of the time.
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    // Passing a place for the produced length is required here: with a null pointer libdeflate
    // demands that the output fill the room exactly, and this room is larger than the body by the
    // header's size.
    std::size_t produced = 0;
    if (libdeflate_zlib_decompress(inflater, stream.data(), stream.size(), out.data(), out.size(),
                                   &produced) != LIBDEFLATE_SUCCESS)
      state.SkipWithError("libdeflate failed");
  }
  libdeflate_free_decompressor(inflater);
  SetBodyCounters(state, Image(sizeClass).size() - kMapHeaderSize, stream.size());
}

// args: size class, way (0: the body copied whole, as a read would, then libdeflate in one go;
// 1: ISA-L's streaming expansion fed 256 KiB at a time, each copied in first; 2: the body copied
// whole, then zlib's uncompress2; 3: zlib's inflate fed 1 MiB at a time, each copied in first).
// A stream Orvane did not write, into a room already faulted in, on one thread: what the open of
// such a stream could do with a bounded read instead of the whole body. 2 and 3 are the build
// without libdeflate before and after it expanded such streams as they are read.
void BM_ExpandForeignAsRead(benchmark::State& state) {
  const auto sizeClass = static_cast<std::uint32_t>(state.range(0));
  const auto& stream = ZlibStream(sizeClass);
  std::vector<std::uint8_t> out(kExpandedSizes[sizeClass]);
  std::fill(out.begin(), out.end(), std::uint8_t{1});
  constexpr std::size_t kChunk = 256 * 1024;
  if (state.range(1) == 2) {
    std::vector<std::uint8_t> body(stream.size());
    for (auto _ : state) {
      std::memcpy(body.data(), stream.data(), stream.size());
      // uncompress2 overwrites both lengths, the room with the bytes produced and the input length
      // with the bytes consumed, so both are set again in each round.
      uLongf produced = static_cast<uLongf>(out.size());
      uLong used = static_cast<uLong>(body.size());
      if (uncompress2(out.data(), &produced, body.data(), &used) != Z_OK)
        state.SkipWithError("uncompress2 failed");
    }
  } else if (state.range(1) == 3) {
    constexpr std::size_t kPiece = 1024 * 1024;
    std::vector<std::uint8_t> piece(kPiece);
    for (auto _ : state) {
      // The zeroed struct selects zlib's default allocators and declares no input yet, as
      // inflateInit expects. Each round sets up and tears down its own state, so that cost is
      // included in the time.
      z_stream inflater{};
      if (inflateInit(&inflater) != Z_OK)
        state.SkipWithError("inflateInit failed");
      // The output is handed over once. inflate advances next_out and lowers avail_out itself, so
      // the pieces land one after another without further bookkeeping.
      inflater.next_out = out.data();
      inflater.avail_out = static_cast<uInt>(out.size());
      int status = Z_OK;
      // A stream of 2.5 MiB is fed as 1 MiB, 1 MiB and 0.5 MiB. The loop stops early once the
      // stream ends or an error is reported.
      for (std::size_t at = 0; at < stream.size() && status == Z_OK;) {
        const std::size_t n = std::min(kPiece, stream.size() - at);
        std::memcpy(piece.data(), stream.data() + at, n);
        at += n;
        inflater.next_in = piece.data();
        inflater.avail_in = static_cast<uInt>(n);
        // The piece must be used up before the next copy overwrites it. This cannot spin when the
        // output is full, because inflate then returns Z_BUF_ERROR, which ends both loops.
        do
          status = inflate(&inflater, Z_NO_FLUSH);
        while (status == Z_OK && inflater.avail_in > 0);
      }
      inflateEnd(&inflater);
      // Z_OK after the last piece would mean that the stream stopped short. Only Z_STREAM_END says
      // that the end was reached and the Adler-32 checksum matched.
      if (status != Z_STREAM_END)
        state.SkipWithError("inflate failed");
    }
  } else if (state.range(1) == 0) {
    std::vector<std::uint8_t> body(stream.size());
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    for (auto _ : state) {
      std::memcpy(body.data(), stream.data(), stream.size());
      std::size_t produced = 0;
      if (libdeflate_zlib_decompress(inflater, body.data(), body.size(), out.data(), out.size(),
                                     &produced) != LIBDEFLATE_SUCCESS)
        state.SkipWithError("libdeflate failed");
    }
    libdeflate_free_decompressor(inflater);
  } else {
#if ORVANE_BENCH_ISAL
    std::vector<std::uint8_t> chunk(kChunk);
    inflate_state inflater;
    for (auto _ : state) {
      isal_inflate_init(&inflater);
      // Has to follow isal_inflate_init, which resets the state to raw deflate. ISAL_ZLIB makes
      // the decoder take the zlib header and check the trailer.
      inflater.crc_flag = ISAL_ZLIB;
      inflater.next_out = out.data();
      inflater.avail_out = static_cast<std::uint32_t>(out.size());
      int status = ISAL_DECOMP_OK;
      // isal_inflate returns ISAL_DECOMP_OK at the end of the stream too, unlike zlib's separate
      // status. The end shows only in block_state, so both loops and the final check test it along
      // with the status.
      for (std::size_t at = 0; at < stream.size() && status == ISAL_DECOMP_OK &&
                               inflater.block_state != ISAL_BLOCK_FINISH;) {
        const std::size_t n = std::min(kChunk, stream.size() - at);
        std::memcpy(chunk.data(), stream.data() + at, n);
        at += n;
        inflater.next_in = chunk.data();
        inflater.avail_in = static_cast<std::uint32_t>(n);
        while (inflater.avail_in > 0 && status == ISAL_DECOMP_OK &&
               inflater.block_state != ISAL_BLOCK_FINISH)
          status = isal_inflate(&inflater);
      }
      if (status != ISAL_DECOMP_OK || inflater.block_state != ISAL_BLOCK_FINISH)
        state.SkipWithError("isal_inflate failed");
    }
#else
    // No timed loop runs in this build, so way 1 is listed as an error instead of a time.
    state.SkipWithError("built without ISA-L");
#endif
  }
  SetBodyCounters(state, Image(sizeClass).size() - kMapHeaderSize, stream.size());
}

// args: size class, workers (0: one per core), way (0: libdeflate per piece where built, 1: zlib
// per piece, 2: in one go). Orvane's own stream, expanded into a room already faulted in.
void BM_ExpandSplit(benchmark::State& state) {
  const auto sizeClass = static_cast<std::uint32_t>(state.range(0));
  const auto& stream = OrvaneStream(sizeClass);
  // Exactly the body's length, without the slack for the header that the zlib and libdeflate cases
  // have.
  std::vector<std::uint8_t> out(kExpandedSizes[sizeClass] - kMapHeaderSize);
  SplitOptions options;
  options.threads = static_cast<unsigned>(state.range(1));
  options.engine = state.range(2) == 1 ? SplitEngine::Zlib : SplitEngine::Fastest;
  // One worker is how expansion in one go is asked for, so way 2 overrides the worker argument.
  if (state.range(2) == 2)
    options.threads = 1;
  for (auto _ : state) {
    const ExpandOutcome outcome =
        ExpandMapBodyWith(stream.data(), static_cast<std::uint32_t>(stream.size()), out.data(),
                          static_cast<std::uint32_t>(out.size()), options);
    if (outcome.status != ExpandStatus::Done)
      state.SkipWithError("expansion failed");
  }
  SetBodyCounters(state, Image(sizeClass).size() - kMapHeaderSize, stream.size());
}

// Gives seven rows for each of the two size classes: one in one go, then 2, 5 and all cores, each
// with both engines. On a machine with 2 or 5 cores some rows repeat.
void SplitArgs(benchmark::internal::Benchmark* b) {
  // hardware_concurrency may return 0 when the count is unknown, and a worker argument of 0 has a
  // meaning of its own, so at least 1 is used.
  const auto cores = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  for (std::int64_t sizeClass : {2, 0}) {
    b->Args({sizeClass, 1, 2});
    for (std::int64_t threads : {std::int64_t{2}, std::int64_t{5}, cores})
      for (std::int64_t way : {0, 1})
        b->Args({sizeClass, threads, way});
  }
}

// The whole load of a compressed map file (read, allocate, expand), as the editor does it.
void BM_LoadCompressedMap(benchmark::State& state) {
  const auto sizeClass = static_cast<std::uint32_t>(state.range(0));
  const std::string path = BenchFile("load.map");
  {
    // The plain image is written out, loaded and saved compressed, so the timed file comes from
    // the same save function that the program offers. The scope frees this image before the timing
    // starts.
    MapImage plain;
    const std::string source = BenchFile("load-source.map");
    const auto& image = Image(sizeClass);
    std::FILE* file = std::fopen(source.c_str(), "wb");
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
    if (LoadMapFile(plain, source) != MapLoadResult::Loaded ||
        SaveCompressedMapFile(plain, path) != MapSaveResult::Saved) {
      state.SkipWithError("cannot prepare the compressed map");
    }
    std::remove(source.c_str());
  }
  for (auto _ : state) {
    // Declared inside the loop, so each round pays for a fresh image and for releasing it.
    MapImage image;
    if (LoadMapFile(image, path) != MapLoadResult::Loaded)
      state.SkipWithError("load failed");
  }
  std::remove(path.c_str());
  // Counts the expanded body and not the smaller file on disk, which makes the rate comparable
  // with the expansion cases.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>((kExpandedSizes[sizeClass] - kMapHeaderSize)));
}

// Plain transfers through the platform layer with a yield after each piece, as the map code
// does: arg 0 is the piece size in bytes, the transfer is a whole size-class-0 image.
void BM_WritePieces(benchmark::State& state) {
  const auto piece = static_cast<std::uint32_t>(state.range(0));
  const auto& image = Image(0);
  const std::string path = BenchFile("write.map");
  auto& os = platform::Os();
  for (auto _ : state) {
    platform::Replacement file = os.CreateReplacement(path);
    std::size_t done = 0;
    while (done < image.size()) {
      std::uint32_t written = 0;
      const auto want =
          static_cast<std::uint32_t>(std::min<std::size_t>(piece, image.size() - done));
      // A write that reports Ok but zero bytes is treated as a failure, because `done` would not
      // move and the loop would never end.
      if (os.Write(file.handle, image.data() + done, want, &written, nullptr) !=
              platform::FileResult::Ok ||
          written == 0) {
        state.SkipWithError("write failed");
        break;
      }
      // Advances by what was written and not by what was asked for, so a short write continues at
      // the next unwritten byte.
      done += written;
      os.YieldProcessor();
    }
    os.Close(file.handle, nullptr);
    // The close counts towards the write, the cleanup does not. The file is removed under its
    // temporary name, as the round never puts it in place at `path`.
    state.PauseTiming();
    os.Delete(file.tempPath);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}

void BM_ReadPieces(benchmark::State& state) {
  const auto piece = static_cast<std::uint32_t>(state.range(0));
  const auto& image = Image(0);
  const std::string path = BenchFile("read.map");
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
  }
  // One buffer serves all rounds, so only the open, the reads, the yields and the close are timed.
  std::vector<std::uint8_t> into(image.size());
  auto& os = platform::Os();
  for (auto _ : state) {
    const platform::FileHandle file = os.OpenForRead(path, nullptr);
    std::size_t done = 0;
    while (done < into.size()) {
      std::uint32_t delivered = 0;
      const auto want =
          static_cast<std::uint32_t>(std::min<std::size_t>(piece, into.size() - done));
      // Zero bytes delivered means that the file ended before the image's length. Stopping there
      // keeps the loop from waiting for bytes that never come.
      if (os.Read(file, into.data() + done, want, &delivered, nullptr) !=
              platform::FileResult::Ok ||
          delivered == 0) {
        state.SkipWithError("read failed");
        break;
      }
      done += delivered;
      os.YieldProcessor();
    }
    os.Close(file, nullptr);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}

// Nine rows with the chosen block size, then four with fixed sizes. The row to hold the fixed ones
// against is size class 1 at all cores with block size 0, which comes from the loop.
void DeflateArgs(benchmark::internal::Benchmark* b) {
  const auto cores = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  for (std::int64_t sizeClass : {2, 1, 0})
    for (std::int64_t threads : {std::int64_t{1}, std::int64_t{2}, cores})
      b->Args({sizeClass, threads, 0});
  // Fixed block sizes against the chosen one (0), at all cores on the 47 MiB body.
  for (std::int64_t kib : {128, 256, 512, 1024})
    b->Args({1, cores, kib});
}

// UseRealTime matters for the cases with workers: by default the library goes by the CPU time of
// the calling thread, which misses the work done on other threads.
BENCHMARK(BM_ParallelDeflate)->Apply(DeflateArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibCompressOneShot)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandZlib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandLibdeflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandSplit)->Apply(SplitArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
// Two size classes times four ways, eight rows. The order of the lists must match range(0) and
// range(1) in the function.
BENCHMARK(BM_ExpandForeignAsRead)
    ->ArgsProduct({{2, 0}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadCompressedMap)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Piece sizes in bytes: 8192, then the powers of four 16384, 65536, 262144 and 1048576, and last
// 4194304. The read case uses the same sizes, so the two tables line up.
BENCHMARK(BM_WritePieces)
    ->RangeMultiplier(4)
    ->Range(8192, 4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadPieces)
    ->RangeMultiplier(4)
    ->Range(8192, 4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace orvane::bench

// Expands to the definition of main, so it has to stand outside the namespaces. The BENCHMARK
// lines above register their cases during static initialization, before main runs.
BENCHMARK_MAIN();
