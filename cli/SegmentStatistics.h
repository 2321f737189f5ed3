// --segment all: each measurement's statistics across the segments of a capture.
#pragma once

#include "Report.h"

namespace scopedsp::cli {

// Replaces the measurements of report.channels by their statistics across report.segments:
// for each channel and measurement, count = the segments where it has a finite value, mean,
// min, max and the standard deviation (n - 1 in the denominator; 0 for one segment) of those
// values, value = the mean. Without any value the measurement keeps the first segment's reason.
void summariseSegments(FileReport& report);

}  // namespace scopedsp::cli
