"""Per-call times of scopedsp beside the numpy/scipy way of computing the same thing.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/compare.py [--quick]

Each case runs both sides interleaved in rounds (one batch of calls of each per round) and
reports the median per-call time of each side over the rounds, and their ratio: how many times
longer the numpy/scipy call takes than the scopedsp one (above 1: scopedsp is faster). Each
case first checks that both sides give the same figures. The other side is the call a user
would make instead, with everything that does not depend on the record made once outside the
timing (the window and its gains for the amplitude spectrum). The CSV cases write a temporary
file of 1,000,000 rows (time and two channels) and read it with numpy.loadtxt, with
pandas.read_csv and with scopedsp.read_capture.

Run it on one quiet core, with numpy's own kernel choice, for example

    env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE PYTHONPATH=build/python \\
        taskset -c 3 /usr/bin/python3 python/bench/compare.py
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

import numpy as np
import pandas
import scipy.fft
import scipy.signal

import scopedsp


def check(ours, theirs, tolerance):
    """Both sides of a case give the same figures (of a tuple, its last item)."""
    ours = ours[-1] if isinstance(ours, tuple) else ours
    theirs = theirs[-1] if isinstance(theirs, tuple) else theirs
    ours, theirs = np.asarray(ours), np.asarray(theirs)
    scale = np.abs(theirs).max()
    assert ours.shape == theirs.shape and np.abs(ours - theirs).max() <= tolerance * scale


def amplitude_case(x, calls):
    """amplitude_spectrum (Hann, peak scale) beside the magnitudes of scipy.fft.rfft of the
    windowed record times the same calibration, the window and its gains made once."""
    n = x.size
    window = scipy.signal.get_window("hann", n)
    gain = np.full(n // 2 + 1, 2.0 / window.sum())
    gain[0] /= 2.0
    if n % 2 == 0:
        gain[-1] /= 2.0

    def theirs():
        amplitudes = np.abs(scipy.fft.rfft(x * window))
        amplitudes *= gain
        return amplitudes

    return (f"amplitude_spectrum, {n:,} samples, Hann", lambda: scopedsp.amplitude_spectrum(x),
            theirs, calls)


def pulse_train(n, period=1000, high=500, edge=20, dt=1e-9):
    """Trapezoid pulses between 0 and 1 with linear edges of `edge` samples, a little noise."""
    t = np.arange(n) % period
    x = np.clip(t / edge, 0.0, 1.0) - np.clip((t - high) / edge, 0.0, 1.0)
    return x + 0.001 * np.random.default_rng(7).normal(size=n), dt


def numpy_rise_time(x, dt, proximal=0.1, distal=0.9):
    """The mean 10 %-90 % rise time the numpy way: the state levels as the modes of the lower
    and upper halves of a 100-bin histogram, the crossings of the reference levels interpolated
    between samples, each proximal rising crossing paired with the next distal one."""
    counts, edges = np.histogram(x, bins=100)
    centres = (edges[:-1] + edges[1:]) / 2
    low = centres[np.argmax(counts[:50])]
    high = centres[50 + np.argmax(counts[50:])]

    def rising_crossings(level):
        below = x < level
        j = np.flatnonzero(below[:-1] & ~below[1:])
        return (j + (level - x[j]) / (x[j + 1] - x[j])) * dt

    start = rising_crossings(low + proximal * (high - low))
    end = rising_crossings(low + distal * (high - low))
    following = np.searchsorted(end, start)
    keep = following < end.size
    start, following = start[keep], following[keep]
    # A proximal crossing counts when the next proximal crossing comes after its distal one.
    nxt = np.append(start[1:], np.inf)
    keep = end[following] < nxt
    return np.mean(end[following][keep] - start[keep])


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
    prime = rng.normal(size=10007)
    pulses, pulse_dt = pulse_train(1_000_000)
    cases = [
        ("rfft, 16384 samples", lambda: scopedsp.rfft(x16k), lambda: np.fft.rfft(x16k), 200),
        ("rfft, 1,000,000 samples", lambda: scopedsp.rfft(x1m), lambda: np.fft.rfft(x1m), 5),
        ("rfft, 10007 samples (a prime), scipy.fft", lambda: scopedsp.rfft(prime),
         lambda: scipy.fft.rfft(prime), 100),
        amplitude_case(x16k, 200),
        amplitude_case(x1m, 5),
        ("welch, 1,000,000 samples, segments of 4096, 50 %",
         lambda: scopedsp.welch(x1m, 1e-6, segment_length=4096, overlap=0.5),
         lambda: scipy.signal.welch(x1m, 1e6, window="hann", nperseg=4096, noverlap=2048), 3),
        ("rise time, 1,000,000-sample pulse train",
         lambda: scopedsp.rise_time(pulses, pulse_dt).value,
         lambda: numpy_rise_time(pulses, pulse_dt), 3),
    ]
    check(cases[0][1](), cases[0][2](), 1e-9)
    check(cases[2][1](), cases[2][2](), 1e-9)
    check(cases[3][1](), cases[3][2](), 1e-9)
    check(cases[5][1](), cases[5][2](), 1e-9)
    check(cases[6][1](), cases[6][2](), 1e-6)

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
        frame = pandas.read_csv(path)
        assert capture.sample_count == rows and np.array_equal(capture[1].samples, loaded[:, 2])
        assert np.array_equal(capture[1].samples, frame.iloc[:, 2].to_numpy())
        csv_rounds = max(3, rounds // 3)
        report(f"read a CSV of {rows:,} rows, 3 columns, numpy.loadtxt",
               *compare(lambda: scopedsp.read_capture(path),
                        lambda: np.loadtxt(path, delimiter=",", skiprows=1), 1, csv_rounds))
        report(f"read a CSV of {rows:,} rows, 3 columns, pandas.read_csv",
               *compare(lambda: scopedsp.read_capture(path), lambda: pandas.read_csv(path), 1,
                        csv_rounds))

if __name__ == "__main__":
    main()
