// The record's projections on the terms of the harmonic fit at one frequency: one pass over
// the record, by angle-addition rotors (eight lanes a sample apart, each stepping eight samples)
// seeded from the library every kReseedSamples samples.
#pragma once

#include <span>

#include "measure/HarmonicFit.h"

namespace scopedsp::detail {

// The fitted orders and the record's projections on them at one frequency.
struct Model {
  int orders[kHighestHarmonicOrder] = {};
  int count = 0;
};

struct Projections {
  long double sum = 0.0L;
  long double squares = 0.0L;                  // sum x^2
  long double c[kHighestHarmonicOrder] = {};   // sum x cos(k w tau)
  long double s[kHighestHarmonicOrder] = {};   // sum x sin(k w tau)
  long double tc[kHighestHarmonicOrder] = {};  // sum tau x cos(k w tau)
  long double ts[kHighestHarmonicOrder] = {};  // sum tau x sin(k w tau)
};

// The projections of x on cos(k w tau), sin(k w tau), tau cos(k w tau) and tau sin(k w tau) for
// the orders k of the model, w in rad per sample, tau = j - (n - 1) / 2; with sum x and sum x^2.
void project(std::span<const double> x, long double w, const Model& model, Projections& p);

}  // namespace scopedsp::detail
