// The binary capture reader on a 100 MB file (a descriptor file of 50,000,000 16-bit codes,
// one channel), side by side in one run with its two peers: memcpy of as many bytes as the
// doubles the reader writes (400 MB), and the text reader on the same capture exported as CSV
// (its first 2,000,000 samples: the whole export would be 1.5 GB of text). Compare the
// "time_per_sample" counters. The files go to a temporary folder at start-up. Run, for example,
//   <build>/bin/scopedsp-bench-binary-reader --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/Capture.h"

namespace {

constexpr std::int32_t kSamples = 50000000;
constexpr std::int32_t kCsvSamples = 2000000;

void put(std::string& bytes, std::size_t at, const void* value, std::size_t size) {
  std::memcpy(bytes.data() + at, value, size);
}

// A single-sweep descriptor file (346-byte descriptor, little-endian, 16-bit codes) of a 1 kHz
// tone with noise-like low bits.
void writeDescriptorFile(const std::filesystem::path& path) {
  std::string head(346, '\0');
  put(head, 0, "WAVEDESC", 8);
  put(head, 16, "BENCH_2_3", 9);
  const std::uint16_t sixteenBit = 1;
  const std::uint16_t littleEndian = 1;
  const std::int32_t descriptor = 346;
  const std::int32_t arrayBytes = kSamples * 2;
  const std::int32_t last = kSamples - 1;
  const std::int32_t one = 1;
  const float gain = 1.0F / 8192;
  const float offset = 0.25F;
  const float interval = 1e-9F;
  const double start = -0.025;
  put(head, 32, &sixteenBit, 2);
  put(head, 34, &littleEndian, 2);
  put(head, 36, &descriptor, 4);
  put(head, 60, &arrayBytes, 4);
  put(head, 116, &kSamples, 4);
  put(head, 128, &last, 4);
  put(head, 144, &one, 4);
  put(head, 156, &gain, 4);
  put(head, 160, &offset, 4);
  put(head, 176, &interval, 4);
  put(head, 180, &start, 8);
  put(head, 196, "V", 1);
  put(head, 244, "S", 1);
  std::vector<std::int16_t> codes(kSamples);
  for (std::int32_t i = 0; i < kSamples; ++i) {
    codes[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * 3.141592653589793 * i / 1e6)) +
                                  (std::int64_t{i} * 7919) % 13);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(head.data(), 1, head.size(), file) != head.size() ||
      std::fwrite(codes.data(), 2, codes.size(), file) != codes.size() || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

struct Files {
  std::filesystem::path folder;
  std::filesystem::path binary;
  std::filesystem::path csv;
  Files() {
    folder = std::filesystem::temp_directory_path() /
             ("scopedsp-bench-binary-" + std::to_string(std::rand()));
    std::filesystem::create_directories(folder);
    binary = folder / "capture.trc";
    csv = folder / "capture.csv";
    writeDescriptorFile(binary);
    auto capture = scopedsp::readCapture(binary);
    if (!capture) {
      std::fprintf(stderr, "%s\n", capture.reason().c_str());
      std::exit(1);
    }
    capture->channels.front().samples.resize(kCsvSamples);
    capture->channels.front().codes.clear();
    if (!scopedsp::writeCsv(*capture, csv)) {
      std::exit(1);
    }
  }
  ~Files() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
};

const Files& files() {
  static const Files instance;
  return instance;
}

void perSample(benchmark::State& state, std::int64_t samples) {
  state.counters["time_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations() * samples),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Reads the file at path on every iteration: its bytes per second and time per sample.
void readEach(benchmark::State& state, const std::filesystem::path& path, std::int64_t samples) {
  for (auto _ : state) {
    const auto capture = scopedsp::readCapture(path);
    if (!capture) {
      state.SkipWithError(capture.reason().c_str());
      return;
    }
    benchmark::DoNotOptimize(capture->channels.front().samples.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  perSample(state, samples);
}

void BM_BinaryRead(benchmark::State& state) {
  readEach(state, files().binary, kSamples);
}

void BM_MemcpyOfTheDoubles(benchmark::State& state) {
  const std::vector<double> source(kSamples, 1.0);
  for (auto _ : state) {
    std::vector<double> copy(source.size());
    std::memcpy(copy.data(), source.data(), source.size() * sizeof(double));
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kSamples} * 8);
  perSample(state, kSamples);
}

void BM_CsvReadOfTheSameCapture(benchmark::State& state) {
  readEach(state, files().csv, kCsvSamples);
}

BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyOfTheDoubles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvReadOfTheSameCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
