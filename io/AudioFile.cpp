/*
 * Decodes an audio file, given by path or as bytes in memory, into a Capture with one channel per
 * track. Both readers open a libsndfile handle and pass it to readOpenAudio, which checks the
 * header, then the memory budget, and only then separates the interleaved samples block by block.
 * For bytes in memory, libsndfile pulls its data through the memory callbacks, which share one
 * MemoryFile cursor. A failure comes back as a Result holding the name and a reason.
 */
#include "detail/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "detail/MemoryBudget.h"

namespace scopedsp::io_detail {

namespace {

// Counted in frames, not samples: the read buffer holds this many doubles per track, so 256 KiB
// for stereo.
constexpr sf_count_t kBlockFrames = 16384;

// Sole owner of a libsndfile handle, closed on every return path. Copying is deleted because two
// owners would close the handle twice. It may hold null after a failed open.
class SoundFile {
public:
  explicit SoundFile(SNDFILE* file) : file_(file) {}
  ~SoundFile() {
    if (file_ != nullptr) {
      sf_close(file_);
    }
  }
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;
  SNDFILE* get() const { return file_; }

private:
  SNDFILE* file_;
};

std::string layoutOf(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
      return "audio-wav";
    case SF_FORMAT_RF64:
      return "audio-rf64";
    case SF_FORMAT_W64:
      return "audio-w64";
    case SF_FORMAT_AIFF:
      return "audio-aiff";
    case SF_FORMAT_FLAC:
      return "audio-flac";
    default:
      return "audio";
  }
}

std::string encodingOf(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
      return "signed 8-bit integer";
    case SF_FORMAT_PCM_U8:
      return "unsigned 8-bit integer";
    case SF_FORMAT_PCM_16:
      return "16-bit integer";
    case SF_FORMAT_PCM_24:
      return "24-bit integer";
    case SF_FORMAT_PCM_32:
      return "32-bit integer";
    case SF_FORMAT_FLOAT:
      return "32-bit float";
    case SF_FORMAT_DOUBLE:
      return "64-bit float";
    default:
      return "other";
  }
}

// An audio file held in memory, read through libsndfile's virtual I/O.
struct MemoryFile {
  // Not owned: the caller's bytes must stay alive until the reading is done.
  std::string_view bytes;
  // Stays within 0 and the size: memorySeek refuses targets outside, and memoryRead advances by no
  // more than is left.
  sf_count_t position = 0;
};

sf_count_t memoryLength(void* data) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(data)->bytes.size());
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* data) {
  auto* file = static_cast<MemoryFile*>(data);
  const auto size = static_cast<sf_count_t>(file->bytes.size());
  sf_count_t base = 0;
  if (whence == SEEK_CUR) {
    base = file->position;
  } else if (whence == SEEK_END) {
    base = size;
  }
  // SEEK_SET keeps base 0. With 100 bytes, SEEK_END and offset -10 give 90. The size itself is a
  // valid target, from which the next read gets 0 bytes.
  const sf_count_t target = base + offset;
  if (target < 0 || target > size) {
    return -1;
  }
  file->position = target;
  return target;
}

sf_count_t memoryRead(void* destination, sf_count_t count, void* data) {
  auto* file = static_cast<MemoryFile*>(data);
  const auto size = static_cast<sf_count_t>(file->bytes.size());
  // A request beyond the end is cut short: at position 90 of 100, asking for 16 gets 10, and the
  // next read gets 0.
  const sf_count_t got = count < 0 ? 0 : std::min(count, size - file->position);
  std::memcpy(destination, file->bytes.data() + file->position, static_cast<std::size_t>(got));
  file->position += got;
  return got;
}

sf_count_t memoryWrite(const void* /*source*/, sf_count_t /*count*/, void* /*data*/) {
  return 0;
}

sf_count_t memoryTell(void* data) {
  return static_cast<MemoryFile*>(data)->position;
}

Result<Capture> readOpenAudio(SoundFile& file, SF_INFO& info, std::string_view name,
                              const ReadOptions& options);

}  // namespace

Result<Capture> readAudioFile(const std::filesystem::path& path, std::string_view name,
                              const ReadOptions& options) {
  SF_INFO info{};
  // A failed open leaves null in the owner, which readOpenAudio turns into the failure.
  SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
  return readOpenAudio(file, info, name, options);
}

Result<Capture> readAudioBytes(std::string_view bytes, std::string_view name,
                               const ReadOptions& options) {
  SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
  // Declared before the SoundFile so that it is destroyed after it: the handle keeps a pointer to
  // this cursor until it is closed.
  MemoryFile memory{bytes, 0};
  SF_INFO info{};
  SoundFile file(sf_open_virtual(&io, SFM_READ, &info, &memory));
  return readOpenAudio(file, info, name, options);
}

namespace {

Result<Capture> readOpenAudio(SoundFile& file, SF_INFO& info, std::string_view name,
                              const ReadOptions& options) {
  if (file.get() == nullptr) {
    // With no handle to ask, the null argument fetches the reason of the failed open.
    return Result<Capture>::failure(std::string(name) + ": not a readable audio file (" +
                                    sf_strerror(nullptr) + ")");
  }
  if (info.channels <= 0 || info.frames < 0 || info.samplerate <= 0) {
    return Result<Capture>::failure(std::string(name) +
                                    ": expected tracks and a sample rate in the audio header");
  }
  const auto tracks = static_cast<std::size_t>(info.channels);
  const auto frames = static_cast<std::uint64_t>(info.frames);
  // The budget is asked about the decoded size, before anything is reserved: a minute of 16-bit
  // stereo at 48000 Hz is 11.52 MB in the file but 46.08 MB as doubles.
  const std::string refusal = memoryRefusal(frames * tracks * sizeof(double), options);
  if (!refusal.empty()) {
    return Result<Capture>::failure(std::string(name) + ": " + refusal);
  }
  // Integers read as value / 2^(bits-1), which is what full scale = 1.0 means.
  sf_command(file.get(), SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);

  Capture capture;
  capture.statedTimeBase = true;
  capture.layout = layoutOf(info.format);
  // A positive interval from the options overrides the header's rate, which the check above has
  // shown to be nonzero.
  capture.sampleInterval =
      options.sampleInterval > 0.0 ? options.sampleInterval : 1.0 / info.samplerate;
  capture.metadata.emplace_back("Sample rate", std::to_string(info.samplerate));
  capture.metadata.emplace_back("Encoding", encodingOf(info.format));
  capture.metadata.emplace_back("Frames", std::to_string(info.frames));
  capture.channels.resize(tracks);
  for (std::size_t t = 0; t < tracks; ++t) {
    capture.channels[t].name = "track " + std::to_string(t + 1);
    capture.channels[t].samples.reserve(static_cast<std::size_t>(frames));
  }
  std::vector<double> block(static_cast<std::size_t>(kBlockFrames) * tracks);
  sf_count_t got = 0;
  // The count returned is in frames, and the last block may be short. Zero ends the loop at the
  // end of the data and on an error alike, hence the two checks after it.
  while ((got = sf_readf_double(file.get(), block.data(), kBlockFrames)) > 0) {
    for (sf_count_t f = 0; f < got; ++f) {
      for (std::size_t t = 0; t < tracks; ++t) {
        // Frames are interleaved: in stereo, frame 3 of the second track is at 3 * 2 + 1 = 7.
        capture.channels[t].samples.push_back(block[static_cast<std::size_t>(f) * tracks + t]);
      }
    }
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    return Result<Capture>::failure(std::string(name) + ": audio read error after " +
                                    std::to_string(capture.sampleCount()) + " frames (" +
                                    sf_strerror(file.get()) + ")");
  }
  // A capture whose length differs from the header's frame count is refused, not returned
  // shortened.
  if (capture.sampleCount() != frames) {
    return Result<Capture>::failure(std::string(name) + ": expected " + std::to_string(frames) +
                                    " frames, the audio data ends after " +
                                    std::to_string(capture.sampleCount()));
  }
  return capture;
}

}  // namespace

}  // namespace scopedsp::io_detail

namespace scopedsp {

bool audioSupported() noexcept {
  return true;
}

}  // namespace scopedsp
