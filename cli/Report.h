// What the measurement tool found in one file: the capture's description and, per selected
// channel, each measurement's value or the reason it has none. The table, CSV and JSON writers
// all print from this.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace scopedsp::cli {

struct TimingPicture;  // TimingMeasure.h

// One named measurement of a channel. value is the reported figure (for a measurement taken on
// every cycle or edge: the mean over them); count is the number of occurrences it was taken on
// (1 for a record-wide figure, 0 when there is no value). mean, min, max and stddev describe
// the occurrences and are empty when there is none. reason says why value is empty (not
// applicable, not finite) and is empty when there is a value. warnings say what is doubtful
// about a value that is given (empty when nothing is).
struct Measurement {
  std::string name;
  std::string unit;
  std::optional<double> value;
  std::int64_t count = 0;
  std::optional<double> mean;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> stddev;
  std::string reason;
  std::vector<std::string> warnings;
  // Converter figures only: how they were taken ("spectrum" or "sine fit") and the window of
  // the spectrum; empty for the other measurements.
  std::string method;
  std::string window;
  // fundamental_frequency only: the record's length times the frequency.
  std::optional<double> cycles;
};

// A level the picture marks: a state level (low, high) or a reference level (10/50/90 %).
struct OverlayLevel {
  double value = 0.0;
  std::string label;
  bool reference = false;
};

// A transition's mesial crossing: its time (seconds) and the level it crosses (the channel's
// unit).
struct CrossingMark {
  double time = 0.0;
  double value = 0.0;
};

// What the pictures and the report mark on a channel: state and reference levels, and the
// first crossings. Plain data: the pictures convert it to their own types where they draw.
struct ChannelOverlay {
  std::vector<OverlayLevel> levels;
  std::vector<CrossingMark> crossings;
  // The eye and TIE pictures' content, with --jitter or --eye.
  std::shared_ptr<const TimingPicture> timing;
};

struct ChannelReport {
  std::string name;
  std::string unit;
  std::int64_t samples = 0;
  double sampleInterval = 0.0;  // seconds
  double startTime = 0.0;       // seconds, of the first sample measured (after the gate)
  std::vector<Measurement> measurements;
  ChannelOverlay overlay;
  // What is doubtful about the channel as a whole (its state levels fell back to the extremes,
  // its cycles disagree); empty when nothing is.
  std::vector<std::string> warnings;
  // Binary captures: the map from stored codes to values and the fields it came from
  // ("value = 0.0001 * (code - 0) + 1; VERTICAL_GAIN 0.0001, ..."), empty when the file
  // stores values; the stored code type ("16-bit signed"), and whether it is a logic record.
  std::string scale;
  std::string codes;
  bool digital = false;
};

// One segment of a segmented capture measured on its own (--segment all).
struct SegmentReport {
  std::int64_t index = 0;  // from 1
  double startTime = 0.0;  // seconds, relative to the segment's trigger
  std::optional<double> triggerTime;
  std::vector<ChannelReport> channels;
};

struct FileReport {
  std::string path;  // as given on the command line
  std::string layout;
  // Set when the file could not be read or measured as asked (a missing channel, an empty
  // gate); then there are no channels.
  std::optional<std::string> error;
  std::vector<ChannelReport> channels;
  // The preamble's key/value pairs, as read.
  std::vector<std::pair<std::string, std::string>> metadata;
  // What is doubtful about the file: the reader's warnings (a non-uniform time column,
  // non-finite cells, ...) and the tool's own (an assumed time base, a replaced one).
  std::vector<std::string> warnings;
  // The x axis unit ("s", or "Hz" for a frequency-domain trace) and the segments the file holds.
  std::string xUnit = "s";
  std::int64_t segmentCount = 1;
  // The segment measured (from 1; 0 when the file has one), or with --segment all each
  // segment's report (channels then holds the statistics across them).
  std::int64_t segment = 0;
  std::vector<SegmentReport> segments;
};

}  // namespace scopedsp::cli
