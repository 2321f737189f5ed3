// Small captures with known answers, written as the generic CSV a user's tools export: a
// header "Time (s),CH1 (V),...", then one row per sample with every number in round-trip text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace cli_test {

// The CSV text of channels sampled at interval seconds from start; all channels have the
// length of the first. Names get the unit in parentheses.
struct GeneratedChannel {
  std::string name;
  std::string unit;
  std::vector<double> samples;
};
std::string captureCsv(const std::vector<GeneratedChannel>& channels, double interval,
                       double start);

// count samples of f(t) at t = start + i * interval.
std::vector<double> sampled(std::size_t count, double interval, double start,
                            const std::function<double(double)>& f);

// A trapezoid pulse train between low and high: period, the time spent at high (measured
// between the middles of the edges), and linear edges of edge seconds from 0 % to 100 %. The
// first rising edge starts at delay.
std::function<double(double)> trapezoid(double low, double high, double period, double width,
                                        double edge, double delay);

}  // namespace cli_test
