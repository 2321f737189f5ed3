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


def converter_fields(m):
    return (m.method, m.cycles, m.noise_power, m.distortion_power, m.thd_db, m.thd_percent,
            m.snr_db, m.sinad_db, m.sfdr_dbc, m.spur_frequency, m.enob, m.full_scale_enob,
            m.warnings, repr(m))


def tone_fields(t):
    return (t.order, t.bin, t.frequency, t.power, t.amplitude, repr(t))


@pytest.mark.parametrize("cycles", [3.3, 187.3])  # the sine-fit and the spectrum method
def test_converter_metrics(cycles):
    n = 4096
    t = np.arange(n) / n
    rng = np.random.default_rng(11)
    x = (np.sin(2 * np.pi * cycles * t + 0.3) + 1e-3 * np.sin(2 * np.pi * 3 * cycles * t)
         + 1e-5 * rng.normal(size=n))
    mine = scopedsp.converter_metrics(x, 1.0 / n, full_scale_range=2.5)
    back = pickle.loads(pickle.dumps(mine))
    assert isinstance(back, scopedsp.ConverterMetrics)
    # Bit for bit: the repr of every float is its shortest round-trip text.
    assert repr(converter_fields(back)) == repr(converter_fields(mine))
    assert tone_fields(back.fundamental) == tone_fields(mine.fundamental)
    assert [tone_fields(h) for h in back.harmonics] == [tone_fields(h) for h in mine.harmonics]
    assert len(mine.harmonics) > 0
    tone = pickle.loads(pickle.dumps(mine.harmonics[1]))
    assert tone_fields(tone) == tone_fields(mine.harmonics[1])


def test_a_converter_state_of_another_kind_is_refused():
    with pytest.raises(ValueError, match="version"):
        scopedsp._converter_from_state((1, 2))
