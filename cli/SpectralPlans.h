// The spectral plans of one run, shared by its workers: files of one length (the usual batch)
// build the window and transform tables once instead of once per file.
#pragma once

#include <cstddef>
#include <future>
#include <list>
#include <memory>
#include <mutex>

#include "dsp/PlanThreads.h"
#include "dsp/Result.h"
#include "measure/ConverterMetrics.h"

namespace scopedsp::cli {

using SharedConverterPlan = std::shared_ptr<const Result<ConverterAnalysis>>;

class SpectralPlans {
public:
  // Each plan is built on buildThreads threads (the plan is the same for every count). At most
  // keptPlans plans (at least 1) are kept, together at most keptSamples samples long beyond
  // the newest one; an older plan is let go when a new one needs the room, and lives on while
  // a worker still holds it.
  explicit SpectralPlans(PlanThreads buildThreads = {}, std::size_t keptPlans = 8,
                         std::size_t keptSamples = std::size_t{1} << 22)
      : buildThreads_(buildThreads),
        keptPlans_(keptPlans < 1 ? 1 : keptPlans),
        keptSamples_(keptSamples) {}

  // The plan for records of `length` samples measured with `settings` (their
  // fundamentalFrequency is not part of the plan: name it per measurement, and their
  // planThreads is the constructor's), or the reason
  // ConverterAnalysis::create gave for having none. Built by the first worker that asks; the
  // others asking for the same plan meanwhile wait for it. Safe to call from any thread.
  SharedConverterPlan get(std::size_t length, const ConverterTestSettings& settings);

private:
  struct Entry {
    std::size_t length = 0;
    ConverterTestSettings settings;
    std::shared_future<SharedConverterPlan> plan;
  };

  // The entry of that length and plan settings, or entries_.end() (the caller holds mutex_).
  std::list<Entry>::iterator find(std::size_t length, const ConverterTestSettings& planSettings);
  // Lets go of the oldest plans beyond the limits (the caller holds mutex_).
  void forgetOld();

  PlanThreads buildThreads_;
  std::size_t keptPlans_;
  std::size_t keptSamples_;
  std::mutex mutex_;
  std::list<Entry> entries_;  // newest first
};

}  // namespace scopedsp::cli
