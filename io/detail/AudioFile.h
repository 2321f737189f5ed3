// Audio recordings as captures: one channel per track, full scale 1.0.
#pragma once

#include <filesystem>
#include <string_view>

#include "io/Capture.h"
#include "result/Result.h"

namespace scopedsp::io_detail {

// True when bytes (the first bytes of a file) start with the signature of an audio container
// this library reads: "RIFF"/"RIFX"+"WAVE", "RF64", "riff" (W64), "FORM"+"AIFF"/"AIFC", "fLaC".
bool hasAudioSignature(std::string_view bytes) noexcept;

// The tracks of the audio file at path; name stands for it in failures. Integer samples are
// divided by their full scale (2^(bits-1)), float samples are kept as stored. Builds without
// audio support fail with "<name>: built without audio support". May throw std::bad_alloc.
Result<Capture> readAudioFile(const std::filesystem::path& path, std::string_view name,
                              const ReadOptions& options);

// The same for an audio file held in memory (bytes is the whole file).
Result<Capture> readAudioBytes(std::string_view bytes, std::string_view name,
                               const ReadOptions& options);

}  // namespace scopedsp::io_detail
