// The jitter and eye rows of one channel (--jitter, --eye) and what their pictures need.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ChannelMeasure.h"
#include "Options.h"
#include "Report.h"
#include "measure/Eye.h"
#include "measure/Jitter.h"
#include "measure/Transitions.h"

namespace scopedsp::cli {

// What the eye and TIE pictures of a channel show.
struct TimingPicture {
  // The TIE against time (seconds both) and its dual-Dirac fit, when there is one.
  std::vector<double> edgeTimes;
  std::vector<double> tie;
  std::optional<DualDirac> fit;
  // Why there is no fit (too few edges for the tails), empty when there is one.
  std::string fitReason;
  // The amplitude spectrum of the TIE (with --jitter and --html), or why there is none.
  std::optional<JitterSpectrum> spectrum;
  std::string spectrumReason;
  // The eye, when --eye gave one: its histogram, the mask drawn in its coordinates (x in UI, y
  // a fraction of the amplitude above zeroLevel) and the first hits as (phase, value).
  bool hasEye = false;
  EyeHistogram histogram;
  std::vector<MaskPolygon> mask;
  double zeroLevel = 0.0;
  double amplitude = 1.0;
  std::vector<std::pair<double, double>> hits;
  // The bathtub curve of the eye's crossings (BER against sampling phase in UI), or why there
  // is none.
  std::vector<BathtubPoint> bathtub;
  std::string bathtubReason;
};

// The rows of --jitter and --eye for signal, whose pulse analysis is `analysis`, in this order:
// tie_rms tie_pp period_jitter_rms period_jitter_pp cycle_to_cycle_rms cycle_to_cycle_max
// duty_cycle_distortion n_period_error_N... rj_rms dj_dd tj, then eye_height eye_width
// eye_width_at_ber eye_amplitude crossing_percent mask_hits mask_hit_ratio mask_margin; each
// filtered by --only when it is given. picture receives what the pictures need.
std::vector<Measurement> measureTiming(const ChannelSignal& signal,
                                       const Result<PulseAnalysis>& analysis,
                                       const Options& options,
                                       std::shared_ptr<const TimingPicture>& picture);

}  // namespace scopedsp::cli
