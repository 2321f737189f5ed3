"""The array API and WaveMeasure bindings give the C++ libraries' results bit for bit.

Each case calls the Python function and the reference program, which calls the C++ library
directly on the same records, and compares the bytes of every result (NaN payloads included).
"""

import numpy as np
import pytest

from conftest import flattened, function, signals
from scopedsp import signaldsp

KINDS = list(signaldsp.WindowKind.__members__.values())


def cases():
    """(operation, records, keyword arguments of the Python call, numbers of the C++ call)."""
    s = signals()
    table = []
    for kind in KINDS:
        for count in (0, 1, 2, 17, 1000, 1001):
            table.append(("signaldsp.window", [], dict(kind=kind, count=count), [int(kind), count]))
        table.append(("signaldsp.apply_window", [s["noise"]], dict(kind=kind), [int(kind)]))
    for name in ("tone1000", "sine", "empty", "noise17"):
        for kind in (signaldsp.WindowKind.HANNG, signaldsp.WindowKind.GAUSS,
                     signaldsp.WindowKind.KBDER, signaldsp.WindowKind.RECTG):
            table.append(("signaldsp.do_fft", [s[name]], dict(window=kind), [int(kind)]))
    for n in (1, 2, 16, 512):
        pair = [s["noise"][:n], s["noise_b"][:n]]
        for inverse in (False, True):
            table.append(("signaldsp.fft", pair, dict(inverse=inverse), [int(inverse)]))
    pair = [s["noise"], s["noise_b"]]
    table += [
        ("signaldsp.phase", pair, {}, []),
        ("signaldsp.magnitude", pair, {}, []),
        ("signaldsp.db_ratio", [], dict(reference=1.0, value=0.5), [1.0, 0.5]),
        ("signaldsp.db_ratio", [], dict(reference=0.0, value=-1.0), [0.0, -1.0]),
        ("signaldsp.db_ratio", [], dict(reference=3e-13, value=2.0), [3e-13, 2.0]),
        ("signaldsp.find_peak", [np.abs(s["tone1000"])], {}, [999]),
        ("signaldsp.find_peak", [s["sine"]], dict(count=10), [10]),
        ("signaldsp.find_near_extreme", [s["noise"]], dict(fraction=0.9), [0.9]),
        ("signaldsp.find_largest_step", [s["noise"]], {}, []),
        ("signaldsp.band_level", [s["noise"]], dict(centre=500, width=11), [500, 11]),
        ("signaldsp.find_first_between", [s["noise"]], dict(lower=-0.01, upper=0.02),
         [-0.01, 0.02]),
    ]
    for window in (0, 1, 5, 999, 2000):
        table.append(("signaldsp.moving_average", [s["noise"]], dict(window=window), [window]))
    for name in ("noise", "noise17", "empty"):
        for op in ("mean", "rms", "variance", "std_dev"):
            table.append(("signaldsp." + op, [s[name]], {}, []))
    tail_value = float(s["noise17"][-1])
    for name, level in (("noise17", tail_value), ("noise17", 0.3), ("noise", 0.0), ("sine", 0.5)):
        for op in ("find_first_at_or_above", "find_first_at_or_below", "find_first_crossing",
                   "count_crossings"):
            table.append(("signaldsp." + op, [s[name]], dict(level=level), [level]))

    for name in ("pulse", "with_nan", "square", "empty"):
        for op in ("maximum", "minimum", "peak_to_peak", "rms", "mean", "overshoot", "preshoot"):
            table.append(("wavemeasure." + op, [s[name]], {}, []))
    for name, rate in (("square", 4096.0), ("sine", 1024.0), ("pulse", 1e9)):
        for periods, level in ((1, 500.0), (4, 500.0), (8, 250.0)):
            for op in ("period", "frequency"):
                table.append(("wavemeasure." + op, [s[name]],
                              dict(sample_rate=rate, periods=periods, level=level),
                              [rate, periods, level]))
        for low, high in ((100.0, 900.0), (200.0, 800.0)):
            for op in ("rise_time", "fall_time"):
                table.append(("wavemeasure." + op, [s[name]],
                              dict(sample_rate=rate, low=low, high=high), [rate, low, high]))
        for op in ("positive_width", "negative_width"):
            table.append(("wavemeasure." + op, [s[name]], dict(sample_rate=rate, level=500.0),
                          [rate, 500.0]))
    for name in ("square", "sine", "pulse", "noise"):
        for op in ("positive_duty", "negative_duty", "cycle_rms", "cycle_mean"):
            table.append(("wavemeasure." + op, [s[name]], dict(level=500.0), [500.0]))
    for kind in (0, 5, 12, 17):
        table.append(("wavemeasure.reference_level", [s["pulse"]], dict(type=kind), [kind]))
    table += [
        ("wavemeasure.phase", [s["sine"], s["shifted_sine"]], dict(level=500.0), [500.0]),
        ("wavemeasure.harmonic_distortion", [s["distorted"]], {}, []),
        ("wavemeasure.harmonic_distortion", [s["sine"]], {}, []),
        ("wavemeasure.negate", [s["with_nan"]], {}, []),
        ("wavemeasure.weight_record", pair, {}, []),
        ("wavemeasure.vector_magnitude", pair, {}, []),
        ("wavemeasure.average_records", pair, dict(k=2.0), [2.0]),
    ]
    return table


CASES = cases()


@pytest.mark.parametrize("operation,inputs,keywords,numbers", CASES,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(CASES)])
def test_same_bits_as_the_cpp_library(reference, operation, inputs, keywords, numbers):
    ours = flattened(function(operation)(*inputs, **keywords))
    theirs = reference(operation, inputs, numbers)
    assert ours.shape == theirs.shape
    assert ours.tobytes() == theirs.tobytes(), (ours, theirs)


def test_every_bound_function_is_checked_here():
    """A function of the two submodules without a case above would go unchecked."""
    checked = {c[0] for c in CASES}
    for submodule in ("signaldsp", "wavemeasure"):
        module = getattr(__import__("scopedsp"), submodule)
        bound = {f"{submodule}.{name}" for name, value in vars(module).items()
                 if callable(value) and not isinstance(value, type) and not name.startswith("_")}
        assert bound - checked - {"signaldsp.bessel_i0"} == set()
