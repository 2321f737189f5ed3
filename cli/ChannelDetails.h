// What --info and the reports say about a channel beyond its samples, and the measurements a
// trace whose x axis is not time cannot have.
#pragma once

#include <string>
#include <vector>

#include "Report.h"
#include "io/Capture.h"

namespace scopedsp::cli {

// "value = G * (code - C) + O; FIELD value, ..." for a channel read from codes; empty when the
// file stores values.
std::string describeScale(const Channel& channel);

// "8-bit signed", "16-bit unsigned", "32-bit signed" from Channel::codeBits; empty for none.
std::string describeCodes(int codeBits);

// Takes the value from every measurement that needs a time axis (units s, Hz, .../s, deg, and
// the spectral dB and bits figures) with the reason that the x axis is in xUnit.
void withoutTimeAxis(std::vector<Measurement>& measurements, const std::string& xUnit);

}  // namespace scopedsp::cli
