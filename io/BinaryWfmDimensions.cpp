// Layout R2: a byte-order mark and ":WFM#00n" (n = 1..3), fixed static information, a waveform
// header, dimension blocks, time bases, update blocks and curve objects; the curve
// buffer holds frames of codes with interpolation padding before and after the record.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "detail/BinaryCodes.h"
#include "detail/BinaryLayouts.h"
#include "detail/ByteCursor.h"

namespace scopedsp::io_detail {

namespace {

// Reads a waveform whose frames share one channel description into a Capture, with a Segment per
// frame when there are several. readWfmDimensions settles byte order and version first, since the
// version chooses the block positions in Offsets. checkHeader must pass before those positions are
// read, and sampleType before readFrames, which divides by the sample width that it verifies.
// readFrames treats frame 1's curve object as the reference for the others. A non-empty string
// from a helper refuses the file.
constexpr std::string_view kLayout = "R2";

// Where the blocks start in each version.
struct Offsets {
  // Only compared with 0, to tell whether the version has the summary frame type at 154. Version 1
  // lacks that two-byte field, so its next block starts at 166 instead of 168.
  std::uint64_t shift;  // of the waveform header fields after offset 154 (version 1: -2)
  std::uint64_t explicit1, implicit1, update, curve, end;
};

// In each version the update block takes 24 bytes and the curve object the 30 after it: 784, 808
// and 838 in version 3. readFrames steps by the same two sizes, so a new version with other sizes
// needs changes there too.
Offsets offsetsOf(int version) noexcept {
  if (version == 1) {
    return {2, 166, 478, 766, 790, 820};
  }
  if (version == 2) {
    return {0, 168, 480, 768, 792, 822};
  }
  return {0, 168, 488, 784, 808, 838};
}

// The curve object's byte offsets inside a frame.
struct Curve {
  // pre, data, post, stop and end are in bytes and must not decrease. The record runs from data up
  // to post, and what lies on either side of it is not decoded.
  std::uint32_t pre, data, post, stop, end;
};

Curve readCurve(const ByteCursor& file, std::uint64_t at) {
  return {file.u32(at + 10), file.u32(at + 14), file.u32(at + 18), file.u32(at + 22),
          file.u32(at + 26)};
}

// The stored type of sample format code, which must match bytes per sample; empty on success.
std::string sampleType(std::int32_t format, std::uint32_t width, StoredType& type,
                       Capture& capture) {
  struct Entry {
    std::int32_t code;
    StoredType type;
  };
  constexpr Entry kFormats[] = {{0, StoredType::i16}, {1, StoredType::i32}, {2, StoredType::u32},
                                {3, StoredType::u64}, {4, StoredType::f32}, {5, StoredType::f64},
                                {6, StoredType::u8},  {7, StoredType::i8}};
  for (const Entry& entry : kFormats) {
    if (entry.code == format) {
      // Set before the width test, so type means something to the caller only when the returned
      // string is empty.
      type = entry.type;
      // A match also rules out a width of 0, which the remainder and division in checkCurve and
      // readFrames depend on.
      if (storedWidth(type) != width) {
        return "sample format " + std::to_string(format) + " stores " +
               std::to_string(storedWidth(type)) + " bytes, bytes per sample says " +
               std::to_string(width);
      }
      if (format == 6) {
        capture.warnings.push_back(
            "sample format 6 is read as unsigned bytes (assumed: no file of that format seen)");
      }
      return {};
    }
  }
  return "sample format " + std::to_string(format) + " is unknown";
}

void listFields(Capture& capture, const ByteCursor& file, const Offsets& at) {
  auto add = [&](const char* key, std::string value) {
    capture.metadata.emplace_back(key, std::move(value));
  };
  add("version", file.text(2, 8));
  add("bytes per sample", std::to_string(file.u8(15)));
  add("curve buffer offset", std::to_string(file.u32(16)));
  add("label", file.text(40, 32));
  // The header stores the number of frames after the first. Widening before the + 1 keeps the
  // largest 32-bit value from wrapping to 0.
  add("frames", std::to_string(std::uint64_t{file.u32(72)} + 1));
  add("header size", std::to_string(file.u16(76)));
  add("set type", std::to_string(file.i32(78)));
  add("waveforms", std::to_string(file.u32(82)));
  add("data type", std::to_string(file.i32(122)));
  if (at.shift == 0) {
    add("summary frame type", std::to_string(file.u16(154)));
  }
  add("y scale", fieldText(file.f64(at.explicit1)));
  add("y offset", fieldText(file.f64(at.explicit1 + 8)));
  add("y units", file.text(at.explicit1 + 20, 20));
  add("sample format", std::to_string(file.i32(at.explicit1 + 72)));
  add("storage type", std::to_string(file.i32(at.explicit1 + 76)));
  add("x scale", fieldText(file.f64(at.implicit1)));
  add("x offset", fieldText(file.f64(at.implicit1 + 8)));
  add("x units", file.text(at.implicit1 + 20, 20));
  add("tt offset", fieldText(file.f64(at.update + 4)));
  add("trigger fractional second", fieldText(file.f64(at.update + 12)));
  add("trigger seconds", std::to_string(file.i32(at.update + 20)));
}

// The header checks that do not depend on the frames; empty when the record is one to read.
std::string checkHeader(const ByteCursor& file, const Offsets& at) {
  // Comes first because the other tests read at fixed positions below at.end.
  if (!file.fits(0, at.end)) {
    return "header needs " + std::to_string(at.end) + " bytes, file has " +
           std::to_string(file.size());
  }
  // The count at 11 covers what follows its own four bytes, hence the 15. A count of 1000 needs a
  // file of 1015 bytes; a longer file is accepted.
  const std::uint64_t counted = 15 + std::uint64_t{file.u32(11)};
  if (counted > file.size()) {
    return "byte count needs " + std::to_string(counted) + " bytes, file has " +
           std::to_string(file.size());
  }
  if (file.i32(122) != 2) {
    return "data type " + std::to_string(file.i32(122)) + " is not a sample record (2)";
  }
  if (file.u32(114) != 1 || file.u32(118) != 1) {
    return "dimension counts " + std::to_string(file.u32(114)) + " and " +
           std::to_string(file.u32(118)) + " are not those of a time record (1 and 1)";
  }
  // Only storage type 0 goes on, as readFrames takes the record to hold one code per point.
  if (file.i32(at.explicit1 + 76) != 0) {
    return "storage type " + std::to_string(file.i32(at.explicit1 + 76)) +
           " (min/max pairs) is not read";
  }
  return {};
}

// One frame's curve object checked against its frame: empty when the offsets are in order and
// the record between data start and post-charge start is whole samples.
std::string checkCurve(const Curve& curve, std::uint32_t width) {
  // Beyond ordering the positions, this keeps post - data from wrapping, as the values are
  // unsigned.
  if (!(curve.pre <= curve.data && curve.data <= curve.post && curve.post <= curve.stop &&
        curve.stop <= curve.end)) {
    return "curve offsets " + std::to_string(curve.pre) + ", " + std::to_string(curve.data) + ", " +
           std::to_string(curve.post) + ", " + std::to_string(curve.stop) + ", " +
           std::to_string(curve.end) + " are not in order";
  }
  // With data at 64, post at 2064 and 2-byte samples the record is 2000 bytes, or 1000 samples.
  if ((curve.post - curve.data) % width != 0) {
    return "record of " + std::to_string(curve.post - curve.data) + " bytes is not whole " +
           std::to_string(width) + "-byte samples";
  }
  return {};
}

// The frames into capture (frame 1 in channels, all of them in segments when more than one).
std::string readFrames(Capture& capture, const ByteCursor& file, const Offsets& at, StoredType type,
                       const ReadOptions& options) {
  const std::uint64_t frames = std::uint64_t{file.u32(72)} + 1;
  const std::uint32_t width = file.u8(15);
  const std::uint64_t curveAt = file.u32(16);
  const Curve first = readCurve(file, at.curve);
  std::string refusal = checkCurve(first, width);
  const std::uint64_t frameSize = first.end;
  // Frames after the first add a 24-byte update block and a 30-byte curve object each, stored
  // behind the fixed header. Three frames add 108 bytes.
  const std::uint64_t extra = (frames - 1) * (24 + 30);
  if (refusal.empty() && !file.fits(at.end, extra)) {
    refusal = std::to_string(frames) + " frames need " + std::to_string(at.end + extra) +
              " header bytes, file has " + std::to_string(file.size());
  }
  // Frames sit in equal slots of frame 1's size, so one product covers the whole buffer. An end
  // offset of 0 would make the slots empty and is refused here.
  if (refusal.empty() && (frameSize == 0 || !file.fits(curveAt, frameSize * frames) ||
                          frameSize * frames / frames != frameSize)) {
    refusal = std::to_string(frames) + " frames of " + std::to_string(frameSize) +
              " bytes at byte " + std::to_string(curveAt) + " run past the end, file has " +
              std::to_string(file.size());
  }
  // Worked out even after a failed check, when the figure is not used.
  const std::uint64_t points = (first.post - first.data) / std::max<std::uint32_t>(width, 1);
  if (refusal.empty()) {
    // Of several frames the first is held twice, in channels and in segments: 4 frames of 1000
    // points count as 5000.
    refusal = sampleMemoryRefusal(points * (frames > 1 ? frames + 1 : 1), true, options);
  }
  if (!refusal.empty()) {
    return refusal;
  }
  Channel model;
  const std::string label = file.text(40, 32);
  model.name = label.empty() ? "CH1" : label;
  model.unit = file.text(at.explicit1 + 20, 20);
  model.scale.gain = file.f64(at.explicit1);
  model.scale.offset = file.f64(at.explicit1 + 8);
  model.scale.fields = {{"y scale", fieldText(model.scale.gain)},
                        {"y offset", fieldText(model.scale.offset)}};
  const double xScale = file.f64(at.implicit1);
  const double xOffset = file.f64(at.implicit1 + 8);
  for (std::uint64_t k = 0; k < frames; ++k) {
    // The update blocks of the later frames come first as a group, then their curve objects. In
    // version 3 with 3 frames, the last frame (k = 2) has its update block at 838 + 24 = 862 and
    // its curve object at 838 + 48 + 30 = 916.
    const std::uint64_t update = k == 0 ? at.update : at.end + 24 * (k - 1);
    // For frame 1 the k - 1 wraps round, and the result is not used.
    const std::uint64_t object = at.end + 24 * (frames - 1) + 30 * (k - 1);
    Curve curve = k == 0 ? first : readCurve(file, object);
    // Must precede the checks, because an all-zero object is in order but would give 0 points and
    // be refused as a mismatch.
    if (curve.end == 0) {
      curve = first;  // a zero curve object: the frame has frame 1's layout
    }
    refusal = checkCurve(curve, width);
    // The end must stay within the frame's slot, or the record could reach into the next frame.
    // The point count must equal frame 1's because the memory check and the decoding use that
    // number.
    if (refusal.empty() && (curve.end > frameSize || (curve.post - curve.data) / width != points)) {
      refusal = "frame " + std::to_string(k + 1) + " curve object does not match frame 1's";
    }
    if (!refusal.empty()) {
      return refusal;
    }
    Segment segment;
    // The tt offset is a fraction of a sample interval, so it is multiplied by the x scale: 0.25
    // at 1 ns per point moves the start by 0.25 ns.
    segment.startTime = xOffset + file.f64(update + 4) * xScale;
    // Whole seconds and the fractional second are stored separately and added as a double.
    segment.triggerTime = file.i32(update + 20) + file.f64(update + 12);
    segment.hasTriggerTime = true;
    Channel channel = model;
    // With the buffer at 838, slots of 2128 bytes and data at 64, the record of frame 2 starts at
    // 838 + 2128 + 64 = 3030.
    const std::uint64_t data = curveAt + k * frameSize + curve.data;
    decodeSamples(file.bytes().substr(data, curve.post - curve.data), points, type, file.order(),
                  channel);
    segment.channels.push_back(std::move(channel));
    capture.segments.push_back(std::move(segment));
  }
  // One segment is the capture's channels (moved); of several, the first is copied there.
  capture.channels = frames == 1 ? std::move(capture.segments.front().channels)
                                 : capture.segments.front().channels;
  // Has to happen before the clear below, which destroys the segment that holds the value.
  capture.startTime = capture.segments.front().startTime;
  // Stored unchecked; the caller refuses the file afterwards if it is not finite and positive.
  capture.sampleInterval = xScale;
  if (frames == 1) {
    capture.segments.clear();
  }
  return {};
}

}  // namespace

Result<Capture> readWfmDimensions(std::string_view bytes, std::string_view name,
                                  const ReadOptions& options) {
  ByteCursor file(bytes, ByteOrder::little);
  // Both bytes of this mark are equal, so it reads the same whatever order the cursor is in. Other
  // marks leave the cursor little-endian, and the version text decides whether the file is
  // accepted.
  if (file.u16(0) == 0xF0F0) {
    file.setOrder(ByteOrder::big);
  }
  const std::string version = file.text(2, 8);
  // The length is tested before version[7] is read. Text that does not match becomes 0, which the
  // range test below refuses.
  const int number = version.size() == 8 && version.starts_with(":WFM#00") ? version[7] - '0' : 0;
  if (number < 1 || number > 3) {
    return refuseLayout(name, kLayout, "version \"" + version + "\" is not :WFM#001 to :WFM#003");
  }
  const Offsets at = offsetsOf(number);
  std::string refusal = checkHeader(file, at);
  Capture capture;
  capture.layout = "binary-wfm-dimensions";
  // A starting value only; sampleType replaces it before readFrames runs.
  StoredType type = StoredType::i16;
  if (refusal.empty()) {
    refusal = sampleType(file.i32(at.explicit1 + 72), file.u8(15), type, capture);
  }
  if (refusal.empty()) {
    listFields(capture, file, at);
    refusal = readFrames(capture, file, at, type, options);
  }
  // Also refuses NaN, for which the comparison is false. It is skipped after an earlier refusal,
  // when the interval may not have been set.
  if (refusal.empty() && !(std::isfinite(capture.sampleInterval) && capture.sampleInterval > 0)) {
    refusal = "x scale " + fieldText(capture.sampleInterval) + " is not a positive number";
  }
  if (!refusal.empty()) {
    return refuseLayout(name, kLayout, refusal);
  }
  const std::string xUnit = file.text(at.implicit1 + 20, 20);
  capture.xUnit = xUnit == "Hz" ? "Hz" : "s";
  return capture;
}

}  // namespace scopedsp::io_detail
