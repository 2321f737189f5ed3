/*
 * Makes the input of the command-line tests. A function of time, such as the one trapezoid
 * returns, is turned into samples by sampled, and captureCsv writes such channels as text. Both
 * compute time as start + i * interval, so samples and rows agree when given the same start and
 * interval.
 */
#include "GeneratedCaptures.h"

#include <charconv>
#include <cmath>

namespace cli_test {

namespace {

void appendNumber(std::string& text, double value) {
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double.
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, end.ptr);
}

}  // namespace

std::string captureCsv(const std::vector<GeneratedChannel>& channels, double interval,
                       double start) {
  std::string text = "Time (s)";
  for (const GeneratedChannel& channel : channels) {
    text += "," + channel.name + " (" + channel.unit + ")";
  }
  text += '\n';
  const std::size_t count = channels.empty() ? 0 : channels.front().samples.size();
  for (std::size_t i = 0; i < count; ++i) {
    appendNumber(text, start + static_cast<double>(i) * interval);
    for (const GeneratedChannel& channel : channels) {
      text += ',';
      appendNumber(text, channel.samples[i]);
    }
    text += '\n';
  }
  return text;
}

std::vector<double> sampled(std::size_t count, double interval, double start,
                            const std::function<double(double)>& f) {
  std::vector<double> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = f(start + static_cast<double>(i) * interval);
  }
  return samples;
}

std::function<double(double)> trapezoid(double low, double high, double period, double width,
                                        double edge, double delay) {
  return [=](double t) {
    double phase = std::fmod(t - delay, period);
    // fmod keeps the sign of its first argument: 0.1 ms before the delay, a 1 ms period gives -0.1
    // ms, which becomes 0.9 ms.
    if (phase < 0.0) {
      phase += period;
    }
    const double span = high - low;
    if (phase < edge) {
      return low + span * phase / edge;
    }
    if (phase < width) {
      return high;
    }
    // The fall starts at width, so the edges' middles, edge / 2 and width + edge / 2, lie exactly
    // width apart.
    if (phase < width + edge) {
      return high - span * (phase - width) / edge;
    }
    return low;
  };
}

}  // namespace cli_test
