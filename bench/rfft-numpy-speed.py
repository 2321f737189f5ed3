#!/usr/bin/python3
"""Times numpy.fft.rfft at the sizes that scopedsp-bench-any-fft measures, as the third column
of the any-length FFT comparison.

Usage: /usr/bin/python3 bench/rfft-numpy-speed.py [REPEATS]

Each size runs REPEATS (default 15) batches of calls, each batch long enough to take about 20 ms;
the script prints the fastest and the median time per call in microseconds. Needs numpy (Debian's
python3-numpy for Debian's /usr/bin/python3).
"""
import statistics
import sys
import timeit

import numpy

SIZES = [1000, 2500, 7919, 10000, 10007, 16384, 65536, 100000]


def per_call_times(n, repeats):
    x = numpy.random.default_rng(1).uniform(-1.0, 1.0, n)
    timer = timeit.Timer(lambda: numpy.fft.rfft(x))
    calls, _ = timer.autorange()
    calls = max(1, calls // 10)
    return [t / calls * 1e6 for t in timer.repeat(repeat=repeats, number=calls)]


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    print(f"numpy {numpy.__version__}, numpy.fft.rfft, time per call in microseconds")
    print(f"{'n':>8} {'min':>10} {'median':>10}")
    for n in SIZES:
        times = per_call_times(n, repeats)
        print(f"{n:>8} {min(times):>10.2f} {statistics.median(times):>10.2f}")


if __name__ == "__main__":
    main()
