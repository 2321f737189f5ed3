// The interactive report of one file: a self-contained HTML document (script, style and data
// inlined, nothing fetched) with a zoomable plot per channel over a shared time axis, the levels
// and crossings marked, two time cursors, a spectrum pane per channel and the measurement table.
#pragma once

#include <cstdio>
#include <span>

#include "ChannelMeasure.h"
#include "Options.h"
#include "Report.h"
#include "ReportData.h"

namespace scopedsp::cli {

// True when this build embeds the report's charting library (--html works); defined in
// Pictures.cpp.
bool htmlReportBuilt();

// Writes the report of report (measured from signals, one per channel) to out. The samples go in
// as float32 blocks of kSampleBlock with a min/max pyramid (ReportData.h); the measurement table
// is HTML in the document, one row per channel and measurement, each value cell carrying the
// shortest round-trip text of the JSON number in data-value. Returns false when a write failed.
// spectra[i] is channel i's spectrum pane (ReportData.h: shownSpectra).
bool writeHtmlReport(std::FILE* out, const FileReport& report,
                     std::span<const ChannelSignal> signals,
                     std::span<const ChannelSpectrum> spectra, const Options& options);

}  // namespace scopedsp::cli
