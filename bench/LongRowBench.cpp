// The capture reader on one line of 2,000,000 numbers (a row vector, read as one channel): the
// time of a read, and the process's peak resident memory beside the file's size. The file is
// generated into a temporary folder; nothing else runs in this program, so its peak is the
// reader's (plus the benchmark's own few MiB).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "io/Capture.h"

namespace {

constexpr int kValues = 2000000;

void writeRow(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::mt19937 random(30);
  std::normal_distribution<double> noise(0.0, 0.01);
  for (int i = 0; i < kValues; ++i) {
    std::fprintf(file, "%s%.6e", i > 0 ? "," : "",
                 1.5 * std::sin(6.283185307179586 * i / 400.0) + noise(random));
  }
  std::fclose(file);
}

void readRow(benchmark::State& state, const std::filesystem::path& path) {
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  std::size_t samples = 0;
  for (auto _ : state) {
    const auto capture = scopedsp::readCapture(path);
    if (!capture) {
      state.SkipWithError(capture.reason().c_str());
      return;
    }
    samples = capture->sampleCount();
    benchmark::DoNotOptimize(capture->channels.front().samples.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["values"] = static_cast<double>(samples);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("scopedsp-long-row-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "row.csv";
  writeRow(path);
  benchmark::RegisterBenchmark("readCapture/one-line-of-2000000-values",
                               [path](benchmark::State& state) { readRow(state, path); })
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("file %.1f MiB, peak resident memory %.1f MiB\n",
              static_cast<double>(std::filesystem::file_size(path)) / (1 << 20),
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::filesystem::remove_all(folder);
  return 0;
}
