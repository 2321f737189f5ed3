#include "BatchRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Pictures.h"

namespace scopedsp::cli {

namespace {

// Beyond this many, starting one more thread costs about what it saves on the longest records.
constexpr std::size_t kMostSpectralPlanThreads = 8;
// Files a worker may measure ahead of the one the output waits for.
constexpr std::size_t kLookAheadPerWorker = 4;

// The outcome of a file that could not be measured because something threw.
FileOutcome internalFailure(const std::string& path, const std::exception& error,
                            const BatchCallbacks& callbacks) {
  FileOutcome outcome;
  outcome.report.path = path;
  outcome.report.error = path + ": internal failure: " + error.what();
  outcome.internalFailure = true;
  try {
    outcome.text = callbacks.render(outcome.report);
  } catch (const std::exception&) {
    outcome.text.clear();
  }
  return outcome;
}

// What the workers and the calling thread share, guarded by mutex.
struct Batch {
  explicit Batch(FileSource& files) : source(files) {}
  FileSource& source;
  OutputNames* names = nullptr;  // named in the order the files are taken
  std::size_t lookAhead = 1;
  std::mutex mutex;
  std::condition_variable finished;  // the awaited file is done
  std::condition_variable room;      // the output has moved on: a worker may take a file
  std::map<std::size_t, FileOutcome> done;
  std::size_t taken = 0;      // files handed to workers
  std::size_t delivered = 0;  // files handed to the caller
  bool exhausted = false;     // the source has no more names
  std::size_t working = 0;    // workers not yet finished
};

// The next file for a worker, once the look-ahead leaves room for it; nothing at the end.
std::optional<std::pair<std::size_t, std::string>> takeFile(Batch& batch) {
  std::unique_lock<std::mutex> lock(batch.mutex);
  batch.room.wait(
      lock, [&] { return batch.exhausted || batch.taken < batch.delivered + batch.lookAhead; });
  if (batch.exhausted) {
    return std::nullopt;
  }
  std::optional<std::string> name = batch.source.next();
  if (!name) {
    batch.exhausted = true;
    batch.room.notify_all();
    batch.finished.notify_one();
    return std::nullopt;
  }
  if (batch.names != nullptr) {
    batch.names->assign(*name);
  }
  return std::make_pair(batch.taken++, std::move(*name));
}

// A worker: once every worker is started, measures and renders the files it takes until there
// are none, handing each outcome to the batch.
void work(Batch& batch, const std::atomic<bool>& started, const Options& options,
          const MeasureContext& context, const BatchCallbacks& callbacks) {
  // A waiting worker gives its core back at every turn (see startWorkers).
  while (!started.load(std::memory_order_acquire)) {
    std::this_thread::yield();
  }
  while (auto file = takeFile(batch)) {
    const auto& [index, path] = *file;
    FileOutcome outcome;
    try {
      outcome = measureFile(path, options, context);
      outcome.text = callbacks.render(outcome.report);
    } catch (const std::exception& error) {
      outcome = internalFailure(path, error, callbacks);
    }
    const std::lock_guard<std::mutex> lock(batch.mutex);
    batch.done.emplace(index, std::move(outcome));
    if (index == batch.delivered) {
      batch.finished.notify_one();  // only the file awaited wakes the calling thread
    }
  }
  const std::lock_guard<std::mutex> lock(batch.mutex);
  --batch.working;
  batch.finished.notify_one();
}

// Starts up to count workers running job into pool; at least one, or the failure to start one
// is thrown (with started set, so that none is left waiting).
//
// The workers wait until all are started. A new thread is woken on its creator's core and may
// take it over; if it began working there at once, the thread starting the others would wait
// for the scheduler to move one of them (milliseconds each time). A waiting worker gives its
// core back at every turn, and it spins rather than sleeps: starting the workers takes about a
// millisecond, and waking a sleeping thread on an idle core can take as long.
void startWorkers(std::vector<std::thread>& pool, std::size_t count, Batch& batch,
                  std::atomic<bool>& started, const std::function<void()>& job) {
  pool.reserve(count);
  try {
    for (std::size_t w = 0; w < count; ++w) {
      pool.emplace_back(job);
    }
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started do the work, unless there are none.
    if (pool.empty()) {
      started.store(true, std::memory_order_release);
      throw;
    }
    const std::lock_guard<std::mutex> lock(batch.mutex);
    batch.working = pool.size();
  }
  started.store(true, std::memory_order_release);
}

// Hands the outcomes to the caller in file order, each as soon as it is done, until every file
// taken is delivered and no worker is left.
void deliverInOrder(Batch& batch, const BatchCallbacks& callbacks) {
  for (;;) {
    std::optional<FileOutcome> outcome;
    std::size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(batch.mutex);
      index = batch.delivered;
      while (batch.done.count(index) == 0 && !(batch.working == 0 && batch.taken == index)) {
        batch.finished.wait_for(lock, std::chrono::milliseconds(100));
        if (batch.done.count(index) == 0) {
          lock.unlock();
          callbacks.progress(index);
          lock.lock();
        }
      }
      const auto found = batch.done.find(index);
      if (found == batch.done.end()) {
        return;  // every file taken has been delivered, and no worker is left
      }
      outcome = std::move(found->second);
      batch.done.erase(found);
    }
    callbacks.deliver(index, std::move(*outcome));
    {
      const std::lock_guard<std::mutex> lock(batch.mutex);
      ++batch.delivered;
    }
    batch.room.notify_all();
    callbacks.progress(index + 1);
  }
}

}  // namespace

std::optional<std::string> NamedFiles::next() {
  if (taken_ == names_.size()) {
    return std::nullopt;
  }
  return names_[taken_++];
}

std::optional<std::string> ListedFiles::next() {
  std::string line;
  while (std::getline(list_, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.find_first_not_of(" \t") != std::string::npos) {
      return line;
    }
  }
  return std::nullopt;
}

std::size_t measureAll(FileSource& source, const Options& options, std::int32_t jobs,
                       const BatchCallbacks& callbacks, const std::string* standardInput) {
  const auto wanted = static_cast<std::size_t>(jobs < 1 ? 1 : jobs);
  // With a known list of fewer files than jobs, each file may use a second core for its
  // spectrum, and the cores left over build its spectral plan (a long record's window and
  // transform tables cost more than measuring it).
  const std::size_t known = options.filesFrom ? wanted : options.files.size();
  const std::size_t workers = std::max<std::size_t>(1, std::min(known, wanted));
  const std::size_t coresPerFile = wanted / workers;
  SpectralPlans plans(PlanThreads{static_cast<unsigned>(
      std::clamp<std::size_t>(coresPerFile - 1, 1, kMostSpectralPlanThreads))});
  MeasureContext context;
  context.spareCores = coresPerFile >= 2;
  context.plans = &plans;
  OutputNames outputNames(options);
  context.outputNames = &outputNames;
  context.standardInput = standardInput;

  Batch batch(source);
  batch.names = options.svgDirectory || options.htmlDirectory ? &outputNames : nullptr;
  batch.lookAhead = kLookAheadPerWorker * workers;
  batch.working = workers;

  std::atomic<bool> started{false};
  std::vector<std::thread> pool;
  startWorkers(pool, workers, batch, started,
               [&] { work(batch, started, options, context, callbacks); });
  deliverInOrder(batch, callbacks);
  for (std::thread& worker : pool) {
    worker.join();
  }
  return batch.delivered;
}

}  // namespace scopedsp::cli
