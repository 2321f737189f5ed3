// The scratch memory of the transforms and spectra, kept from call to call on each thread.
//
// A transform of n points needs about n complex elements of scratch; taking them new for every
// call costs more than the transform at a million points (the pages are fresh each time). Each
// thread that calls the module (with or without the GIL) keeps one block and one spectrum
// workspace, grown to its largest call and kept while it holds at most kKeptScratchBytes; a call
// that needs more uses them and gives them back when it ends. So a thread keeps at most about
// 2 * kKeptScratchBytes between calls, and nothing once it has ended.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <new>
#include <span>

#include "dsp/Spectra.h"

namespace scopedsp::python {

inline constexpr std::size_t kKeptScratchBytes = std::size_t{64} << 20;

// At least `count` complex elements of this thread's block for the scope of one call; empty
// (false) when memory cannot be had. One at a time per thread.
class KeptScratch {
public:
  explicit KeptScratch(std::size_t count) noexcept : block_(block()) {
    if (block_.capacity < count || !block_.memory) {
      block_.memory.reset(new (std::nothrow) std::complex<double>[count > 0 ? count : 1]);
      block_.capacity = block_.memory ? count : 0;
    }
    span_ = block_.memory ? std::span<std::complex<double>>(block_.memory.get(), count)
                          : std::span<std::complex<double>>();
  }
  ~KeptScratch() {
    if (block_.capacity * sizeof(std::complex<double>) > kKeptScratchBytes) {
      block_.memory.reset();
      block_.capacity = 0;
    }
  }
  KeptScratch(const KeptScratch&) = delete;
  KeptScratch& operator=(const KeptScratch&) = delete;

  explicit operator bool() const noexcept { return static_cast<bool>(block_.memory); }
  std::span<std::complex<double>> span() const noexcept { return span_; }

private:
  struct Block {
    std::unique_ptr<std::complex<double>[]> memory;
    std::size_t capacity = 0;
  };
  static Block& block() noexcept {
    thread_local Block kept;
    return kept;
  }

  Block& block_;
  std::span<std::complex<double>> span_;
};

// This thread's spectrum workspace for the scope of one call (see above). One at a time per
// thread.
class KeptWorkspace {
public:
  KeptWorkspace() noexcept : workspace_(workspace()) {}
  ~KeptWorkspace() {
    if (workspace_.capacity() * sizeof(std::complex<double>) > kKeptScratchBytes) {
      workspace_.release();
    }
  }
  KeptWorkspace(const KeptWorkspace&) = delete;
  KeptWorkspace& operator=(const KeptWorkspace&) = delete;

  SpectrumWorkspace& get() noexcept { return workspace_; }

private:
  static SpectrumWorkspace& workspace() noexcept {
    thread_local SpectrumWorkspace kept;
    return kept;
  }

  SpectrumWorkspace& workspace_;
};

}  // namespace scopedsp::python
