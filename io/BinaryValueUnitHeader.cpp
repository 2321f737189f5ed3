// Layout S: a fixed header of "value with unit" fields in one of four revisions (no magic:
// the first word is the revision, or channel 1's switch in revision 1), then one block of
// unsigned 8- or 16-bit codes per enabled channel.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "detail/BinaryCodes.h"
#include "detail/BinaryLayouts.h"
#include "detail/ByteCursor.h"

namespace scopedsp::io_detail {

namespace {

// Turns a header of scaled fields and the raw codes after it into a Capture with one Channel per
// enabled input. readValueUnitHeader picks the revision from the first word, and fieldsOf maps it
// to the byte offsets that the other helpers share. The header size must be checked before those
// offsets are read, and the data offset before readSettings looks for a second bank of channels.
// The first problem found is kept in one refusal string, which holds back the later checks and the
// decoding. Metadata, timing and warnings are filled in once readBlocks has run.
constexpr std::string_view kLayout = "S";

// Where a revision keeps its fields.
struct Fields {
  std::uint64_t headerBytes;  // the least a file of the revision has
  std::uint64_t valueBytes;   // of one value-with-unit field: 16 or 40
  // The 0 marker is tested for probe and the fields after it. For the switches 0 is a real
  // position, the one revision 1 uses.
  std::uint64_t on, voltsPerDiv, offset, timePerDiv, delay, length, rate, probe, width, order,
      divisions, codesPerDiv;  // 0: not stored
};

Fields fieldsOf(std::uint32_t revision) noexcept {
  if (revision == 1) {
    return {0x120, 16, 0x00, 0x10, 0x50, 0xd4, 0xe4, 0xf4, 0xf8, 0, 0, 0, 0, 0};
  }
  // The fields of revision 3 sit four bytes later here, the switches at 0x08 instead of 0x04 for
  // example, and the word at 0x04 holds the data offset.
  if (revision == 4) {
    return {0x290, 40,    0x08,  0x18,  0xb8,  0x19c, 0x1c4,
            0x1ec, 0x1f0, 0x244, 0x264, 0x265, 0x26c, 0x270};
  }
  // Revisions 2 and 3 share their offsets, but 2 gets 0 for byte order, divisions and codes per
  // division, which sends the code that uses them to its defaults.
  const bool third = revision == 3;
  return {0x280,
          40,
          0x04,
          0x14,
          0xb4,
          0x198,
          0x1c0,
          0x1e8,
          0x1ec,
          0x240,
          0x260,
          third ? 0x261U : 0U,
          third ? 0x268U : 0U,
          third ? 0x26cU : 0U};
}

// A value-with-unit field's effective value, value x 1000^(magnitude - 8); NaN when the
// magnitude is beyond any prefix.
double effectiveValue(const ByteCursor& file, std::uint64_t at) {
  const double value = file.f64(at);
  const std::uint32_t magnitude = file.u32(at + 8);
  // Magnitude 8 is a factor of 1, so a value of 500 with magnitude 7 gives 0.5. The limit allows
  // eight steps up, as many as there are down to 0, and keeps a garbage word from driving the loop
  // below for billions of rounds. The NaN is turned into a refusal by the isfinite checks on the
  // channel scales and the sample rate.
  if (magnitude > 16) {
    return std::nan("");
  }
  double power = 1.0;
  for (std::uint32_t i = 8; i < magnitude; ++i) {
    power *= 1000.0;
  }
  for (std::uint32_t i = magnitude; i < 8; ++i) {
    power *= 1000.0;
  }
  // Small magnitudes divide by a power of 1000 rather than multiply by 0.001, which a double
  // cannot hold exactly.
  return magnitude >= 8 ? value * power : value / power;
}

// One enabled channel's settings.
struct Setting {
  int number;
  double voltsPerDiv, offset, probe, codesPerDiv;
  bool ampere;
};

// The channels switched on (channels 5-8 of revision 4 where its header holds them); empty
// reason on success.
std::string readSettings(const ByteCursor& file, std::uint32_t revision, const Fields& f, bool wide,
                         std::uint64_t dataAt, std::vector<Setting>& settings) {
  struct Bank {
    std::uint64_t on, voltsPerDiv, offset, probe, codesPerDiv;
  };
  std::vector<Bank> banks = {{f.on, f.voltsPerDiv, f.offset, f.probe, f.codesPerDiv}};
  // The last field of the second bank, four 4-byte counts from 0x574, ends at 0x584, so a data
  // offset at or past that leaves room for the whole bank. The caller has already checked dataAt
  // against the file size, which keeps these reads inside the file.
  if (revision == 4 && dataAt >= 0x584) {
    banks.push_back({0x404, 0x414, 0x4b4, 0x554, 0x574});
  }
  for (std::size_t bank = 0; bank < banks.size(); ++bank) {
    for (std::uint64_t i = 0; i < 4; ++i) {
      const Bank& b = banks[bank];
      const std::int32_t on = file.i32(b.on + 4 * i);
      // Numbers run on across the banks: bank 1 with i = 2 is channel 7.
      const int number = static_cast<int>(bank * 4 + i + 1);
      // With no magic number to identify the layout, an odd switch value refuses the whole file
      // instead of skipping the channel.
      if (on != 0 && on != 1) {
        return "channel " + std::to_string(number) + " switch " + std::to_string(on) +
               " is not 0 or 1";
      }
      if (on == 0) {
        continue;
      }
      // Fields the revision does not store get defaults: a probe factor of 1, and 25 codes per
      // division, or 25 x 256 = 6400 when the codes are 16-bit.
      Setting s{number,
                effectiveValue(file, b.voltsPerDiv + f.valueBytes * i),
                effectiveValue(file, b.offset + f.valueBytes * i),
                b.probe != 0 ? file.f64(b.probe + 8 * i) : 1.0,
                b.codesPerDiv != 0 ? file.i32(b.codesPerDiv + 4 * i) : (wide ? 25.0 * 256 : 25.0),
                false};
      // The 16-byte fields of revision 1 have no room for the unit words, so its channels stay in
      // volts. In a 40-byte field the words at +12, +16 and +24 must be 0, 0 and 1 for amperes;
      // other combinations are labelled volts.
      if (f.valueBytes == 40) {
        const std::uint64_t unit = b.voltsPerDiv + f.valueBytes * i + 12;
        s.ampere = file.i32(unit) == 0 && file.i32(unit + 4) == 0 && file.i32(unit + 12) == 1;
      }
      // This is where a NaN from effectiveValue stops the file. The codes per division must also
      // be above zero because readBlocks divides by them.
      if (!(std::isfinite(s.voltsPerDiv) && std::isfinite(s.offset) && std::isfinite(s.probe) &&
            s.codesPerDiv > 0)) {
        return "channel " + std::to_string(number) + " scale fields are not finite numbers";
      }
      settings.push_back(s);
    }
  }
  if (settings.empty()) {
    return "no analog channel is switched on";
  }
  return {};
}

// The time of the first sample and the warnings its assumptions need.
double firstSampleTime(const ByteCursor& file, std::uint32_t revision, const Fields& f,
                       Capture& capture) {
  const double timePerDiv = effectiveValue(file, f.timePerDiv);
  const double delay = effectiveValue(file, f.delay);
  if (revision == 1) {
    // Revision 1 takes a fixed 14 divisions with the trigger in the middle: at 1 ms per division
    // and no delay the first sample is at -7 ms.
    return -timePerDiv * 14 / 2 + delay;
  }
  double divisions = 10.0;
  // A stored count of 0 or less is handled like a missing one, since it would put the start at the
  // delay itself or on the wrong side of it.
  if (f.divisions != 0 && file.i32(f.divisions) > 0) {
    divisions = file.i32(f.divisions);
  } else {
    capture.warnings.push_back(
        "the header stores no horizontal division count: 10 divisions are assumed for the "
        "time of the first sample");
  }
  capture.warnings.push_back(
      "the header stores no horizontal reference position: the trigger is assumed at the "
      "centre of the record (50 %) for the time of the first sample");
  // With 1 ms per division, 10 divisions and a delay of 2 ms this gives -5 + 2 = -3 ms.
  return -0.5 * timePerDiv * divisions + delay;
}

void listFields(Capture& capture, const ByteCursor& file, std::uint32_t revision, const Fields& f,
                const std::vector<Setting>& settings) {
  auto add = [&](std::string key, std::string value) {
    capture.metadata.emplace_back(std::move(key), std::move(value));
  };
  add("revision", std::to_string(revision));
  add("time per division", fieldText(effectiveValue(file, f.timePerDiv)));
  add("trigger delay", fieldText(effectiveValue(file, f.delay)));
  add("samples per channel", std::to_string(file.u32(f.length)));
  add("sample rate", fieldText(effectiveValue(file, f.rate)));
  // Optional fields must be tested first: reading at offset 0 would report part of the revision
  // word as the data width.
  if (f.width != 0) {
    add("data width", std::to_string(file.u8(f.width)));
  }
  if (f.divisions != 0) {
    add("horizontal divisions", std::to_string(file.i32(f.divisions)));
  }
  for (const Setting& s : settings) {
    const std::string prefix = "CH" + std::to_string(s.number) + " ";
    add(prefix + "volts per division", fieldText(s.voltsPerDiv));
    add(prefix + "offset", fieldText(s.offset));
    add(prefix + "probe", fieldText(s.probe));
    add(prefix + "codes per division", fieldText(s.codesPerDiv));
  }
}

// The channels' blocks into capture; empty reason on success.
std::string readBlocks(Capture& capture, const ByteCursor& file, std::uint32_t revision,
                       const std::vector<Setting>& settings, bool wide, ByteOrder order,
                       std::uint64_t dataAt, std::uint64_t length) {
  const std::uint64_t width = wide ? 2 : 1;
  const double centre = wide ? 32768.0 : 128.0;
  // Revision 4 subtracts the offset (established against known levels); 1-3 add it.
  const double sign = revision == 4 ? -1.0 : 1.0;
  // Blocks are packed in the order of the enabled channels, not by channel number. With channels 1
  // and 3 on and 1000 16-bit samples each, channel 3 is at index 1 and starts at dataAt + 2000.
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const Setting& s = settings[i];
    Channel channel;
    channel.name = std::string("CH").append(std::to_string(s.number));
    channel.unit.assign(1, s.ampere ? 'A' : 'V');
    // 1 V per division over 25 codes with a probe factor of 10 gives 0.4 V per code. The offset
    // below is multiplied by the same factor, so that both stay on one scale.
    channel.scale.gain = s.voltsPerDiv / s.codesPerDiv * s.probe;
    channel.scale.centre = centre;
    channel.scale.offset = sign * s.offset * s.probe;
    channel.scale.fields = {{"volts per division", fieldText(s.voltsPerDiv)},
                            {"codes per division", fieldText(s.codesPerDiv)},
                            {"offset", fieldText(s.offset)},
                            {"probe", fieldText(s.probe)}};
    decodeSamples(file.bytes().substr(dataAt + i * length * width, length * width), length,
                  wide ? StoredType::u16 : StoredType::u8, order, channel);
    capture.channels.push_back(std::move(channel));
  }
  return {};
}

}  // namespace

Result<Capture> readValueUnitHeader(std::string_view bytes, std::string_view name,
                                    const ReadOptions& options) {
  const ByteCursor file(bytes, ByteOrder::little);
  const std::uint32_t word = file.u32(0);
  if (word > 4) {
    return refuseLayout(name, kLayout, "unknown header revision word " + std::to_string(word));
  }
  // A first word of 0 is valid: it is a revision 1 file with channel 1 switched off.
  const std::uint32_t revision = word <= 1 ? 1 : word;
  const Fields f = fieldsOf(revision);
  // Once this passes, the positions in Fields lie inside the file, including four entries for each
  // per-channel field.
  if (!file.fits(0, f.headerBytes)) {
    return refuseLayout(name, kLayout,
                        "revision " + std::to_string(revision) + " header needs " +
                            std::to_string(f.headerBytes) + " bytes, file has " +
                            std::to_string(bytes.size()));
  }
  const std::uint64_t dataAt = revision == 4 ? file.u32(0x04) : 0x800;
  const bool wide = f.width != 0 && file.u8(f.width) == 1;
  // This order applies to the sample codes; the header itself is read little-endian in all four
  // revisions.
  const ByteOrder order =
      f.order != 0 && file.u8(f.order) == 1 ? ByteOrder::big : ByteOrder::little;
  const std::uint64_t length = file.u32(f.length);
  const double rate = effectiveValue(file, f.rate);
  std::vector<Setting> settings;
  std::string refusal;
  // The order of these branches matters: readSettings relies on a checked dataAt for its second
  // bank and on a valid width for its default codes per division.
  if (dataAt < f.headerBytes || dataAt > bytes.size()) {
    refusal = "data offset " + std::to_string(dataAt) + " is not between the header's " +
              std::to_string(f.headerBytes) + " bytes and the file's " +
              std::to_string(bytes.size());
  } else if (f.width != 0 && file.u8(f.width) > 1) {
    refusal = "data width " + std::to_string(file.u8(f.width)) + " is not 0 (8-bit) or 1 (16-bit)";
  } else {
    refusal = readSettings(file, revision, f, wide, dataAt, settings);
  }
  if (refusal.empty() && length == 0) {
    refusal = "samples per channel is 0";
  }
  if (refusal.empty() && !(std::isfinite(rate) && rate > 0.0)) {
    refusal = "sample rate " + fieldText(rate) + " is not a positive number";
  }
  // Cannot overflow: 8 channels of just under 2^32 samples at 2 bytes stay below 2^36. After a
  // refusal settings may be only partly filled, so the figure counts only while refusal is empty.
  const std::uint64_t payload = settings.size() * length * (wide ? 2 : 1);
  if (refusal.empty() && !file.fits(dataAt, payload)) {
    refusal = std::to_string(settings.size()) + " channels of " + std::to_string(length) +
              " samples need " + std::to_string(dataAt + payload) + " bytes, file has " +
              std::to_string(bytes.size());
  }
  // The limit is consulted before readBlocks, so a huge sample count is refused ahead of the
  // decoding.
  if (refusal.empty()) {
    refusal = sampleMemoryRefusal(settings.size() * length, true, options);
  }
  Capture capture;
  capture.layout = "binary-value-unit-header";
  if (refusal.empty()) {
    refusal = readBlocks(capture, file, revision, settings, wide, order, dataAt, length);
  }
  if (!refusal.empty()) {
    return refuseLayout(name, kLayout, refusal);
  }
  listFields(capture, file, revision, f, settings);
  capture.sampleInterval = 1.0 / rate;
  capture.startTime = firstSampleTime(file, revision, f, capture);
  // Revision 1 has no width field, and 3 and 4 store the count, which leaves revision 2 as the one
  // that falls back to 6400.
  if (revision == 2 && wide) {
    capture.warnings.push_back(
        "revision 2 stores no codes per division: 25 x 256 is assumed "
        "for 16-bit codes");
  }
  // An offset of exactly 0 gives the same values with either sign, so the sign warning below needs
  // a nonzero offset on at least one enabled channel.
  bool offsetStated = false;
  for (const Setting& s : settings) {
    offsetStated = offsetStated || s.offset != 0.0;
  }
  if (revision < 4 && offsetStated) {
    capture.warnings.push_back("revision " + std::to_string(revision) +
                               ": the vertical offset is added to the values (assumed: no file "
                               "of this revision with an offset confirms its sign)");
  }
  // The fits check above puts the end of the blocks at or before the end of the file, so the
  // subtraction cannot wrap.
  if (dataAt + payload < bytes.size()) {
    capture.warnings.push_back(std::to_string(bytes.size() - dataAt - payload) +
                               " bytes after the analog blocks are ignored (digital data or "
                               "padding)");
  }
  return capture;
}

}  // namespace scopedsp::io_detail
