/*
 * Writes channels as interleaved float samples behind a fixed header. wavSampleRate comes first
 * and gives the whole rate that writeWavFloat puts in the header. The sizes are computed before
 * the first byte goes out, so the header needs no patching afterwards, and data that does not fit
 * is refused before the path is opened.
 */
#include "WavFloatWriter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace scopedsp::convert {

namespace {

constexpr std::uint16_t kIeeeFloat = 3;
// 12 bytes of RIFF start, 24 of format chunk and 8 of data chunk head.
constexpr std::uint64_t kHeaderBytes = 44;

// Lowest byte first: 44100 (0xAC44) in 4 bytes gives 44 AC 00 00. Bits above the given bytes are
// dropped.
void putLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

}  // namespace

Result<std::uint32_t> wavSampleRate(const Capture& capture) {
  const double rate = 1.0 / capture.sampleInterval;
  const double whole = std::round(rate);
  // A zero interval gives an infinite rate and is refused here. The range must be checked before
  // the cast below, which is undefined for values that do not fit.
  if (!std::isfinite(rate) || whole < 1.0 ||
      whole > static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return Result<std::uint32_t>::failure("the sample rate " + std::to_string(rate) +
                                          " Hz is beyond a WAV file's 1 to 4294967295 Hz");
  }
  if (std::fabs(rate - whole) > 1e-9 * whole) {
    return Result<std::uint32_t>::failure("the sample rate " + std::to_string(rate) +
                                          " Hz is not a whole number of hertz, which a WAV "
                                          "file needs");
  }
  return static_cast<std::uint32_t>(whole);
}

Result<std::size_t> writeWavFloat(const std::vector<Channel>& channels, std::uint32_t rate,
                                  const std::filesystem::path& path) {
  const std::size_t tracks = channels.size();
  // The first channel sets the length; the others must hold at least as many samples, because the
  // copy loop does not check.
  const std::size_t frames = tracks == 0 ? 0 : channels.front().samples.size();
  const std::uint64_t dataBytes = std::uint64_t{frames} * tracks * 4;
  // The RIFF size leaves out its own first 8 bytes: 1000 frames of 2 tracks are 8000 data bytes
  // and a size of 8036.
  if (tracks == 0 || tracks > 65535 ||
      dataBytes + kHeaderBytes - 8 > std::numeric_limits<std::uint32_t>::max()) {
    return Result<std::size_t>::failure(path.string() + ": " + std::to_string(tracks) +
                                        " tracks of " + std::to_string(frames) +
                                        " samples do not fit a WAV file");
  }
  std::string header;
  header += "RIFF";
  putLe(header, dataBytes + kHeaderBytes - 8, 4);
  header += "WAVEfmt ";
  putLe(header, 16, 4);
  putLe(header, kIeeeFloat, 2);
  putLe(header, tracks, 2);
  putLe(header, rate, 4);
  putLe(header, std::uint64_t{rate} * tracks * 4, 4);
  putLe(header, tracks * 4, 2);
  putLe(header, 32, 2);
  header += "data";
  putLe(header, dataBytes, 4);
  // Cleared so that a failure that sets no code is reported as EIO below.
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    return Result<std::size_t>::failure(path.string() + ": cannot write (" + std::strerror(errno) +
                                        ")");
  }
  bool written = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
  constexpr std::size_t kBlockFrames = 8192;
  std::vector<float> block(kBlockFrames * tracks);
  // 20000 frames go out as blocks of 8192, 8192 and 3616; a failed write ends the loop.
  for (std::size_t first = 0; written && first < frames; first += kBlockFrames) {
    const std::size_t count = std::min(kBlockFrames, frames - first);
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t t = 0; t < tracks; ++t) {
        block[i * tracks + t] = static_cast<float>(channels[t].samples[first + i]);
      }
    }
    static_assert(std::endian::native == std::endian::little, "WAV floats are little-endian");
    written =
        std::fwrite(block.data(), sizeof(float), count * tracks, file.get()) == count * tracks;
  }
  // fwrite may have only filled the buffer, so the flush brings out a full disk while it can still
  // be reported.
  if (!written || std::fflush(file.get()) != 0) {
    return Result<std::size_t>::failure(path.string() + ": cannot write (" +
                                        std::strerror(errno != 0 ? errno : EIO) + ")");
  }
  return frames;
}

}  // namespace scopedsp::convert
