// SpectrumAnalyzerPlan: the weights built once, the scratch owned, the steps doFFT takes.
#include "dsp/SpectrumAnalyzer.h"

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "detail/SpectrumSteps.h"
#include "dsp/Result.h"
#include "dsp/SignalDsp.h"
#include "internal/ArrayMemory.h"

namespace scopedsp {

struct SpectrumAnalyzerPlan::Storage {
  std::int32_t count = 0;
  detail::TransformSize size{};
  WindowKind window = RECTG;
  ScratchArray<double> weights;
  ScratchArray<double> real;
  ScratchArray<double> imag;
};

Result<SpectrumAnalyzerPlan> SpectrumAnalyzerPlan::create(std::int32_t count, WindowKind window) {
  // Refuses 0, which doFFT lets through, and bounds count before transformSize sees it.
  if (count < 1 || count > detail::kLargestTransformCount) {
    return Result<SpectrumAnalyzerPlan>::failure(
        "the record length must lie within 1 .. 2^30, not " + std::to_string(count));
  }
  // A selector without a builder is an error here, whereas doFFT goes on unwindowed. Testing it
  // first means a bad selector allocates nothing.
  const WindowBuilder builder = windowBuilder(window);
  if (builder == nullptr) {
    return Result<SpectrumAnalyzerPlan>::failure("no window has the selector " +
                                                 std::to_string(static_cast<std::int32_t>(window)));
  }
  std::unique_ptr<Storage> storage(new (std::nothrow) Storage);
  if (storage == nullptr) {
    return Result<SpectrumAnalyzerPlan>::failure("the plan's memory cannot be obtained");
  }
  storage->count = count;
  storage->size = detail::transformSize(count);
  storage->window = window;
  storage->weights = ScratchArray<double>(storage->size.n);
  storage->real = ScratchArray<double>(storage->size.n);
  storage->imag = ScratchArray<double>(storage->size.n);
  // One test covers the three allocations; on failure storage frees whichever succeeded. Missing
  // weights also fail the plan, so run never falls back to an unwindowed transform as doFFT does.
  if (!storage->weights || !storage->real || !storage->imag) {
    return Result<SpectrumAnalyzerPlan>::failure("the weights and scratch of a " +
                                                 std::to_string(storage->size.n) +
                                                 "-point transform cannot be obtained");
  }
  (signalDsp.*builder)(storage->weights.get(), storage->size.n);
  return SpectrumAnalyzerPlan(std::move(storage));
}

SpectrumAnalyzerPlan::SpectrumAnalyzerPlan(std::unique_ptr<Storage> storage) noexcept
    : storage_(std::move(storage)) {}
// A moved-from plan has no storage, and the accessors and run dereference it unchecked: only
// assign to it or destroy it.
SpectrumAnalyzerPlan::SpectrumAnalyzerPlan(SpectrumAnalyzerPlan&&) noexcept = default;
SpectrumAnalyzerPlan& SpectrumAnalyzerPlan::operator=(SpectrumAnalyzerPlan&&) noexcept = default;
// Defaulted here because deleting Storage needs its complete type.
SpectrumAnalyzerPlan::~SpectrumAnalyzerPlan() = default;

std::int32_t SpectrumAnalyzerPlan::count() const noexcept {
  return storage_->count;
}

std::int32_t SpectrumAnalyzerPlan::transformLength() const noexcept {
  return storage_->size.n;
}

WindowKind SpectrumAnalyzerPlan::window() const noexcept {
  return storage_->window;
}

// Spans the transform length, not count. The view points into the plan's storage, so it ends when
// the plan is destroyed or assigned over.
std::span<const double> SpectrumAnalyzerPlan::weights() const noexcept {
  return {storage_->weights.get(), static_cast<std::size_t>(storage_->size.n)};
}

Result<double> SpectrumAnalyzerPlan::run(std::span<double> out, std::span<const double> in) {
  Storage& s = *storage_;
  const auto count = static_cast<std::size_t>(s.count);
  // Longer spans pass: a plan for 1000 samples accepts 1200, and s.count, not the span's size,
  // goes to the steps below.
  if (in.size() < count || out.size() < count) {
    return Result<double>::failure("the plan analyses " + std::to_string(count) +
                                   " samples; the input holds " + std::to_string(in.size()) +
                                   " and the output " + std::to_string(out.size()));
  }
  // Must precede fft on every run, since the arrays still hold the previous run's values.
  detail::prepareTransform(s.real.get(), s.imag.get(), in.data(), s.count, s.size.n,
                           s.weights.get());
  signalDsp.fft(s.real.get(), s.imag.get(), s.size.m, 0);
  return detail::finishSpectrum(out.data(), s.real.get(), s.imag.get(), s.count);
}

}  // namespace scopedsp
