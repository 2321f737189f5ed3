// Layout Q: a 346-byte "WAVEDESC" descriptor (template version _2_3), optionally after a "#n"
// definite-length prefix, then user text, trigger times, RIS times and the data arrays of i8 or
// i16 codes in the descriptor's byte order. Sequence files hold several segments.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "detail/BinaryCodes.h"
#include "detail/BinaryLayouts.h"
#include "detail/ByteCursor.h"

namespace scopedsp::io_detail {

namespace {

// Decodes a descriptor-led waveform into a Capture, with one Segment per sweep when the file holds
// several. readWaveDesc skips the optional prefix and places a cursor at the descriptor, so field
// positions do not depend on the prefix. checkDescriptor must run first because it sets the
// cursor's byte order, which the later multi-byte reads rely on. checkBlocks then proves that the
// block lengths fit the file, and readSegments uses the positions derived from them. Each helper
// returns an empty string or a reason, and the first reason refuses the file.
constexpr std::string_view kLayout = "Q";
constexpr std::int64_t kDescriptorBytes = 346;

// Where the descriptor starts and how many bytes the prefix says follow it (-1: no prefix).
struct Prefix {
  std::size_t base = 0;
  std::int64_t count = -1;
};

// The digit after '#' says how many count digits follow: "#3346" gives digits = 3, a base of 5 and
// a count of 346. Without a '#' the defaults stand, a base of 0 and a count of -1.
Prefix readPrefix(std::string_view bytes) {
  Prefix prefix;
  if (bytes.empty() || bytes[0] != '#') {
    return prefix;
  }
  const std::size_t digits = static_cast<std::size_t>(bytes[1] - '0');
  prefix.base = 2 + digits;
  prefix.count = 0;
  for (std::size_t i = 2; i < prefix.base; ++i) {
    const char c = bytes[i];
    // -2 marks a non-digit and is kept apart from -1, so the caller can tell a broken prefix from
    // an absent one.
    prefix.count = c >= '0' && c <= '9' ? prefix.count * 10 + (c - '0') : -2;
    if (prefix.count < 0) {
      break;
    }
  }
  return prefix;
}

// The descriptor's block lengths, in file order.
struct Blocks {
  std::int64_t descriptor, userText, triggerTimes, risTimes, firstArray, secondArray;
};

// Checks each block against the bytes after the descriptor start; empty when all fit, else why.
std::string checkBlocks(const Blocks& blocks, std::size_t base, std::size_t fileSize,
                        std::int64_t& end) {
  // The order must match the file, because the name reported is that of the first block that runs
  // past the end.
  const std::pair<const char*, std::int64_t> order[] = {
      {"descriptor", blocks.descriptor},           {"user text", blocks.userText},
      {"trigger-time array", blocks.triggerTimes}, {"RIS time array", blocks.risTimes},
      {"first data array", blocks.firstArray},     {"second data array", blocks.secondArray}};
  // Positions here count from the start of the file, prefix included, unlike triggerAt and dataAt,
  // which count from the descriptor. With base 11, a 346-byte descriptor and a 1000-byte first
  // array, end finishes at 1357.
  end = static_cast<std::int64_t>(base);
  for (const auto& [field, length] : order) {
    // A negative length would move end backwards and let a later block seem to fit.
    if (length < 0) {
      return std::string(field) + " length " + std::to_string(length) + " is negative";
    }
    // Six 32-bit lengths added in 64 bits cannot overflow.
    end += length;
    if (end > static_cast<std::int64_t>(fileSize)) {
      return std::string(field) + " needs " + std::to_string(end) + " bytes, file has " +
             std::to_string(fileSize);
    }
  }
  return {};
}

// Reads in the cursor's current byte order, so it has to follow a successful checkDescriptor. The
// positions are fixed and lie within the 346 bytes that the caller has already tested for.
void listFields(Capture& capture, const ByteCursor& d) {
  auto add = [&](const char* key, std::string value) {
    capture.metadata.emplace_back(key, std::move(value));
  };
  add("TEMPLATE_NAME", d.text(16, 16));
  add("COMM_TYPE", std::to_string(d.u16(32)));
  add("COMM_ORDER", std::to_string(d.u16(34)));
  add("INSTRUMENT_NAME", d.text(76, 16));
  add("INSTRUMENT_NUMBER", std::to_string(d.i32(92)));
  add("TRACE_LABEL", d.text(96, 16));
  add("WAVE_ARRAY_COUNT", std::to_string(d.i32(116)));
  add("FIRST_VALID_PNT", std::to_string(d.i32(124)));
  add("LAST_VALID_PNT", std::to_string(d.i32(128)));
  add("SPARSING_FACTOR", std::to_string(d.i32(136)));
  add("SUBARRAY_COUNT", std::to_string(d.i32(144)));
  add("SWEEPS_PER_ACQ", std::to_string(d.i32(148)));
  add("VERTICAL_GAIN", fieldText(d.f32(156)));
  add("VERTICAL_OFFSET", fieldText(d.f32(160)));
  add("MAX_VALUE", fieldText(d.f32(164)));
  add("MIN_VALUE", fieldText(d.f32(168)));
  add("NOMINAL_BITS", std::to_string(d.i16(172)));
  add("HORIZ_INTERVAL", fieldText(d.f32(176)));
  add("HORIZ_OFFSET", fieldText(d.f64(180)));
  add("VERTUNIT", d.text(196, 48));
  add("HORUNIT", d.text(244, 48));
  add("ACQ_DURATION", fieldText(d.f32(312)));
  add("RECORD_TYPE", std::to_string(d.u16(316)));
  add("PROCESSING_DONE", std::to_string(d.u16(318)));
  add("TIMEBASE", std::to_string(d.u16(324)));
  add("VERT_COUPLING", std::to_string(d.u16(326)));
  add("PROBE_ATT", fieldText(d.f32(328)));
  add("FIXED_VERT_GAIN", std::to_string(d.u16(332)));
  add("BANDWIDTH_LIMIT", std::to_string(d.u16(334)));
  add("WAVE_SOURCE", std::to_string(d.u16(344)));
}

// The template, byte order and code type; empty when the descriptor is one this reader reads.
std::string checkDescriptor(ByteCursor& d) {
  const std::string templateName = d.text(16, 16);
  if (templateName.size() < 4 || templateName.substr(templateName.size() - 4) != "_2_3") {
    return "template \"" + templateName + "\" is not a _2_3 descriptor";
  }
  // Can be read before the byte order is known: 0 has the same bytes in either order, and a
  // little-endian file stores its 1 in the order the cursor starts with.
  const std::uint16_t order = d.u16(34);
  if (order > 1) {
    return "COMM_ORDER " + std::to_string(order) + " is not 0 (big-endian) or 1 (little-endian)";
  }
  // Has to come before the next read: a big-endian COMM_TYPE of 1 would come out as 256 in
  // little-endian order and be refused.
  d.setOrder(order == 1 ? ByteOrder::little : ByteOrder::big);
  if (d.u16(32) > 1) {
    return "COMM_TYPE " + std::to_string(d.u16(32)) + " is not 0 (8-bit) or 1 (16-bit)";
  }
  // A longer descriptor is accepted, as the blocks after it are located by this stated length. A
  // shorter one would make them overlap the fixed fields.
  if (d.i32(36) < kDescriptorBytes) {
    return "descriptor length " + std::to_string(d.i32(36)) + " is less than " +
           std::to_string(kDescriptorBytes);
  }
  const std::uint16_t recordType = d.u16(316);
  if (recordType != 0) {
    return "record type " + std::to_string(recordType) + " is not a single sweep (0)";
  }
  return {};
}

// The segments' codes into capture: one channel per segment, segment 1 also in channels.
std::string readSegments(Capture& capture, const ByteCursor& d, std::int64_t triggerAt,
                         std::int64_t dataAt, const ReadOptions& options) {
  const std::int64_t total = d.i32(116);
  // A count of 0 or less is taken as one segment, which also keeps the divisions below away from
  // zero.
  const std::int64_t segments = d.i32(144) <= 0 ? 1 : d.i32(144);
  const StoredType type = d.u16(32) == 1 ? StoredType::i16 : StoredType::i8;
  const std::int64_t width = d.u16(32) == 1 ? 2 : 1;
  if (total <= 0) {
    return "WAVE_ARRAY_COUNT " + std::to_string(total) + " holds no samples";
  }
  // Ties the sample count to the array length that checkBlocks has tested, so the slices taken
  // below stay inside the file. 1000 samples of 16 bits must come with a length of 2000.
  if (d.i32(60) != total * width) {
    return "first data array length " + std::to_string(d.i32(60)) + " is not WAVE_ARRAY_COUNT " +
           std::to_string(total) + " x " + std::to_string(width) + " bytes";
  }
  if (total % segments != 0) {
    return "WAVE_ARRAY_COUNT " + std::to_string(total) + " is not divisible by SUBARRAY_COUNT " +
           std::to_string(segments);
  }
  // Several segments need one 16-byte entry each, so 3 segments take 48 bytes. A single segment
  // does not use the array, and its length is not compared.
  if (segments > 1 && d.i32(48) != 16 * segments) {
    return "trigger-time array length " + std::to_string(d.i32(48)) + " is not 16 x " +
           std::to_string(segments) + " segments";
  }
  // The first segment of several is held twice (in channels and in segments).
  const std::int64_t held = total + (segments > 1 ? total / segments : 0);
  std::string refusal = sampleMemoryRefusal(static_cast<std::uint64_t>(held), true, options);
  if (!refusal.empty()) {
    return refusal;
  }
  const std::size_t length = static_cast<std::size_t>(total / segments);
  // Holds the name, unit and scale that the segments share; the loop copies it and adds the
  // samples.
  Channel model;
  const std::string label = d.text(96, 16);
  // WAVE_SOURCE counts from 0, so an unlabelled trace with source 0 is named C1.
  model.name = label.empty() ? "C" + std::to_string(d.u16(344) + 1) : label;
  model.unit = d.text(196, 48);
  model.scale.gain = static_cast<double>(d.f32(156));
  // The descriptor's offset is to be subtracted, hence the minus sign. The fields list below keeps
  // the value as stored.
  model.scale.offset = -static_cast<double>(d.f32(160));
  model.scale.fields = {{"VERTICAL_GAIN", fieldText(d.f32(156))},
                        {"VERTICAL_OFFSET", fieldText(d.f32(160))}};
  for (std::int64_t k = 0; k < segments; ++k) {
    Segment segment;
    // An entry holds the trigger time first and the time of the first sample 8 bytes later. A lone
    // segment takes HORIZ_OFFSET instead, and hasTriggerTime marks its 0.0 as a filler, not a
    // measurement.
    segment.startTime = segments > 1 ? d.f64(triggerAt + 16 * k + 8) : d.f64(180);
    segment.triggerTime = segments > 1 ? d.f64(triggerAt + 16 * k) : 0.0;
    segment.hasTriggerTime = segments > 1;
    Channel channel = model;
    // Segments lie back to back. With dataAt at 378 and 500 16-bit samples per segment, the second
    // starts at 378 + 1000 = 1378.
    const std::size_t first = static_cast<std::size_t>(dataAt + k * length * width);
    decodeSamples(d.bytes().substr(first, length * width), length, type, d.order(), channel);
    segment.channels.push_back(std::move(channel));
    capture.segments.push_back(std::move(segment));
  }
  // One segment is the capture's channels (moved); of several, the first is copied there.
  capture.channels = segments == 1 ? std::move(capture.segments.front().channels)
                                   : capture.segments.front().channels;
  // Moving the channels out left the segment itself in place, so its start time is still readable;
  // the clear below has to wait until after this.
  capture.startTime = capture.segments.front().startTime;
  if (segments == 1) {
    capture.segments.clear();
  }
  return {};
}

}  // namespace

Result<Capture> readWaveDesc(std::string_view bytes, std::string_view name,
                             const ReadOptions& options) {
  const Prefix prefix = readPrefix(bytes);
  // Must be tested before the cursor is built, since the base of a broken prefix says nothing
  // about where the descriptor is.
  if (prefix.count == -2) {
    return refuseLayout(name, kLayout, "the block prefix count has a non-digit");
  }
  ByteCursor d(bytes.substr(prefix.base), ByteOrder::little);
  if (!d.fits(0, kDescriptorBytes)) {
    return refuseLayout(name, kLayout,
                        "descriptor needs " + std::to_string(prefix.base + kDescriptorBytes) +
                            " bytes, file has " + std::to_string(bytes.size()));
  }
  std::string refusal = checkDescriptor(d);
  // Read after checkDescriptor so that the lengths use the file's byte order. If it refused, they
  // are not used to locate data.
  const Blocks blocks{d.i32(36), d.i32(40), d.i32(48), d.i32(52), d.i32(60), d.i32(64)};
  std::int64_t end = 0;
  if (refusal.empty()) {
    refusal = checkBlocks(blocks, prefix.base, bytes.size(), end);
  }
  const std::int64_t present = static_cast<std::int64_t>(d.size());
  // A prefix that promises more than is there means a truncated file and is refused; one that
  // promises less leads to a warning further down.
  if (refusal.empty() && prefix.count > present) {
    refusal = "the block prefix says " + std::to_string(prefix.count) + " bytes, " +
              std::to_string(present) + " follow it";
  }
  Capture capture;
  capture.layout = "binary-wavedesc";
  // These positions count from the descriptor, as the cursor does. The RIS times are stepped over,
  // not read.
  const std::int64_t triggerAt = blocks.descriptor + blocks.userText;
  const std::int64_t dataAt = triggerAt + blocks.triggerTimes + blocks.risTimes;
  if (refusal.empty()) {
    listFields(capture, d);
    refusal = readSegments(capture, d, triggerAt, dataAt, options);
  }
  if (!refusal.empty()) {
    return refuseLayout(name, kLayout, refusal);
  }
  capture.sampleInterval = static_cast<double>(d.f32(176));
  const std::string xUnit = d.text(244, 48);
  capture.xUnit = xUnit == "Hz" || xUnit == "HZ" ? "Hz" : "s";
  // Written as a negated test so that NaN, which fails every ordered comparison, is refused along
  // with zero, negative and infinite intervals.
  if (!(std::isfinite(capture.sampleInterval) && capture.sampleInterval > 0.0)) {
    return refuseLayout(
        name, kLayout,
        "HORIZ_INTERVAL " + fieldText(capture.sampleInterval) + " is not a positive number");
  }
  // Surplus bytes give one warning at most: a prefix that is too small takes precedence over bytes
  // past the last block.
  if (prefix.count >= 0 && prefix.count < present) {
    capture.warnings.push_back("the block prefix says " + std::to_string(prefix.count) +
                               " bytes, " + std::to_string(present) +
                               " follow it (the rest is ignored)");
  } else if (end < static_cast<std::int64_t>(bytes.size())) {
    capture.warnings.push_back(std::to_string(static_cast<std::int64_t>(bytes.size()) - end) +
                               " bytes after the data arrays are ignored");
  }
  // end already includes this array, so its bytes were not reported as surplus above and need
  // their own warning.
  if (blocks.secondArray > 0) {
    capture.warnings.push_back("the second data array (" + std::to_string(blocks.secondArray) +
                               " bytes) is not read");
  }
  // The last valid point may be counted within one segment or over the whole record: 1000 points
  // in 10 segments pass with 99 or 999. Other values only warn, because the samples have been
  // decoded in full.
  const std::int64_t perSegment = d.i32(116) / std::max(1, d.i32(144));
  if (d.i32(124) != 0 || (d.i32(128) != perSegment - 1 && d.i32(128) != d.i32(116) - 1)) {
    capture.warnings.push_back("first and last valid points " + std::to_string(d.i32(124)) +
                               " and " + std::to_string(d.i32(128)) +
                               " do not span the record; every point is read");
  }
  return capture;
}

}  // namespace scopedsp::io_detail
