// Layout P: an "AG"/"RG" cookie, two version digits, then waveform records, each a header and
// its data buffers (float32 values, or one byte per point for a digital line).
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "detail/BinaryCodes.h"
#include "detail/BinaryLayouts.h"
#include "detail/ByteCursor.h"

namespace scopedsp::io_detail {

namespace {

constexpr std::string_view kLayout = "P";
constexpr std::uint32_t kMinWaveformHeader = 140;

// One waveform record's header fields and where its buffers are.
struct Record {
  std::uint32_t type = 0;
  std::uint32_t buffers = 0;
  std::uint32_t points = 0;
  double xIncrement = 0.0;
  double xOrigin = 0.0;
  std::uint32_t xUnits = 0;
  std::uint32_t yUnits = 0;
  std::string label;
  double timeTag = 0.0;
  std::uint32_t segmentIndex = 0;
};

const char* unitName(std::uint32_t code) noexcept {
  switch (code) {
    case 1:
      return "V";
    case 2:
      return "s";
    case 4:
      return "A";
    case 5:
      return "dB";
    case 6:
      return "Hz";
    default:
      return "";
  }
}

const char* bufferRole(std::uint16_t type) noexcept {
  return type == 2 ? " max" : type == 3 ? " min" : "";
}

// The file's shape, read as the records are walked.
struct Walk {
  const ByteCursor& file;
  bool wideSizes;
  std::uint64_t position;
  Capture& capture;
  std::vector<Record> records;
  std::vector<std::size_t> recordOfChannel;
};

Record readRecordHeader(const ByteCursor& file, std::uint64_t at) {
  Record record;
  record.type = file.u32(at + 4);
  record.buffers = file.u32(at + 8);
  record.points = file.u32(at + 12);
  record.xIncrement = file.f64(at + 32);
  record.xOrigin = file.f64(at + 40);
  record.xUnits = file.u32(at + 48);
  record.yUnits = file.u32(at + 52);
  record.label = file.text(at + 112, 16);
  record.timeTag = file.f64(at + 128);
  record.segmentIndex = file.u32(at + 136);
  return record;
}

void listRecord(Capture& capture, std::size_t number, const Record& record, const ByteCursor& file,
                std::uint64_t at) {
  const std::string prefix = "record " + std::to_string(number) + " ";
  auto add = [&](const char* key, std::string value) {
    capture.metadata.emplace_back(prefix + key, std::move(value));
  };
  add("waveform type", std::to_string(record.type));
  add("buffers", std::to_string(record.buffers));
  add("points", std::to_string(record.points));
  add("count", std::to_string(file.u32(at + 16)));
  add("x display range", fieldText(file.f32(at + 20)));
  add("x display origin", fieldText(file.f64(at + 24)));
  add("x increment", fieldText(record.xIncrement));
  add("x origin", fieldText(record.xOrigin));
  add("x units", std::to_string(record.xUnits));
  add("y units", std::to_string(record.yUnits));
  add("date", file.text(at + 56, 16));
  add("time", file.text(at + 72, 16));
  add("frame", file.text(at + 88, 24));
  add("label", record.label);
  add("time tag", fieldText(record.timeTag));
  add("segment index", std::to_string(record.segmentIndex));
}

// Reads one data buffer at walk.position into a channel of the record (or skips a non-analog
// buffer it does not convert, with a warning); empty on success, else the refusal's reason.
std::string readBuffer(Walk& walk, const Record& record, std::size_t number,
                       const ReadOptions& options) {
  const ByteCursor& file = walk.file;
  const std::uint64_t at = walk.position;
  const std::uint32_t minimum = walk.wideSizes ? 16 : 12;
  if (!file.fits(at, minimum)) {
    return "record " + std::to_string(number) + " data header needs " + std::to_string(minimum) +
           " bytes at byte " + std::to_string(at) + ", file has " + std::to_string(file.size());
  }
  const std::uint32_t headerSize = file.u32(at);
  const std::uint16_t type = file.u16(at + 4);
  const std::uint16_t width = file.u16(at + 6);
  const std::uint64_t size = walk.wideSizes ? file.u64(at + 8) : file.u32(at + 8);
  if (headerSize < minimum || !file.fits(at, headerSize)) {
    return "record " + std::to_string(number) + " data header size " + std::to_string(headerSize) +
           " at byte " + std::to_string(at) + ", file has " + std::to_string(file.size());
  }
  const std::uint64_t data = at + headerSize;
  if (!file.fits(data, size)) {
    return "record " + std::to_string(number) + " buffer of " + std::to_string(size) +
           " bytes at byte " + std::to_string(data) + " runs past the end, file has " +
           std::to_string(file.size());
  }
  if (width == 0 || size % width != 0 || size / width != record.points) {
    return "record " + std::to_string(number) + " buffer of " + std::to_string(size) +
           " bytes at " + std::to_string(width) + " bytes per point holds " +
           (width == 0 ? std::string("no points") : std::to_string(size / width) + " points") +
           ", header says " + std::to_string(record.points);
  }
  walk.position = data + size;
  const bool analog = type >= 1 && type <= 3 && width == 4;
  const bool digital = type == 6 && width == 1;
  if (!analog && !digital) {
    walk.capture.warnings.push_back("record " + std::to_string(number) + " buffer type " +
                                    std::to_string(type) + " (" + std::to_string(width) +
                                    " bytes per point) is not analog and is left out");
    return {};
  }
  std::string refusal = sampleMemoryRefusal(record.points, digital, options);
  if (!refusal.empty()) {
    return refusal;
  }
  Channel channel;
  channel.name =
      (record.label.empty() ? "CH" + std::to_string(number) : record.label) + bufferRole(type);
  channel.unit = digital ? "" : unitName(record.yUnits);
  channel.digital = digital;
  decodeSamples(file.bytes().substr(data, size), record.points,
                digital ? StoredType::u8 : StoredType::f32, ByteOrder::little, channel);
  walk.capture.channels.push_back(std::move(channel));
  walk.recordOfChannel.push_back(walk.records.size());
  return {};
}

// Walks the N records from walk.position; empty on success, else the refusal's reason.
std::string readRecords(Walk& walk, std::uint32_t count, const ReadOptions& options) {
  const ByteCursor& file = walk.file;
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::size_t number = index + 1;
    const std::uint64_t at = walk.position;
    if (!file.fits(at, kMinWaveformHeader)) {
      return "record " + std::to_string(number) + " header needs " +
             std::to_string(kMinWaveformHeader) + " bytes at byte " + std::to_string(at) +
             ", file has " + std::to_string(file.size());
    }
    const std::uint32_t headerSize = file.u32(at);
    if (headerSize < kMinWaveformHeader || !file.fits(at, headerSize)) {
      return "record " + std::to_string(number) + " header size " + std::to_string(headerSize) +
             " at byte " + std::to_string(at) + ", file has " + std::to_string(file.size());
    }
    const Record record = readRecordHeader(file, at);
    listRecord(walk.capture, number, record, file, at);
    walk.position = at + headerSize;
    for (std::uint32_t buffer = 0; buffer < record.buffers; ++buffer) {
      std::string refusal = readBuffer(walk, record, number, options);
      if (!refusal.empty()) {
        return refusal;
      }
    }
    walk.records.push_back(record);
  }
  if (walk.position != file.size()) {
    return std::to_string(count) + " records end at byte " + std::to_string(walk.position) +
           ", file has " + std::to_string(file.size());
  }
  return {};
}

// Saved segments: the same label recurs, each occurrence a segment (its time tag the trigger
// time). Moves the channels of the second and later occurrences into capture.segments; false
// (nothing moved) when the occurrences do not form whole segments of the same channels.
bool gatherSegments(Walk& walk) {
  Capture& capture = walk.capture;
  std::map<std::string, std::size_t> seen;
  std::vector<std::size_t> segmentOf(capture.channels.size());
  std::size_t segments = 1;
  for (std::size_t i = 0; i < capture.channels.size(); ++i) {
    segmentOf[i] = seen[capture.channels[i].name]++;
    segments = std::max(segments, segmentOf[i] + 1);
  }
  if (segments == 1 || capture.channels.size() % segments != 0) {
    return false;
  }
  std::vector<Segment> gathered(segments);
  for (std::size_t i = 0; i < capture.channels.size(); ++i) {
    const Record& record = walk.records[walk.recordOfChannel[i]];
    Segment& segment = gathered[segmentOf[i]];
    if (segment.channels.empty()) {
      segment.startTime = record.xOrigin;
      segment.triggerTime = record.timeTag;
      segment.hasTriggerTime = true;
    }
    segment.channels.push_back(capture.channels[i]);
  }
  for (const Segment& segment : gathered) {
    if (segment.channels.size() != gathered.front().channels.size()) {
      return false;
    }
  }
  capture.channels = gathered.front().channels;
  capture.segments = std::move(gathered);
  return true;
}

// Interval, start, x unit and the checks across records; empty on success.
std::string settleTimeBase(Walk& walk, bool negatedOrigin) {
  Capture& capture = walk.capture;
  if (capture.channels.empty()) {
    return "no analog or digital record among " + std::to_string(walk.records.size());
  }
  const Record& first = walk.records[walk.recordOfChannel.front()];
  for (std::size_t i = 1; i < capture.channels.size(); ++i) {
    const Record& other = walk.records[walk.recordOfChannel[i]];
    if (other.points != first.points) {
      return "records differ in length: " + std::to_string(first.points) + " and " +
             std::to_string(other.points) + " points";
    }
  }
  capture.sampleInterval = first.xIncrement;
  capture.startTime = negatedOrigin ? -first.xOrigin : first.xOrigin;
  capture.xUnit = first.xUnits == 6 ? "Hz" : "s";
  if (!(std::isfinite(first.xIncrement) && first.xIncrement > 0.0)) {
    return "x increment " + fieldText(first.xIncrement) + " is not a positive number";
  }
  bool segmented = false;
  if (!negatedOrigin) {
    segmented = gatherSegments(walk);
  }
  for (const Record& other : walk.records) {
    if (!segmented && (other.xIncrement != first.xIncrement || other.xOrigin != first.xOrigin)) {
      capture.warnings.push_back(
          "records differ in x increment or x origin; the first record's time base is used");
      break;
    }
  }
  if (negatedOrigin) {
    capture.warnings.push_back(
        "an \"RG\" file stores the pre-trigger length as a positive x origin: the first sample "
        "is taken at minus it (" +
        fieldText(capture.startTime) + " s)");
  }
  return {};
}

}  // namespace

Result<Capture> readCookieRecords(std::string_view bytes, std::string_view name,
                                  const ReadOptions& options) {
  const ByteCursor file(bytes, ByteOrder::little);
  const std::string version(bytes.substr(2, 2));
  const bool known = version == "01" || version == "10" || version == "03";
  if (!known) {
    return refuseLayout(name, kLayout, "version \"" + version + "\" is not 01, 03 or 10");
  }
  const bool wide = version == "03";
  const std::uint64_t headerSize = wide ? 16 : 12;
  if (!file.fits(0, headerSize)) {
    return refuseLayout(name, kLayout,
                        "file header needs " + std::to_string(headerSize) + " bytes, file has " +
                            std::to_string(bytes.size()));
  }
  Capture capture;
  capture.layout = "binary-cookie-records";
  const std::uint64_t sizeField = wide ? file.u64(4) : file.u32(4);
  const std::uint32_t count = file.u32(wide ? 12 : 8);
  capture.metadata.emplace_back("cookie", std::string(bytes.substr(0, 2)));
  capture.metadata.emplace_back("version", version);
  capture.metadata.emplace_back("file size", std::to_string(sizeField));
  capture.metadata.emplace_back("records", std::to_string(count));
  Walk walk{file, wide, headerSize, capture, {}, {}};
  std::string refusal = readRecords(walk, count, options);
  if (refusal.empty()) {
    refusal = settleTimeBase(walk, bytes.substr(0, 2) == "RG");
  }
  if (!refusal.empty()) {
    return refuseLayout(name, kLayout, refusal);
  }
  if (sizeField != bytes.size()) {
    capture.warnings.push_back("the file size field says " + std::to_string(sizeField) +
                               " bytes, the file has " + std::to_string(bytes.size()) +
                               " (its records are consistent and are read)");
  }
  for (const Channel& channel : capture.channels) {
    for (double value : channel.samples) {
      if (!std::isfinite(value)) {
        capture.warnings.push_back("channel " + channel.name +
                                   " holds inf or nan values (kept as stored)");
        break;
      }
    }
  }
  return capture;
}

}  // namespace scopedsp::io_detail
