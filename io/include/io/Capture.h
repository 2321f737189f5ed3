// Captures in and out: oscilloscope text exports, generic delimited text, the project's graph
// data files and audio recordings, read into one shape; a capture written back as CSV or as
// graph data files.
//
// No exception leaves these functions: the library is built with exceptions so that an
// allocation failure inside the standard containers can be caught at each public function and
// returned as a failure ("out of memory ..."), never an abort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsp/Result.h"

namespace scopedsp {

// One recorded trace: its name and unit as the file gives them, and its samples.
//   name:  the column or track name ("CH1", "2", "Channel A", "LOAD CURRENT"); when the file
//          names none, "CH1", "CH2", ... in column order (audio tracks: "track 1", ...).
//   unit:  the unit symbol: the common words are written as symbols ("Volt" -> "V",
//          "Ampere" -> "A"), any other text is kept as read ("dBm"); empty when the file states
//          none. Audio tracks have the empty unit (full scale is 1.0).
//   samples: the values in file order, as doubles; inf and nan cells are kept as they are.
struct Channel {
  std::string name;
  std::string unit;
  std::vector<double> samples;
};

// A capture: channels of one common length, sampled at one interval from one start time.
struct Capture {
  std::vector<Channel> channels;
  // Seconds between samples: the interval the file states (an interval, a period, a sample rate
  // or an increment), else the median step of its time column, else ReadOptions::sampleInterval
  // (default 1 when that is 0: a headerless file counts samples).
  double sampleInterval = 1.0;
  // Seconds: the time of the first sample (the first time stamp, start + first index times the
  // increment, or 0 when the file gives no time).
  double startTime = 0.0;
  // False when the time column's steps differ from their median by more than 1 % of it (or
  // time stamps repeat); the capture still loads and warnings say so.
  bool uniform = true;
  // The detected layout, one of:
  //   "index-start-increment"    index column, Start and Increment stated beside the units
  //   "time-units-line"          time column, names on one line and units on the next
  //   "numbered-channels-units-line"  channel numbers as names ("x-axis,1,2,4") and a units line
  //   "packed-preamble"          key/value preamble with "CHn:value" cells, then names and units
  //   "source-units-line"        "Source,CHn" then a units line, no stated interval
  //   "preamble-time-column"     key/value preamble with an interval, then a "TIME,CH1,..." line
  //   "header-beside-data"       key/value cells in the first columns of the data rows
  //   "instrument-preamble"      a few instrument lines, then a "Time,Ampl" line
  //   "preamble-data-marker"     key/value preamble, a marker line ("Waveform Data"), no names
  //   "semicolon-comment-preamble"  ";key,value" lines, then index, time and "CH1(V)" columns
  //   "hash-comment-preamble"    "#key: value" lines, a blank line, then "Name (unit)" columns
  //   "semicolon-units-line"     semicolon delimiter and a units line ("(ms);(V)"), then ";;"
  //   "bracket-units-header"     one header line with units in brackets ("Time [s]")
  //   "headerless"               numbers only
  //   "spreadsheet-rounded"      a time column whose stamps repeat (values rounded by a tool)
  //   "generic-csv"              any other header of names (units in () or []) over numbers
  //   "graph-data"               the project's graph data file (one channel, interval 1)
  //   "audio-wav", "audio-rf64", "audio-w64", "audio-aiff", "audio-flac"  audio recordings
  //                              (WAV covers WAVE_FORMAT_EXTENSIBLE; "audio" any other container)
  std::string layout;
  // The preamble's key/value pairs as read, in file order (values are trimmed text, never
  // applied: a probe factor or a vertical scale stated here is only reported).
  std::vector<std::pair<std::string, std::string>> metadata;
  // What the caller should know: a non-uniform time column, non-finite cells (counted), a
  // stated interval that disagrees with the time column. Empty when there is nothing to say.
  std::vector<std::string> warnings;

  // The common length of the channels (0 without channels).
  std::size_t sampleCount() const noexcept {
    return channels.empty() ? 0 : channels.front().samples.size();
  }
};

// How a text file's time base is found.
enum class TimeColumn {
  automatic,  // from the header: a column named or unitised as time, an index plus increment
  first,      // the first numeric column is the time in seconds, whatever the header says
  none,       // every numeric column is a channel
};

struct ReadOptions {
  // Seconds between samples for a file that states none and has no time column; 0: not given
  // (then 1). A positive value also replaces the interval a file states.
  double sampleInterval = 0.0;
  TimeColumn timeColumn = TimeColumn::automatic;
  // Bytes the samples may take at most (8 per sample per channel); 0: no limit but memory. A
  // file whose size implies more is refused before anything is allocated for its samples.
  std::uint64_t memoryLimit = 0;
};

// Reads the capture in the file at path. The format is found from the content (the RIFF, RF64,
// W64, FORM or fLaC signature of an audio file, the graph data header or rows, else delimited
// text), never from the extension alone. Text is streamed: the file is never held whole.
// A failure's reason names the file, the line and column where they apply, and what was
// expected, for example "scope.csv:12:3: expected a number, found \"abc\"". Failures: the file
// cannot be opened or read, is empty, holds no numeric data, has a non-numeric cell or a row
// with another number of columns in its data, needs more memory than memoryLimit or than can be
// had, or (audio) the build has no audio support ("built without audio support").
Result<Capture> readCapture(const std::filesystem::path& path, const ReadOptions& options = {});

// Reads a capture from text in memory, as readCapture reads a text or graph data file; name
// stands for the file name in the reasons of failures.
Result<Capture> readTextCapture(std::string_view text, std::string_view name,
                                const ReadOptions& options = {});

// Reads a capture from the whole content of a file held in memory, as readCapture reads the
// file (the format found from the content, audio included); name stands for the file name in
// the reasons of failures, word for word as readCapture gives them for a file of that name.
Result<Capture> readCaptureBytes(std::span<const std::byte> content, std::string_view name,
                                 const ReadOptions& options = {});

// The capture as generic CSV text: "#Sample interval: <s>" and "#Start time: <s>" comment lines,
// a header "Time (s),<name> (<unit>),...", then one row per sample: the time start + i * interval
// and each channel's value, every number in the shortest text that reads back to the same
// double ("nan", "inf" and "-inf" for non-finite values). Header cells have their commas,
// semicolons, tabs and line ends written as spaces. Reading that text back gives the same
// interval, start and samples, and the same names and units where they survive a header cell.
// Fails when the channels differ in length, when a time stamp would not be finite, or when
// memory runs out.
Result<std::string> formatCsv(const Capture& capture);

// Writes formatCsv(capture) to path (created or truncated), streamed in pieces. Gives the number
// of rows written; fails as formatCsv does, or with the path and the system's reason when the
// file cannot be written.
Result<std::size_t> writeCsv(const Capture& capture, const std::filesystem::path& path);

// Writes one channel of the capture as a graph data file: a "#@graph.title" header with the
// channel's name, "#@graph.xaxis.title" "Sample" and "#@graph.yaxis.title" the unit (headers
// with empty text are left out), then one "index<TAB>value" row per sample with six decimals
// (io/GraphFormat.h). Gives the number of rows written; fails when channel is not an index of
// capture.channels or the file cannot be written.
Result<std::size_t> writeGraphFile(const Capture& capture, std::size_t channel,
                                   const std::filesystem::path& path);

// True when this build reads and writes audio files (it was configured with libsndfile).
bool audioSupported() noexcept;

}  // namespace scopedsp
