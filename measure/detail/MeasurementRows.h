// The rows of the measurement registry (measure/MeasurementRegistry.h), visible at compile time
// so that the pulse table of measure/Transitions.h is built from them, and the figure functions
// of the converter, jitter and eye rows (MeasurementFigures.cpp).
#pragma once

#include <cstddef>
#include <string_view>

#include "measure/MeasurementRegistry.h"

namespace scopedsp::figures {

// Converter figures: the number of ConverterMetrics and the reason it has none.
double fundamentalFrequency(const ConverterMetrics&, const ConverterTestSettings&, std::size_t);
// A peak value, not an rms one: a tone swinging between -2 and 2 has amplitude 2.
double fundamentalAmplitude(const ConverterMetrics&, const ConverterTestSettings&, std::size_t);
// A power ratio, so low distortion is negative: harmonics with 0.0001 of the fundamental's power
// give -40 dB.
double thd(const ConverterMetrics&, const ConverterTestSettings&, std::size_t);
double thdPercent(const ConverterMetrics&, const ConverterTestSettings&, std::size_t);
// Harmonic `order`'s level in dBc; NaN for an order the metrics do not hold.
double harmonic(const ConverterMetrics&, const ConverterTestSettings&, std::size_t order);
// The fundamental is on top here, so a better record gives a larger number, the opposite of thd.
// Harmonics do not lower it.
double snr(const ConverterMetrics&, const ConverterTestSettings&, std::size_t);
// Distortion joins the noise in the denominator: with a fundamental power of 1, noise 0.0001 and
// harmonics 0.0003, snr is 40 dB but sinad about 34 dB.
double sinad(const ConverterMetrics&, const ConverterTestSettings&, std::size_t);
// Set by the single largest other component, not by a sum, and positive when the fundamental is
// the larger, whereas harmonic levels in dBc are then negative.
double sfdr(const ConverterMetrics&, const ConverterTestSettings&, std::size_t);
// The full-scale figure when settings.fullScaleRange > 0, the plain one otherwise.
double enob(const ConverterMetrics&, const ConverterTestSettings&, std::size_t);
// The reason functions return a view that owns nothing, so the text must outlive the call: a
// literal will do, a string built locally will not. They receive no settings, so a reason can rest
// on the metrics alone.
std::string_view notFinite(const ConverterMetrics&, std::size_t);
// Serves both the thd and the thd_percent rows, so its wording has to suit either unit.
std::string_view noHarmonicDistortion(const ConverterMetrics&, std::size_t);
// Takes the same order as harmonic, from 2 to kHighestHarmonicOrder by the hN row, and so can
// explain the NaN given for an order the metrics do not hold.
std::string_view noHarmonicLevel(const ConverterMetrics&, std::size_t order);
// Used by snr alone; sinad still has a denominator when there is distortion but no noise, hence
// its separate reason.
std::string_view noNoise(const ConverterMetrics&, std::size_t);
// Shared by sinad and enob, because enob is derived from SINAD and has no value where that has
// none.
std::string_view noNoiseOrDistortion(const ConverterMetrics&, std::size_t);
std::string_view noOtherComponent(const ConverterMetrics&, std::size_t);

// Jitter figures (see JitterFigure).
Result<Statistics> tieRms(const JitterAnalysis&, std::size_t);
// Rests on the two extreme edges only, so it tends to grow with the length of the record, unlike
// tieRms.
Result<Statistics> tiePp(const JitterAnalysis&, std::size_t);
// Taken about the mean period, so a clock that is steadily fast or slow adds nothing.
Result<Statistics> periodJitterRms(const JitterAnalysis&, std::size_t);
// Periods of 9.9, 10.0 and 10.2 ns give 0.3 ns.
Result<Statistics> periodJitterPp(const JitterAnalysis&, std::size_t);
// Works on differences of neighbouring periods, so a slow drift that widens periodJitterRms hardly
// shows here.
Result<Statistics> cycleToCycleRms(const JitterAnalysis&, std::size_t);
// Compared by magnitude: differences of +0.2 and -0.3 ns give 0.3 ns.
Result<Statistics> cycleToCycleMax(const JitterAnalysis&, std::size_t);
// Signed: mean widths of 5.2 ns high and 4.8 ns low give +0.4 ns, and a longer low part gives a
// negative value. The function of the same name in scopedsp::jitter takes the edges; this one
// takes a finished analysis.
Result<Statistics> dutyCycleDistortion(const JitterAnalysis&, std::size_t);
Result<Statistics> nPeriodError(const JitterAnalysis&, std::size_t n);
// Averages the sigmas of the left and right tails, so 2 ps and 4 ps give 3 ps. It depends on the
// tail fit, which fitDualDirac refuses below its minimum number of edges.
Result<Statistics> rjRms(const JitterAnalysis&, std::size_t);
// A parameter of the fitted model, not the measured spread of the deterministic jitter, so it
// should not be compared directly with tiePp.
Result<Statistics> djDd(const JitterAnalysis&, std::size_t);
// Extrapolates from the fit to the chosen ratio: with dj_dd 10 ps, rj_rms 2 ps and Q about 7.03 (a
// ratio of 1e-12) it is about 38.1 ps.
Result<Statistics> tj(const JitterAnalysis&, std::size_t);

// Eye figures (see EyeFigure).
Result<Statistics> eyeHeight(const EyeAnalysis&);
// A unit interval of 100 ps and a TIE peak to peak of 30 ps leave 70 ps. The eye figures take no
// number because no eye row is parameterised.
Result<Statistics> eyeWidth(const EyeAnalysis&);
// Puts total jitter in place of the observed peak to peak: 100 ps less 38 ps leaves 62 ps. It
// therefore relies on the dual-Dirac fit, which eyeWidth does not.
Result<Statistics> eyeWidthAtBer(const EyeAnalysis&);
// Uses means where eyeHeight uses extremes: ones averaging 1.0 but reaching down to 0.9, and zeros
// averaging 0 but reaching up to 0.1, give amplitude 1.0 and height 0.8.
Result<Statistics> eyeAmplitude(const EyeAnalysis&);
// With the zero level at 0.2, an amplitude of 1.0 and crossings at 0.7, the result is 50 percent.
Result<Statistics> crossingPercent(const EyeAnalysis&);
// Inside means strictly inside, a gauge below 1 in PreparedMask, so a sample exactly on a
// polygon's edge is not a hit.
Result<Statistics> maskHits(const EyeAnalysis&);
// A plain fraction, not a percentage: 5 hits in 1000 folded samples give 0.005. Unlike maskHits it
// can be compared between records of different length.
Result<Statistics> maskHitRatio(const EyeAnalysis&);
// Follows from the fold's smallest gauge: 1.25 leaves room to grow by 25 percent, while a value
// below 1 means a hit and a negative margin. Without polygons that gauge is +infinity, so there is
// no finite margin.
Result<Statistics> maskMargin(const EyeAnalysis&);

}  // namespace scopedsp::figures

namespace scopedsp::detail {

using U = MeasurementUnit;
using F = Family;
using PA = PulseAnalysis;

// The rows, in report order: this order is the order of the table, JSON and CSV outputs.
inline constexpr MeasurementEntry kMeasurementRows[] = {
    {"maximum", U::signal, F::record, &PA::maximum, "Largest sample."},
    {"minimum", U::signal, F::record, &PA::minimum, "Smallest sample."},
    {"peak_to_peak", U::signal, F::record, &PA::peakToPeak, "maximum - minimum."},
    {"mean", U::signal, F::record, &PA::mean, "Mean of the samples."},
    {"rms", U::signal, F::record, &PA::rms, "sqrt(mean of squares)."},
    {"ac_rms", U::signal, F::record, &PA::acRms,
     "RMS about the mean: sqrt(mean of (x - mean)**2)."},
    {"high", U::signal, F::record, &PA::high, "The high state level."},
    {"low", U::signal, F::record, &PA::low, "The low state level."},
    {"amplitude", U::signal, F::record, &PA::amplitude, "high - low."},
    {"period", U::seconds, F::pulse, &PA::period,
     "Time between consecutive mesial crossings of the period polarity, per cycle."},
    {"frequency", U::hertz, F::pulse, &PA::frequency,
     "1 / period per cycle; value is 1 / (mean period)."},
    {"rise_time", U::seconds, F::pulse, &PA::riseTime,
     "Proximal-to-distal time of each rising transition (interpolated crossings)."},
    {"fall_time", U::seconds, F::pulse, &PA::fallTime,
     "Distal-to-proximal time of each falling transition (interpolated crossings)."},
    {"rise_slew_rate", U::signalPerSecond, F::pulse, &PA::riseSlewRate,
     "(distal - proximal level) / rise time of each rising transition."},
    {"fall_slew_rate", U::signalPerSecond, F::pulse, &PA::fallSlewRate,
     "(distal - proximal level) / fall time of each falling transition."},
    {"positive_width", U::seconds, F::pulse, &PA::positiveWidth,
     "Rising to next falling mesial crossing."},
    {"negative_width", U::seconds, F::pulse, &PA::negativeWidth,
     "Falling to next rising mesial crossing."},
    {"positive_duty", U::percent, F::pulse, &PA::positiveDuty,
     "Part of each cycle's period above the mesial level."},
    {"negative_duty", U::percent, F::pulse, &PA::negativeDuty,
     "Part of each cycle's period below the mesial level."},
    {"overshoot", U::percent, F::pulse, &PA::overshoot,
     "Largest excursion beyond the final state after each transition, of the amplitude."},
    {"undershoot", U::percent, F::pulse, &PA::undershoot,
     "Largest excursion back across the final state after each transition, of the amplitude."},
    {"preshoot", U::percent, F::pulse, &PA::preshoot,
     "Largest excursion against the direction of travel before each transition, of the "
     "amplitude."},
    {"settling_time", U::seconds, F::pulse, &PA::settlingTime,
     "Mesial crossing to entering the settling band for good, per transition."},
    {"cycle_mean", U::signal, F::pulse, &PA::cycleMean, "Mean of the samples of each cycle."},
    {"cycle_rms", U::signal, F::pulse, &PA::cycleRms, "RMS of the samples of each cycle."},
    {"fundamental_frequency", U::hertz, F::converter,
     ConverterFigure{figures::fundamentalFrequency, figures::notFinite},
     "Frequency of the dominant tone (the harmonic fit's)."},
    {"fundamental_amplitude", U::signal, F::converter,
     ConverterFigure{figures::fundamentalAmplitude, figures::notFinite},
     "Peak amplitude of the dominant tone (the harmonic fit's)."},
    {"thd", U::decibel, F::converter, ConverterFigure{figures::thd, figures::noHarmonicDistortion},
     "Total harmonic distortion: 10 log10(harmonics' power / fundamental power)."},
    {"thd_percent", U::percent, F::converter,
     ConverterFigure{figures::thdPercent, figures::noHarmonicDistortion},
     "Total harmonic distortion: 100 sqrt(harmonics' power / fundamental power)."},
    {"hN", U::decibelCarrier, F::converter,
     ConverterFigure{figures::harmonic, figures::noHarmonicLevel},
     "Level of harmonic N against the fundamental, the noise expected in its band taken off.", 2,
     static_cast<std::size_t>(kHighestHarmonicOrder)},
    {"snr", U::decibel, F::converter, ConverterFigure{figures::snr, figures::noNoise},
     "Signal-to-noise ratio: 10 log10(fundamental power / noise power)."},
    {"sinad", U::decibel, F::converter,
     ConverterFigure{figures::sinad, figures::noNoiseOrDistortion},
     "Signal to noise and distortion: 10 log10(fundamental / (noise + distortion))."},
    {"sfdr", U::decibel, F::converter, ConverterFigure{figures::sfdr, figures::noOtherComponent},
     "Spurious-free dynamic range: the fundamental over the largest other component."},
    {"enob", U::bits, F::converter, ConverterFigure{figures::enob, figures::noNoiseOrDistortion},
     "Effective number of bits, (SINAD - 1.76) / 6.02; with a full-scale range, those of a "
     "full-scale tone with the same noise."},
    {"delay", U::seconds, F::pair, PairFunction{&delay},
     "Mesial-crossing delay of the second record against the first, per rising crossing of "
     "the first."},
    {"phase", U::degrees, F::pair, PairFunction{&phase},
     "Phase of the second record against the first, wrapped to (-180, 180], positive when the "
     "second lags."},
    {"tie_rms", U::seconds, F::jitter, JitterFigure{figures::tieRms},
     "Time interval error against the ideal clock: its standard deviation."},
    {"tie_pp", U::seconds, F::jitter, JitterFigure{figures::tiePp},
     "Time interval error against the ideal clock: largest minus smallest."},
    {"period_jitter_rms", U::seconds, F::jitter, JitterFigure{figures::periodJitterRms},
     "Standard deviation of the periods about their mean (clocks)."},
    {"period_jitter_pp", U::seconds, F::jitter, JitterFigure{figures::periodJitterPp},
     "Longest minus shortest period (clocks)."},
    {"cycle_to_cycle_rms", U::seconds, F::jitter, JitterFigure{figures::cycleToCycleRms},
     "Standard deviation of the differences between consecutive periods (clocks)."},
    {"cycle_to_cycle_max", U::seconds, F::jitter, JitterFigure{figures::cycleToCycleMax},
     "Largest difference between consecutive periods, in magnitude (clocks)."},
    {"duty_cycle_distortion", U::seconds, F::jitter, JitterFigure{figures::dutyCycleDistortion},
     "Mean positive width minus mean negative width (clocks)."},
    {"n_period_error_N", U::seconds, F::jitter, JitterFigure{figures::nPeriodError},
     "Standard deviation of the span of N periods less N mean periods.", 1, 1000000},
    {"rj_rms", U::seconds, F::jitter, JitterFigure{figures::rjRms},
     "Random jitter, rms: the mean sigma of the dual-Dirac fit of the TIE tails."},
    {"dj_dd", U::seconds, F::jitter, JitterFigure{figures::djDd},
     "Deterministic jitter of the dual-Dirac fit: the distance between its two Diracs."},
    {"tj", U::seconds, F::jitter, JitterFigure{figures::tj},
     "Total jitter at the chosen bit error ratio: dj_dd + 2 Q(ber) rj_rms."},
    {"eye_height", U::signal, F::eye, EyeFigure{figures::eyeHeight},
     "Vertical opening at the eye centre: the smallest one minus the largest zero."},
    {"eye_width", U::seconds, F::eye, EyeFigure{figures::eyeWidth},
     "Horizontal opening: the unit interval less the crossings' TIE peak to peak."},
    {"eye_width_at_ber", U::seconds, F::eye, EyeFigure{figures::eyeWidthAtBer},
     "Horizontal opening at the chosen bit error ratio (unit interval less total jitter)."},
    {"eye_amplitude", U::signal, F::eye, EyeFigure{figures::eyeAmplitude},
     "Mean one minus mean zero at the eye centre."},
    {"crossing_percent", U::percent, F::eye, EyeFigure{figures::crossingPercent},
     "Level of the crossings above the zero level, in percent of the eye amplitude."},
    {"mask_hits", U::count, F::eye, EyeFigure{figures::maskHits},
     "Folded samples that fall inside a mask polygon."},
    {"mask_hit_ratio", U::ratio, F::eye, EyeFigure{figures::maskHitRatio},
     "mask_hits / samples folded."},
    {"mask_margin", U::percent, F::eye, EyeFigure{figures::maskMargin},
     "How far the mask can grow without a hit (negative: shrink to clear the hits)."},
};

}  // namespace scopedsp::detail
