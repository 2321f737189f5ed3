/*
 * Defines the same functions as io/AudioFile.cpp for a build without libsndfile, so a program
 * links one or the other: both readers fail without touching their input, and audioSupported
 * answers false.
 */
#include <string>

#include "detail/AudioFile.h"

namespace scopedsp::io_detail {

Result<Capture> readAudioFile(const std::filesystem::path&, std::string_view name,
                              const ReadOptions&) {
  return Result<Capture>::failure(std::string(name) + ": built without audio support");
}

Result<Capture> readAudioBytes(std::string_view, std::string_view name, const ReadOptions&) {
  return Result<Capture>::failure(std::string(name) + ": built without audio support");
}

}  // namespace scopedsp::io_detail

namespace scopedsp {

bool audioSupported() noexcept {
  return false;
}

}  // namespace scopedsp
