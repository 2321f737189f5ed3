// The noise of a record drawn in lanes, on every path the processor runs: the same values as
// the single-step recurrence, and the source left where single steps would leave it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DemoTestSupport.h"
#include "demo/DemoRunner.h"
#include "demo/RandomSource.h"

namespace {

// Runs in a re-executed copy of the test binary, so the source starts at its first draw. Every
// supported path draws records of lengths around the lane blocks in turn, continuing the one
// sequence; an independent recurrence follows along. Prints "ok" and the paths run, or the
// first difference.
TEST(DemoNoiseLanes, EveryPathGivesTheSequenceOfSingleDraws) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        demo_test::ReferenceRandom reference;
        std::string report = "ok";
        int paths = 0;
        for (NoisePath path : {NoisePath::baseline, NoisePath::avx2}) {
          if (!noisePathSupported(path)) {
            continue;
          }
          ++paths;
          for (std::int32_t count : {0, 1, 31, 32, 33, 64, 95, 1000, kRecordLength}) {
            // Samples near the top of the range, so that the additions wrap.
            std::vector<std::int16_t> record(static_cast<std::size_t>(count));
            for (std::int32_t i = 0; i < count; ++i) {
              record[i] = static_cast<std::int16_t>(32767 - i % 20000);
            }
            addRandomHalves(path, record.data(), count);
            for (std::int32_t i = 0; i < count && report == "ok"; ++i) {
              const auto expected =
                  static_cast<std::int16_t>(32767 - i % 20000 + reference.next() / 2);
              if (record[i] != expected) {
                report = "count " + std::to_string(count) + ", sample " + std::to_string(i);
              }
            }
            if (report == "ok" && nextRandom() != reference.next()) {
              report = "state after count " + std::to_string(count);
            }
          }
        }
        std::fprintf(stderr, "%s %d\n", report.c_str(), paths);
        std::exit(0);
      },
      testing::ExitedWithCode(0), noisePathSupported(NoisePath::avx2) ? "^ok 2\n$" : "^ok 1\n$");
}

// Skipping a record's draws leaves the source where drawing them would; the noise added later
// from the kept state, at any offset into the skipped draws, is the draws the reference gives.
TEST(DemoNoiseLanes, SkippedDrawsComeBackAtTheirOffsets) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        demo_test::ReferenceRandom reference;
        std::string report = "ok";
        for (std::int32_t count : {0, 1, 33, 1000, kRecordLength}) {
          static_cast<void>(nextRandom());  // a start that is not a multiple of any block
          static_cast<void>(reference.next());
          const std::uint32_t start = skipNoise(count);
          std::vector<std::int32_t> draws(static_cast<std::size_t>(count));
          for (std::int32_t& draw : draws) {
            draw = reference.next();
          }
          if (nextRandom() != reference.next()) {
            report = "state after skipping " + std::to_string(count);
          }
          struct Span {
            std::int32_t skipped;
            std::int32_t length;
          };
          for (const Span span : {Span{0, count}, Span{count / 3, count - count / 3},
                                  Span{count / 2, count / 4}, Span{count, 0}}) {
            std::vector<std::int16_t> record(static_cast<std::size_t>(span.length), 32700);
            const std::uint32_t after =
                addNoiseFrom(start, span.skipped, record.data(), span.length);
            // The rest of the record continues from the state returned.
            std::vector<std::int16_t> rest(
                static_cast<std::size_t>(count - span.skipped - span.length));
            static_cast<void>(
                addNoiseFrom(after, 0, rest.data(), static_cast<std::int32_t>(rest.size())));
            for (std::size_t i = 0; i < rest.size() && report == "ok"; ++i) {
              if (rest[i] != draws[static_cast<std::size_t>(span.skipped + span.length) + i] / 2) {
                report = "continued after offset " + std::to_string(span.skipped + span.length);
              }
            }
            for (std::int32_t i = 0; i < span.length && report == "ok"; ++i) {
              if (record[i] != static_cast<std::int16_t>(32700 + draws[span.skipped + i] / 2)) {
                report = "count " + std::to_string(count) + ", offset " +
                         std::to_string(span.skipped + i);
              }
            }
          }
        }
        if (report == "ok" && nextRandom() != reference.next()) {
          report = "addNoiseFrom moved the source";
        }
        std::fprintf(stderr, "%s\n", report.c_str());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^ok\n$");
}

}  // namespace
