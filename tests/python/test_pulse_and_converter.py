"""Pulse and transition measurements, converter metrics and sine fits: bit for bit against the
C++ library, and against the values a known signal must give."""

import subprocess

import numpy as np
import pytest

import scopedsp


def pulse_train(n=20000, period=400, high=200, edge=10, dt=1e-8):
    """Trapezoid pulses between 0.0 and 1.0: linear edges of `edge` samples, `high` samples
    from the start of a rise to the start of the fall; returns the samples and the interval."""
    t = np.arange(n) % period
    rise = np.clip(t / edge, 0.0, 1.0)
    fall = np.clip((t - high) / edge, 0.0, 1.0)
    return rise - fall, dt


def statistics_values(s):
    return np.concatenate([s.occurrences, [s.value, s.mean, s.min, s.max, s.stddev, s.count]])


def tone_values(t):
    return [t.order, t.bin, t.frequency, t.power, t.amplitude]


def converter_values(m):
    values = tone_values(m.fundamental)
    for harmonic in m.harmonics:
        values += tone_values(harmonic)
    values += [m.noise_power, m.distortion_power, m.thd_db, m.thd_percent, m.snr_db, m.sinad_db,
               m.sfdr_dbc, m.spur_frequency, m.enob, m.full_scale_enob]
    return np.array(values, dtype=np.float64)


def fit_values(f):
    return np.array([f.frequency, f.amplitude, f.offset, f.phase, f.residual_rms, f.sinad_db,
                     f.enob, f.iterations], dtype=np.float64)


def ringing_pulses():
    x, dt = pulse_train()
    t = np.arange(x.size) % 400
    ring = 0.05 * np.exp(-(t - 10) / 15.0) * np.sin((t - 10) / 3.0) * (t >= 10)
    return x + ring + 0.002 * np.random.default_rng(3).normal(size=x.size), dt


def converter_record(n=4096):
    j = np.arange(n)
    x = 0.9 * np.cos(2 * np.pi * 0.0931 * j + 0.3) + 0.01 * np.cos(2 * np.pi * 0.1862 * j)
    x += 0.003 * np.cos(2 * np.pi * 0.2793 * j) + 1e-4 * np.random.default_rng(4).normal(size=n)
    return np.round(x * 2048) / 2048, 1e-6


def test_every_pulse_measurement_gives_the_cpp_statistics(reference):
    x, dt = ringing_pulses()
    lagging = np.roll(x, 37)
    for name, _, two in scopedsp.measurement_names():
        inputs = [x, lagging] if two else [x]
        ours = getattr(scopedsp, name)(*inputs, dt)
        theirs = reference("pulse." + name, inputs, [dt])
        assert statistics_values(ours).tobytes() == theirs.tobytes(), name
        if not two:
            again = scopedsp.PulseAnalysis(x, dt).measure(name)
            assert statistics_values(again).tobytes() == theirs.tobytes(), name


def test_converter_figures_and_sine_fits_give_the_cpp_results(reference):
    x, dt = converter_record()
    assert converter_values(scopedsp.converter_metrics(x, dt)).tobytes() == reference(
        "converter_metrics", [x], [dt]).tobytes()
    f = 0.0931 / dt
    for python_call, numbers in (
            (lambda: scopedsp.fit_sine(x, dt), [dt]),
            (lambda: scopedsp.fit_sine(x, dt, frequency=f * 1.0001), [dt, f * 1.0001, 1]),
            (lambda: scopedsp.fit_sine(x, dt, frequency=f, fit_frequency=False), [dt, f, 0])):
        assert fit_values(python_call()).tobytes() == reference("fit_sine", [x], numbers).tobytes()


def test_transforms_and_spectra_give_the_cpp_results(reference):
    x = np.random.default_rng(9).normal(size=3000)
    assert scopedsp.rfft(x).tobytes() == reference("rfft", [x], []).tobytes()
    assert scopedsp.psd(x, 1e-3)[1].tobytes() == reference("psd", [x], [1e-3]).tobytes()
    assert scopedsp.welch(x, 1e-3, segment_length=500, overlap=0.25)[1].tobytes() == reference(
        "welch", [x], [1e-3, 500, 0.25]).tobytes()
    for code, detrend in enumerate((False, "constant", "linear")):
        ours = scopedsp.welch(x + 0.3, 1e-3, segment_length=256, overlap=0.5, detrend=detrend)[1]
        assert ours.tobytes() == reference("welch", [x + 0.3], [1e-3, 256, 0.5, code]).tobytes()


def test_a_failed_measurement_raises_the_library_reason(reference):
    flat = np.full(1000, 0.5)
    with pytest.raises(ValueError) as raised:
        scopedsp.rise_time(flat, 1e-6)
    with pytest.raises(subprocess.CalledProcessError) as failed:
        reference("pulse.rise_time", [flat], [1e-6])
    assert failed.value.returncode == 3
    assert str(raised.value) == failed.value.stderr.decode().strip()
    assert str(raised.value) == "constant record: no transitions"


def test_a_known_pulse_train_measures_as_constructed():
    x, dt = pulse_train()
    # Linear edges of 10 samples between the states 0 and 1 (min_max finds them exactly): 10 %
    # to 90 % takes 8 samples; the mesial crossings are 200 samples apart both ways, and one
    # period is 400 samples.
    assert scopedsp.rise_time(x, dt, state_levels="min_max").value == pytest.approx(8 * dt)
    assert scopedsp.fall_time(x, dt, state_levels="min_max").value == pytest.approx(8 * dt)
    assert scopedsp.rise_time(x, dt, state_levels="min_max",
                              levels=(20.0, 50.0, 80.0)).value == pytest.approx(6 * dt)
    # The histogram's levels are the means of the flat parts' samples, exactly the states here,
    # so its 10 % to 90 % span is that of min_max.
    assert scopedsp.rise_time(x, dt).value == pytest.approx(8 * dt)
    period = scopedsp.period(x, dt)
    assert period.value == pytest.approx(400 * dt) and period.stddev < 1e-12 * dt
    assert period.count == len(period.occurrences) == 49
    assert float(scopedsp.frequency(x, dt)) == pytest.approx(1.0 / (400 * dt))
    assert scopedsp.positive_width(x, dt).value == pytest.approx(200 * dt)
    assert scopedsp.positive_duty(x, dt).value == pytest.approx(50.0)
    assert scopedsp.overshoot(x, dt, state_levels="min_max").max == pytest.approx(0.0, abs=1e-12)
    half = scopedsp.rise_time(x, dt, gate=(0.0, 10000 * dt))
    assert half.count == 25
    assert scopedsp.phase(x, np.roll(x, 40), dt).value == pytest.approx(36.0, abs=1e-9)
    assert scopedsp.delay(x, np.roll(x, 40), dt).value == pytest.approx(40 * dt, rel=1e-9)


def test_analysis_levels_and_transitions():
    x, dt = pulse_train(n=2000)
    analysis = scopedsp.PulseAnalysis(2.0 * x - 1.0, dt, start_time=1e-3)
    levels = analysis.state_levels
    # The means of the samples of the flat parts: the states themselves.
    assert (levels.low, levels.high, levels.amplitude) == (-1.0, 1.0, 2.0)
    assert levels.method == "histogram_mode" and not levels.fell_back_to_min_max
    assert analysis.reference_levels == pytest.approx(
        (levels.low + 0.1 * levels.amplitude, levels.low + 0.5 * levels.amplitude,
         levels.low + 0.9 * levels.amplitude))
    transitions = analysis.transitions
    assert [t.polarity for t in transitions[:3]] == ["rising", "falling", "rising"]
    # The record starts with a rise, which crosses the middle at sample 5; it starts from
    # sample 1 (-0.8), the last at or below the proximal level (-1 + 0.1 * 2 = -0.8).
    assert transitions[0].start_sample == 1
    assert transitions[0].mesial_time == pytest.approx(1e-3 + 5 * dt, abs=1e-6 * dt)
    assert transitions[0].proximal_time < transitions[0].mesial_time < transitions[0].distal_time


def test_a_known_tone_gives_its_converter_figures():
    n, dt = 8192, 1e-6
    j = np.arange(n)
    a1, a2, a3 = 1.0, 0.01, 0.001
    x = (a1 * np.cos(2 * np.pi * 0.0623 * j) + a2 * np.cos(2 * np.pi * 0.1246 * j)
         + a3 * np.cos(2 * np.pi * 0.1869 * j) + 1e-4 * np.random.default_rng(2).normal(size=n))
    m = scopedsp.converter_metrics(x, dt, window="blackman_harris7")
    assert m.fundamental.frequency == pytest.approx(0.0623 / dt, rel=1e-6)
    assert m.fundamental.amplitude == pytest.approx(a1, rel=1e-4)
    assert [h.order for h in m.harmonics] == [2, 3, 4, 5, 6]
    assert m.harmonics[0].amplitude == pytest.approx(a2, rel=1e-2)
    expected_thd = 10 * np.log10((a2 ** 2 + a3 ** 2) / a1 ** 2)
    assert m.thd_db == pytest.approx(expected_thd, abs=0.05)
    assert scopedsp.thd(x, dt, window="blackman_harris7") == m.thd_db
    # Noise of variance s**2 against a tone of power 1/2.
    assert m.snr_db == pytest.approx(10 * np.log10(0.5 / 1e-8), abs=0.5)
    assert scopedsp.sfdr(x, dt, window="blackman_harris7") == pytest.approx(40.0, abs=0.05)
    assert scopedsp.enob(x, dt) == pytest.approx((scopedsp.sinad(x, dt) - 1.76) / 6.02)
    fit = scopedsp.fit_sine(x, dt)
    assert fit.frequency == pytest.approx(0.0623 / dt, rel=1e-7)
    assert fit.amplitude == pytest.approx(a1, rel=1e-3)
    assert m.method == "spectrum" and m.cycles == pytest.approx(0.0623 * n, rel=1e-6)


def test_a_few_cycles_are_measured_by_the_fit_with_their_table_and_warnings():
    n, dt = 1000, 1e-3
    j = np.arange(n)
    cycles = 2.5
    x = np.cos(2 * np.pi * cycles * j / n + 0.4) + 0.01 * np.cos(6 * np.pi * cycles * j / n)
    x += 1e-4 * np.random.default_rng(5).normal(size=n)
    m = scopedsp.converter_metrics(x, dt)
    assert m.method == "sine fit"
    assert m.cycles == pytest.approx(cycles, rel=1e-6)
    assert m.fundamental.frequency == pytest.approx(cycles / (n * dt), rel=1e-6)
    assert m.thd_db == pytest.approx(-40.0, abs=0.05)
    table = [tuple(h) for h in m.harmonics]
    assert [row[0] for row in table] == [2, 3, 4, 5, 6]
    assert m.harmonics[1][-1] is True and len(m.harmonics[1]) == 5
    order, frequency, amplitude, dbc, above = table[1]
    assert (order, above) == (3, True)
    assert frequency == pytest.approx(3 * cycles / (n * dt), rel=1e-6)
    assert amplitude == pytest.approx(0.01, rel=1e-2) and dbc == pytest.approx(-40.0, abs=0.1)
    assert m.harmonics[1].level_dbc == dbc and m.harmonics[1].above_floor
    # The warning names the harmonics below the floor (a level of None is one of them).
    below = [row[0] for row in table if not row[4]]
    assert all(row[3] is not None for row in table if row[4])
    assert below and m.warnings == ["noise-limited: harmonic%s %s %s below the noise floor; THD "
                                    "is uncertain" % ("s" if len(below) > 1 else "",
                                                      ", ".join(map(str, below)),
                                                      "are" if len(below) > 1 else "is")]
    assert repr(m).endswith("method='sine fit', cycles=%r, warnings=%r)" % (m.cycles, m.warnings))
    assert repr(m.harmonics[1]).startswith("ToneLevel(order=3, frequency=")
    # Less than a cycle is refused with the cycles found.
    with pytest.raises(ValueError, match="holds 0.7 cycles"):
        scopedsp.converter_metrics(np.cos(2 * np.pi * 0.7 * j / n + 0.4), dt)
    # A frequency given is the one measured.
    named = scopedsp.converter_metrics(x, dt, fundamental_frequency=2.4 / (n * dt))
    assert named.fundamental.frequency == pytest.approx(cycles / (n * dt), rel=1e-6)


@pytest.mark.parametrize("call,message", [
    (lambda: scopedsp.rise_time([0.0, np.nan, 1.0], 1.0), "not finite"),
    (lambda: scopedsp.rise_time(np.ones(10), 0.0), "interval"),
    (lambda: scopedsp.rise_time(np.ones(10), 1.0, levels=(60.0, 50.0, 90.0)), "level"),
    (lambda: scopedsp.rise_time(np.ones(10), 1.0, state_levels="mode"), "unknown state_levels"),
    (lambda: scopedsp.period(np.ones(10), 1.0, period_polarity="up"), "unknown polarity"),
    (lambda: scopedsp.PulseAnalysis(np.ones(10)).measure("width"), "width"),
    (lambda: scopedsp.converter_metrics(np.zeros(4096)), "tone"),
    (lambda: scopedsp.converter_metrics(np.ones(4096), highest_harmonic=99), "harmonic"),
    (lambda: scopedsp.fit_sine(np.ones(2)), "samples"),
])
def test_bad_input_raises_value_error_with_the_reason(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_measurement_docstrings_give_the_unit():
    units = {"rise_time": "seconds", "frequency": "hertz", "overshoot": "percent",
             "phase": "degrees", "rise_slew_rate": "the unit of x per second", "maximum": "the unit of x"}
    for name, unit in units.items():
        assert f"In {unit}" in getattr(scopedsp, name).__doc__, name
    for name, _, _ in scopedsp.measurement_names():
        doc = getattr(scopedsp, name).__doc__
        assert doc.startswith(name + "(") and "sample_interval" in doc, name


def test_each_converter_row_is_a_function_giving_the_metrics_field():
    n, dt = 4096, 1e-6
    j = np.arange(n)
    x = np.cos(2 * np.pi * 0.0731 * j) + 0.003 * np.cos(2 * np.pi * 0.1462 * j)
    x = x + 1e-4 * np.random.default_rng(5).normal(size=n)
    m = scopedsp.converter_metrics(x, dt, full_scale_range=2.5)
    fields = {"fundamental_frequency": m.fundamental.frequency,
              "fundamental_amplitude": m.fundamental.amplitude, "thd": m.thd_db,
              "thd_percent": m.thd_percent, "snr": m.snr_db, "sinad": m.sinad_db,
              "sfdr": m.sfdr_dbc, "enob": m.full_scale_enob}
    for name, field in fields.items():
        assert getattr(scopedsp, name)(x, dt, full_scale_range=2.5) == field, name
        assert "converter_metrics" in getattr(scopedsp, name).__doc__, name
    # Without a full-scale range, enob is the plain figure.
    assert scopedsp.enob(x, dt) == scopedsp.converter_metrics(x, dt).enob
    assert m.full_scale_enob > m.enob


def test_state_levels_and_polarities_have_one_name_and_accept_other_spellings():
    x, dt = pulse_train()
    for alias, name in (("minmax", "min_max"), ("histogram", "histogram_mode"),
                        ("histogram-mean", "histogram_mean")):
        assert scopedsp.rise_time(x, dt, state_levels=alias).occurrences.tolist() == \
            scopedsp.rise_time(x, dt, state_levels=name).occurrences.tolist()
        assert scopedsp.PulseAnalysis(x, dt, state_levels=alias).state_levels.method == name
    with pytest.raises(ValueError, match="'histogram_mode', 'histogram_mean' or 'min_max'"):
        scopedsp.amplitude(x, dt, state_levels="mode")
    with pytest.raises(ValueError, match="'rising' or 'falling'"):
        scopedsp.period(x, dt, period_polarity="up")


def test_converter_figures_are_the_front_panels_on_every_shared_capture():
    # One decision in measure/ for both: the same fundamental and figures, bit for bit.
    import glob
    import json
    import os
    import subprocess
    folder = os.environ.get("SCOPEDSP_CAPTURES", "")
    tool = os.environ.get("SCOPEDSP_MEASURE", "")
    paths = sorted(glob.glob(os.path.join(folder, "*.csv"))) if folder else []
    if not paths or not tool:
        pytest.skip("the shared captures or the front panel are not there")
    names = {"fundamental_frequency": "frequency", "thd": "thd_db", "snr": "snr_db",
             "sinad": "sinad_db"}
    compared = 0
    for path in paths:
        report = json.loads(subprocess.run([tool, "--json", "--only", ",".join(names), path],
                                           check=True, capture_output=True, text=True).stdout)
        capture = scopedsp.read_capture(path)
        for channel, figures in zip(capture.channels, report["files"][0]["channels"]):
            measured = figures["measurements"]
            try:
                m = scopedsp.converter_metrics(channel.samples, capture.sample_interval)
            except ValueError as refused:
                assert measured["thd"]["value"] is None, (path, channel.name)
                assert measured["thd"]["reason"] == str(refused), (path, channel.name)
                continue
            assert measured["fundamental_frequency"]["method"] == m.method, (path, channel.name)
            assert measured["fundamental_frequency"]["cycles"] == m.cycles, (path, channel.name)
            for name, field in names.items():
                ours = m.fundamental.frequency if field == "frequency" else getattr(m, field)
                assert measured[name]["value"] == ours, (path, channel.name, name)
            compared += 1
    assert compared > 0
