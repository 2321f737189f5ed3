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
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result/Result.h"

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
  // Binary layouts that store integer codes: the codes as stored, widened to 32 bits (one per
  // sample, samples[i] = scale.value(codes[i])); empty when the file stores values (text,
  // float payloads, digital records). codeBits says how wide and signed they were stored.
  std::vector<std::int32_t> codes{};
  // The stored code type: 0 (no codes), 8 or 16 for signed codes, -8 or -16 for unsigned ones
  // (their values fit a 16-bit signed integer except unsigned 16-bit codes), 32 for signed
  // 32-bit codes.
  int codeBits = 0;
  // The affine map from codes to values, value = gain * (code - centre) + offset, in double
  // from the header's fields (listed in scale.fields as read, "name" -> "value"). Identity
  // (gain 1, centre 0, offset 0, no fields) when the file stores values.
  struct Scale {
    double gain = 1.0;
    double centre = 0.0;
    double offset = 0.0;
    std::vector<std::pair<std::string, std::string>> fields;
    double value(double code) const noexcept { return gain * (code - centre) + offset; }
  } scale{};
  // True for a non-analog record (a logic line): samples are 0 or 1 and have no unit.
  bool digital = false;
};

// One segment (frame) of a segmented capture: a sequence of triggered sweeps saved in one file.
struct Segment {
  // Seconds: the time of the segment's first sample relative to its own trigger.
  double startTime = 0.0;
  // Seconds: the segment's trigger time measured from the first segment's trigger (layout Q),
  // or the trigger's absolute time in seconds since 1970 UTC (layout R2); 0 with
  // hasTriggerTime false when the file stores none.
  double triggerTime = 0.0;
  bool hasTriggerTime = false;
  // The segment's own channels (same names, units, scales and length in every segment).
  std::vector<Channel> channels;
};

// A capture: channels of one common length, sampled at one interval from one start time.
struct Capture {
  std::vector<Channel> channels;
  // Seconds between samples: the interval the file states (an interval, a period, a sample rate
  // or an increment), else the median step of its time column, else ReadOptions::sampleInterval
  // (default 1 when that is 0: a headerless file counts samples).
  double sampleInterval = 1.0;
  // True when the file gives a time base of its own (a stated interval, period, rate or
  // increment, a time column of two or more rows, an audio sample rate); false when the
  // interval is ReadOptions::sampleInterval or 1 for want of one.
  bool statedTimeBase = false;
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
  //   "single-row"               one row of numbers and nothing else: one channel, its samples
  //                              the cells in order (a row vector)
  //   "spreadsheet-rounded"      a time column whose stamps repeat (values rounded by a tool)
  //   "generic-csv"              any other header of names (units in () or []) over numbers
  //   "graph-data"               the project's graph data file (one channel, interval 1)
  //   "audio-wav", "audio-rf64", "audio-w64", "audio-aiff", "audio-flac"  audio recordings
  //                              (WAV covers WAVE_FORMAT_EXTENSIBLE; "audio" any other container)
  // and for the binary files instruments save (docs/captures.md describes each):
  //   "binary-cookie-records"    "AG"/"RG" cookie, version digits, waveform records with data
  //                              buffers of float32 values or digital bytes (layout P)
  //   "binary-wavedesc"          a "WAVEDESC" descriptor, optionally after a "#n" block
  //                              prefix, then user text, trigger times and integer codes;
  //                              sequence files hold several segments (layout Q)
  //   "binary-preamble-curve"    a ":WFMPRE:" key/value text preamble then one "#n" block of
  //                              codes or floats after ":CURVE" (layout R)
  //   "binary-wfm-dimensions"    a byte-order mark and ":WFM#00n", dimension blocks, curve
  //                              objects with pre/post-charge padding, frames (layout R2)
  //   "binary-value-unit-header" a revisioned fixed header of value/magnitude/unit fields then
  //                              unsigned 8- or 16-bit code blocks, no magic (layout S)
  //   "binary-a5a5-dump"         magic A5 A5 00 00, a fixed 276-byte header, inverted u8
  //                              codes (layout T)
  std::string layout;
  // The x axis unit: "s" for a time record (every text, audio and graph file), "Hz" for a
  // frequency-domain trace; sampleInterval and startTime are then in that unit (hertz).
  std::string xUnit = "s";
  // Every segment of a segmented binary capture (two or more, in file order); empty for an
  // ordinary capture. channels always holds the first segment, so a caller that knows nothing
  // of segments reads the first.
  std::vector<Segment> segments;
  // The preamble's key/value pairs as read, in file order (values are trimmed text, never
  // applied: a probe factor or a vertical scale stated here is only reported). Binary layouts
  // list their header fields here as read ("VERTICAL_GAIN" -> "0.000125", ...).
  std::vector<std::pair<std::string, std::string>> metadata;
  // What the caller should know: a non-uniform time column, non-finite cells (counted), a
  // stated interval that disagrees with the time column, no time base at all ("no time base in
  // the file: 1 s per sample assumed; give --sample-interval"), a last row the text ends inside
  // ("the file ends inside the row on line 4001: that row is left out"). Empty when there is
  // nothing to say.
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
  // Bytes the samples may take at most (8 per sample per channel, and 256 per channel for its
  // bookkeeping); 0: no limit but memory. A file whose size implies more is refused before
  // anything is allocated for its samples.
  std::uint64_t memoryLimit = 0;
  // Threads that read the rows of a long text file or text in memory (a stream is read on the
  // calling thread): 1 (or 0) reads on the calling thread. The text is split between them at
  // line ends; the capture, its warnings and a failure's reason are the same bit for bit for
  // any count. A text of less than 1 MiB per thread after its head is read on fewer threads,
  // and no text on more than 256.
  unsigned threads = 1;
};

// Reads the capture in the file at path. The format is found from the content (the RIFF, RF64,
// W64, FORM or fLaC signature of an audio file, the graph data header or rows, else delimited
// text), never from the extension alone. Text is streamed: the file is never held whole (a line
// is, and a file of one line is one line), and no file of N bytes makes the reader hold more
// than 12 N bytes and 64 MiB.
// Delimited text: comma, semicolon or tab; a semicolon- or tab-delimited file whose numbers have
// a decimal comma ("0,000001;1,25") is read as the same numbers with a point, and a file that
// mixes the marks is refused at the first number of the other mark. A text that ends inside its
// last row (no line end after it, and it stops as a row cut short would) gives the rows before
// it and a warning.
// A failure's reason names the file, the line and column where they apply, and what was
// expected, for example "scope.csv:12:3: expected a number, found \"abc\"". Failures: the file
// cannot be opened or read, is empty, is not a capture ("not a capture: no rows of numbers in
// the first 64 KiB"), has a non-numeric cell or a row with another number of columns in its
// data, has more than 1024 channels (the count named), is comma-delimited with decimal commas,
// needs more memory than memoryLimit or than can be had, or (audio) the build has no audio support
// ("built without audio support").
// Binary files: the signature or header of one of the binary layouts listed at Capture::layout
// is recognised before text. Such a file is mapped (or read whole) once and decoded from memory;
// one that starts like a layout and fails its checks is refused with
// "<file>: layout <letter>: <the field and the numbers that disagree>".
Result<Capture> readCapture(const std::filesystem::path& path, const ReadOptions& options = {});

// Reads a capture from a file's bytes in memory, as readCapture reads the file: binary layouts
// and audio recordings are recognised by content, anything else is read as text. name stands
// for the file name in the reasons of failures, word for word as readCapture gives them for a
// file of that name.
Result<Capture> readCaptureBytes(std::string_view bytes, std::string_view name,
                                 const ReadOptions& options = {});

// Reads a capture from text in memory, as readCapture reads a text or graph data file; name
// stands for the file name in the reasons of failures.
Result<Capture> readTextCapture(std::string_view text, std::string_view name,
                                const ReadOptions& options = {});

// The same for the bytes of a span.
Result<Capture> readCaptureBytes(std::span<const std::byte> content, std::string_view name,
                                 const ReadOptions& options = {});

// Reads a capture from an open stream (standard input, a pipe) to its end, as readCapture reads
// a file; name stands for the file name in the reasons of failures ("-" or "<stdin>"). Text is
// streamed line by line as from a file (the stream's size is unknown, so the channels grow as
// the rows come); a graph data file is read whole; any other content (an audio recording, a
// binary record, told by its signature or a NUL byte in its first 64 bytes) is first copied to a
// temporary file, removed afterwards, and read from there. The caller keeps the stream open.
Result<Capture> readCaptureStream(std::FILE* stream, std::string_view name,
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
