// Measuring one channel of a capture: every measurement the tool reports, each with its value
// and statistics over its occurrences, or the reason it does not apply.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "Options.h"
#include "Report.h"

namespace scopedsp::cli {

// The samples of one channel (non-empty, gated already), seconds between them and the time of
// the first one, and the unit of the samples.
struct ChannelSignal {
  std::span<const double> samples;
  double sampleInterval = 1.0;
  double startTime = 0.0;
  std::string_view unit;
};

// The selected measurements (options.only, or all) of signal in the order of kMeasurementNames,
// with the state levels, reference levels and first crossings in overlay. delay and phase are
// measured against reference, and left out when reference is null (the first channel). With
// spareCores the spectrum is taken on a second thread while the pulse analysis runs; the
// figures are the same without.
std::vector<Measurement> measureChannel(const ChannelSignal& signal, const ChannelSignal* reference,
                                        const Options& options, bool spareCores,
                                        ChannelOverlay& overlay);

}  // namespace scopedsp::cli
