// A 16-bit WAV file put together byte by byte: read at full scale 1.0 where the build has audio
// support, and refused with a clear reason where it has not.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "io/Capture.h"

namespace {

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xff);
  }
}

// RIFF "WAVE" with a "fmt " chunk (PCM, one track, 8000 Hz, 16 bits) and a "data" chunk.
std::string monoWav(const std::vector<std::int16_t>& samples) {
  std::string data;
  for (const std::int16_t s : samples) {
    appendLittleEndian(data, static_cast<std::uint16_t>(s), 2);
  }
  std::string file = "RIFF";
  appendLittleEndian(file, static_cast<std::uint32_t>(36 + data.size()), 4);
  file += "WAVEfmt ";
  appendLittleEndian(file, 16, 4);
  appendLittleEndian(file, 1, 2);         // PCM
  appendLittleEndian(file, 1, 2);         // one track
  appendLittleEndian(file, 8000, 4);      // frames per second
  appendLittleEndian(file, 8000 * 2, 4);  // bytes per second
  appendLittleEndian(file, 2, 2);         // bytes per frame
  appendLittleEndian(file, 16, 2);        // bits per sample
  file += "data";
  appendLittleEndian(file, static_cast<std::uint32_t>(data.size()), 4);
  return file + data;
}

TEST(HandMadeWav, ReadsAtFullScaleOrSaysAudioIsMissing) {
  const std::vector<std::int16_t> codes = {0, 1, -1, 16384, -16384, 32767, -32768};
  test_files::TemporaryDirectory directory;
  const auto path = directory / "codes.wav";
  test_files::writeFile(path, monoWav(codes));
  const auto capture = scopedsp::readCapture(path);
  if (!scopedsp::audioSupported()) {
    ASSERT_FALSE(capture);
    EXPECT_EQ(capture.reason(), path.string() + ": built without audio support");
    return;
  }
  ASSERT_TRUE(capture) << capture.reason();
  EXPECT_EQ(capture->layout, "audio-wav");
  EXPECT_EQ(capture->sampleInterval, 1.0 / 8000);
  ASSERT_EQ(capture->channels.size(), 1u);
  const std::vector<double> expected = {0.0,  1.0 / 32768,     -1.0 / 32768, 0.5,
                                        -0.5, 32767.0 / 32768, -1.0};
  EXPECT_EQ(capture->channels[0].samples, expected);
}

}  // namespace
