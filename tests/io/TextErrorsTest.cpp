// Bad input: every failure names the file, the line (and column) and what was expected.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/Capture.h"

namespace {

using scopedsp::readTextCapture;

// One faulty text and the whole message it must give. The label only names the case in a failure
// report.
struct ErrorCase {
  const char* label;
  std::string text;
  std::string reason;
};

TEST(TextErrors, EachFaultIsNamedWithItsPlace) {
  // Lines and columns count from 1, and a column is where the offending cell starts: in "1,abc"
  // the second cell starts at column 3. In the long row "1,2,3" the first cell too many is named,
  // at column 5. The delimiter holds for the whole file, so "5,6" among semicolon rows is one bad
  // cell at column 1. In the quoted text a quote gets a backslash and a control byte shows as a
  // question mark.
  const std::vector<ErrorCase> cases = {
      {"empty file", "", "scope.csv: empty file"},
      {"one empty line", "\n", "scope.csv: empty file"},
      {"header only", "Time,CH1\nSecond,Volt\n",
       "scope.csv: not a capture: no rows of numbers in the first 64 KiB"},
      {"comments only", "#Sample rate: 1000Hz\n;Device,X\n",
       "scope.csv: not a capture: no rows of numbers in the first 64 KiB"},
      {"text cell in the data", "t,v\n0,1\n1,abc\n2,3\n3,4\n",
       "scope.csv:3:3: expected a number, found \"abc\""},
      {"text cell in the last row", "t,v\n0,1\n1,2\n2,3\n3,x1\n",
       "scope.csv:5:3: expected a number, found \"x1\""},
      {"number with a glued unit", "t,v\n0,1\n1,2mV\n2,3\n3,4\n",
       "scope.csv:3:3: expected a number, found \"2mV\""},
      {"empty cell", "t,a,b\n0,1,2\n1,,2\n2,3,4\n3,4,5\n",
       "scope.csv:3:3: expected a number, found an empty cell"},
      {"short row", "t,v\n0,1\n1\n2,3\n3,4\n", "scope.csv:3: expected 2 columns, found 1"},
      {"long row", "t,v\n0,1\n1,2,3\n2,3\n3,4\n",
       "scope.csv:3:5: expected 2 columns, found more: \"3\""},
      {"empty line inside the data", "t,v\n0,1\n\n2,3\n3,4\n",
       "scope.csv:3: empty line inside the data (expected a row of numbers, as on line 4)"},
      {"non-finite time", "t,v\n0,1\nnan,2\n2,3\n3,4\n",
       "scope.csv:3:1: expected a finite time, found \"nan\""},
      {"two signs", "t,v\n0,1\n1,+-2\n2,3\n3,4\n",
       "scope.csv:3:3: expected a number, found \"+-2\""},
      {"semicolon file with a comma row", "a;b\n1;2\n3;4\n5,6\n7;8\n",
       "scope.csv:4:1: expected a number, found \"5,6\""},
      {"a quote and control bytes are made harmless", "t,v\n0,1\n1,a\"\x01\n2,3\n3,4\n",
       "scope.csv:3:3: expected a number, found \"a\\\"?\""},
      {"only time", "time\n0\n1\n",
       "scope.csv: no channel columns (expected numbers beside the time column)"},
      {"graph data with a wrong index", "0\t1.000000\n2\t2.000000\n",
       "scope.csv:2: expected index 1, found 2"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto capture = readTextCapture(c.text, "scope.csv");
    // A text that loads leaves no message to compare, so the test stops here; a wrong message
    // below still lets the later cases run.
    ASSERT_FALSE(capture);
    EXPECT_EQ(capture.reason(), c.reason);
  }
}

TEST(TextErrors, MemoryLimitRefusesBeforeReading) {
  const std::string text = "t,a,b\n0,1,2\n1,2,3\n2,3,4\n";
  scopedsp::ReadOptions options;
  options.memoryLimit = 16;
  const auto refused = readTextCapture(text, "big.csv", options);
  ASSERT_FALSE(refused);
  // Three rows of two channels: 48 bytes of samples and 256 bytes for each channel.
  EXPECT_EQ(refused.reason(),
            "big.csv: the samples need 560 bytes, more than the limit of 16 bytes");
  // One byte under the need is refused and exactly the need is accepted, so the limit is
  // inclusive: 3 rows x 2 channels x 8 bytes is 48, plus 2 x 256 is 560.
  options.memoryLimit = 559;
  EXPECT_FALSE(readTextCapture(text, "big.csv", options));
  options.memoryLimit = 560;
  const auto fits = readTextCapture(text, "big.csv", options);
  ASSERT_TRUE(fits) << fits.reason();
  EXPECT_EQ(fits->sampleCount(), 3u);
}

}  // namespace
