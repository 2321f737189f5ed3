#include "detail/ParallelRows.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "detail/TextReader.h"

namespace scopedsp::io_detail {

namespace {

// Text a thread gets at least: less is read on fewer threads.
constexpr std::int64_t kBytesPerThread = std::int64_t{1} << 20;
// The most threads a text is read on, whatever the options ask.
constexpr std::int64_t kMostThreads = 256;
// Bytes looked at a time for a line end near a split point.
constexpr std::int64_t kScanBytes = std::int64_t{64} << 10;

// The bytes of a text in memory or of a regular file, at any offset.
class TextBytes {
public:
  TextBytes(std::string_view memory, int descriptor, std::int64_t size)
      : memory_(memory), descriptor_(descriptor), size_(size) {}

  std::int64_t size() const noexcept { return size_; }

  // The lines of [begin, end), the first of them line firstLine + 1, as long as the text.
  TextSource source(std::int64_t begin, std::int64_t end, std::int64_t firstLine) const {
    TextSource lines = descriptor_ < 0
                           ? TextSource(memory_.substr(static_cast<std::size_t>(begin),
                                                       static_cast<std::size_t>(end - begin)),
                                        firstLine, begin)
                           : TextSource(descriptor_, begin, end, firstLine);
    lines.allowLines(static_cast<std::size_t>(size_));
    return lines;
  }

  // The offset just after the first line end at or after from, or end when there is none
  // before end; -1 on a read error.
  std::int64_t nextLineStart(std::int64_t from, std::int64_t end) const {
    for (std::int64_t at = from; at < end; at += kScanBytes) {
      TextSource window = source(at, std::min(end, at + kScanBytes), 1);
      if (!window.fillLines()) {
        if (window.failed()) {
          return -1;
        }
        continue;
      }
      return at + static_cast<std::int64_t>(window.bufferedLines().find('\n')) + 1;
    }
    return end;
  }

  // The offset just after the last line end in [from, end), or from when there is none; -1 on a
  // read error.
  std::int64_t wholeLinesEnd(std::int64_t from, std::int64_t end) const {
    for (std::int64_t stop = end; stop > from; stop -= kScanBytes) {
      const std::int64_t start = std::max(from, stop - kScanBytes);
      TextSource window = source(start, stop, 1);
      std::int64_t last = -1;
      while (window.fillLines()) {
        const std::string_view lines = window.bufferedLines();
        last = window.offset() + static_cast<std::int64_t>(lines.size());
        window.skipLines(lines.data() + lines.size(), 0);
      }
      if (window.failed()) {
        return -1;
      }
      if (last >= 0) {
        return last;
      }
    }
    return from;
  }

private:
  std::string_view memory_;
  int descriptor_;
  std::int64_t size_;
};

// A piece of the text: its bytes [begin, end) (whole lines), and what its thread read of it.
struct Piece {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  // Its line ends, and the first of the rows it is read into (as if all its lines were rows).
  std::int64_t lines = 0;
  std::int64_t firstRow = 0;
  // The offset of the first line the thread left (end when it read them all).
  std::int64_t stop = 0;
  Capture capture;
  std::unique_ptr<RowReader> reader;
  // Why the thread stopped early: a read error, or memory ran out (outOfMemory).
  std::string error;
  bool outOfMemory = false;
};

// The line ends in bytes, counted in byte-wide lanes (a loop the compiler makes wide).
std::int64_t countLineEnds(std::string_view bytes) noexcept {
  constexpr std::size_t kLanes = 16;
  // A lane's count fits a byte for this many rounds.
  constexpr std::size_t kRounds = 255;
  std::int64_t count = 0;
  std::size_t i = 0;
  while (bytes.size() - i >= kLanes) {
    unsigned char lanes[kLanes] = {};
    const std::size_t rounds = std::min(kRounds, (bytes.size() - i) / kLanes);
    for (std::size_t r = 0; r < rounds; ++r, i += kLanes) {
      for (std::size_t k = 0; k < kLanes; ++k) {
        lanes[k] = static_cast<unsigned char>(lanes[k] + (bytes[i + k] == '\n' ? 1 : 0));
      }
    }
    for (const unsigned char lane : lanes) {
      count += lane;
    }
  }
  for (; i < bytes.size(); ++i) {
    count += bytes[i] == '\n' ? 1 : 0;
  }
  return count;
}

// Counts the line ends of the piece.
void countLines(const TextBytes& text, Piece& piece) {
  try {
    TextSource lines = text.source(piece.begin, piece.end, 1);
    while (lines.fillLines()) {
      const std::string_view block = lines.bufferedLines();
      const std::int64_t count = countLineEnds(block);
      lines.skipLines(block.data() + block.size(), count);
      piece.lines += count;
    }
    piece.error = lines.failure();
  } catch (const std::bad_alloc&) {
    piece.outOfMemory = true;
  }
}

// Reads the plain rows at the front of the piece into whole's channels from its first row on,
// through a buffer of its own.
void readPiece(const TextBytes& text, const TextPlan& plan, std::string_view name,
               const RowReader& whole, Piece& piece) {
  try {
    piece.capture.channels = plan.channels;
    piece.reader = std::make_unique<RowReader>(plan, piece.capture, name, 0);
    piece.reader->keepTimes();
    piece.reader->writeInto(whole, piece.firstRow, piece.lines);
    TextSource lines = text.source(piece.begin, piece.end, 1);
    while (lines.fillLines()) {
      const std::string_view block = lines.bufferedLines();
      std::int64_t rows = 0;
      const char* const next =
          piece.reader->readPlainRows(block.data(), block.data() + block.size(), rows);
      lines.skipLines(next, rows);
      if (next != block.data() + block.size()) {
        break;
      }
    }
    piece.error = lines.failure();
    piece.stop = lines.offset();
  } catch (const std::bad_alloc&) {
    piece.outOfMemory = true;
  }
}

// The pieces of [from, end): count of them, split at the line ends after even split points.
std::vector<Piece> splitPieces(const TextBytes& text, std::int64_t from, std::int64_t end,
                               std::int64_t count) {
  std::vector<Piece> pieces;
  std::int64_t begin = from;
  for (std::int64_t i = 1; i <= count && begin < end; ++i) {
    const std::int64_t split =
        i == count ? end : text.nextLineStart(from + (end - from) / count * i, end);
    if (split < 0) {
      return {};
    }
    if (split > begin) {
      pieces.emplace_back();
      pieces.back().begin = begin;
      pieces.back().end = split;
      begin = split;
    }
  }
  return pieces;
}

// Runs work(piece) for every piece, each on a thread of its own (on this one the pieces no
// thread could be started for), and meanwhile alongside() on this thread.
template <typename Work, typename Alongside>
void forEachPiece(std::vector<Piece>& pieces, const Work& work, const Alongside& alongside) {
  std::vector<std::thread> workers;
  std::size_t started = 0;
  try {
    workers.reserve(pieces.size());
    for (; started < pieces.size(); ++started) {
      workers.emplace_back([&work, &piece = pieces[started]] { work(piece); });
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  try {
    alongside();
  } catch (const std::bad_alloc&) {
    // What alongside() prepares is prepared again where it is needed.
  }
  for (std::size_t i = started; i < pieces.size(); ++i) {
    work(pieces[i]);
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
}

// The first fault of a thread, in file order, as a failure (or out of memory, thrown).
bool pieceFault(const Piece& piece, std::string_view name, std::string& failure) {
  if (piece.outOfMemory) {
    throw std::bad_alloc();
  }
  if (!piece.error.empty()) {
    failure = std::string(name) + ": " + piece.error;
    return true;
  }
  return false;
}

// Takes the pieces in file order: the rows a thread wrote while rows takes plain rows and they
// follow its rows, and the rest of each piece read on this thread. False with failure set at
// the first fault.
bool mergePieces(const TextBytes& text, std::vector<Piece>& pieces, RowReader& rows,
                 Capture& capture, std::string_view name, std::int64_t& line,
                 std::string& failure) {
  const bool whole = std::all_of(pieces.begin(), pieces.end(), [](const Piece& piece) {
    return piece.stop == piece.end && piece.error.empty() && !piece.outOfMemory;
  });
  if (whole && rows.takesPlainRows() && rows.rows() == pieces.front().firstRow) {
    std::vector<const RowReader*> readers;
    for (const Piece& piece : pieces) {
      readers.push_back(piece.reader.get());
      line += piece.lines;
    }
    rows.adoptRows(readers);
    return true;
  }
  for (Piece& piece : pieces) {
    if (pieceFault(piece, name, failure)) {
      return false;
    }
    std::int64_t restFrom = piece.begin;
    std::int64_t restLine = line;
    if (rows.takesPlainRows() && rows.rows() == piece.firstRow) {
      rows.adoptRows({piece.reader.get()});
      restFrom = piece.stop;
      restLine = line + piece.reader->rows();
    }
    piece.reader.reset();
    if (restFrom < piece.end) {
      TextSource rest = text.source(restFrom, piece.end, restLine);
      if (!readSourceRows(rest, rows, capture, name, failure)) {
        return false;
      }
    }
    line += piece.lines;
  }
  return true;
}

}  // namespace

bool readRowsInParallel(TextSource& source, const TextPlan& plan, RowReader& rows, Capture& capture,
                        std::string_view name, unsigned threads, std::int64_t expectedRows,
                        std::string& failure) {
  const std::string_view memory = source.memoryText();
  const int descriptor = memory.empty() ? source.seekableDescriptor() : -1;
  struct stat status {};
  if (memory.empty() && (descriptor < 0 || ::fstat(descriptor, &status) != 0)) {
    return readSourceRows(source, rows, capture, name, failure);
  }
  const TextBytes text(memory, descriptor,
                       memory.empty() ? static_cast<std::int64_t>(status.st_size)
                                      : static_cast<std::int64_t>(memory.size()));
  const std::int64_t from = source.offset();
  const std::int64_t wholeEnd = text.wholeLinesEnd(from, text.size());
  const std::int64_t count =
      std::min<std::int64_t>({static_cast<std::int64_t>(threads), kMostThreads,
                              wholeEnd < 0 ? 0 : (wholeEnd - from) / kBytesPerThread});
  std::vector<Piece> pieces;
  if (count >= 2) {
    pieces = splitPieces(text, from, wholeEnd, count);
  }
  if (pieces.size() < 2) {
    return readSourceRows(source, rows, capture, name, failure);
  }
  // The line ends of each piece first, while room is made for the rows likely to come; then
  // each piece's rows straight into the channels, where they go when every line is a row.
  const std::int64_t roomFrom = rows.rows();
  // The room is asked for in shares, one for each thread and one for this one.
  const auto shares = static_cast<std::int64_t>(pieces.size()) + 1;
  const auto prefaultShare = [&](std::int64_t i) {
    rows.prefault(roomFrom + (expectedRows - roomFrom) * i / shares,
                  roomFrom + (expectedRows - roomFrom) * (i + 1) / shares);
  };
  forEachPiece(
      pieces,
      [&](Piece& piece) {
        countLines(text, piece);
        prefaultShare(&piece - pieces.data());
      },
      [&] { prefaultShare(shares - 1); });
  std::int64_t firstRow = rows.rows();
  for (Piece& piece : pieces) {
    if (pieceFault(piece, name, failure)) {
      return false;
    }
    piece.firstRow = firstRow;
    firstRow += piece.lines;
  }
  rows.makeRoom(firstRow);
  forEachPiece(
      pieces, [&](Piece& piece) { readPiece(text, plan, name, rows, piece); }, [] {});
  std::int64_t line = source.lineNumber();
  if (!mergePieces(text, pieces, rows, capture, name, line, failure)) {
    return false;
  }
  // The last line, when no line end follows it.
  TextSource tail = text.source(wholeEnd, text.size(), line);
  return readSourceRows(tail, rows, capture, name, failure);
}

}  // namespace scopedsp::io_detail
