// Which binary layout a file starts like, and the helpers every layout's reader shares.
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "detail/BinaryLayouts.h"
#include "detail/ByteCursor.h"
#include "detail/MemoryBudget.h"

namespace scopedsp::io_detail {

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix) noexcept {
  return bytes.substr(0, prefix.size()) == prefix;
}

bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

bool startsWithNoCase(std::string_view bytes, std::string_view prefix) noexcept {
  if (bytes.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = bytes[i];
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != prefix[i]) {
      return false;
    }
  }
  return true;
}

// "WAVEDESC" at 0, or after "#" + digit n + n digits.
bool startsLikeWaveDesc(std::string_view head) noexcept {
  constexpr std::string_view kName = "WAVEDESC";
  if (startsWith(head, kName)) {
    return true;
  }
  if (head.size() < 2 || head[0] != '#' || !isDigit(head[1]) || head[1] == '0') {
    return false;
  }
  const std::size_t digits = static_cast<std::size_t>(head[1] - '0');
  return startsWith(head.substr(std::min(head.size(), 2 + digits)), kName);
}

}  // namespace

BinaryLayout recogniseBinary(std::string_view head) noexcept {
  const ByteCursor bytes(head, ByteOrder::little);
  if (head.size() >= 4 && (startsWith(head, "AG") || startsWith(head, "RG")) && isDigit(head[2]) &&
      isDigit(head[3])) {
    return BinaryLayout::cookieRecords;
  }
  if (startsLikeWaveDesc(head)) {
    return BinaryLayout::waveDesc;
  }
  if (startsWithNoCase(head, ":WFMPRE:") || startsWithNoCase(head, ":WFMP:")) {
    return BinaryLayout::preambleCurve;
  }
  if (head.size() >= 10 && (bytes.u16(0) == 0x0F0F || bytes.u16(0) == 0xF0F0) &&
      startsWith(head.substr(2), ":WFM#")) {
    return BinaryLayout::wfmDimensions;
  }
  if (startsWith(head, std::string_view("\xA5\xA5\x00\x00", 4))) {
    return BinaryLayout::a5a5Dump;
  }
  // No magic: a small revision word (or channel 1's switch) in the first four bytes, which no
  // text and no other layout starts with.
  if (head.size() >= 4 && bytes.u32(0) <= 6) {
    return BinaryLayout::valueUnitHeader;
  }
  return BinaryLayout::none;
}

namespace {

Result<Capture> readLayout(BinaryLayout layout, std::string_view bytes, std::string_view name,
                           const ReadOptions& options) {
  switch (layout) {
    case BinaryLayout::cookieRecords:
      return readCookieRecords(bytes, name, options);
    case BinaryLayout::waveDesc:
      return readWaveDesc(bytes, name, options);
    case BinaryLayout::preambleCurve:
      return readPreambleCurve(bytes, name, options);
    case BinaryLayout::wfmDimensions:
      return readWfmDimensions(bytes, name, options);
    case BinaryLayout::valueUnitHeader:
      return readValueUnitHeader(bytes, name, options);
    case BinaryLayout::a5a5Dump:
      return readA5a5Dump(bytes, name, options);
    case BinaryLayout::none:
      break;
  }
  return Result<Capture>::failure(std::string(name) + ": not a binary layout this library reads");
}

std::string_view letterOf(BinaryLayout layout) noexcept {
  switch (layout) {
    case BinaryLayout::cookieRecords:
      return "P";
    case BinaryLayout::waveDesc:
      return "Q";
    case BinaryLayout::preambleCurve:
      return "R";
    case BinaryLayout::wfmDimensions:
      return "R2";
    case BinaryLayout::valueUnitHeader:
      return "S";
    case BinaryLayout::a5a5Dump:
      return "T";
    case BinaryLayout::none:
      break;
  }
  return "?";
}

// A name or unit from a binary header as a CSV header cell can hold it: bytes outside printable
// ASCII and the delimiters and quotes of text files become '_', blanks around it go.
std::string cellText(const std::string& text) {
  std::string cell;
  for (const char c : text) {
    const bool printable = c >= 0x20 && c < 0x7f;
    cell.push_back(printable && c != ',' && c != ';' && c != '"' ? c : '_');
  }
  const std::size_t first = cell.find_first_not_of(' ');
  return first == std::string::npos ? std::string()
                                    : cell.substr(first, cell.find_last_not_of(' ') - first + 1);
}

void cleanNames(std::vector<Channel>& channels) {
  for (std::size_t k = 0; k < channels.size(); ++k) {
    channels[k].name = cellText(channels[k].name);
    channels[k].unit = cellText(channels[k].unit);
    if (channels[k].name.empty()) {
      channels[k].name = "CH" + std::to_string(k + 1);
    }
  }
}

}  // namespace

Result<Capture> readBinaryCapture(BinaryLayout layout, std::string_view bytes,
                                  std::string_view name, const ReadOptions& options) {
  Result<Capture> capture = readLayout(layout, bytes, name, options);
  if (capture && capture->sampleCount() == 0) {
    return refuseLayout(name, letterOf(layout), "the record holds no samples");
  }
  if (capture && !std::isfinite(capture->startTime)) {
    return refuseLayout(
        name, letterOf(layout),
        "the time of the first sample (" + fieldText(capture->startTime) + ") is not a number");
  }
  if (capture) {
    cleanNames(capture->channels);
    for (Segment& segment : capture->segments) {
      cleanNames(segment.channels);
    }
  }
  if (capture && capture->startTime == 0.0) {
    capture->startTime = 0.0;  // not -0 (from "-x_origin" or "XZERO - PT_OFF * XINCR")
  }
  if (capture && options.sampleInterval > 0.0) {
    capture->sampleInterval = options.sampleInterval;
  }
  return capture;
}

Result<Capture> refuseLayout(std::string_view name, std::string_view layout,
                             const std::string& reason) {
  return Result<Capture>::failure(std::string(name) + ": layout " + std::string(layout) + ": " +
                                  reason);
}

std::string sampleMemoryRefusal(std::uint64_t samples, bool withCodes, const ReadOptions& options) {
  const std::uint64_t perSample = withCodes ? 12 : 8;
  const std::uint64_t bytes = samples > UINT64_MAX / perSample ? UINT64_MAX : samples * perSample;
  return memoryRefusal(bytes, options);
}

std::string fieldText(double value) {
  std::array<char, 32> text{};
  const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), written.ptr);
}

}  // namespace scopedsp::io_detail
