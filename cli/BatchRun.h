// Measuring many files at once: a pool of workers takes the files in order, and the reports are
// handed back in the order the files were given, each as soon as it and all before it are done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "FileMeasure.h"
#include "Options.h"

namespace scopedsp::cli {

// Measures options.files with jobs workers (at least 1, at most one per file), calling
// deliver(index, outcome) on the calling thread for index 0, 1, 2, ... in order. The worker
// that measured a file sets outcome.text = render(index, outcome.report) first, so the
// output is formatted in parallel too; an exception from render is the file's internal failure.
// progress(done) is called on the calling thread after each delivery and about every 100 ms while
// waiting. The outcome of each file is the same whatever jobs is.
void measureAll(const Options& options, std::int32_t jobs,
                const std::function<std::string(std::size_t, const FileReport&)>& render,
                const std::function<void(std::size_t, FileOutcome&&)>& deliver,
                const std::function<void(std::size_t)>& progress);

}  // namespace scopedsp::cli
