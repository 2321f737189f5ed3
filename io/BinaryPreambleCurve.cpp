// Layout R: a text preamble of "KEY value" items separated by ';' (long or short key
// spellings), then ":CURVE" and one "#n" definite-length block of integer codes or floats.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "detail/BinaryCodes.h"
#include "detail/BinaryLayouts.h"
#include "detail/ByteCursor.h"

namespace scopedsp::io_detail {

namespace {

constexpr std::string_view kLayout = "R";

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return result;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The preamble's items by their long key spelling (last one wins), and where the block starts.
struct Preamble {
  std::map<std::string, std::string> items;
  std::size_t blockAt = 0;
};

// The long spelling of a key given in either spelling.
std::string longKey(const std::string& key) {
  static const std::pair<const char*, const char*> kShort[] = {
      {"BYT_N", "BYT_NR"}, {"BIT_N", "BIT_NR"}, {"ENC", "ENCDG"}, {"BN_F", "BN_FMT"},
      {"BYT_O", "BYT_OR"}, {"NR_P", "NR_PT"},   {"WFI", "WFID"},  {"PT_F", "PT_FMT"},
      {"XUN", "XUNIT"},    {"XIN", "XINCR"},    {"XZE", "XZERO"}, {"PT_O", "PT_OFF"},
      {"YUN", "YUNIT"},    {"YMU", "YMULT"},    {"YOF", "YOFF"},  {"YZE", "YZERO"}};
  for (const auto& [shortKey, full] : kShort) {
    if (key == shortKey) {
      return full;
    }
  }
  return key;
}

// One "[:HDR:]KEY value" item into preamble; true when it is the ":CURVE" marker, whose block
// starts after the marker's space (at byte end of the file).
bool takeItem(std::string_view item, std::size_t end, Preamble& preamble) {
  item = trimmed(item);
  // Headers before the key: ":WFMPRE:" repeated, or a leading ':' alone.
  while (!item.empty() && item.front() == ':') {
    const std::size_t next = item.find(':', 1);
    const std::size_t space = item.find(' ');
    if (next == std::string_view::npos || (space != std::string_view::npos && next > space)) {
      item.remove_prefix(1);
      break;
    }
    item.remove_prefix(next);
  }
  const std::size_t space = item.find_first_of(" \t");
  const std::string key = upper(item.substr(0, space));
  if (key == "CURVE" || key == "CURV") {
    preamble.blockAt = end;
    return true;
  }
  if (!key.empty()) {
    std::string_view value = space == std::string_view::npos ? "" : trimmed(item.substr(space));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    preamble.items[longKey(key)] = std::string(value);
  }
  return false;
}

// True when token (an item's text up to a space) is the curve marker, with or without headers.
bool isCurveMarker(std::string_view token) {
  const std::string name = upper(trimmed(token));
  return name.find(' ') == std::string::npos &&
         (name.ends_with(":CURVE") || name.ends_with(":CURV") || name == "CURVE" || name == "CURV");
}

// Splits the preamble on ';' outside quotes up to the ":CURVE" marker; nullopt without one
// (the scan stops at the first '#' outside quotes, where a block would start).
std::optional<Preamble> readPreamble(std::string_view bytes) {
  Preamble preamble;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted &&
               (c == ';' || (c == ' ' && isCurveMarker(bytes.substr(start, i - start))))) {
      if (takeItem(bytes.substr(start, i - start), i + 1, preamble)) {
        return preamble;
      }
      start = i + 1;
    } else if (!quoted && c == '#') {
      break;
    }
  }
  return std::nullopt;
}

std::optional<double> number(const Preamble& preamble, const char* key) {
  const auto found = preamble.items.find(key);
  if (found == preamble.items.end()) {
    return std::nullopt;
  }
  std::string_view text = found->second;
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::string text(const Preamble& preamble, const char* key) {
  const auto found = preamble.items.find(key);
  return found == preamble.items.end() ? std::string() : upper(found->second);
}

// The block's data offset and byte count after "#n<digits>"; empty reason on success.
std::string readBlockHeader(std::string_view bytes, std::size_t at, std::size_t& dataAt,
                            std::uint64_t& count) {
  if (at + 2 > bytes.size() || bytes[at] != '#') {
    return "no \"#\" block after the curve marker at byte " + std::to_string(at);
  }
  const char digits = bytes[at + 1];
  if (digits < '1' || digits > '9') {
    return "block header \"#" + std::string(1, digits) + "\" is not a definite length";
  }
  const std::size_t n = static_cast<std::size_t>(digits - '0');
  if (at + 2 + n > bytes.size()) {
    return "block header needs " + std::to_string(at + 2 + n) + " bytes, file has " +
           std::to_string(bytes.size());
  }
  count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = bytes[at + 2 + i];
    if (c < '0' || c > '9') {
      return "block byte count has a non-digit at byte " + std::to_string(at + 2 + i);
    }
    count = count * 10 + static_cast<std::uint64_t>(c - '0');
  }
  dataAt = at + 2 + n;
  return {};
}

// The stored type from BN_FMT and BYT_NR; empty reason when the pair is one this reader reads.
std::string storedType(const Preamble& preamble, double width, StoredType& type) {
  const std::string format = text(preamble, "BN_FMT");
  const bool integer = format == "RI" || format == "RP";
  if (!integer && format != "FP") {
    return "BN_FMT \"" + format + "\" is not RI, RP or FP";
  }
  const bool sign = format == "RI";
  if (integer && width == 1) {
    type = sign ? StoredType::i8 : StoredType::u8;
  } else if (integer && width == 2) {
    type = sign ? StoredType::i16 : StoredType::u16;
  } else if (!integer && (width == 4 || width == 8)) {
    type = width == 4 ? StoredType::f32 : StoredType::f64;
  } else {
    return "BYT_NR " + fieldText(width) + " is not " + (integer ? "1 or 2" : "4 or 8") +
           " for BN_FMT " + format;
  }
  return {};
}

// Every required number of the preamble, or the name of the first one missing.
struct Numbers {
  double width, points, yMult, yOff, yZero, xIncr, xZero, ptOff;
};

std::string readNumbers(const Preamble& preamble, Numbers& n) {
  const std::pair<const char*, double*> required[] = {
      {"BYT_NR", &n.width}, {"NR_PT", &n.points}, {"YMULT", &n.yMult}, {"YOFF", &n.yOff},
      {"YZERO", &n.yZero},  {"XINCR", &n.xIncr},  {"XZERO", &n.xZero}};
  for (const auto& [key, value] : required) {
    const std::optional<double> found = number(preamble, key);
    if (!found || !std::isfinite(*found)) {
      return std::string(key) + (preamble.items.contains(key) ? " is not a number" : " is missing");
    }
    *value = *found;
  }
  n.ptOff = number(preamble, "PT_OFF").value_or(0.0);
  if (!(n.points >= 1 && n.points == std::floor(n.points) && n.points < 1e15)) {
    return "NR_PT " + fieldText(n.points) + " is not a positive whole number";
  }
  if (!(n.xIncr > 0.0)) {
    return "XINCR " + fieldText(n.xIncr) + " is not positive";
  }
  return {};
}

// The channel name: the first part of WFID ("Ch1, DC coupling, ..."), else "CH1".
std::string channelName(const Preamble& preamble) {
  const auto found = preamble.items.find("WFID");
  if (found == preamble.items.end()) {
    return "CH1";
  }
  const std::string_view id =
      trimmed(std::string_view(found->second).substr(0, found->second.find(',')));
  return id.empty() ? std::string("CH1") : std::string(id);
}

// The samples of the block: one channel, or "<name> min" / "<name> max" for envelope pairs.
std::string readCurve(Capture& capture, const Preamble& preamble, const Numbers& n, StoredType type,
                      std::string_view block, const ReadOptions& options) {
  const ByteOrder order = text(preamble, "BYT_OR") == "LSB" ? ByteOrder::little : ByteOrder::big;
  const bool envelope = text(preamble, "PT_FMT") == "ENV";
  const auto points = static_cast<std::size_t>(n.points);
  if (envelope && points % 2 != 0) {
    return "PT_FMT ENV needs pairs, NR_PT " + std::to_string(points) + " is odd";
  }
  std::string refusal = sampleMemoryRefusal(points, true, options);
  if (!refusal.empty()) {
    return refusal;
  }
  Channel model;
  model.name = channelName(preamble);
  model.unit = preamble.items.contains("YUNIT") ? preamble.items.at("YUNIT") : "";
  model.scale.gain = n.yMult;
  model.scale.centre = n.yOff;
  model.scale.offset = n.yZero;
  model.scale.fields = {
      {"YMULT", fieldText(n.yMult)}, {"YOFF", fieldText(n.yOff)}, {"YZERO", fieldText(n.yZero)}};
  if (!envelope) {
    decodeSamples(block, points, type, order, model);
    capture.channels.push_back(std::move(model));
    return {};
  }
  for (std::size_t role = 0; role < 2; ++role) {
    Channel channel = model;
    channel.name += role == 0 ? " min" : " max";
    decodeSamples(block, points / 2, type, order, channel, role, 2);
    capture.channels.push_back(std::move(channel));
  }
  capture.warnings.push_back(
      "PT_FMT ENV: " + std::to_string(points / 2) +
      " (min, max) pairs read as two channels, one x step per pair (assumed: whether each pair "
      "or each value takes an x step is not stated)");
  return {};
}

}  // namespace

Result<Capture> readPreambleCurve(std::string_view bytes, std::string_view name,
                                  const ReadOptions& options) {
  const std::optional<Preamble> preamble = readPreamble(bytes);
  if (!preamble) {
    return refuseLayout(name, kLayout, "no :CURVE marker after the preamble");
  }
  const std::string encoding = text(*preamble, "ENCDG");
  if (!encoding.empty() && encoding != "BINARY" && encoding != "BIN") {
    return refuseLayout(name, kLayout, "ENCDG " + encoding + " is not a binary block");
  }
  Numbers n{};
  StoredType type = StoredType::i16;
  std::size_t dataAt = 0;
  std::uint64_t count = 0;
  std::string refusal = readNumbers(*preamble, n);
  if (refusal.empty()) {
    refusal = storedType(*preamble, n.width, type);
  }
  if (refusal.empty()) {
    refusal = readBlockHeader(bytes, preamble->blockAt, dataAt, count);
  }
  if (refusal.empty() && count != static_cast<std::uint64_t>(n.points * n.width)) {
    refusal = "block of " + std::to_string(count) + " bytes is not NR_PT " + fieldText(n.points) +
              " x BYT_NR " + fieldText(n.width);
  }
  if (refusal.empty() && count > bytes.size() - dataAt) {
    refusal = "block needs " + std::to_string(dataAt + count) + " bytes, file has " +
              std::to_string(bytes.size());
  }
  Capture capture;
  capture.layout = "binary-preamble-curve";
  if (refusal.empty()) {
    refusal = readCurve(capture, *preamble, n, type, bytes.substr(dataAt, count), options);
  }
  if (!refusal.empty()) {
    return refuseLayout(name, kLayout, refusal);
  }
  for (const auto& [key, value] : preamble->items) {
    capture.metadata.emplace_back(key, value);
  }
  capture.sampleInterval = n.xIncr;
  capture.startTime = n.xZero - n.ptOff * n.xIncr;
  const std::string xUnit = text(*preamble, "XUNIT");
  capture.xUnit = xUnit == "HZ" ? "Hz" : "s";
  const std::size_t trailing = bytes.size() - dataAt - count;
  if (trailing > 1 || (trailing == 1 && bytes.back() != '\n')) {
    capture.warnings.push_back(std::to_string(trailing) +
                               " bytes after the curve block are ignored");
  }
  return capture;
}

}  // namespace scopedsp::io_detail
