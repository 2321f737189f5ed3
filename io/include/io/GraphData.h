// Reading a graph data file: its whole text, then the header titles and the value of every row.
//
// The viewer accepts exactly what the demo writes (io/GraphFormat.h) and rejects
// anything else with the line and what was expected there:
//   - optional header lines "#@graph." + key + one or more spaces + text, before the first row;
//     the keys are "title", "xaxis.title" and "yaxis.title", other keys are ignored;
//   - rows "INDEX\tVALUE": the index a decimal integer counting 0, 1, 2, ..., one tab, a number
//     in the forms the C formatter writes (fixed or exponent notation, inf, nan), then the line
//     end ("\n", or "\r\n" from a platform with that line end; the last line may lack it);
//   - no empty lines and nothing but rows after the first row.
// Rows holding inf or nan are kept as they are and counted, so the plot can leave them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace grafor {

enum class ReadStatus { ok, cannotOpen, cannotRead, outOfMemory };
enum class ParseStatus { ok, malformed, outOfMemory };

// Where and why a text is not a graph data file: the 1-based line and a sentence without the
// file name, for example "expected a tab after the index".
struct ParseError {
  std::int64_t line = 0;
  char message[128] = {};
};

class TextBuffer;
class GraphData;

// Reads the file at path into out. On cannotOpen and cannotRead, errorNumber holds the errno
// value of the failing call (0 if it set none); out is left empty on any failure.
ReadStatus readWholeFile(const char* path, TextBuffer& out, int& errorNumber);

// Parses text into out (replacing what out held). On malformed, error tells the first fault and
// out is left empty; on outOfMemory the array of values could not be had.
ParseStatus parseGraphText(std::string_view text, GraphData& out, ParseError& error);

// The bytes of a file, owned (released by the destructor). Move-only.
class TextBuffer {
public:
  TextBuffer() noexcept = default;
  ~TextBuffer();
  TextBuffer(TextBuffer&& other) noexcept;
  TextBuffer& operator=(TextBuffer&& other) noexcept;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  std::string_view text() const { return {bytes_, static_cast<std::size_t>(size_)}; }

private:
  friend ReadStatus readWholeFile(const char* path, TextBuffer& out, int& errorNumber);
  void release() noexcept;
  char* bytes_ = nullptr;
  std::int64_t size_ = 0;
};

// The parsed content of a graph data file. Titles are views into the parsed text (empty when
// the header is absent or has no text); values() holds one value per row, in row order.
// Move-only; the values are released by the destructor.
class GraphData {
public:
  GraphData() noexcept = default;
  ~GraphData();
  GraphData(GraphData&& other) noexcept;
  GraphData& operator=(GraphData&& other) noexcept;
  GraphData(const GraphData&) = delete;
  GraphData& operator=(const GraphData&) = delete;

  const double* values() const { return values_; }
  std::int64_t count() const { return count_; }
  // Rows whose value is inf or nan, and the 1-based line of the first of them (0 if none).
  std::int64_t nonFiniteCount() const { return nonFiniteCount_; }
  std::int64_t firstNonFiniteLine() const { return firstNonFiniteLine_; }

  std::string_view title;
  std::string_view xAxisTitle;
  std::string_view yAxisTitle;

private:
  friend ParseStatus parseGraphText(std::string_view text, GraphData& out, ParseError& error);
  void release() noexcept;
  double* values_ = nullptr;
  std::int64_t count_ = 0;
  std::int64_t nonFiniteCount_ = 0;
  std::int64_t firstNonFiniteLine_ = 0;
};

}  // namespace grafor
