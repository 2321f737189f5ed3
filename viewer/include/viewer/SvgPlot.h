// The picture of a graph data file: an SVG line plot of value against row index, with the
// title and axis titles of the file's headers, tick labels at round numbers and a light grid.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "io/GraphData.h"
#include "plot/AtomicSave.h"

namespace grafor {

// Picture geometry in pixels. The plot area is the frame the data is drawn in; its width is the
// number of pixel columns the envelope decimation keeps extremes for (two points each).
inline constexpr std::int32_t kPictureWidth = 960;
inline constexpr std::int32_t kPictureHeight = 540;
inline constexpr std::int32_t kPlotLeft = 90;
inline constexpr std::int32_t kPlotTop = 60;
inline constexpr std::int32_t kPlotWidth = 840;
inline constexpr std::int32_t kPlotHeight = 400;

// The text drawn across an empty plot when the file has no finite value to show.
inline constexpr char kNoDataText[] = "no data";

using scopedsp::plot::SaveStatus;

// Writes the whole picture of data to out. Titles missing from the file's headers are replaced
// by fileName; every text is escaped (and invalid UTF-8 or control characters replaced by
// U+FFFD) so the document stays well-formed XML whatever the file holds. Rows with non-finite
// values are left out and counted in a note under the title; with no finite value the plot
// area shows kNoDataText. Returns ok, outOfMemory (scratch memory could not be had, nothing
// written) or writeFailed (a write to out failed).
SaveStatus writeSvg(std::FILE* out, const GraphData& data, std::string_view fileName);

// Writes the picture into a new temporary file beside svgPath (svgPath + ".tmp" + a number,
// created exclusively) and renames it to svgPath, so a reader finds either the old picture or
// the complete new one. On any failure the temporary file is removed, svgPath is untouched and
// errorNumber holds the errno value of the failing call (0 if there is none).
SaveStatus saveSvgAtomically(const char* svgPath, const GraphData& data, std::string_view fileName,
                             int& errorNumber);

}  // namespace grafor
