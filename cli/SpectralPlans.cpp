/*
 * Keeps converter analyses by record length and settings, so that threads asking for the same one
 * share a single build. get enters a future in the list under the mutex, builds with the mutex
 * released, and then fulfils the promise that other callers wait on. The list runs from most to
 * least recently used, and forgetOld drops what exceeds the limits.
 */
#include "SpectralPlans.h"

#include <exception>
#include <utility>

namespace scopedsp::cli {

namespace {

bool samePlan(const ConverterTestSettings& a, const ConverterTestSettings& b) {
  return a.window.shape == b.window.shape && a.window.symmetry == b.window.symmetry &&
         a.window.kaiserBeta == b.window.kaiserBeta && a.highestHarmonic == b.highestHarmonic &&
         a.fullScaleRange == b.fullScaleRange && a.method == b.method;
}

}  // namespace

SharedConverterPlan SpectralPlans::get(std::size_t length, const ConverterTestSettings& settings) {
  ConverterTestSettings planSettings = settings;
  // samePlan ignores this field and planThreads, so both are set alike for each caller; otherwise
  // a shared plan would carry the first caller's values.
  planSettings.fundamentalFrequency = 0.0;
  planSettings.planThreads = buildThreads_;
  std::promise<SharedConverterPlan> building;
  std::shared_future<SharedConverterPlan> built;
  bool mine = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto entry = find(length, planSettings);
    if (entry != entries_.end()) {
      entries_.splice(entries_.begin(), entries_, entry);
      built = entries_.front().plan;
    } else {
      built = building.get_future().share();
      entries_.push_front(Entry{length, planSettings, built});
      mine = true;
      forgetOld();
    }
  }
  if (!mine) {
    // Waits outside the lock, and rethrows the builder's exception if the build failed.
    return built.get();
  }
  try {
    auto plan = std::make_shared<const Result<ConverterAnalysis>>(
        ConverterAnalysis::create(length, planSettings));
    building.set_value(plan);
    return plan;
  } catch (...) {
    // Whoever waits for this plan gets the same failure; the next one to ask builds it anew.
    building.set_exception(std::current_exception());
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto entry = find(length, planSettings);
    // forgetOld may have dropped the entry while the build ran.
    if (entry != entries_.end()) {
      entries_.erase(entry);
    }
    throw;
  }
}

std::list<SpectralPlans::Entry>::iterator SpectralPlans::find(
    std::size_t length, const ConverterTestSettings& planSettings) {
  auto entry = entries_.begin();
  while (entry != entries_.end() &&
         !(entry->length == length && samePlan(entry->settings, planSettings))) {
    ++entry;
  }
  return entry;
}

void SpectralPlans::forgetOld() {
  std::size_t samples = 0;
  std::size_t kept = 0;
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    // The newest is always kept; the others while they fit.
    if (kept > 0 && (kept == keptPlans_ || samples + entry->length > keptSamples_)) {
      entry = entries_.erase(entry);
      continue;
    }
    // The newest entry's length is not counted: with keptSamples_ = 100 and room for three plans,
    // lengths 500, 60, 50, 40 leave 500, 60 and 40.
    samples += kept > 0 ? entry->length : 0;
    ++kept;
    ++entry;
  }
}

}  // namespace scopedsp::cli
