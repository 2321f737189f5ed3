// The C++ example of README.md's tour, compiled as it is written there and run on a capture
// file; the test also checks that the README still shows this code.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "GeneratedCaptures.h"
#include "TestFiles.h"
#include "io/Capture.h"
#include "measure/Transitions.h"

namespace {

std::optional<scopedsp::Statistics> tourExample() {
  std::optional<scopedsp::Statistics> measured;
  // ---- As in README.md.
  const auto capture = scopedsp::readCapture("scope.csv");  // or a binary file, a WAV, ...
  if (capture) {
    const auto& ch = capture->channels[0];
    const auto analysis =
        scopedsp::PulseAnalysis::analyze({ch.samples, capture->sampleInterval, capture->startTime});
    if (analysis) {
      const auto rise = analysis->measure("rise_time");  // every edge, with statistics
      // ---- End of the README's example.
      if (rise) {
        measured = *rise;
      }
    }
  }
  return measured;
}

// text with every run of blanks and line ends as one space: the formatting of the two copies
// may differ where their indentation does.
std::string words(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

// The code between the markers of tourExample in this file.
std::string exampleHere() {
  const std::string source = test_files::readFile(std::filesystem::path(__FILE__));
  const std::string begin =
      "// ---- As in README"
      ".md.\n";
  const std::string end =
      "// ---- End of the README"
      "'s example.";
  const std::size_t from = source.find(begin) + begin.size();
  return source.substr(from, source.find(end) - from);
}

TEST(ReadmeTour, TheExampleMeasuresTheRiseTimeOfEveryEdge) {
  const test_files::TemporaryDirectory directory;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  const auto samples =
      cli_test::sampled(5000, 1e-6, 0.0, cli_test::trapezoid(0.0, 5.0, 1e-3, 5e-4, 20e-6, 1e-4));
  test_files::writeFile("scope.csv", cli_test::captureCsv({{"CH1", "V", samples}}, 1e-6, 0.0));
  const std::optional<scopedsp::Statistics> rise = tourExample();
  std::filesystem::current_path(previous);
  ASSERT_TRUE(rise.has_value());
  EXPECT_EQ(rise->count, 5u);
  EXPECT_NEAR(rise->value, 16e-6, 16e-6 * 1e-3);  // 10 % to 90 % of a straight 20 us edge
}

TEST(ReadmeTour, TheReadmeShowsThisCode) {
  const std::string readme = test_files::readFile(std::filesystem::path(SCOPEDSP_README));
  const std::size_t block = readme.find("```cpp\n");
  ASSERT_NE(block, std::string::npos);
  const std::string shown = readme.substr(block + 7, readme.find("```", block + 7) - (block + 7));
  // The README's block holds the includes, then the code; the code must be this test's.
  EXPECT_NE(words(shown).find(words(exampleHere())), std::string::npos) << shown << "\n----\n"
                                                                        << exampleHere();
}

}  // namespace
