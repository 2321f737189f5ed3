"""Shared pieces of the module's tests: test records and the C++ reference program."""

import os
import subprocess

import numpy as np
import pytest

import scopedsp


def signals():
    """Named test records: seeded noise, tones, a square wave, a pulse with ringing."""
    rng = np.random.default_rng(18)
    n = np.arange(4096)
    square = np.where((n // 128) % 2 == 0, 1.0, -1.0)
    t = np.arange(2000)
    edge = 1.0 / (1.0 + np.exp(-(t - 700) / 6.0))
    ringing = 0.08 * np.exp(-(t - 720).clip(0) / 40.0) * np.sin((t - 720).clip(0) / 5.0)
    fall = 1.0 / (1.0 + np.exp((t - 1500) / 9.0))
    sine = np.sin(2 * np.pi * 8 * np.arange(1024) / 1024)
    noisy = rng.normal(size=1000)
    with_nan = noisy.copy()
    with_nan[[0, 333, 999]] = np.nan
    return {
        "noise": noisy,
        "noise17": rng.normal(size=17),
        "noise_b": rng.normal(size=1000),
        "with_nan": with_nan,
        "sine": sine,
        "shifted_sine": np.roll(sine, 19),
        "distorted": sine + 0.05 * np.sin(3 * 2 * np.pi * 8 * np.arange(1024) / 1024),
        "tone1000": np.cos(2 * np.pi * 37.3 * np.arange(1000) / 1024) + 0.01 * rng.normal(size=1000),
        "square": square,
        "pulse": 0.2 + 1.5 * (edge * fall + ringing),
        "empty": np.zeros(0),
    }


@pytest.fixture(scope="session")
def records():
    return signals()


def flattened(result):
    """The arrays of a result first, then its numbers, as one float64 array (the reference's
    output order)."""
    parts = result if isinstance(result, tuple) else (result,)
    arrays = [np.asarray(p, dtype=np.float64) for p in parts if isinstance(p, np.ndarray)]
    numbers = [float(p) for p in parts if not isinstance(p, np.ndarray)]
    return np.concatenate(arrays + [np.array(numbers, dtype=np.float64)])


@pytest.fixture(scope="session")
def reference():
    """Runs scopedsp-python-reference: the C++ result of an operation as a float64 array."""
    program = os.environ.get("SCOPEDSP_REFERENCE")
    if not program or not os.path.exists(program):
        pytest.skip("SCOPEDSP_REFERENCE does not name the built reference program")

    def run(operation, inputs, numbers):
        data = b"".join(np.ascontiguousarray(r, dtype=np.float64).tobytes() for r in inputs)
        completed = subprocess.run(
            [program, operation] + [repr(float(x)) for x in numbers],
            input=data, capture_output=True, check=True)
        return np.frombuffer(completed.stdout, dtype=np.float64)

    return run


def function(qualified_name):
    """scopedsp.<submodule>.<name> from 'submodule.name'."""
    submodule, name = qualified_name.split(".")
    return getattr(getattr(scopedsp, submodule), name)
