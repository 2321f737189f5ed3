// The jitter and eye panes of the interactive report (--html with --jitter or --eye): what the
// page's script (web/src/timing.js) draws of a channel's TimingPicture, as compact JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "TimingMeasure.h"

namespace scopedsp::cli {

// The "timing" entry of a channel in the report's configuration:
//   tie        edge times (float64, s) and TIE (float32, s) in base64, and their count;
//   histogram  the TIE histogram (ReportData.h: valueHistogram): low, high (s), counts (uint32)
//              and their total (the edges);
//   fit        the dual-Dirac fit (mu and sigma of each tail in s, rho, rj, dj, tj, ber), or
//              null with fitReason;
//   spectrum   the TIE's amplitude spectrum (s, peak) reduced to kSpectrumColumns columns, its
//              bin width and largest lines, or null with spectrumReason;
//   eye        the eye histogram (counts uint32, level bin 0 lowest; nonzeroBins: how many bins
//              hold a sample), the mask (x in UI, y a fraction of the amplitude above
//              zeroLevel) and the first hits (phase in UI, value; float32 pairs), or null;
//   bathtub    phases (UI) and BER (float64), or null with bathtubReason.
nlohmann::json timingJson(const TimingPicture& timing);

}  // namespace scopedsp::cli
