// The capture reader on long two-channel exports: a time-column layout and the index plus
// start/increment layout, 1,000,000 rows each, in MB/s of file read. The files are generated
// into a temporary folder at start-up, or named by SCOPEDSP_CAPTURE_FILES (paths separated by
// ':'), which bench/loadtxt-compare uses to time numpy.loadtxt on the very same bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "io/Capture.h"

namespace {

constexpr int kRows = 1000000;

// A 1 kHz tone and its inverse with a slow ramp, printed as the exports print them.
void writeExport(const std::filesystem::path& path, bool indexLayout) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  const double interval = 1e-8;
  const double start = -1e-2;
  if (indexLayout) {
    std::fprintf(file, "X,CH1,CH2,Start,Increment,\nSequence,Volt,Volt,%.1e,%.1e\n", start,
                 interval);
  } else {
    std::fprintf(file, ",CH1,CH2\nSecond,Volt,Volt\n");
  }
  for (int i = 0; i < kRows; ++i) {
    const double t = start + i * interval;
    const double a = 1.5 * std::sin(2 * 3.141592653589793 * 1e3 * t * 100);
    const double b = -0.5 * a + 1e-7 * i;
    if (indexLayout) {
      std::fprintf(file, "%d,%.6e,%.6e,\n", i, a, b);
    } else {
      std::fprintf(file, "%.6e,%.6e,%.6e\n", t, a, b);
    }
  }
  std::fclose(file);
}

void readExport(benchmark::State& state, const std::filesystem::path& path) {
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
  state.counters["rows"] = static_cast<double>(samples);
}

std::vector<std::filesystem::path> benchmarkFiles(std::filesystem::path& generated) {
  std::vector<std::filesystem::path> files;
  if (const char* named = std::getenv("SCOPEDSP_CAPTURE_FILES")) {
    std::string list = named;
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      if (end > start) {
        files.emplace_back(list.substr(start, end - start));
      }
      start = end + 1;
    }
    return files;
  }
  generated = std::filesystem::temp_directory_path() /
              ("scopedsp-capture-bench-" + std::to_string(std::rand()));
  std::filesystem::create_directories(generated);
  files = {generated / "time-column.csv", generated / "index-start-increment.csv"};
  writeExport(files[0], false);
  writeExport(files[1], true);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path generated;
  const std::vector<std::filesystem::path> files = benchmarkFiles(generated);
  for (const std::filesystem::path& path : files) {
    benchmark::RegisterBenchmark(("readCapture/" + path.filename().string()).c_str(),
                                 [path](benchmark::State& state) { readExport(state, path); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!generated.empty()) {
    std::filesystem::remove_all(generated);
  }
  return 0;
}
