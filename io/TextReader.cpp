#include "detail/TextReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "detail/MemoryBudget.h"
#include "detail/ParallelRows.h"
#include "detail/RowReader.h"
#include "detail/SingleRow.h"
#include "detail/TextFields.h"
#include "detail/TextLayout.h"
#include "detail/TimeSteps.h"

namespace scopedsp::io_detail {

namespace {

// The head: the lines the layout is found from (preambles are far shorter).
constexpr std::size_t kHeadLines = 256;
constexpr double kUniformTolerance = 0.01;
// Memory a channel takes besides its samples (its name, unit and bookkeeping), counted in the
// check before reading.
constexpr std::uint64_t kChannelBytes = 256;
// The longest line of a text whose size is not known (a stream).
constexpr std::size_t kStreamLineBytes = std::size_t{1} << 30;

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g s", seconds);
  return text;
}

std::string cutRowWarning(std::int64_t line) {
  return "the file ends inside the row on line " + std::to_string(line) + ": that row is left out";
}

// The only line of the head that is not blank, when the text has no more; nothing else.
const std::string* onlyLine(const std::vector<std::string>& head) {
  const std::string* only = nullptr;
  for (const std::string& line : head) {
    if (trimCell(line).empty()) {
      continue;
    }
    if (only != nullptr) {
      return nullptr;
    }
    only = &line;
  }
  return only;
}

}  // namespace

bool readSourceRows(TextSource& source, RowReader& rows, Capture& capture, std::string_view name,
                    std::string& failure) {
  // The plain rows straight from the source's buffer; each other line, and the line that runs
  // past the buffer, through the general read.
  std::string_view line;
  while (true) {
    const std::string_view block = source.bufferedLines();
    if (!block.empty()) {
      std::int64_t plainRows = 0;
      const char* const next =
          rows.readPlainRows(block.data(), block.data() + block.size(), plainRows);
      source.skipLines(next, plainRows);
    }
    if (!source.nextLine(line)) {
      break;
    }
    if (!rows.read(line, source.lineNumber(), true)) {
      if (!source.lastLineEnded() && rows.cutOff()) {
        capture.warnings.push_back(cutRowWarning(source.lineNumber()));
        break;
      }
      failure = rows.failure();
      return false;
    }
  }
  if (source.failed()) {
    failure = std::string(name) + ": " + source.failure();
    return false;
  }
  return true;
}

Result<Capture> readDelimitedText(TextSource& source, std::string_view name,
                                  const ReadOptions& options, std::int64_t totalBytes) {
  // A file's lines may be as long as the file (one row of numbers): holding one is within the
  // memory the reader may take for it.
  source.allowLines(totalBytes > 0 ? static_cast<std::size_t>(totalBytes) : kStreamLineBytes);
  std::vector<std::string> head;
  std::string_view line;
  while (head.size() < kHeadLines && source.nextLine(line)) {
    head.emplace_back(line);
  }
  if (source.failed()) {
    return Result<Capture>::failure(std::string(name) + ": " + source.failure());
  }
  if (head.empty() || (head.size() == 1 && head.front().empty())) {
    return Result<Capture>::failure(std::string(name) + ": empty file");
  }
  // The last head line is the text's last, cut or left without its line end.
  const bool headCut = !source.lastLineEnded();
  // One row of numbers is a row vector, unless the options say what its columns hold.
  if (options.timeColumn == TimeColumn::automatic &&
      (head.size() < kHeadLines || source.exhausted())) {
    if (const std::string* only = onlyLine(head)) {
      std::optional<Result<Capture>> row =
          readSingleRow(*only, name, options, headCut && only == &head.back());
      if (row) {
        return std::move(*row);
      }
    }
  }
  Result<TextPlan> planned = planText(head, name, options, headCut);
  if (!planned) {
    return Result<Capture>::failure(planned.reason());
  }
  const TextPlan& plan = *planned;

  Capture capture;
  capture.layout = plan.layout;
  capture.metadata = plan.metadata;
  capture.channels = plan.channels;
  // The rows to come, from the bytes left: about that many at the length of the rows seen (the
  // memory a file needs), and at most that many at half the length of the shortest of them (the
  // room reserved: it takes no memory until rows fill it, and it spares the channels a move when
  // later rows are shorter, as when the signs of a column change).
  std::int64_t headBytes = 0;
  std::int64_t rowBytes = 0;
  std::int64_t shortestRow = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < head.size(); ++i) {
    const auto bytes = static_cast<std::int64_t>(head[i].size()) + 1;
    headBytes += bytes;
    if (i >= plan.dataStart) {
      rowBytes += bytes;
      shortestRow = std::min(shortestRow, bytes);
    }
  }
  const auto headRows = static_cast<std::int64_t>(head.size() - plan.dataStart);
  const std::int64_t remaining = totalBytes > headBytes ? totalBytes - headBytes : 0;
  const std::int64_t expectedRows =
      headRows + remaining / std::max<std::int64_t>(1, rowBytes / headRows);
  const std::int64_t rowBound = headRows + remaining / std::max<std::int64_t>(1, shortestRow / 2);
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(expectedRows) * capture.channels.size() * sizeof(double) +
      capture.channels.size() * kChannelBytes;
  const std::string refusal = memoryRefusal(bytes, options);
  if (!refusal.empty()) {
    return Result<Capture>::failure(std::string(name) + ": " + refusal);
  }

  RowReader rows(plan, capture, name, rowBound);
  for (std::size_t i = plan.dataStart; i < head.size(); ++i) {
    const auto lineNumber = static_cast<std::int64_t>(i) + 1;
    if (!rows.read(head[i], lineNumber, i >= plan.plannedEnd)) {
      if (headCut && i + 1 == head.size() && rows.cutOff()) {
        capture.warnings.push_back(cutRowWarning(lineNumber));
        break;
      }
      return Result<Capture>::failure(rows.failure());
    }
  }
  std::string failure;
  const bool read = options.threads > 1 ? readRowsInParallel(source, plan, rows, capture, name,
                                                             options.threads, expectedRows, failure)
                                        : readSourceRows(source, rows, capture, name, failure);
  if (!read) {
    return Result<Capture>::failure(failure);
  }
  rows.finish();

  // The time base.
  TimeSteps& steps = rows.steps();
  const double median = steps.median();
  if (plan.hasTime && steps.count() > 0) {
    capture.startTime = steps.first();
  }
  capture.statedTimeBase = plan.statedInterval > 0.0 || (plan.hasTime && steps.count() >= 2);
  if (options.sampleInterval > 0.0) {
    capture.sampleInterval = options.sampleInterval;
  } else if (plan.statedInterval > 0.0) {
    capture.sampleInterval = plan.statedInterval;
  } else if (plan.hasTime && steps.count() >= 2 && steps.repeats() > 0 &&
             steps.last() > steps.first()) {
    capture.sampleInterval =
        (steps.last() - steps.first()) / static_cast<double>(steps.count() - 1);
  } else if (plan.hasTime && steps.count() >= 2 && median > 0.0) {
    capture.sampleInterval = median;
  } else {
    capture.sampleInterval = 1.0;
    capture.warnings.push_back(plan.hasTime ? "the time column has a single stamp: 1 s per "
                                              "sample assumed; give --sample-interval"
                                            : kNoTimeBaseWarning);
  }
  if (!std::isfinite(capture.sampleInterval) || !(capture.sampleInterval > 0.0)) {
    capture.warnings.push_back("the time column gives no finite positive interval: 1 s is used");
    capture.sampleInterval = 1.0;
  }
  if (plan.hasTime && steps.count() >= 2) {
    if (steps.repeats() > 0) {
      capture.uniform = false;
      capture.layout = "spreadsheet-rounded";
      const bool given = options.sampleInterval > 0.0 || plan.statedInterval > 0.0;
      capture.warnings.push_back(std::to_string(steps.repeats()) +
                                 " time stamps repeat the one before (a rounded time column): " +
                                 (given ? "the stated interval is used"
                                        : "the interval is the time span over the sample count"));
    } else if (!(median > 0.0) || steps.maximum() - median > kUniformTolerance * median ||
               median - steps.minimum() > kUniformTolerance * median) {
      capture.uniform = false;
      capture.warnings.push_back(
          "the time column is not uniform: its steps range from " + secondsText(steps.minimum()) +
          " to " + secondsText(steps.maximum()) + " around a median of " + secondsText(median));
    }
    if (plan.statedInterval > 0.0 && steps.repeats() == 0 && median > 0.0 &&
        std::fabs(median - plan.statedInterval) > kUniformTolerance * plan.statedInterval) {
      capture.warnings.push_back(
          "the stated " + plan.statedKey + " (" + secondsText(plan.statedInterval) +
          ") differs from the time column's median step (" + secondsText(median) + ")");
    }
  }
  if (rows.nonFinite() > 0) {
    capture.warnings.push_back(std::to_string(rows.nonFinite()) +
                               " cells are inf or nan (kept as values; the first on line " +
                               std::to_string(rows.firstNonFiniteLine()) + ")");
  }
  return capture;
}

}  // namespace scopedsp::io_detail
