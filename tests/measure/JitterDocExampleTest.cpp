// The worked example of docs/jitter.md, compiled as it is written there and run on the
// generated clock and PRBS7 signal it describes; the test checks that the code and the printed
// output in the document are these.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "JitterSignals.h"
#include "measure/Eye.h"
#include "measure/Jitter.h"

namespace {

// ---- As in docs/jitter.md.
// "name value unit", or "name n/a (reason)".
void printFigure(std::ostream& out, const char* name, const scopedsp::Result<double>& value,
                 double scale, const char* unit) {
  if (!value) {
    out << name << " n/a (" << value.reason() << ")\n";
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", *value * scale);
  out << name << ' ' << text << ' ' << unit << '\n';
}

void printClockJitter(const scopedsp::Record& record, std::ostream& out) {
  const scopedsp::Result<scopedsp::JitterAnalysis> jitter = scopedsp::analyzeJitter(record);
  if (!jitter) {
    out << "no jitter: " << jitter.reason() << '\n';
    return;
  }
  printFigure(out, "tie_rms", jitter->tieRms, 1e12, "ps");
  printFigure(out, "tie_pp", jitter->tiePp, 1e12, "ps");
  printFigure(out, "period_jitter_rms", jitter->periodJitterRms, 1e12, "ps");
  printFigure(out, "cycle_to_cycle_rms", jitter->cycleToCycleRms, 1e12, "ps");
  if (jitter->dualDirac) {
    printFigure(out, "rj_rms", jitter->dualDirac->rj, 1e12, "ps");
    printFigure(out, "dj_dd", jitter->dualDirac->dj, 1e12, "ps");
    printFigure(out, "tj", jitter->dualDirac->tj, 1e12, "ps");
  }
  if (jitter->spectrum && !jitter->spectrum->lines.empty()) {
    const scopedsp::JitterLine& line = jitter->spectrum->lines.front();
    printFigure(out, "largest_line", line.frequency, 1e-3, "kHz");
    printFigure(out, "largest_line_amplitude", line.amplitude, 1e12, "ps");
  }
}

void printEye(const scopedsp::Record& record, double bitRate, std::ostream& out) {
  scopedsp::EyeOptions options;
  options.bitRate = bitRate;  // 0 estimates it
  const scopedsp::Result<scopedsp::EyeAnalysis> eye = scopedsp::analyzeEye(record, options);
  if (!eye) {
    out << "no eye: " << eye.reason() << '\n';
    return;
  }
  printFigure(out, "eye_height", eye->height, 1e3, "mV");
  printFigure(out, "eye_amplitude", eye->amplitude, 1e3, "mV");
  printFigure(out, "eye_width", eye->timing.width, 1e12, "ps");
  printFigure(out, "eye_width_at_ber", eye->timing.widthAtBer, 1e12, "ps");
  printFigure(out, "crossing_percent", eye->crossingPercent, 1.0, "%");
  printFigure(out, "mask_margin", eye->maskMargin, 1.0, "%");
  out << "mask_hits " << eye->maskHits << " of " << eye->samplesFolded << " samples\n";
}
// ---- End of the example.

std::string readDocument() {
  std::ifstream in(SCOPEDSP_SOURCE_DIR "/docs/jitter.md");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string exampleSource() {
  std::ifstream in(SCOPEDSP_SOURCE_DIR "/tests/measure/JitterDocExampleTest.cpp");
  std::ostringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  const std::string begin = "// ---- As in docs/jitter.md.\n";
  const std::size_t start = source.find(begin) + begin.size();
  return source.substr(start, source.find("// ---- End of the example.") - start);
}

// The generated signals of the document.
std::string clockOutput() {
  // 10 MHz, 4000 periods at 1 GS/s; 5 ps of random jitter and 10 ps of periodic jitter at 37 kHz.
  const std::vector<double> clock =
      scopedsp::test::jitteredSine(4000, 1e-9, 5e-12, 1, 10e-12, 37e3);
  std::ostringstream out;
  printClockJitter(scopedsp::Record{clock, 1e-9, 0.0}, out);
  return out.str();
}

std::string eyeOutput() {
  // PRBS7 at 1 Gb/s, 4000 bits, 20 samples per UI, low-pass tau = 0.2 UI, noise 2 %.
  const std::vector<double> data =
      scopedsp::test::filteredNrz(scopedsp::test::prbs7(4000), 20, 0.2, 0.02, 1);
  std::ostringstream out;
  printEye(scopedsp::Record{data, 50e-12, 0.0}, 1e9, out);
  return out.str();
}

TEST(JitterDocument, TheExampleIsTheCodeOfTheDocument) {
  const std::string document = readDocument();
  ASSERT_FALSE(document.empty());
  EXPECT_NE(document.find(exampleSource()), std::string::npos)
      << "docs/jitter.md must hold the example code verbatim";
}

TEST(JitterDocument, TheDocumentShowsWhatTheExamplePrints) {
  const std::string document = readDocument();
  const std::string clock = clockOutput();
  const std::string eye = eyeOutput();
  std::printf("%s\n%s", clock.c_str(), eye.c_str());
  EXPECT_NE(document.find("```text\n" + clock + "```"), std::string::npos) << clock;
  EXPECT_NE(document.find("```text\n" + eye + "```"), std::string::npos) << eye;
}

}  // namespace
