/*
 * Turns a channel's TimingPicture into the JSON entry of the report. timingJson writes each part
 * through its own helper, or null when the part is absent, with the reasons for a missing fit,
 * spectrum or bathtub beside them. Long series are packed as base64 text of binary numbers, while
 * single figures and short lists stay plain JSON.
 */
#include "TimingReport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ReportData.h"

namespace scopedsp::cli {

namespace {

// Times keep double precision because a float is too coarse for them: near 1 s its steps are about
// 0.12 µs, so edges 1 ns apart would coincide. The TIE values are small numbers around their own
// scale and are stored as floats, but the histogram is taken from the doubles.
nlohmann::json tieJson(const TimingPicture& timing) {
  const std::vector<float> tie(timing.tie.begin(), timing.tie.end());
  const ValueHistogram histogram = valueHistogram(timing.tie);
  // Summed in 64 bits, since many 32-bit counts together could exceed 32 bits.
  std::uint64_t total = 0;
  for (const std::uint32_t count : histogram.counts) {
    total += count;
  }
  return {{"times", float64Base64(timing.edgeTimes)},
          {"values", float32Base64(tie)},
          {"count", timing.tie.size()},
          {"histogram",
           {{"low", histogram.low},
            {"high", histogram.high},
            {"bins", histogram.counts.size()},
            {"counts", uint32Base64(histogram.counts)},
            {"total", total}}}};
}

nlohmann::json fitJson(const DualDirac& fit) {
  return {{"muLeft", fit.muLeft},
          {"sigmaLeft", fit.sigmaLeft},
          {"rhoLeft", fit.rhoLeft},
          {"muRight", fit.muRight},
          {"sigmaRight", fit.sigmaRight},
          {"rhoRight", fit.rhoRight},
          {"rj", fit.rj},
          {"dj", fit.dj},
          {"tj", fit.tj},
          {"ber", fit.ber},
          {"tailEdges", fit.tailEdges}};
}

nlohmann::json spectrumJson(const JitterSpectrum& spectrum) {
  // Only the drawn curve is reduced. The lines and binWidth written below are those of the full
  // spectrum.
  const ReducedSpectrum reduced =
      largestPerColumn(spectrum.amplitudes, spectrum.binWidth, kSpectrumColumns);
  const std::vector<float> amplitudes(reduced.amplitudes.begin(), reduced.amplitudes.end());
  // Starting from an explicit array makes an empty list come out as [], where a default json value
  // would be null.
  nlohmann::json lines = nlohmann::json::array();
  for (const JitterLine& line : spectrum.lines) {
    lines.push_back({{"frequency", line.frequency}, {"amplitude", line.amplitude}});
  }
  return {{"frequencies", float64Base64(reduced.frequencies)},
          {"amplitudes", float32Base64(amplitudes)},
          {"binWidth", spectrum.binWidth},
          {"lines", lines}};
}

nlohmann::json eyeJson(const TimingPicture& timing) {
  const EyeHistogram& histogram = timing.histogram;
  const auto nonzero = std::count_if(histogram.counts.begin(), histogram.counts.end(),
                                     [](std::uint32_t count) { return count != 0; });
  nlohmann::json mask = nlohmann::json::array();
  for (const MaskPolygon& polygon : timing.mask) {
    nlohmann::json points = nlohmann::json::array();
    for (const MaskPoint& p : polygon) {
      // Two numbers in braces become a JSON array [x, y], the same form that a mask file uses.
      points.push_back({p.x, p.y});
    }
    mask.push_back(points);
  }
  // Phase and value alternate in one flat series, so hit i is at 2i and 2i + 1. The hits (0.25,
  // 1.5) and (0.5, 1.4) become 0.25, 1.5, 0.5, 1.4.
  std::vector<float> hits;
  for (const auto& [phase, value] : timing.hits) {
    hits.push_back(static_cast<float>(phase));
    hits.push_back(static_cast<float>(value));
  }
  return {{"timeBins", histogram.timeBins},
          {"levelBins", histogram.levelBins},
          {"timeStart", histogram.timeStart},
          {"timeStop", histogram.timeStop},
          {"levelLow", histogram.levelLow},
          {"levelHigh", histogram.levelHigh},
          {"counts", uint32Base64(histogram.counts)},
          {"nonzeroBins", nonzero},
          {"zeroLevel", timing.zeroLevel},
          {"amplitude", timing.amplitude},
          {"mask", mask},
          {"hits", float32Base64(hits)}};
}

// Writes two parallel series, where the same index is the same point. Ratios far out in the tails
// can be tiny, and a float would turn those below about 1e-45 into 0, so doubles are kept.
nlohmann::json bathtubJson(const std::vector<BathtubPoint>& bathtub) {
  std::vector<double> phases;
  std::vector<double> ber;
  for (const BathtubPoint& point : bathtub) {
    phases.push_back(point.phase);
    ber.push_back(point.ber);
  }
  return {{"phases", float64Base64(phases)}, {"ber", float64Base64(ber)}};
}

}  // namespace

nlohmann::json timingJson(const TimingPicture& timing) {
  nlohmann::json entry = nlohmann::json::object();
  // nullptr is wrapped in json because both branches of the conditional need a common type.
  entry["tie"] = timing.tie.empty() ? nlohmann::json(nullptr) : tieJson(timing);
  entry["fit"] = timing.fit ? fitJson(*timing.fit) : nlohmann::json(nullptr);
  entry["fitReason"] = timing.fitReason;
  entry["spectrum"] = timing.spectrum ? spectrumJson(*timing.spectrum) : nlohmann::json(nullptr);
  entry["spectrumReason"] = timing.spectrumReason;
  entry["eye"] = timing.hasEye ? eyeJson(timing) : nlohmann::json(nullptr);
  // The bathtub belongs to the eye, so it needs both an eye and points. Without an eye its reason
  // is empty as well, so a reader has to look at the eye entry first.
  entry["bathtub"] = timing.hasEye && !timing.bathtub.empty() ? bathtubJson(timing.bathtub)
                                                              : nlohmann::json(nullptr);
  entry["bathtubReason"] = timing.bathtubReason;
  return entry;
}

}  // namespace scopedsp::cli
