/*
 * Defines the shared runner object and sample rate; run only returns 0.
 */
#include "demo/DemoRunner.h"

DemoRunner demoRunner;
const double kSampleRate = 16384.0;

std::int32_t DemoRunner::run() const { return 0; }
