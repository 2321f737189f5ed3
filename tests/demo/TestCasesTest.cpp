// The test-case table: every row's name says its signal, phase and window, and the row holds
// exactly those.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "demo/TestCases.h"

namespace {

// Matches the whole tag exactly. An unknown tag gives a null member pointer, so the caller's
// comparison fails for any row that holds a real generator.
Generator generatorOfTag(const std::string& tag) {
  const struct {
    const char* tag;
    Generator generator;
  } tags[] = {
      {"CLEAN", &DemoRunner::makeClean},
      {"DIRTY", &DemoRunner::makeDirty},
      {"NOISY", &DemoRunner::makeNoisy},
      {"DISTO", &DemoRunner::makeDisto},
      {"SQUAR", &DemoRunner::makeSquare},
      {"GLITCH", &DemoRunner::makeGlitch},
      // Row 58's name spells the tag with a zero.
      {"DIST0", &DemoRunner::makeDisto},
  };
  for (const auto& t : tags) {
    if (tag == t.tag) {
      return t.generator;
    }
  }
  return nullptr;
}

// Works like generatorOfTag, for the label after the second dash; null again stands for an unknown
// label.
WindowBuilder windowOfLabel(const std::string& label) {
  const struct {
    const char* label;
    WindowBuilder window;
  } labels[] = {
      {"NOWIN", &SignalDsp::buildRectangularWindow},
      {"GAUSS", &SignalDsp::buildGaussWindow},
      {"LANCZ", &SignalDsp::buildLanczosWindow},
      {"BKHAR", &SignalDsp::buildBlackmanHarrisWindow},
      {"BKMAN", &SignalDsp::buildBlackmanWindow},
  };
  for (const auto& l : labels) {
    if (label == l.label) {
      return l.window;
    }
  }
  return nullptr;
}

TEST(DemoTestCases, EveryRowHoldsWhatItsNameSays) {
  std::set<std::string> names;
  for (std::int32_t row = 0; row < kTestCaseCount; ++row) {
    const TestCase& testCase = kTestCases[row];
    const std::string name = testCase.name;
    SCOPED_TRACE("row " + std::to_string(row) + ", " + name);
    EXPECT_TRUE(names.insert(name).second) << "duplicate name";

    // TAG, a sign (or '-' for zero), two digits, '-', LABEL.
    const std::string::size_type sign = name.find_first_of("+-");
    // These three checks are fatal because the indexing and substr calls below rely on the layout;
    // a failure ends the test, leaving later rows unchecked.
    ASSERT_NE(sign, std::string::npos);
    // Sign, two digits, dash and a five-letter label make 9 characters: in DIST0-00-BKMAN the sign
    // is at 5 and the size is 14.
    ASSERT_EQ(name.size(), sign + 9);
    ASSERT_EQ(name[sign + 3], '-');
    EXPECT_EQ(testCase.generator, generatorOfTag(name.substr(0, sign)));
    EXPECT_EQ(testCase.window, windowOfLabel(name.substr(sign + 4)));
    const double degrees = std::atof(name.substr(sign + 1, 2).c_str());
    // A name with -00 gives -0.0, which compares equal to a phase of 0.0.
    EXPECT_EQ(testCase.phase, name[sign] == '-' ? -degrees : degrees);
  }
  // Pins two rows by index, which the loop alone would not notice being reordered.
  EXPECT_STREQ(kTestCases[58].name, "DIST0-00-BKMAN");
  EXPECT_STREQ(kTestCases[65].name, "GLITCH-00-BKHAR");
}

}  // namespace
