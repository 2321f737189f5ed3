// The capture reader on one long export, 10,000,000 rows of a time column and two channels
// (about 400 MB), read on 1, 2 and 8 threads (ReadOptions::threads) in one run: the speed-up
// of the threaded read, whose capture is the one-thread capture bit for bit. The file is
// generated into a temporary folder at start-up, or named by SCOPEDSP_THREADED_READ_FILE.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "io/Capture.h"

namespace {

constexpr int kRows = 10000000;

void writeExport(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fprintf(file, ",CH1,CH2\nSecond,Volt,Volt\n");
  for (int i = 0; i < kRows; ++i) {
    const double t = -1e-2 + i * 1e-8;
    const double a = 1.5 * std::sin(2 * 3.141592653589793 * 1e5 * t);
    std::fprintf(file, "%.6e,%.6e,%.6e\n", t, a, -0.5 * a + 1e-7 * i);
  }
  std::fclose(file);
}

void readOnThreads(benchmark::State& state, const std::filesystem::path& path) {
  scopedsp::ReadOptions options;
  options.threads = static_cast<unsigned>(state.range(0));
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto capture = scopedsp::readCapture(path, options);
    if (!capture) {
      state.SkipWithError(capture.reason().c_str());
      return;
    }
    rows = capture->sampleCount();
    benchmark::DoNotOptimize(capture->channels.front().samples.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder;
  std::filesystem::path path;
  if (const char* named = std::getenv("SCOPEDSP_THREADED_READ_FILE")) {
    path = named;
  } else {
    folder = std::filesystem::temp_directory_path() /
             ("scopedsp-threaded-read-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    path = folder / "ten-million-rows.csv";
    writeExport(path);
  }
  benchmark::RegisterBenchmark("readCapture/10000000-rows/threads",
                               [path](benchmark::State& state) { readOnThreads(state, path); })
      ->Arg(1)
      ->Arg(2)
      ->Arg(8)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!folder.empty()) {
    std::filesystem::remove_all(folder);
  }
  return 0;
}
