"""Every result object pickles and comes back with the same figures, bit for bit: what a Dask
worker sends back, or a user saves."""

import os
import pickle

import numpy as np
import pytest

import scopedsp

BINARY = os.environ.get("SCOPEDSP_BINARY_CAPTURES", "")


def pulse_train():
    rng = np.random.default_rng(7)
    x = np.tile(np.r_[np.zeros(40), np.linspace(0, 1, 10), np.ones(40), np.linspace(1, 0, 10)], 30)
    return x + 1e-3 * rng.normal(size=x.size)


def same_arrays(a, b):
    return a.dtype == b.dtype and a.tobytes() == b.tobytes()


def test_a_capture_and_its_channels(tmp_path):
    path = tmp_path / "c.csv"
    x = pulse_train()
    path.write_text("Time (s),CH1 (V),CH2 (A)\n" +
                    "".join(f"{i * 1e-6!r},{v!r},{2 * v!r}\n" for i, v in enumerate(x)))
    captures = [scopedsp.read_capture(str(path))]
    if os.path.isdir(BINARY):
        captures += [scopedsp.read_capture(os.path.join(BINARY, f))
                     for f in ("layout-Q-seg20-b.trc", "layout-P-2ch-a.bin")]
    for capture in captures:
        back = pickle.loads(pickle.dumps(capture))
        assert isinstance(back, scopedsp.Capture)
        for attr in ("layout", "sample_interval", "start_time", "metadata", "warnings",
                     "x_unit"):
            assert getattr(back, attr) == getattr(capture, attr), attr
        assert len(back.segments) == len(capture.segments)
        for mine, theirs in zip(capture.channels, back.channels):
            assert (theirs.name, theirs.unit, theirs.scale, theirs.digital) == (
                mine.name, mine.unit, mine.scale, mine.digital)
            assert same_arrays(theirs.samples, mine.samples)
            assert (theirs.codes is None) == (mine.codes is None)
            if mine.codes is not None:
                assert same_arrays(theirs.codes, mine.codes)
        channel = pickle.loads(pickle.dumps(capture[0]))
        assert same_arrays(channel.samples, capture[0].samples)


def test_statistics_and_pulse_analysis():
    x = pulse_train()
    analysis = scopedsp.PulseAnalysis(x, 1e-6, state_levels="min_max", gate=(1e-5, 2.5e-3))
    back = pickle.loads(pickle.dumps(analysis))
    assert isinstance(back, scopedsp.PulseAnalysis)
    assert back.state_levels.low == analysis.state_levels.low
    assert back.reference_levels == analysis.reference_levels
    for name in ("rise_time", "frequency", "positive_width", "overshoot"):
        mine, theirs = analysis.measure(name), back.measure(name)
        assert same_arrays(theirs.occurrences, mine.occurrences), name
        statistics = pickle.loads(pickle.dumps(mine))
        assert repr(statistics) == repr(mine)
        assert same_arrays(statistics.occurrences, mine.occurrences)
        assert (statistics.count, statistics.warnings) == (mine.count, mine.warnings)


def test_rows_pickle(tmp_path):
    path = tmp_path / "c.csv"
    path.write_text("Time (s),CH1 (V)\n" +
                    "".join(f"{i * 1e-6!r},{v!r}\n" for i, v in enumerate(pulse_train())))
    rows = scopedsp.measure_file(str(path))
    assert pickle.loads(pickle.dumps(rows)) == rows


def test_a_state_of_another_kind_is_refused():
    with pytest.raises(ValueError, match="version"):
        scopedsp._capture_from_state((99,))
