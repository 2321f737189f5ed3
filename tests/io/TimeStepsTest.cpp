// The time steps taken in runs, on a thread each, against the same stamps taken one by one:
// the same counts, extremes, repeats, first and last stamp and median to the bit, and the same
// again after more stamps one by one (the stride and the place of the next kept step carry on).
#include <bit>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "detail/TimeSteps.h"

namespace {

using scopedsp::io_detail::TimeSteps;

void expectSame(TimeSteps& one, TimeSteps& runs) {
  EXPECT_EQ(runs.count(), one.count());
  EXPECT_EQ(std::bit_cast<std::uint64_t>(runs.first()), std::bit_cast<std::uint64_t>(one.first()));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(runs.last()), std::bit_cast<std::uint64_t>(one.last()));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(runs.minimum()),
            std::bit_cast<std::uint64_t>(one.minimum()));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(runs.maximum()),
            std::bit_cast<std::uint64_t>(one.maximum()));
  EXPECT_EQ(runs.repeats(), one.repeats());
  EXPECT_EQ(std::bit_cast<std::uint64_t>(runs.median()),
            std::bit_cast<std::uint64_t>(one.median()));
}

TEST(TimeSteps, RunsOnThreadsGiveWhatOneByOneGives) {
  std::mt19937_64 random(30);
  // Around the counts where the stride doubles (65536 steps, then 131072, ...).
  const std::int64_t counts[] = {1, 2, 3, 1000, 65536, 65537, 65538, 131073, 131074, 400001};
  for (const std::int64_t before : {0, 1, 2, 200}) {
    for (const std::int64_t count : counts) {
      SCOPED_TRACE(std::to_string(before) + " one by one, then " + std::to_string(count));
      // Steps that vary (a median to find) and repeat now and then.
      std::vector<double> stamps(static_cast<std::size_t>(before + count + 5000));
      double t = -1e-3;
      for (double& stamp : stamps) {
        const auto choice = random() % 8;
        t += choice == 0 ? 0.0 : 1e-6 * (1.0 + static_cast<double>(choice) * 1e-3);
        stamp = t;
      }
      TimeSteps one;
      TimeSteps runs;
      for (std::int64_t i = 0; i < before; ++i) {
        one.add(stamps[static_cast<std::size_t>(i)]);
        runs.add(stamps[static_cast<std::size_t>(i)]);
      }
      // Runs of random lengths, empty ones among them.
      std::vector<std::pair<const double*, std::size_t>> pieces;
      std::int64_t at = before;
      const std::int64_t end = before + count;
      while (at < end) {
        const std::int64_t length =
            std::min<std::int64_t>(end - at, static_cast<std::int64_t>(random() % (count / 3 + 2)));
        pieces.emplace_back(stamps.data() + at, static_cast<std::size_t>(length));
        at += length;
      }
      for (std::int64_t i = before; i < end; ++i) {
        one.add(stamps[static_cast<std::size_t>(i)]);
      }
      runs.addRuns(pieces);
      // median() reorders the kept steps, alike on both sides when they hold the same.
      expectSame(one, runs);
      for (std::size_t i = static_cast<std::size_t>(end); i < stamps.size(); ++i) {
        one.add(stamps[i]);
        runs.add(stamps[i]);
      }
      expectSame(one, runs);
    }
  }
}

}  // namespace
