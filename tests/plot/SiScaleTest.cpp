#include "plot/SiScale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scopedsp::plot::Axis;
using scopedsp::plot::makeAxis;
using scopedsp::plot::SiScale;
using scopedsp::plot::siScaleFor;
using scopedsp::plot::SiTickLabel;

// The tick labels of the axis over [low, high] in the prefix chosen for unit.
std::string ticks(double low, double high, std::string_view unit, std::int32_t lowest = -12,
                  std::int32_t highest = 12) {
  const Axis axis = makeAxis(low, high, 0.0);
  const SiScale scale = siScaleFor(axis, unit, lowest, highest);
  std::string text = std::string(scale.prefix) + std::string(unit) + ":";
  scopedsp::plot::forEachTick(axis, [&](double value, double) {
    text += " ";
    text += SiTickLabel(axis, scale, value).text();
  });
  return text;
}

TEST(SiScale, TheRangeChoosesThePrefixAndTheStepTheDecimals) {
  struct Case {
    double low;
    double high;
    std::string_view unit;
    std::string expected;
  };
  const Case cases[] = {
      // A scope record around its trigger: plain seconds were "-0.000004 ... 0.00015".
      {-4e-6, 150e-6, "s", "\xC2\xB5s: 0 20 40 60 80 100 120 140"},
      {-5e-6, 5e-6, "s", "\xC2\xB5s: -4 -2 0 2 4"},
      {0.0, 1e-8, "s", "ns: 0 2 4 6 8 10"},
      {0.0, 0.9e-3, "s", "\xC2\xB5s: 0 100 200 300 400 500 600 700 800"},
      {0.0, 2e-3, "s", "ms: 0.0 0.2 0.4 0.6 0.8 1.0 1.2 1.4 1.6 1.8 2.0"},
      {-0.6, 0.8, "V", "mV: -400 -200 0 200 400 600 800"},
      {-4.6, 4.4, "A", "A: -4 -2 0 2 4"},
      // Units that take no prefix, and no unit: plain numbers.
      {0.0, 0.004, "", ": 0.0000 0.0005 0.0010 0.0015 0.0020 0.0025 0.0030 0.0035 0.0040"},
      {-120.0, 0.0, "dB", "dB: -120 -100 -80 -60 -40 -20 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ticks(c.low, c.high, c.unit), c.expected) << c.low << " .. " << c.high;
  }
  // Time axes stop at seconds: a 1725 s logger record is not written in kiloseconds.
  EXPECT_EQ(ticks(0.0, 1725.0, "s", -12, 0), "s: 0 200 400 600 800 1000 1200 1400 1600");
  EXPECT_EQ(ticks(0.0, 1725.0, "s"), "ks: 0.0 0.2 0.4 0.6 0.8 1.0 1.2 1.4 1.6");
}

TEST(SiScale, TitlesNameTheQuantityAndThePrefixedUnit) {
  char text[64];
  const SiScale micro = siScaleFor(makeAxis(0.0, 1e-4, 0.0), "s");
  EXPECT_EQ(std::string(text, scopedsp::plot::axisTitle("time", micro, "s", text, sizeof text)),
            "time (\xC2\xB5s)");
  const SiScale none = siScaleFor(makeAxis(0.0, 3.0, 0.0), "");
  EXPECT_EQ(std::string(text, scopedsp::plot::axisTitle("value", none, "", text, sizeof text)),
            "value");
  // Cut short, never past the buffer.
  EXPECT_EQ(scopedsp::plot::axisTitle("a long quantity name", micro, "s", text, 5), 5u);
}

}  // namespace
