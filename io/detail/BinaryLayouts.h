// The binary files instruments save: recognition by content and one reader per layout
// (io/Binary*.cpp). Each reader takes the whole file's bytes, checks every length and count
// against them before allocating, and gives a capture in the common shape or a refusal that
// names the file, the layout, the field and the numbers that disagree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/Capture.h"
#include "result/Result.h"

namespace scopedsp::io_detail {

// Which binary layout the first bytes of a file (at least its first 16, when it has them)
// start like; none for every other file. Only the fixed signature is looked at: a file that
// starts like a layout and fails its checks is refused by that layout's reader.
enum class BinaryLayout {
  none,
  cookieRecords,
  waveDesc,
  preambleCurve,
  wfmDimensions,
  valueUnitHeader,
  a5a5Dump
};
BinaryLayout recogniseBinary(std::string_view head) noexcept;

// The capture in bytes, the whole file of the layout recognised; name stands for the file.
// May throw std::bad_alloc.
Result<Capture> readBinaryCapture(BinaryLayout layout, std::string_view bytes,
                                  std::string_view name, const ReadOptions& options);

Result<Capture> readCookieRecords(std::string_view bytes, std::string_view name,
                                  const ReadOptions& options);
Result<Capture> readWaveDesc(std::string_view bytes, std::string_view name,
                             const ReadOptions& options);
Result<Capture> readPreambleCurve(std::string_view bytes, std::string_view name,
                                  const ReadOptions& options);
Result<Capture> readWfmDimensions(std::string_view bytes, std::string_view name,
                                  const ReadOptions& options);
Result<Capture> readValueUnitHeader(std::string_view bytes, std::string_view name,
                                    const ReadOptions& options);
Result<Capture> readA5a5Dump(std::string_view bytes, std::string_view name,
                             const ReadOptions& options);

// "<name>: layout <letter>: <reason>" as a failed result.
Result<Capture> refuseLayout(std::string_view name, std::string_view layout,
                             const std::string& reason);

// Empty when samples doubles (and as many 32-bit codes when withCodes) may be allocated, else
// the refusal's reason (memoryRefusal's).
std::string sampleMemoryRefusal(std::uint64_t samples, bool withCodes, const ReadOptions& options);

// A number as the metadata lists it: the shortest text that reads back to the same double.
std::string fieldText(double value);

}  // namespace scopedsp::io_detail
