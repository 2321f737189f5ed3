// Layout T: magic A5 A5 00 00, a fixed 276-byte header of channel and time blocks, then one
// block of u8 codes per enabled channel (a larger code is a lower voltage).
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "detail/BinaryCodes.h"
#include "detail/BinaryLayouts.h"
#include "detail/ByteCursor.h"

namespace scopedsp::io_detail {

namespace {

constexpr std::string_view kLayout = "T";
constexpr std::uint64_t kHeaderBytes = 276;
constexpr std::uint64_t kChannelBlocks[] = {34, 58};
constexpr std::uint64_t kTimeBlocks[] = {84, 236};
constexpr std::uint8_t kAlternateTrigger = 4;
// Codes per division, and the code of the screen's centre.
constexpr double kCodesPerDivision = 25.0;
constexpr double kCentreCode = 125.0;

// A channel's scale from its block: volts per code s, v = s * (125 - code) - shift * s.
Channel::Scale scaleOf(const ByteCursor& file, std::uint64_t block) {
  const std::int32_t microvolts = file.i32(block + 18);
  const double probe = file.f32(block + 10);
  const std::int16_t shift = file.i16(block + 22);
  const double step = microvolts * 1e-6 * probe / kCodesPerDivision;
  Channel::Scale scale;
  scale.gain = -step;
  scale.centre = kCentreCode;
  scale.offset = -shift * step;
  scale.fields = {{"scale (uV/div)", std::to_string(microvolts)},
                  {"probe", fieldText(probe)},
                  {"shift (codes)", std::to_string(shift)}};
  return scale;
}

void listFields(Capture& capture, const ByteCursor& file) {
  auto add = [&](std::string key, std::string value) {
    capture.metadata.emplace_back(std::move(key), std::move(value));
  };
  add("acquisition mode", std::to_string(file.u8(16)));
  add("roll stop", std::to_string(file.u32(20)));
  add("points channel 1", std::to_string(file.u32(28)));
  add("points channel 2", std::to_string(file.u32(232)));
  add("trigger mode", std::to_string(file.u8(142)));
  add("logic on", std::to_string(file.u8(120) & 1U));
  for (std::uint64_t c = 0; c < 2; ++c) {
    const std::uint64_t at = kChannelBlocks[c];
    const std::string prefix = "CH" + std::to_string(c + 1) + " ";
    add(prefix + "enabled", std::to_string(file.u8(at + 15)));
    add(prefix + "scale (uV/div)", std::to_string(file.i32(at + 18)));
    add(prefix + "shift (codes)", std::to_string(file.i16(at + 22)));
    add(prefix + "probe", fieldText(file.f32(at + 10)));
    add(prefix + "inverted", std::to_string(file.u8(at + 16)));
    const std::uint64_t time = kTimeBlocks[c];
    add("time block " + std::to_string(c + 1) + " sample rate", fieldText(file.f32(time + 16)));
    add("time block " + std::to_string(c + 1) + " offset (ps)",
        std::to_string(file.i64(time + 28)));
  }
}

// Where channel c's block lies: at byte at, of points codes, from which the capture keeps kept
// (the last of a roll record), its time base from the time block time.
struct ChannelBlock {
  std::uint64_t c = 0;
  std::uint64_t at = 0;
  std::uint64_t points = 0;
  std::uint64_t kept = 0;
  std::uint64_t time = 0;
};

// The enabled channel's block: its codes and samples into capture,
// its time base the capture's when it is the first (a warning when a second differs); empty reason
// on success.
std::string readChannel(Capture& capture, const ByteCursor& file, const ChannelBlock& block) {
  const std::uint64_t c = block.c;
  Channel channel;
  channel.name = "CH" + std::to_string(c + 1);
  // From a string, not the literal: g++ 12 at -O3 warns falsely (-Wrestrict) on the literal here.
  channel.unit = std::string("V");
  channel.scale = scaleOf(file, kChannelBlocks[c]);
  decodeSamples(file.bytes().substr(block.at, block.kept), block.kept, StoredType::u8,
                ByteOrder::little, channel);
  const double rate = file.f32(block.time + 16);
  if (!(std::isfinite(rate) && rate > 0.0)) {
    return "sample rate " + fieldText(rate) + " is not a positive number";
  }
  const double interval = 1.0 / rate;
  const double start = static_cast<double>(file.i64(block.time + 28)) * 1e-12 -
                       static_cast<double>(block.points) * interval / 2;
  if (!capture.channels.empty() &&
      (interval != capture.sampleInterval || start != capture.startTime)) {
    capture.warnings.push_back(
        "channel 2 has its own time base (alternate trigger); the "
        "first channel's is used");
  } else {
    capture.sampleInterval = interval;
    capture.startTime = start;
  }
  if (file.u8(kChannelBlocks[c] + 16) != 0 || file.u8(kChannelBlocks[c] + 14) != 0) {
    capture.warnings.push_back(channel.name +
                               " is marked inverted: its codes are read as "
                               "stored (assumed: no file shows whether they are inverted)");
  }
  capture.channels.push_back(std::move(channel));
  return {};
}

// Why the block of an enabled channel cannot be read (empty when it can): no points, past the
// file's end, or keeping no record of the other channel's length.
std::string blockRefusal(const Capture& capture, const ByteCursor& file,
                         const ChannelBlock& block) {
  const std::string number = std::to_string(block.c + 1);
  if (block.points == 0) {
    return "channel " + number + " has 0 points";
  }
  if (!file.fits(block.at, block.points)) {
    return "channel " + number + " block of " + std::to_string(block.points) + " bytes needs " +
           std::to_string(block.at + block.points) + " bytes, file has " +
           std::to_string(file.size());
  }
  if (block.kept == 0 || (!capture.channels.empty() && block.kept != capture.sampleCount())) {
    return "channel " + number + " keeps " + std::to_string(block.kept) +
           " points, not a record of the other channel's length";
  }
  return {};
}

// The enabled channels' blocks and their time base; empty reason on success.
std::string readChannels(Capture& capture, const ByteCursor& file, const ReadOptions& options) {
  const std::uint64_t points1 = file.u32(28);
  const std::uint64_t points2 = file.u32(232) != 0 ? file.u32(232) : points1;
  const std::uint64_t points[] = {points1, points2};
  const bool alternate = file.u8(142) == kAlternateTrigger;
  const std::uint64_t roll = file.u32(20);
  std::uint64_t at = kHeaderBytes;
  for (std::uint64_t c = 0; c < 2; ++c) {
    if (file.u8(kChannelBlocks[c] + 15) == 0) {
      continue;
    }
    const std::uint64_t n = points[c];
    const std::uint64_t kept = roll != 0 ? (n > roll + 2 ? n - roll - 2 : 0) : n;
    const ChannelBlock block{c, at, n, kept, kTimeBlocks[alternate ? c : 0]};
    std::string refusal = blockRefusal(capture, file, block);
    if (refusal.empty()) {
      refusal = sampleMemoryRefusal(kept, true, options);
    }
    if (refusal.empty()) {
      refusal = readChannel(capture, file, block);
    }
    if (!refusal.empty()) {
      return refusal;
    }
    at += n;
  }
  if (capture.channels.empty()) {
    return "no channel is enabled";
  }
  if ((file.u8(120) & 1U) != 0 && !file.fits(at, 2 * points1)) {
    return "logic lines of " + std::to_string(2 * points1) + " bytes need " +
           std::to_string(at + 2 * points1) + " bytes, file has " + std::to_string(file.size());
  }
  return {};
}

}  // namespace

Result<Capture> readA5a5Dump(std::string_view bytes, std::string_view name,
                             const ReadOptions& options) {
  const ByteCursor file(bytes, ByteOrder::little);
  if (!file.fits(0, kHeaderBytes)) {
    return refuseLayout(name, kLayout,
                        "header needs " + std::to_string(kHeaderBytes) + " bytes, file has " +
                            std::to_string(bytes.size()));
  }
  Capture capture;
  capture.layout = "binary-a5a5-dump";
  const std::string refusal = readChannels(capture, file, options);
  if (!refusal.empty()) {
    return refuseLayout(name, kLayout, refusal);
  }
  listFields(capture, file);
  if (file.u32(20) != 0) {
    capture.warnings.push_back("roll mode: the last " + std::to_string(file.u32(20) + 2) +
                               " points of each channel are invalid and left out");
  }
  if ((file.u8(120) & 1U) != 0) {
    capture.warnings.push_back("the logic lines after the channels are not read");
  }
  return capture;
}

}  // namespace scopedsp::io_detail
