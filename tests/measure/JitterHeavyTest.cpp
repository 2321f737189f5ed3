// The random-jitter known answer on 20,000 edges of a 10 MHz sine clock sampled at 10 GS/s
// (20 million samples per record): CTest label heavy.
#include <gtest/gtest.h>

#include "JitterRecordCheck.h"

namespace scopedsp {
namespace {

TEST(JitterRecordHeavy, RandomJitterAt10GSs) {
  for (const double sigma : {2e-12, 10e-12}) {
    SCOPED_TRACE(sigma);
    test::expectRandomJitter(1e-10, 20000, sigma);
  }
}

}  // namespace
}  // namespace scopedsp
