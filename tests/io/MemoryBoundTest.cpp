// The memory the reader holds: no file of N bytes makes it hold more than 12 N bytes and 64 MiB
// at any moment, counted by this program's own global operator new (every allocation of the
// reader's containers goes through it) as the peak of the bytes allocated and not yet freed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "io/Capture.h"

namespace {

std::size_t liveBytes = 0;
std::size_t peakBytes = 0;

// Each block carries its size in front, so the replaced delete knows what it frees.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  *reinterpret_cast<std::size_t*>(block) = size;
  liveBytes += size;
  peakBytes = std::max(peakBytes, liveBytes);
  return block + kHeader;
}

// The replacement delete gives back what the replacement new took from malloc; g++ sees only
// the names and calls the pairing mismatched.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept {
  if (memory == nullptr) {
    return;
  }
  auto* block = static_cast<unsigned char*>(memory) - kHeader;
  liveBytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

void operator delete(void* memory, std::size_t) noexcept {
  operator delete(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

// Writes the text of a capture to a file piece by piece, so the test holds none of it.
template <typename Piece>
std::uintmax_t writePieces(const std::filesystem::path& path, std::size_t pieces, Piece piece) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot write " << path;
    return 0;
  }
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    text.clear();
    piece(i, text);
    std::fwrite(text.data(), 1, text.size(), file);
  }
  std::fclose(file);
  return std::filesystem::file_size(path);
}

// Reads the file and gives the peak of the bytes held meanwhile above those held before.
std::size_t peakOfRead(const std::filesystem::path& path, std::size_t& samples,
                       std::size_t& channels) {
  const std::size_t before = liveBytes;
  peakBytes = liveBytes;
  {
    const auto capture = scopedsp::readCapture(path);
    EXPECT_TRUE(capture) << capture.reason();
    if (capture) {
      samples = capture->sampleCount();
      channels = capture->channels.size();
    }
  }
  return peakBytes - before;
}

constexpr std::uint64_t kFixedBytes = std::uint64_t{64} << 20;

TEST(MemoryBound, TwoMillionValuesOnOneLine) {
  test_files::TemporaryDirectory directory;
  const auto path = directory / "row.csv";
  constexpr std::size_t kValues = 2000000;
  const std::uintmax_t bytes = writePieces(path, kValues, [](std::size_t i, std::string& text) {
    if (i > 0) {
      text += ',';
    }
    text += std::to_string(static_cast<double>(i % 1000) * 0.001);
  });
  std::size_t samples = 0;
  std::size_t channels = 0;
  const std::size_t peak = peakOfRead(path, samples, channels);
  EXPECT_EQ(channels, 1u);
  EXPECT_EQ(samples, kValues);
  EXPECT_LE(peak, 12 * bytes + kFixedBytes) << "file of " << bytes << " bytes";
  std::printf("2,000,000 values on one line: %ju bytes of file, peak %zu bytes held\n", bytes,
              peak);
}

TEST(MemoryBound, AThousandColumnsOf20000Rows) {
  test_files::TemporaryDirectory directory;
  const auto path = directory / "wide.csv";
  constexpr std::size_t kColumns = 1000;
  constexpr std::size_t kRows = 20000;
  const std::uintmax_t bytes = writePieces(path, kRows, [](std::size_t r, std::string& text) {
    for (std::size_t c = 0; c < kColumns; ++c) {
      if (c > 0) {
        text += ',';
      }
      text += static_cast<char>('0' + (r + c) % 10);
    }
    text += '\n';
  });
  std::size_t samples = 0;
  std::size_t channels = 0;
  const std::size_t peak = peakOfRead(path, samples, channels);
  EXPECT_EQ(channels, kColumns);
  EXPECT_EQ(samples, kRows);
  EXPECT_LE(peak, 12 * bytes + kFixedBytes) << "file of " << bytes << " bytes";
  std::printf("1,000 columns of 20,000 rows: %ju bytes of file, peak %zu bytes held\n", bytes,
              peak);
}

}  // namespace
