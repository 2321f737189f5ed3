#include "detail/TextReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "detail/MemoryBudget.h"
#include "detail/TextFields.h"
#include "detail/TextLayout.h"

namespace scopedsp::io_detail {

namespace {

// The head: the lines the layout is found from (preambles are far shorter).
constexpr std::size_t kHeadLines = 256;
// Steps of the time column kept for the median: all of them up to this many, then every second,
// fourth, ... step, so the memory stays bounded on any length.
constexpr std::size_t kMedianSteps = std::size_t{1} << 16;
constexpr double kUniformTolerance = 0.01;
constexpr std::size_t kQuotedCellBytes = 40;
// Rows the channels are lengthened by at a time: the memory touched runs at most this far ahead
// of the rows read.
constexpr std::int64_t kRowsPerStep = 65536;

// A cell's text for a message: at most 40 bytes, control bytes and quotes made harmless.
std::string quoted(std::string_view cell) {
  std::string text = "\"";
  for (const char c : cell.substr(0, kQuotedCellBytes)) {
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else {
      text += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
  }
  if (cell.size() > kQuotedCellBytes) {
    text += "...";
  }
  return text + "\"";
}

// Steps of the time column: their median from a bounded sample, the extremes, the repeats.
class TimeSteps {
public:
  TimeSteps() { kept_.reserve(kMedianSteps); }

  void add(double time) {
    if (count_ > 0) {
      const double step = time - previous_;
      minimum_ = std::min(minimum_, step);
      maximum_ = std::max(maximum_, step);
      repeats_ += step == 0.0 ? 1 : 0;
      // Step n is kept when n is a multiple of the stride, counted down so no division is
      // needed. When the store is full, every second kept step goes and the stride doubles: the
      // store fills at step 65536 * stride, a multiple of the doubled stride, so that step is
      // kept too.
      if (--untilKept_ == 0) {
        if (kept_.size() == kMedianSteps) {
          for (std::size_t i = 0; i < kMedianSteps / 2; ++i) {
            kept_[i] = kept_[2 * i];
          }
          kept_.resize(kMedianSteps / 2);
          stride_ *= 2;
        }
        kept_.push_back(step);
        untilKept_ = stride_;
      }
    } else {
      first_ = time;
    }
    previous_ = time;
    ++count_;
  }

  std::int64_t count() const { return count_; }
  double first() const { return first_; }
  double last() const { return previous_; }
  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  std::int64_t repeats() const { return repeats_; }

  // The median of the kept steps (the mean of the two middle ones for an even count).
  double median() {
    if (kept_.empty()) {
      return 0.0;
    }
    const std::size_t half = kept_.size() / 2;
    std::nth_element(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(half), kept_.end());
    const double upper = kept_[half];
    if (kept_.size() % 2 != 0) {
      return upper;
    }
    const double lower =
        *std::max_element(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(half));
    return lower + (upper - lower) / 2;
  }

private:
  std::vector<double> kept_;
  std::int64_t stride_ = 1;
  std::int64_t untilKept_ = 1;
  std::int64_t count_ = 0;
  double first_ = 0.0;
  double previous_ = 0.0;
  double minimum_ = std::numeric_limits<double>::infinity();
  double maximum_ = -std::numeric_limits<double>::infinity();
  std::int64_t repeats_ = 0;
};

bool isBlankRow(std::string_view line, char delimiter) noexcept {
  return std::all_of(line.begin(), line.end(),
                     [delimiter](char c) { return c == delimiter || c == ' ' || c == '\t'; });
}

class RowReader {
public:
  RowReader(const TextPlan& plan, Capture& capture, std::string_view name, std::int64_t rowBound)
      : plan_(plan),
        capture_(capture),
        name_(name),
        roles_(plan.roles),
        skipTabs_(plan.delimiter != '\t'),
        cursors_(plan.roles.size(), nullptr) {
    for (Channel& channel : capture_.channels) {
      channel.samples.reserve(static_cast<std::size_t>(rowBound));
    }
    resize(std::min<std::int64_t>(rowBound, kRowsPerStep));
  }

  // The channels cut to the rows read.
  void finish() {
    for (Channel& channel : capture_.channels) {
      channel.samples.resize(static_cast<std::size_t>(rows_));
    }
  }

  // Reads one line of the data part; false with failure() set when it is not a row.
  bool read(std::string_view line, std::int64_t lineNumber, bool collectPreamble) {
    // A row starts with a number far more often than with a blank or a delimiter: only such a
    // line is scanned whole for being blank.
    const char first = line.empty() ? ' ' : line.front();
    if ((first == ' ' || first == '\t' || first == plan_.delimiter) &&
        isBlankRow(line, plan_.delimiter)) {
      if (blankLine_ == 0) {
        blankLine_ = lineNumber;
      }
      return true;
    }
    if (blankLine_ != 0) {
      return fail(blankLine_, 0,
                  "empty line inside the data (expected a row of numbers, as on line " +
                      std::to_string(lineNumber) + ")");
    }
    if (rows_ == capacity_) {
      resize(capacity_ + kRowsPerStep);
    }
    const char delimiter = plan_.delimiter;
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin;
    const std::size_t width = roles_.size();
    for (std::size_t column = 0; column < width; ++column) {
      const CellRole role = roles_[column];
      const char* const cellStart = p;
      if (role == CellRole::empty || role == CellRole::preamble) {
        const void* found = std::memchr(p, delimiter, static_cast<std::size_t>(end - p));
        const char* cellEnd = found != nullptr ? static_cast<const char*>(found) : end;
        const std::string_view cell =
            trimCell(std::string_view(p, static_cast<std::size_t>(cellEnd - p)));
        if (!cell.empty() && role == CellRole::empty) {
          return fail(lineNumber, cellStart - begin + 1,
                      "expected an empty cell between the numbers, found " + quoted(cell));
        }
        if (!cell.empty() && collectPreamble && column == 0) {
          preambleCells(line);
        }
        p = cellEnd;
      } else {
        // Most cells are the bare number: blanks are looked for only past a byte that may be
        // one (the delimiter, never a blank skipped here, ends the number most often).
        if (p != end && static_cast<unsigned char>(*p) <= ' ') {
          p = skipBlanks(p, end);
        }
        double value = 0.0;
        const char* q = parseNumber(p, end, value);
        if (q != nullptr && q != end && *q != delimiter) {
          q = skipBlanks(q, end);
        }
        if (q == nullptr || (q != end && *q != delimiter)) {
          return badNumber(line, lineNumber, cellStart);
        }
        if (role == CellRole::channel) {
          if (!std::isfinite(value)) {
            firstNonFiniteLine_ = nonFinite_ == 0 ? lineNumber : firstNonFiniteLine_;
            ++nonFinite_;
          }
          *cursors_[column]++ = value;
        } else if (role == CellRole::time) {
          const double seconds = plan_.timeOffset + plan_.timeScale * value;
          if (!std::isfinite(seconds)) {
            return fail(lineNumber, cellStart - begin + 1,
                        "expected a finite time, found " + quoted(cellText(cellStart, end)));
          }
          steps_.add(seconds);
        }
        p = q;
      }
      if (column + 1 < width) {
        if (p == end) {
          return fail(lineNumber, 0,
                      "expected " + std::to_string(width) + " columns, found " +
                          std::to_string(column + 1));
        }
        ++p;
      }
    }
    for (const char* rest = p; rest != end; ++rest) {
      if (*rest != delimiter && *rest != ' ' && *rest != '\t') {
        return fail(lineNumber, rest - begin + 1,
                    "expected " + std::to_string(width) +
                        " columns, found more: " + quoted(cellText(rest, end)));
      }
    }
    ++rows_;
    return true;
  }

  std::int64_t rows() const { return rows_; }
  std::int64_t nonFinite() const { return nonFinite_; }
  std::int64_t firstNonFiniteLine() const { return firstNonFiniteLine_; }
  TimeSteps& steps() { return steps_; }
  const std::string& failure() const { return failure_; }

private:
  // The first byte from p on that is no blank of a cell (a space, or a tab unless tabs delimit).
  const char* skipBlanks(const char* p, const char* end) const noexcept {
    while (p != end && (*p == ' ' || (skipTabs_ && *p == '\t'))) {
      ++p;
    }
    return p;
  }

  std::string_view cellText(const char* from, const char* end) const {
    const void* found = std::memchr(from, plan_.delimiter, static_cast<std::size_t>(end - from));
    const char* cellEnd = found != nullptr ? static_cast<const char*>(found) : end;
    return trimCell(std::string_view(from, static_cast<std::size_t>(cellEnd - from)));
  }

  bool badNumber(std::string_view line, std::int64_t lineNumber, const char* cellStart) {
    const std::string_view cell = cellText(cellStart, line.data() + line.size());
    const std::string what = cell.empty() ? "expected a number, found an empty cell"
                                          : "expected a number, found " + quoted(cell);
    return fail(lineNumber, cellStart - line.data() + 1, what);
  }

  void preambleCells(std::string_view line) {
    std::vector<std::string_view> cells = splitCells(line, plan_.delimiter);
    std::size_t firstData = 0;
    while (firstData < roles_.size() && roles_[firstData] == CellRole::preamble) {
      ++firstData;
    }
    cells.resize(std::min(cells.size(), firstData));
    while (!cells.empty() && cells.back().empty()) {
      cells.pop_back();
    }
    if (cells.empty()) {
      return;
    }
    std::string value;
    for (std::size_t c = 1; c < cells.size(); ++c) {
      value += c > 1 ? std::string(1, plan_.delimiter) : std::string();
      value.append(cells[c]);
    }
    capture_.metadata.emplace_back(std::string(cells.front()), std::move(value));
  }

  // Room for rows samples in every channel, the cursors at the next row. Within the reserved
  // room this moves nothing; past it the channels are moved once to a larger block.
  void resize(std::int64_t rows) {
    for (Channel& channel : capture_.channels) {
      channel.samples.resize(static_cast<std::size_t>(rows));
    }
    for (std::size_t column = 0; column < cursors_.size(); ++column) {
      if (plan_.channelOf[column] >= 0) {
        cursors_[column] =
            capture_.channels[static_cast<std::size_t>(plan_.channelOf[column])].samples.data() +
            rows_;
      }
    }
    capacity_ = rows;
  }

  bool fail(std::int64_t lineNumber, std::ptrdiff_t column, const std::string& what) {
    failure_.assign(name_);
    failure_.append(1, ':').append(std::to_string(lineNumber));
    if (column > 0) {
      failure_.append(1, ':').append(std::to_string(column));
    }
    failure_.append(": ").append(what);
    return false;
  }

  const TextPlan& plan_;
  Capture& capture_;
  std::string_view name_;
  const std::vector<CellRole>& roles_;
  bool skipTabs_;
  // Where the next sample of the channel each column feeds goes (null for the other columns),
  // and the rows the channels have room for.
  std::vector<double*> cursors_;
  std::int64_t capacity_ = 0;
  TimeSteps steps_;
  std::int64_t rows_ = 0;
  std::int64_t nonFinite_ = 0;
  std::int64_t firstNonFiniteLine_ = 0;
  std::int64_t blankLine_ = 0;
  std::string failure_;
};

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g s", seconds);
  return text;
}

}  // namespace

Result<Capture> readDelimitedText(TextSource& source, std::string_view name,
                                  const ReadOptions& options, std::int64_t totalBytes) {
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
  Result<TextPlan> planned = planText(head, name, options);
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
      static_cast<std::uint64_t>(expectedRows) * capture.channels.size() * sizeof(double);
  const std::string refusal = memoryRefusal(bytes, options);
  if (!refusal.empty()) {
    return Result<Capture>::failure(std::string(name) + ": " + refusal);
  }

  RowReader rows(plan, capture, name, rowBound);
  for (std::size_t i = plan.dataStart; i < head.size(); ++i) {
    if (!rows.read(head[i], static_cast<std::int64_t>(i) + 1, i >= plan.plannedEnd)) {
      return Result<Capture>::failure(rows.failure());
    }
  }
  while (source.nextLine(line)) {
    if (!rows.read(line, source.lineNumber(), true)) {
      return Result<Capture>::failure(rows.failure());
    }
  }
  if (source.failed()) {
    return Result<Capture>::failure(std::string(name) + ": " + source.failure());
  }
  rows.finish();

  // The time base.
  TimeSteps& steps = rows.steps();
  const double median = steps.median();
  if (plan.hasTime && steps.count() > 0) {
    capture.startTime = steps.first();
  }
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
