#!/usr/bin/python3
"""The usual numpy/scipy way to measure a capture, as a peer to time scopedsp-measure against.

Usage: numpy-peer-measure.py FILE [CHANNEL]

Reads a generic CSV capture ("Time (s),CH1 (V),..." header, one row per sample) with
numpy.loadtxt, then on one channel (1-based, default 1) computes the frequency from the rising
crossings of the 50 % level, the 10 % to 90 % rise time of each rising edge (linear
interpolation between samples, levels from a 100-bin histogram as a scope finds them) and the
THD of the first five harmonics from a Blackman-Harris-windowed FFT. Prints the figures and the
seconds spent reading and measuring as one JSON line.
"""
import json
import sys
import time

import numpy as np
from scipy import signal


def state_levels(x):
    counts, edges = np.histogram(x, bins=100)
    centres = (edges[:-1] + edges[1:]) / 2
    occupied = np.nonzero(counts)[0]
    middle = (occupied[0] + occupied[-1]) // 2
    low = centres[: middle + 1][np.argmax(counts[: middle + 1])]
    high = centres[middle + 1 :][np.argmax(counts[middle + 1 :])]
    return low, high


def crossings(x, level, t0, dt):
    """Times of the rising crossings of level, interpolated between samples."""
    below = x[:-1] < level
    above = x[1:] >= level
    k = np.nonzero(below & above)[0]
    fraction = (level - x[k]) / (x[k + 1] - x[k])
    return t0 + (k + fraction) * dt


def measure(t, x):
    dt = float(np.median(np.diff(t)))
    low, high = state_levels(x)
    amplitude = high - low
    rising = crossings(x, low + 0.5 * amplitude, t[0], dt)
    frequency = 1.0 / np.mean(np.diff(rising)) if len(rising) > 1 else float("nan")
    proximal = crossings(x, low + 0.1 * amplitude, t[0], dt)
    distal = crossings(x, low + 0.9 * amplitude, t[0], dt)
    rise_times = []
    for start in proximal:
        after = distal[np.searchsorted(distal, start) :]
        if len(after):
            rise_times.append(after[0] - start)
    window = signal.windows.blackmanharris(len(x), sym=False)
    spectrum = np.abs(np.fft.rfft((x - np.mean(x)) * window))
    fundamental = int(np.argmax(spectrum[1:]) + 1)

    def tone_power(k):
        lo, hi = max(k - 4, 1), min(k + 5, len(spectrum))
        return float(np.sum(spectrum[lo:hi] ** 2))

    harmonics = [tone_power(h * fundamental) for h in range(2, 7) if h * fundamental < len(spectrum)]
    thd = 10.0 * np.log10(sum(harmonics) / tone_power(fundamental))
    return {
        "frequency": float(frequency),
        "rise_time": float(np.mean(rise_times)) if rise_times else float("nan"),
        "thd": float(thd),
    }


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    channel = int(sys.argv[2]) if len(sys.argv) == 3 else 1
    start = time.perf_counter()
    data = np.loadtxt(sys.argv[1], delimiter=",", skiprows=1)
    read = time.perf_counter()
    figures = measure(data[:, 0], data[:, channel])
    done = time.perf_counter()
    figures["read_seconds"] = read - start
    figures["measure_seconds"] = done - read
    print(json.dumps(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
