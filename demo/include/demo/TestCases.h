// The spectrum batch's test cases: a test signal, a window and a phase per row.
#pragma once

#include <cstdint>

#include "demo/DemoRunner.h"
#include "dsp/SignalDsp.h"

// One row: the base name of its three files, the generator of its record, the builder of its
// window and the phase in degrees passed to the generator.
struct TestCase {
  const char* name;
  Generator generator;
  WindowBuilder window;
  double phase;
};

inline constexpr std::int32_t kTestCaseCount = 67;

// In processing order. Row 58 is spelled DIST0-00-BKMAN, with a zero, and its files are named so.
extern const TestCase kTestCases[kTestCaseCount];
