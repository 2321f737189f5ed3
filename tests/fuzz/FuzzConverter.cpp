// ConverterAnalysis, measureConverter and the sine fits on arbitrary records and on tones with
// harmonics and noise, lengths up to 2100, every window, any harmonic count, full-scale range,
// fundamental frequency, sample interval and starting frequency, with any one allocation
// failing. Checked: a plan or a fit is refused exactly when its arguments are invalid, and every
// failure says why; a measurement whose scratch cannot be had fails, otherwise it gives the bits
// of the one without failure, and measureConverter gives the bits of the plan's measurement.
// Converter figures: the method is one of the two, the record holds at least one cycle (cycles
// is the fundamental's bin), the tones lie in 0 ... fs/2, the harmonics (amplitude sqrt(2
// power)) are the ones asked for with a level in dBc that is NaN exactly when their power is 0,
// the powers are non-negative and the fundamental stands above the rest; no figure is NaN;
// THD, SNR, SINAD, SFDR and ENOB are the logarithms of those powers and so ordered as they must
// be (SINAD below SNR and below -THD, SFDR and SINAD positive); a noise-free tone of 1.25 cycles
// or more, clear of fs/2, under any window, is recovered by the fit: frequency and amplitude
// within 1e-6. Sine fits: the residual rms is
// that of the record minus the fitted sine, it is no larger than that of the best constant, and
// SINAD and ENOB follow from it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AllocationControl.h"
#include "FuzzInput.h"
#include "measure/ConverterMetrics.h"
#include "measure/SineFit.h"

namespace {

using allocation_control::liveAllocations;
using allocation_control::ScopedAllocationFailure;
using scopedsp::ConverterMetrics;
using scopedsp::ConverterTestSettings;
using scopedsp::WindowShape;

constexpr std::int32_t kMaxLength = 2100;
constexpr double kPi = 3.141592653589793;
constexpr double kEpsilon = 2.220446049250313e-16;
// Values up to this size keep the squares and sums of a record finite.
constexpr double kModerate = 1e100;

bool positiveFinite(double x) {
  return x > 0.0 && std::isfinite(x);
}

// Within `relative` of each other (equal infinities included).
bool close(double a, double b, double relative) {
  return a == b || std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b)) + 1e-300;
}

bool sameMetrics(const ConverterMetrics& a, const ConverterMetrics& b) {
  const double left[] = {
      a.fundamental.bin, a.fundamental.power, a.noisePower, a.distortionPower, a.thdDb,
      a.snrDb,           a.sinadDb,           a.sfdrDbc,    a.spurFrequency,   a.enob,
      a.fullScaleEnob};
  const double right[] = {
      b.fundamental.bin, b.fundamental.power, b.noisePower, b.distortionPower, b.thdDb,
      b.snrDb,           b.sinadDb,           b.sfdrDbc,    b.spurFrequency,   b.enob,
      b.fullScaleEnob};
  return a.harmonicCount == b.harmonicCount && fuzz::sameValues(left, right, 11);
}

// A record of the chosen kind: arbitrary numbers, or a cosine at a fractional bin with an
// offset, a second and a third harmonic and noise of chosen sizes.
struct Tone {
  bool clean = false;  // a pure cosine plus offset
  double amplitude = 0.0;
  double bin = 0.0;
};

std::vector<double> makeRecord(fuzz::Input& in, std::size_t n, Tone& tone) {
  if (in.byte() < 64 || n == 0) {
    return in.numbers(static_cast<std::int32_t>(n));
  }
  tone.amplitude = in.integer(1, 2000) * 0.01;
  tone.bin = in.integer(0, static_cast<std::int32_t>(n / 2) * 16) / 16.0;
  const double phase = in.integer(-180, 180) * kPi / 180.0;
  const double offset = in.integer(-100, 100) * 0.1;
  const double second = in.byte() < 128 ? 0.0 : in.integer(0, 1000) * 1e-4 * tone.amplitude;
  const double third = in.byte() < 128 ? 0.0 : in.integer(0, 1000) * 1e-4 * tone.amplitude;
  const double noise = in.byte() < 96 ? 0.0 : in.integer(0, 1000) * 1e-5 * tone.amplitude;
  tone.clean = second == 0.0 && third == 0.0 && noise == 0.0;
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double cycles = tone.bin * static_cast<double>(j) / static_cast<double>(n);
    const double angle = 2.0 * kPi * cycles + phase;
    const double dither = (static_cast<double>(in.byte()) - 127.5) / 127.5;
    x[j] = offset + tone.amplitude * std::cos(angle) + second * std::cos(2.0 * angle) +
           third * std::cos(3.0 * angle) + noise * dither;
  }
  return x;
}

bool settingsValid(const ConverterTestSettings& s) {
  const bool beta = s.window.shape != WindowShape::kaiser ||
                    (s.window.kaiserBeta >= 0.0 && s.window.kaiserBeta <= 500.0);
  return beta && s.highestHarmonic >= 1 && s.highestHarmonic <= scopedsp::kHighestHarmonicOrder &&
         s.fullScaleRange >= 0.0 && std::isfinite(s.fullScaleRange) &&
         s.fundamentalFrequency >= 0.0 && std::isfinite(s.fundamentalFrequency);
}

void checkMetrics(const ConverterMetrics& m, const ConverterTestSettings& settings, std::size_t n,
                  double sampleInterval) {
  // Folded into 0 ... n / 2, a real half for an odd length.
  const double half = static_cast<double>(n) / 2.0;
  const double binWidth = 1.0 / (static_cast<double>(n) * sampleInterval);
  const auto checkTone = [&](const scopedsp::ToneLevel& tone, int order) {
    FUZZ_CHECK(tone.order == order);
    FUZZ_CHECK(tone.bin >= 0.0 && tone.bin <= half);
    FUZZ_CHECK(tone.power >= 0.0);
    // A tone on DC is at 0 Hz whatever the bin width (infinite for the smallest intervals).
    FUZZ_CHECK(close(tone.frequency, tone.bin > 0.0 ? tone.bin * binWidth : 0.0, 4.0 * kEpsilon));
  };
  FUZZ_CHECK(m.method == scopedsp::ConverterMethod::spectrum ||
             m.method == scopedsp::ConverterMethod::sineFit);
  const std::string method = scopedsp::methodName(m.method);
  FUZZ_CHECK(method == "spectrum" || method == "sine fit");
  checkTone(m.fundamental, 1);
  // The fundamental's amplitude is the fit's (its power the spectrum's band by that method).
  FUZZ_CHECK(m.fundamental.amplitude > 0.0 && std::isfinite(m.fundamental.amplitude));
  FUZZ_CHECK(m.cycles == m.fundamental.bin && m.cycles >= 1.0);
  for (const std::string& warning : m.warnings) {
    FUZZ_CHECK(!warning.empty());
  }
  for (const double figure : {m.noisePower, m.distortionPower, m.thdDb, m.thdPercent, m.snrDb,
                              m.sinadDb, m.sfdrDbc, m.spurFrequency, m.enob, m.cycles}) {
    FUZZ_CHECK(!std::isnan(figure));
  }
  FUZZ_CHECK(m.harmonicCount == settings.highestHarmonic - 1);
  double distortion = 0.0;
  for (int h = 0; h < m.harmonicCount; ++h) {
    const scopedsp::ToneLevel& harmonic = m.harmonics[static_cast<std::size_t>(h)];
    checkTone(harmonic, h + 2);
    FUZZ_CHECK(fuzz::sameValue(harmonic.amplitude, std::sqrt(2.0 * harmonic.power)));
    FUZZ_CHECK(std::isnan(harmonic.levelDbc) == (harmonic.power == 0.0));
    FUZZ_CHECK(!(harmonic.shared && harmonic.aboveFloor));
    distortion += harmonic.power;
  }
  FUZZ_CHECK(close(m.distortionPower, distortion, 64.0 * kEpsilon));
  FUZZ_CHECK(m.noisePower >= 0.0 && m.distortionPower >= 0.0);
  const double fundamental = m.fundamental.power;
  FUZZ_CHECK(fundamental > m.noisePower + m.distortionPower);
  // The figures in decibels, against the powers they come from.
  const double snr = 10.0 * std::log10(fundamental / m.noisePower);
  FUZZ_CHECK(std::isfinite(snr) ? close(m.snrDb, snr, 1e-12) : m.snrDb == snr);
  FUZZ_CHECK(m.sinadDb > 0.0);
  FUZZ_CHECK(m.sinadDb <= m.snrDb);
  if (m.distortionPower > 0.0) {
    FUZZ_CHECK(m.sinadDb <= -m.thdDb + 1e-9);
    FUZZ_CHECK(close(m.thdPercent, 100.0 * std::pow(10.0, m.thdDb / 20.0), 1e-9));
  } else {
    FUZZ_CHECK(m.thdDb == -INFINITY && m.thdPercent == 0.0);
  }
  FUZZ_CHECK(m.sfdrDbc > 0.0);
  FUZZ_CHECK(m.spurFrequency >= 0.0 && m.spurFrequency <= half * binWidth);
  FUZZ_CHECK(close(m.enob, (m.sinadDb - 1.76) / 6.02, 1e-12));
  FUZZ_CHECK(std::isnan(m.fullScaleEnob) == (settings.fullScaleRange == 0.0));
}

void checkConverter(std::span<const double> record, double sampleInterval,
                    const ConverterTestSettings& settings, std::int32_t failure, const Tone& tone) {
  const std::size_t n = record.size();
  const auto plan = scopedsp::ConverterAnalysis::create(n, settings);
  if (n == 0 || !settingsValid(settings)) {
    FUZZ_CHECK(!plan.ok() && !plan.reason().empty());
    return;
  }
  // Every figure divides by the window's sum or that of its squares: a window whose weights are
  // all zero at this length (a symmetric cosine-sum window of 2 points ends at 0 at both ends)
  // has no plan.
  const auto window = scopedsp::MeasurementWindow::create(settings.window, n);
  FUZZ_CHECK(window.ok());
  if (!(window->sum() > 0.0 && window->sumOfSquares() > 0.0)) {
    FUZZ_CHECK(!plan.ok() && !plan.reason().empty());
    return;
  }
  FUZZ_CHECK(plan.ok());
  FUZZ_CHECK(plan->length() == n);
  const auto measured = plan->measure(record, sampleInterval);
  const auto once = scopedsp::measureConverter(record, sampleInterval, settings);
  FUZZ_CHECK(measured.ok() == once.ok());
  if (!positiveFinite(sampleInterval)) {
    FUZZ_CHECK(!measured.ok());
  }
  const auto wrong = plan->measure(record.first(n - 1), 1.0);
  FUZZ_CHECK(!wrong.ok() && !wrong.reason().empty());
  {
    const ScopedAllocationFailure scope(failure);
    const auto again = plan->measure(record, sampleInterval);
    FUZZ_CHECK(liveAllocations() == 0);
    FUZZ_CHECK(again.ok() ? measured.ok() && sameMetrics(*again, *measured)
                          : !again.reason().empty());
  }
  if (!measured) {
    FUZZ_CHECK(!measured.reason().empty() && measured.reason() == once.reason());
    return;
  }
  FUZZ_CHECK(sameMetrics(*measured, *once));
  checkMetrics(*measured, settings, n, sampleInterval);

  // A noise-free cosine of 1.25 cycles or more, clear of fs/2, is recovered by the fit (under
  // any window: the window only chooses the method).
  const double top = static_cast<double>(n) / 2.0;
  const double given = settings.fundamentalFrequency * static_cast<double>(n) * sampleInterval;
  if (tone.clean && tone.bin >= 1.25 && tone.bin <= top - 2.0 && positiveFinite(sampleInterval) &&
      (given == 0.0 || std::fabs(given - tone.bin) < 0.01)) {
    FUZZ_CHECK(close(measured->fundamental.bin, tone.bin, 1e-6));
    FUZZ_CHECK(close(measured->fundamental.amplitude, tone.amplitude, 1e-6));
  }
}

// The rms of x[j] - (offset + amplitude cos(2 pi f j dt + phase)), in long double.
double residualOf(std::span<const double> x, double dt, const scopedsp::SineFit& fit) {
  long double squares = 0.0L;
  constexpr long double kTwoPi = 6.283185307179586476925286766559L;
  for (std::size_t j = 0; j < x.size(); ++j) {
    const long double angle =
        kTwoPi * static_cast<long double>(fit.frequency) * static_cast<long double>(j) * dt +
        fit.phase;
    const long double r = x[j] - (fit.offset + fit.amplitude * std::cos(angle));
    squares += r * r;
  }
  return static_cast<double>(std::sqrt(squares / static_cast<long double>(x.size())));
}

// A successful fit against the record it fitted.
void checkFit(const scopedsp::SineFit& fit, std::span<const double> x, double dt) {
  FUZZ_CHECK(fit.amplitude >= 0.0);
  FUZZ_CHECK(fit.phase >= -kPi - 1e-12 && fit.phase <= kPi + 1e-12);
  FUZZ_CHECK(fit.frequency > 0.0 && fit.frequency <= 0.5 / dt);
  FUZZ_CHECK(fit.residualRms >= 0.0);
  if (!std::all_of(x.begin(), x.end(), [](double v) { return std::fabs(v) <= kModerate; })) {
    return;
  }
  long double mean = 0.0L;
  for (const double v : x) {
    mean += v;
  }
  mean /= static_cast<long double>(x.size());
  long double spread = 0.0L;
  double magnitude = 0.0;
  for (const double v : x) {
    spread += (v - mean) * (v - mean);
    magnitude = std::max(magnitude, std::fabs(v));
  }
  const double constantRms =
      static_cast<double>(std::sqrt(spread / static_cast<long double>(x.size())));
  // Least squares with an offset term does at least as well as the best constant.
  const double slack = 1e-9 * magnitude + 1e-300;
  FUZZ_CHECK(fit.residualRms <= constantRms + slack);
  FUZZ_CHECK(std::fabs(fit.residualRms - residualOf(x, dt, fit)) <=
             1e-9 * (magnitude + fit.amplitude) + 1e-300);
  if (fit.residualRms > 0.0 && fit.amplitude > 0.0) {
    const double sinad = 10.0 * std::log10(fit.amplitude * fit.amplitude / 2.0 /
                                           (fit.residualRms * fit.residualRms));
    if (std::isfinite(sinad)) {
      FUZZ_CHECK(std::fabs(fit.sinadDb - sinad) <= 1e-9 * std::max(1.0, std::fabs(sinad)));
    }
  }
  if (std::isfinite(fit.sinadDb)) {
    FUZZ_CHECK(close(fit.enob, (fit.sinadDb - 1.76) / 6.02, 1e-12));
  }
}

void checkSineFits(std::span<const double> x, double dt, double frequency) {
  const bool finite = std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
  const bool argumentsValid =
      x.size() >= 3 && finite && positiveFinite(dt) && frequency > 0.0 && frequency < 0.5 / dt;
  const auto three = scopedsp::fitSineAtFrequency(x, dt, frequency);
  if (!argumentsValid) {
    FUZZ_CHECK(!three.ok() && !three.reason().empty());
  }
  if (!three) {
    FUZZ_CHECK(!three.reason().empty());
  } else {
    FUZZ_CHECK(three->iterations == 0);
    FUZZ_CHECK(close(three->frequency, frequency, 4.0 * kEpsilon));
    checkFit(*three, x, dt);
  }
  const auto four = scopedsp::fitSine(x, dt, frequency);
  if (!argumentsValid) {
    FUZZ_CHECK(!four.ok() && !four.reason().empty());
  }
  if (!four) {
    FUZZ_CHECK(!four.reason().empty());
  } else {
    FUZZ_CHECK(four->iterations >= 1 && four->iterations <= 50);
    checkFit(*four, x, dt);
  }
  const auto started = scopedsp::fitSine(x, dt);
  if (x.size() < 16 || !finite || !positiveFinite(dt)) {
    FUZZ_CHECK(!started.ok() && !started.reason().empty());
  }
  if (!started) {
    FUZZ_CHECK(!started.reason().empty());
  } else {
    checkFit(*started, x, dt);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  allocation_control::reset();
  fuzz::Input in(data, size);
  const auto n =
      static_cast<std::size_t>(in.byte() < 200 ? in.integer(150, 600) : in.integer(0, kMaxLength));
  ConverterTestSettings settings;
  const std::uint8_t shape = in.byte();
  if (shape >= 128) {
    settings.window.shape = static_cast<WindowShape>(shape % 16);
    settings.window.symmetry =
        shape % 2 == 0 ? scopedsp::WindowSymmetry::periodic : scopedsp::WindowSymmetry::symmetric;
    settings.window.kaiserBeta = shape < 192 ? in.integer(0, 60) * 0.5 : in.number();
  }
  settings.highestHarmonic = in.byte() < 200 ? in.integer(1, 12) : in.integer(-5, 60);
  settings.fullScaleRange = in.byte() < 128 ? 0.0 : in.number();
  const double dt = in.byte() < 160 ? 1e-6 : in.number();
  const std::uint8_t given = in.byte();
  const std::int32_t failure = in.integer(0, 4);
  Tone tone;
  const std::vector<double> record = makeRecord(in, n, tone);
  // The fundamental's frequency, when given: near the tone, or any number at all.
  const double toneFrequency = tone.bin / (static_cast<double>(n) * dt);
  if (given >= 128 && given < 224) {
    settings.fundamentalFrequency = toneFrequency;
  } else if (given >= 224) {
    settings.fundamentalFrequency = in.number();
  }

  checkConverter(record, dt, settings, failure, tone);
  const double start = given % 2 == 0 && tone.bin > 0.0 ? toneFrequency : in.number();
  checkSineFits(record, dt, start);
  return 0;
}
