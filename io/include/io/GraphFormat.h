// The graph data file format: the one definition shared by the demo that writes the files, the
// viewer that plots them and the capture reader and writer (io/Capture.h).
//
// A file is text: optional header lines, each "#@graph." + key + " " + text + "\n" (the title
// key may be followed by more than one space), then one row per value, "%d\t%f\n": the index
// from 0 upward, a tab, the value in fixed notation with six decimals. Nothing follows the last
// row.
#pragma once

namespace graphformat {

inline constexpr char kHeaderPrefix[] = "#@graph.";
inline constexpr char kTitleKey[] = "title";
inline constexpr char kXAxisTitleKey[] = "xaxis.title";
inline constexpr char kYAxisTitleKey[] = "yaxis.title";
inline constexpr char kRowFormat[] = "%d\t%f\n";
inline constexpr char kRowSeparator = '\t';

// The directory every file is written into, and the separator that joins it to a file name.
inline constexpr char kDataDirectory[] = "Data";
inline constexpr char kPathSeparator[] = "/";

// The viewer program the demo starts on its named files, and the option it passes.
inline constexpr char kViewerProgram[] = "Grafor.exe";
inline constexpr char kViewerOption[] = "-xy";

}  // namespace graphformat
