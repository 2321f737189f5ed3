// Measuring one channel of a capture: every measurement the tool reports, each with its value
// and statistics over its occurrences, or the reason it does not apply.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Options.h"
#include "Report.h"
#include "SpectralPlans.h"
#include "io/Capture.h"
#include "measure/Transitions.h"

namespace scopedsp::cli {

class OutputNames;

// The samples of one channel (non-empty, gated already), seconds between them and the time of
// the first one, and the unit of the samples. For a binary capture that stores integer codes,
// codes holds the gated codes (one per sample, samples[i] = codeScale.value(codes[i])) and
// codeBits their stored width (Channel::codeBits); empty otherwise.
struct ChannelSignal {
  std::span<const double> samples;
  double sampleInterval = 1.0;
  double startTime = 0.0;
  std::string_view unit;
  std::span<const std::int32_t> codes;
  int codeBits = 0;
  Channel::Scale codeScale;
};

// What the channels of one run share beyond the options.
struct MeasureContext {
  // The caller has more cores than files in flight: a channel's spectrum may be taken on a
  // thread of its own while the pulse analysis runs (the figures are the same without).
  bool spareCores = false;
  // The spectral plans of the run, shared by its workers; never null.
  SpectralPlans* plans = nullptr;
  // The output name of each input path for --svg and --html (see Pictures.h); null: each
  // file's own name.
  const OutputNames* outputNames = nullptr;
  // When set, the report of --html goes to this path instead of DIR/NAME.html (one file
  // measured, as the Python module's write_report does).
  const std::string* reportPath = nullptr;
  // The content of standard input, read whole before the run, for the file named "-"; null
  // when no file is.
  const std::string* standardInput = nullptr;
};

// The pulse analysis options the command line asks for (state-level method, reference levels),
// as parsing converted them.
PulseOptions pulseOptions(const Options& options);

// A channel's samples and its pulse analysis (or why there is none), made once: the channel's
// own measurements and the later channels' delay and phase against it all use this one.
struct AnalysedChannel {
  const ChannelSignal* signal = nullptr;  // never null; outlives the AnalysedChannel
  Result<PulseAnalysis> analysis;
};
AnalysedChannel analyseChannel(const ChannelSignal& signal, const Options& options);

// The selected measurements of channel: those of options.only in its order, or all in the order
// of kMeasurementNames; with the state levels, reference levels and first crossings in overlay,
// and what is doubtful about the channel as a whole appended to warnings. delay and phase are
// measured against reference (the first channel), and left out when reference is null (the
// first channel itself).
std::vector<Measurement> measureChannel(const AnalysedChannel& channel,
                                        const AnalysedChannel* reference, const Options& options,
                                        const MeasureContext& context, ChannelOverlay& overlay,
                                        std::vector<std::string>& warnings);

}  // namespace scopedsp::cli
