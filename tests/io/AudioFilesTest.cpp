// Audio recordings: files written by libsndfile in every container and encoding the reader
// names, read back at full scale 1.0; a WAV file put together byte by byte; a broken one.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "io/Capture.h"

namespace {

// One row of the table below. A bits value above 0 makes both helpers work in integer codes, while
// 0 makes them work in doubles. Whether a float row has single or double precision is read from
// its format, and layout is the name the reader must report.
struct AudioCase {
  const char* label;
  int format;
  int bits;  // integer bits, or 0 for float encodings
  const char* layout;
};

constexpr int kRate = 48000;
constexpr std::size_t kFrames = 3000;
constexpr int kTracks = 2;

// Frames of two tracks: every integer code of the width at the ends and random ones between,
// or random floats of the encoding's precision.
std::vector<double> expectedSamples(int bits, bool singlePrecision, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::vector<double> values(kFrames * kTracks);
  if (bits > 0) {
    // For 8 bits full is 128, so codes run from -128 to 127 and values from -1.0 to 0.9921875. At
    // 32 bits full is 2^31, which a 32-bit int cannot hold.
    const std::int64_t full = std::int64_t{1} << (bits - 1);
    std::uniform_int_distribution<std::int64_t> code(-full, full - 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Both ends of the range land in frame 0, the lowest code in the first track and the highest
      // in the second.
      const std::int64_t q = i == 0 ? -full : i == 1 ? full - 1 : code(engine);
      // Dividing a code of at most 32 bits by a power of two is exact, so the test can compare
      // with ==.
      values[i] = static_cast<double>(q) / static_cast<double>(full);
    }
  } else {
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (double& v : values) {
      // Rounding to float first gives values a single-precision file can hold exactly; an
      // unrounded double would come back changed.
      v = singlePrecision ? static_cast<double>(static_cast<float>(uniform(engine)))
                          : uniform(engine);
    }
  }
  return values;
}

void writeAudio(const std::filesystem::path& path, const AudioCase& c,
                const std::vector<double>& interleaved) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = kTracks;
  info.format = c.format;
  ASSERT_TRUE(sf_format_check(&info)) << c.label;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  if (c.bits > 0) {
    // Integer codes as libsndfile's 32-bit integers: code << (32 - bits).
    std::vector<int> codes(interleaved.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
      // Undoes the division of expectedSamples exactly: at 8 bits -1.0 * 128 is -128, so the cast
      // below has no fraction to cut off.
      const double scaled = interleaved[i] * std::ldexp(1.0, c.bits - 1);
      // Multiplied rather than shifted, because a left shift of a negative number is undefined
      // before C++20. The lowest 8-bit code gives -128 * 2^24 = -2^31, which just fits a 32-bit
      // int.
      codes[i] =
          static_cast<int>(static_cast<std::int64_t>(scaled) * (std::int64_t{1} << (32 - c.bits)));
    }
    EXPECT_EQ(sf_writef_int(file, codes.data(), kFrames), static_cast<sf_count_t>(kFrames));
  } else {
    EXPECT_EQ(sf_writef_double(file, interleaved.data(), kFrames),
              static_cast<sf_count_t>(kFrames));
  }
  // Closing completes the header and flushes the data, so it has to come before the read.
  sf_close(file);
}

TEST(AudioFiles, EveryContainerAndEncodingReadsAtFullScale) {
  const AudioCase cases[] = {
      {"WAV unsigned 8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8, "audio-wav"},
      {"WAV 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, "audio-wav"},
      {"WAV 24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, "audio-wav"},
      {"WAV 32-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32, "audio-wav"},
      {"WAV float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, "audio-wav"},
      {"WAV double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 0, "audio-wav"},
      {"WAV extensible 24-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 24, "audio-wav"},
      {"WAV extensible float", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 0, "audio-wav"},
      {"RF64 16-bit", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 16, "audio-rf64"},
      {"RF64 double", SF_FORMAT_RF64 | SF_FORMAT_DOUBLE, 0, "audio-rf64"},
      {"W64 24-bit", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 24, "audio-w64"},
      {"W64 float", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 0, "audio-w64"},
      {"AIFF signed 8-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 8, "audio-aiff"},
      {"AIFF 16-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16, "audio-aiff"},
      {"AIFF 32-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 32, "audio-aiff"},
      {"AIFF float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0, "audio-aiff"},
      {"FLAC 8-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 8, "audio-flac"},
      {"FLAC 16-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, "audio-flac"},
      {"FLAC 24-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24, "audio-flac"},
  };
  ASSERT_TRUE(scopedsp::audioSupported());
  test_files::TemporaryDirectory directory;
  std::uint64_t seed = 1;
  for (const AudioCase& c : cases) {
    SCOPED_TRACE(c.label);
    const bool single = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    // The cases share one path, so a new seed for each keeps a file left by the case before from
    // passing. The shared name also means the layout can only come from the contents.
    const std::vector<double> interleaved = expectedSamples(c.bits, single, seed++);
    const auto path = directory / "tone.audio";
    writeAudio(path, c, interleaved);
    const auto capture = scopedsp::readCapture(path);
    ASSERT_TRUE(capture) << capture.reason();
    EXPECT_EQ(capture->layout, c.layout);
    EXPECT_EQ(capture->sampleInterval, 1.0 / kRate);
    EXPECT_EQ(capture->startTime, 0.0);
    ASSERT_EQ(capture->channels.size(), static_cast<std::size_t>(kTracks));
    ASSERT_EQ(capture->sampleCount(), kFrames);
    for (std::size_t t = 0; t < kTracks; ++t) {
      EXPECT_EQ(capture->channels[t].name, "track " + std::to_string(t + 1));
      EXPECT_EQ(capture->channels[t].unit, "");
      for (std::size_t f = 0; f < kFrames; ++f) {
        // Frame f of track t sits at f * 2 + t. ASSERT stops at the first wrong sample instead of
        // listing thousands.
        ASSERT_EQ(capture->channels[t].samples[f], interleaved[f * kTracks + t])
            << "track " << t << ", frame " << f;
      }
    }
    EXPECT_EQ(capture->metadata.front(),
              (std::pair<std::string, std::string>("Sample rate", std::to_string(kRate))));
  }
}

TEST(AudioFiles, BrokenAudioFileIsAnError) {
  test_files::TemporaryDirectory directory;
  const auto path = directory / "broken.wav";
  // The explicit length keeps the zero bytes, the first of which would otherwise end the string.
  // The text starts like a WAV file but has no format or data chunk.
  test_files::writeFile(path, std::string("RIFF\x10\0\0\0WAVEjunkjunk", 20));
  const auto capture = scopedsp::readCapture(path);
  ASSERT_FALSE(capture);
  // Searching back from position 0 can match only at the start, so the detail inside the
  // parentheses is left open.
  EXPECT_EQ(capture.reason().rfind(path.string() + ": not a readable audio file (", 0), 0u)
      << capture.reason();
}

}  // namespace
