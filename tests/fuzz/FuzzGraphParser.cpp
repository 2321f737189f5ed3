// The viewer's reading of a graph data file, on arbitrary bytes, and the picture of whatever it
// accepts. Checked: a malformed text leaves the data empty and names a line of the text; an
// accepted one has at most one value per line and counts its non-finite values; the array of
// values failing to be had is reported as such; the picture is a whole SVG document whose data
// line, grid, label positions and tick labels hold only finite numbers; and nothing is left
// allocated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "AllocationControl.h"
#include "FuzzInput.h"
#include "io/GraphData.h"
#include "viewer/SvgPlot.h"

namespace {

using allocation_control::liveAllocations;
using allocation_control::ScopedAllocationFailure;

bool inside(std::string_view part, std::string_view text) {
  return part.empty() ||
         (part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
}

// The picture of data, written to memory; the caller frees buffer.
std::string_view drawn(const grafor::GraphData& data, char*& buffer) {
  std::size_t length = 0;
  std::FILE* out = open_memstream(&buffer, &length);
  FUZZ_CHECK(out != nullptr);
  const grafor::SaveStatus status = grafor::writeSvg(out, data, "fuzz.dat");
  FUZZ_CHECK(std::fclose(out) == 0);
  FUZZ_CHECK(status == grafor::SaveStatus::ok);
  return {buffer, length};
}

bool isNumberCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e';
}

// Every text between `opening` and the next `closing` is a number, with no "nan" or "inf".
void checkNumbersBetween(std::string_view svg, std::string_view opening, std::string_view closing) {
  for (std::size_t at = svg.find(opening); at != std::string_view::npos;
       at = svg.find(opening, at + 1)) {
    const std::size_t start = at + opening.size();
    const std::size_t end = svg.find(closing, start);
    FUZZ_CHECK(end != std::string_view::npos && end > start);
    for (const char c : svg.substr(start, end - start)) {
      FUZZ_CHECK(isNumberCharacter(c));
    }
  }
}

void checkPicture(std::string_view svg) {
  FUZZ_CHECK(svg.substr(0, 5) == "<?xml");
  FUZZ_CHECK(svg.size() >= 7 && svg.substr(svg.size() - 7) == "</svg>\n");
  // Coordinates of the grid and the labels, and the tick labels themselves.
  for (const std::string_view attribute :
       {" x=\"", " y=\"", " x1=\"", " y1=\"", " x2=\"", " y2=\""}) {
    checkNumbersBetween(svg, attribute, "\"");
  }
  checkNumbersBetween(svg, "text-anchor=\"middle\">", "</text>");
  checkNumbersBetween(svg, "text-anchor=\"end\">", "</text>");
  const std::string_view pathStart = "<path class=\"data\"";
  const std::size_t path = svg.find(pathStart);
  if (path == std::string_view::npos) {
    return;
  }
  const std::size_t d = svg.find(" d=\"", path);
  FUZZ_CHECK(d != std::string_view::npos);
  const std::size_t end = svg.find('"', d + 4);
  FUZZ_CHECK(end != std::string_view::npos);
  // Moves, lines and the zero-length segments of lone points, between finite coordinates.
  for (const char c : svg.substr(d + 4, end - d - 4)) {
    FUZZ_CHECK((c >= '0' && c <= '9') || c == '.' || c == '-' || c == ' ' || c == '\n' ||
               c == 'M' || c == 'L' || c == 'h');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  allocation_control::reset();
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  std::int64_t lines = 1;
  for (const char c : text) {
    lines += c == '\n' ? 1 : 0;
  }

  grafor::GraphData data;
  grafor::ParseError error;
  const grafor::ParseStatus status = grafor::parseGraphText(text, data, error);
  FUZZ_CHECK(status != grafor::ParseStatus::outOfMemory);
  if (status == grafor::ParseStatus::malformed) {
    FUZZ_CHECK(data.count() == 0 && data.values() == nullptr);
    FUZZ_CHECK(error.line >= 1 && error.line <= lines);
    FUZZ_CHECK(error.message[0] != '\0');
    return 0;
  }
  FUZZ_CHECK(data.count() <= lines);
  FUZZ_CHECK(data.nonFiniteCount() >= 0 && data.nonFiniteCount() <= data.count());
  FUZZ_CHECK((data.nonFiniteCount() == 0) == (data.firstNonFiniteLine() == 0));
  FUZZ_CHECK(inside(data.title, text) && inside(data.xAxisTitle, text) &&
             inside(data.yAxisTitle, text));

  char* buffer = nullptr;
  checkPicture(drawn(data, buffer));
  std::free(buffer);

  if (data.count() > 0) {
    // The decimation's points are the picture's one allocation.
    const ScopedAllocationFailure failure(1);
    std::FILE* out = std::fopen("/dev/null", "w");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(grafor::writeSvg(out, data, "fuzz.dat") == grafor::SaveStatus::outOfMemory);
    std::fclose(out);
    FUZZ_CHECK(liveAllocations() == 0);
  }
  {
    const ScopedAllocationFailure failure(1);
    grafor::GraphData again;
    FUZZ_CHECK(grafor::parseGraphText(text, again, error) == grafor::ParseStatus::outOfMemory);
    FUZZ_CHECK(again.count() == 0 && again.values() == nullptr);
    FUZZ_CHECK(liveAllocations() == 0);
  }
  return 0;
}
