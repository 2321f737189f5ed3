#!/usr/bin/python3
"""Times the spectrum analyser against the numpy/scipy pipeline that does the same job, in one run.

Usage: spectrum-compare.py [SPECTRUM_BENCHMARK] [--repetitions N]

SPECTRUM_BENCHMARK is the scopedsp-bench-spectrum executable (default: the one next to this
script, as the build's copy of it sits in <build>/bin). The script runs its SpectrumAnalyzerPlan
and doFFT benchmarks with Hann and 4-term Blackman-Harris windows at 1024, 16384 and 65536
samples (--benchmark_format=json, the median of the repetitions), then times, in this same
process, the numpy/scipy pipeline on a record of the same kind: the mean removed, the record
multiplied by the window (built once, as a plan holds it), scipy.fft.rfft, the magnitudes and
the index of the largest one in the lower half. It prints the medians and the ratios
numpy/scipy time over scopedsp time (above 1: scopedsp is faster).

Run it on one core so both sides get the same one, e.g. `taskset -c 2 /usr/bin/python3 ...`:
the benchmark executable inherits the core. Needs numpy and scipy (Debian: python3-numpy,
python3-scipy). OPENBLAS_CORETYPE / OPENBLAS_L2_SIZE in the environment can slow numpy down;
unset them for the run (`env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE ...`).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import timeit

import numpy as np
import scipy.fft
import scipy.signal

LENGTHS = (1024, 16384, 65536)
# The benchmark's window selector name and scipy's name of the same symmetric window.
WINDOWS = (("HANNG", "hann"), ("BKHAR", "blackmanharris"))


def run_benchmark(executable, repetitions):
    """Median real time in microseconds of each plan and doFFT benchmark, by name."""
    pattern = "^BM_(SpectrumPlan|DoFFT)/(HANNG|BKHAR)/(1024|16384|65536)$"
    command = [
        executable,
        "--benchmark_filter=" + pattern,
        "--benchmark_format=json",
        "--benchmark_repetitions=%d" % repetitions,
        "--benchmark_report_aggregates_only=true",
    ]
    report = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    medians = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[entry["time_unit"]]
        medians[entry["run_name"]] = entry["real_time"] * scale
    return medians


def tone_in_noise(count):
    """A tone of 32 cycles in noise, as the C++ benchmark analyses."""
    rng = np.random.default_rng(1)
    j = np.arange(count)
    return 16384.0 * np.sin(2.0 * np.pi * 32.0 * j / count) + rng.uniform(0.0, 16384.0, count)


def numpy_microseconds(count, window_name, repetitions):
    """Median time in microseconds of one numpy/scipy analysis of a count-sample record."""
    record = tone_in_noise(count)
    weights = scipy.signal.get_window(window_name, count, fftbins=False)

    def analyse():
        magnitudes = np.abs(scipy.fft.rfft((record - record.mean()) * weights))
        return int(np.argmax(magnitudes[: count // 2]))

    analyse()
    timer = timeit.Timer(analyse)
    number, _ = timer.autorange()
    runs = timer.repeat(repeat=repetitions, number=number)
    return statistics.median(runs) / number * 1e6


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument(
        "benchmark", nargs="?", default=os.path.join(here, "scopedsp-bench-spectrum"),
        help="the scopedsp-bench-spectrum executable")
    parser.add_argument("--repetitions", type=int, default=9, help="timed repetitions per case")
    args = parser.parse_args()
    if not os.access(args.benchmark, os.X_OK):
        sys.exit("spectrum-compare: no benchmark executable at " + args.benchmark)

    ours = run_benchmark(args.benchmark, args.repetitions)
    print("%-7s %-6s %12s %10s %8s %10s %8s" %
          ("length", "window", "numpy us", "plan us", "ratio", "doFFT us", "ratio"))
    for count in LENGTHS:
        for selector, window_name in WINDOWS:
            theirs = numpy_microseconds(count, window_name, args.repetitions)
            plan = ours["BM_SpectrumPlan/%s/%d" % (selector, count)]
            dofft = ours["BM_DoFFT/%s/%d" % (selector, count)]
            print("%-7d %-6s %12.2f %10.2f %7.2fx %10.2f %7.2fx" %
                  (count, selector, theirs, plan, theirs / plan, dofft, theirs / dofft))


if __name__ == "__main__":
    main()
