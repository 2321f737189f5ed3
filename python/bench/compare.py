"""Per-call times of scopedsp beside the numpy/scipy way of computing the same thing.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/compare.py [--quick]

Each case runs both sides interleaved in rounds (one batch of calls of each per round) and
reports the median per-call time of each side over the rounds, and their ratio: how many times
longer the numpy/scipy call takes than the scopedsp one (above 1: scopedsp is faster). The CSV
case writes a temporary file of 1,000,000 rows (time and two channels) and reads it with
numpy.loadtxt and with scopedsp.read_capture.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

import numpy as np
import scipy.signal

import scopedsp


def per_call(function, calls):
    start = time.perf_counter()
    for _ in range(calls):
        function()
    return (time.perf_counter() - start) / calls


def compare(ours, theirs, calls, rounds):
    ours()
    theirs()
    ours_times, their_times = [], []
    for _ in range(rounds):
        ours_times.append(per_call(ours, calls))
        their_times.append(per_call(theirs, calls))
    return statistics.median(ours_times), statistics.median(their_times)


def seconds(t):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if t >= scale:
            return f"{t / scale:8.3f} {unit}"
    return f"{t / 1e-9:8.1f} ns"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true", help="fewer rounds and a smaller CSV")
    options = parser.parse_args()
    rounds = 3 if options.quick else 9
    rows = 100_000 if options.quick else 1_000_000

    rng = np.random.default_rng(18)
    x16k = rng.normal(size=16384)
    x1m = rng.normal(size=1_000_000)
    cases = [
        ("rfft, 16384 samples", lambda: scopedsp.rfft(x16k), lambda: np.fft.rfft(x16k), 200),
        ("rfft, 1,000,000 samples", lambda: scopedsp.rfft(x1m), lambda: np.fft.rfft(x1m), 5),
        ("welch, 1,000,000 samples, segments of 4096, 50 %",
         lambda: scopedsp.welch(x1m, 1e-6, segment_length=4096, overlap=0.5),
         lambda: scipy.signal.welch(x1m, 1e6, window="hann", nperseg=4096, noverlap=2048,
                                    detrend=False), 3),
    ]

    print(f"python {sys.version.split()[0]}, numpy {np.__version__}, scipy {scipy.__version__}, "
          f"scopedsp {scopedsp.__version__}; median of {rounds} interleaved rounds")
    print(f"{'case':52} {'scopedsp':>12} {'numpy/scipy':>12} {'ratio':>7}")

    def report(name, ours, theirs):
        print(f"{name:52} {seconds(ours):>12} {seconds(theirs):>12} {theirs / ours:7.2f}",
              flush=True)

    for name, ours, theirs, calls in cases:
        report(name, *compare(ours, theirs, calls, rounds))

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "capture.csv")
        t = np.arange(rows) * 1e-6
        table = np.column_stack([t, np.sin(2e3 * np.pi * t), rng.normal(size=rows)])
        np.savetxt(path, table, delimiter=",", fmt="%.9g", header="Time (s),CH1 (V),CH2 (V)",
                   comments="")
        capture = scopedsp.read_capture(path)
        loaded = np.loadtxt(path, delimiter=",", skiprows=1)
        assert capture.sample_count == rows and np.array_equal(capture[1].samples, loaded[:, 2])
        report(f"read a CSV of {rows:,} rows, 3 columns",
               *compare(lambda: scopedsp.read_capture(path),
                        lambda: np.loadtxt(path, delimiter=",", skiprows=1), 1,
                        max(3, rounds // 3)))


if __name__ == "__main__":
    main()
