#include "BatchRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "Pictures.h"

namespace scopedsp::cli {

namespace {

// Beyond this many, starting one more thread costs about what it saves on the longest records.
constexpr std::size_t kMostSpectralPlanThreads = 8;

}  // namespace

void measureAll(const Options& options, std::int32_t jobs,
                const std::function<std::string(std::size_t, const FileReport&)>& render,
                const std::function<void(std::size_t, FileOutcome&&)>& deliver,
                const std::function<void(std::size_t)>& progress) {
  const std::size_t count = options.files.size();
  std::vector<std::optional<FileOutcome>> outcomes(count);
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t awaited = 0;  // the file the calling thread waits for (guarded by mutex)
  std::atomic<std::size_t> next{0};

  const std::size_t workers =
      std::min<std::size_t>(count, static_cast<std::size_t>(jobs < 1 ? 1 : jobs));
  // Fewer files than jobs: each file may use a second core for its spectrum, and the cores
  // left over build its spectral plan (a long record's window and transform tables cost more
  // than measuring it).
  const std::size_t coresPerFile = static_cast<std::size_t>(jobs < 1 ? 1 : jobs) / workers;
  SpectralPlans plans(PlanThreads{static_cast<unsigned>(
      std::clamp<std::size_t>(coresPerFile - 1, 1, kMostSpectralPlanThreads))});
  MeasureContext context;
  context.spareCores = coresPerFile >= 2;
  context.plans = &plans;
  const OutputNames outputNames = outputNamesOf(options);
  context.outputNames = &outputNames;

  // The workers wait until all are started. A new thread is woken on its creator's core and
  // may take it over; if it began working there at once, the thread starting the others would
  // wait for the scheduler to move one of them (milliseconds each time). A waiting worker gives
  // its core back at every turn, and it spins rather than sleeps: starting the workers takes
  // about a millisecond, and waking a sleeping thread on an idle core can take as long.
  std::atomic<bool> started{false};
  auto work = [&] {
    while (!started.load(std::memory_order_acquire)) {
      std::this_thread::yield();
    }
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      FileOutcome outcome;
      try {
        outcome = measureFile(options.files[i], options, context);
        outcome.text = render(i, outcome.report);
      } catch (const std::exception& error) {
        outcome = FileOutcome{};
        outcome.report.path = options.files[i];
        outcome.report.error = options.files[i] + ": internal failure: " + error.what();
        outcome.internalFailure = true;
        try {
          outcome.text = render(i, outcome.report);
        } catch (const std::exception&) {
          outcome.text.clear();
        }
      }
      const std::lock_guard<std::mutex> lock(mutex);
      outcomes[i] = std::move(outcome);
      if (i == awaited) {
        finished.notify_one();  // only the file awaited wakes the calling thread
      }
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(workers);
  try {
    for (std::size_t w = 0; w < workers; ++w) {
      pool.emplace_back(work);
    }
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started do the work, unless there are none.
    if (pool.empty()) {
      started.store(true, std::memory_order_release);
      throw;
    }
  }
  started.store(true, std::memory_order_release);

  for (std::size_t i = 0; i < count; ++i) {
    std::optional<FileOutcome> outcome;
    {
      std::unique_lock<std::mutex> lock(mutex);
      awaited = i;
      while (!outcomes[i]) {
        finished.wait_for(lock, std::chrono::milliseconds(100));
        if (!outcomes[i]) {
          lock.unlock();
          progress(i);
          lock.lock();
        }
      }
      outcome = std::move(outcomes[i]);
      outcomes[i].reset();
    }
    deliver(i, std::move(*outcome));
    progress(i + 1);
  }
  for (std::thread& worker : pool) {
    worker.join();
  }
}

}  // namespace scopedsp::cli
