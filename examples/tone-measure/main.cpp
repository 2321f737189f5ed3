// Measures a synthetic tone with scopedsp's span layer: its fundamental with the one-call
// spectrum analyser, its period and the rise time of its edges with the automatic measurements.
#include <cmath>
#include <cstdio>
#include <vector>

#include "dsp/SignalDspSpan.h"
#include "measure/WaveMeasureSpan.h"

int main() {
  constexpr int kCount = 4096;
  constexpr scopedsp::SampleRate kRate{48000.0};
  constexpr int kCycles = 40;  // a 468.75 Hz tone: 40 cycles in the record
  const double pi = std::acos(-1.0);

  std::vector<double> tone(kCount);
  for (int i = 0; i < kCount; ++i) {
    tone[i] = std::sin(2.0 * pi * kCycles * i / kCount);
  }

  std::vector<double> spectrum(kCount);
  const double bin = scopedsp::spectrum(spectrum, tone, scopedsp::WindowShape::hann);
  const double period = scopedsp::period(tone, kRate, 8, scopedsp::Permille{500.0});
  const double rise =
      scopedsp::riseTime(tone, kRate, scopedsp::Permille{100.0}, scopedsp::Permille{900.0});

  std::printf("fundamental: bin %.3f = %.2f Hz\n", bin, bin * kRate.hertz / kCount);
  std::printf("period:      %.6f s = %.2f Hz\n", period, 1.0 / period);
  std::printf("rise time:   %.6f s (10%% to 90%%)\n", rise);

  // The tone lies exactly on bin 40; the period is truncated to whole samples (102 of 102.4).
  const bool ok = std::fabs(bin - kCycles) < 1e-6 &&
                  std::fabs(period * kRate.hertz - 102.0) < 1e-9 && rise > 0.0;
  return ok ? 0 : 1;
}
