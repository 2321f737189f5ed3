#!/usr/bin/env python3
"""Writes the synthetic two-channel capture the README's measurement example uses.

Usage: example-capture.py FILE

CH1: a 10 kHz pulse train between -1 V and 1 V with exponential edges (time constant 0.3 us),
a damped 1 MHz ring after each edge and 3 mV of noise; CH2: CH1 through a one-pole low-pass of
8 us at half the height. 10 MS/s for 2 ms (20,000 samples), written as generic CSV with a
"Time (s)" column. The noise is seeded, so the file is the same on every run.
"""
import math
import random
import sys


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    rng = random.Random(16)
    dt = 1e-7
    period = 1e-4
    edge_tau = 0.3e-6
    ring_tau = 1.5e-6
    low_pass_tau = 8e-6
    out = 0.0
    rows = ["Time (s),CH1 (V),CH2 (V)"]
    for i in range(20000):
        t = i * dt
        phase = math.fmod(t, period)
        rising = phase < period / 2
        since = phase if rising else phase - period / 2
        target = 1.0 if rising else -1.0
        # Start from where the previous half period ended (fully settled by then).
        x = target - 2.0 * target * math.exp(-since / edge_tau)
        x += 0.08 * target * math.exp(-since / ring_tau) * math.sin(2 * math.pi * 1e6 * since)
        x += rng.gauss(0.0, 0.003)
        out += (0.5 * x - out) * (1.0 - math.exp(-dt / low_pass_tau))
        rows.append(f"{t!r},{x:.6f},{out:.6f}")
    with open(sys.argv[1], "w") as handle:
        handle.write("\n".join(rows) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
