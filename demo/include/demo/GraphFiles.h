// Writing graph data files under Data: the file kinds' header lines, the path buffer, and the
// two ways a file is written (a test-case file, or a named file that is announced, replaced and
// shown in the viewer).
#pragma once

#include <cstdint>

// Capacity of the path buffer, terminating zero included.
inline constexpr std::int32_t kPathCapacity = 256;
// The path of the file being written. Every path is formatted into it, bounded by its
// capacity, and the viewer's argument vector refers to it.
extern char fbuf[kPathCapacity];

// The texts of a file's three header lines, each written as "#@graph.<key> <text>". A text that
// starts with a space gives two spaces after the key.
struct GraphTitles {
  const char* title;
  const char* xAxisTitle;
  const char* yAxisTitle;
};

inline constexpr GraphTitles kSpectrumTitles{" Spectrum", "Frequency", "Amplitude decibels"};
inline constexpr GraphTitles kPhaseTitles{" Phase", "Frequency", "Angle"};
inline constexpr GraphTitles kGeneratedDataTitles{"Generated data", "Time", "Amplitude"};
inline constexpr GraphTitles kFilteredDataTitles{"Filtered data", "Time", "Amplitude"};

// Writes Data/<name><extension>: the three header lines when titles is not null, then the rows
// "%d\t%f\n" of values[0 .. rows - 1]. A file that cannot be opened (or whose path does not fit
// fbuf) is skipped silently. A file that cannot be written whole is removed and its path
// reported on standard error. Returns true when the file was written whole.
bool writeTestCaseFile(const char* name, const char* extension, const GraphTitles* titles,
                       const double* values, std::int32_t rows);

// Writes the named file Data/<fileName> with its header lines and rows: prints the
// announcement (a format with one %s, given the path), removes any file at the path, writes as
// writeTestCaseFile does, and launches the viewer with cmds (whose path entry is fbuf) once the
// file is written whole and closed. A path that does not fit fbuf skips all of it.
bool writeNamedFile(const char* fileName, const char* announcement, const GraphTitles& titles,
                    const double* values, std::int32_t rows, const char* const* cmds);
