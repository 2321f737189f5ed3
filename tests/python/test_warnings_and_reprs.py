"""What the module says it is unsure of, and what its objects show: warnings on captures,
analyses and statistics, the reason a noisy record has no transitions, reprs with the main
figures, and the message of an import without numpy."""

import os
import re
import subprocess
import sys

import numpy as np
import pytest

import scopedsp


def pulses(periods, width=300, edge=4):
    """0/1 pulses of `width` samples with straight edges, one per period in `periods`."""
    x = []
    for period in periods:
        one = np.zeros(period)
        one[100:100 + width] = 1.0
        ramp = np.linspace(0.0, 1.0, edge + 2)[1:-1]
        one[100 - edge:100] = ramp
        one[100 + width:100 + width + edge] = ramp[::-1]
        x.append(one)
    return np.concatenate(x)


def test_disagreeing_periods_warn_on_the_statistics_and_the_analysis():
    x = pulses([800, 1200, 800, 1200, 800])
    analysis = scopedsp.PulseAnalysis(x, 1e-6)
    warning = "the periods disagree: from 800 µs to 1.20 ms"
    assert analysis.warnings == [warning]
    assert scopedsp.period(x, 1e-6).warnings == [warning]
    assert analysis.measure("frequency").warnings == [warning]
    assert "warnings=['the periods disagree" in repr(analysis.measure("period"))
    steady = scopedsp.PulseAnalysis(pulses([1000] * 5), 1e-6)
    assert steady.warnings == [] and steady.measure("period").warnings == []


def test_noise_alone_has_no_transitions_and_says_why():
    noise = np.random.default_rng(7).normal(scale=0.01, size=20000)
    analysis = scopedsp.PulseAnalysis(noise, 1e-6)
    assert analysis.transitions == []
    reason = analysis.no_transition_reason
    assert reason.startswith("the record's two levels are not separated from its noise")
    assert analysis.state_levels.noise == pytest.approx(0.01, rel=0.1)
    with pytest.raises(ValueError) as raised:
        scopedsp.frequency(noise, 1e-6)
    assert str(raised.value) == reason


def test_a_sine_has_no_flat_states():
    x = np.sin(2 * np.pi * np.arange(1000) / 10.0)
    analysis = scopedsp.PulseAnalysis(x, 1e-6)
    levels = analysis.state_levels
    assert not levels.flat_states and levels.fell_back_to_min_max
    assert analysis.warnings == ["no flat states: the levels come from the extremes"]
    assert float(scopedsp.frequency(x, 1e-6)) == pytest.approx(1e5, rel=1e-3)
    with pytest.raises(ValueError, match="no flat states"):
        scopedsp.overshoot(x, 1e-6)


def test_reprs_show_the_main_figures():
    x = pulses([1000] * 5)
    analysis = scopedsp.PulseAnalysis(x, 1e-6)
    assert repr(analysis) == "PulseAnalysis(low=0.0, high=1.0, noise=0.0, transitions=10)"
    assert repr(analysis.state_levels) == (
        "StateLevels(low=0.0, high=1.0, noise=0.0, method='histogram_mode')")
    assert repr(scopedsp.period(x, 1e-6)).startswith("Statistics(value=0.001")
    capture = scopedsp.read_text_capture("1\n2\n3\n", "plain.txt")
    assert repr(capture) == ("Capture(channels=['CH1'], samples=3, sample_interval=1.0, "
                             "start_time=0.0, layout='headerless', warnings=['no time base in "
                             "the file: 1 s per sample assumed; give --sample-interval'])")
    assert repr(capture.channels[0]) == "Channel(name='CH1', unit='', samples=3)"
    tone = np.cos(2 * np.pi * 0.0623 * np.arange(4096))
    metrics = scopedsp.converter_metrics(tone)
    assert repr(metrics).startswith(f"ConverterMetrics(fundamental={metrics.fundamental!r}, "
                                    f"thd_db={metrics.thd_db!r}, ")
    # Each name the repr shows at its top level is an attribute holding the value shown.
    shown = re.findall(r"(?:\(|, )(\w+)=", repr(metrics).split(")", 1)[1])
    assert shown and all(hasattr(metrics, name) for name in shown)
    assert f"enob={metrics.enob!r}" in repr(metrics)
    fit = scopedsp.fit_sine(tone)
    assert repr(fit).startswith(f"SineFit(frequency={fit.frequency!r}, amplitude=")


def test_capture_warnings_reach_python():
    capture = scopedsp.read_text_capture("Time (s),CH1 (V)\n0,1\n1e-6,2\n3e-6,3\n4e-6,4\n",
                                         "uneven.csv")
    assert capture.warnings and "not uniform" in capture.warnings[0]
    assert "warnings=[" in repr(capture)


def test_import_without_numpy_names_the_interpreter():
    # numpy made unimportable in this interpreter, as in one that has none.
    code = "import sys; sys.modules['numpy'] = None; import scopedsp"
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         env=dict(os.environ), check=False)
    assert run.returncode != 0
    message = run.stderr.strip().splitlines()[-1]
    assert message.startswith("ImportError: scopedsp needs numpy (Debian: python3-numpy); "
                              "this module was built for ")
    assert "Python " in message


def test_window_names_take_the_programs_other_spellings():
    tone = np.cos(2 * np.pi * 0.0623 * np.arange(4096))
    canonical = scopedsp.converter_metrics(tone, window="blackman_harris7")
    for alias in ("blackman-harris-7", "blackman_harris_7"):
        assert scopedsp.converter_metrics(tone, window=alias).thd_db == canonical.thd_db
    with pytest.raises(ValueError, match="unknown window 'blackman-harris-9'"):
        scopedsp.converter_metrics(tone, window="blackman-harris-9")
