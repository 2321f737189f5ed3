// A capture as a WAV file of 32-bit float samples, one track per channel.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "io/Capture.h"
#include "result/Result.h"

namespace scopedsp::convert {

// The whole sample rate of a capture in hertz (1 / sampleInterval), or why a WAV file cannot
// state it: its rate field is a 32-bit whole number of hertz, so a rate that is not a whole
// number (to 1e-9 of itself) or is above 2^32 - 1 is refused.
Result<std::uint32_t> wavSampleRate(const Capture& capture);

// Writes channels (the capture's first segment, or the given channels of one segment) to path
// as RIFF/WAVE with format 3 (IEEE float), 32 bits, one track per channel, each value rounded
// to the nearest float (values beyond the float range become infinities). Gives the frames
// written; fails with the reason (rate not whole, data beyond 4 GiB, file not writable).
Result<std::size_t> writeWavFloat(const std::vector<Channel>& channels, std::uint32_t rate,
                                  const std::filesystem::path& path);

}  // namespace scopedsp::convert
