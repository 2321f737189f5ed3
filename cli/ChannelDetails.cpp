/*
 * Builds the texts that describe a channel's scaling and code width, and blanks measurements that
 * mean nothing when the x axis is not time.
 */
#include "ChannelDetails.h"

#include <charconv>
#include <cstdlib>

namespace scopedsp::cli {

namespace {

std::string shortest(double value) {
  char text[32];
  // The shortest round-trip form of a double needs at most 24 characters, so 32 bytes always
  // suffice and end.ptr marks the text's end.
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

}  // namespace

std::string describeScale(const Channel& channel) {
  if (channel.codes.empty() || channel.scale.fields.empty()) {
    return {};
  }
  std::string text = "value = " + shortest(channel.scale.gain) + " * (code - " +
                     shortest(channel.scale.centre) + ") + " + shortest(channel.scale.offset);
  const char* separator = "; ";
  for (const auto& [field, value] : channel.scale.fields) {
    text += separator;
    text += field;
    text += ' ';
    text += value;
    separator = ", ";
  }
  return text;
}

std::string describeCodes(int codeBits) {
  if (codeBits == 0) {
    return {};
  }
  // The sign of codeBits carries signedness and its magnitude the width: -16 gives "16-bit
  // unsigned".
  return std::to_string(std::abs(codeBits)) + "-bit " + (codeBits > 0 ? "signed" : "unsigned");
}

void withoutTimeAxis(std::vector<Measurement>& measurements, const std::string& xUnit) {
  for (Measurement& m : measurements) {
    const bool timed = m.unit == "s" || m.unit == "Hz" || m.unit == "deg" || m.unit == "dB" ||
                       m.unit == "bits" || m.unit.ends_with("/s");
    if (timed) {
      // Rebuilt whole, so no statistic or warning of the old result stays beside the reason; only
      // name and unit carry over.
      m = Measurement{m.name, m.unit, std::nullopt, 0, {}, {}, {}, {}, {}, {}};
      m.reason = "the x axis is in " + xUnit + ", not time: no time measurement";
    }
  }
}

}  // namespace scopedsp::cli
