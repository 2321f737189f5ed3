"""scopedsp.jitter and scopedsp.eye: the C++ figures bit for bit, the known answers of a clock
and a PRBS7 eye, the arrays, and the refusals with their reasons."""

import json
import math

import numpy as np
import pytest

import scopedsp


def sine_clock(periods, dt, sigma, seed):
    """A 10 MHz sine clock whose every zero crossing is moved by Gaussian jitter of sigma."""
    rng = np.random.default_rng(seed)
    period = 1e-7
    shifts = sigma * rng.normal(size=2 * periods + 2)
    t = np.arange(int(round(periods * period / dt))) * dt
    m = np.floor(t / (period / 2) + 0.5).astype(int)
    return np.sin(2 * np.pi * 1e7 * (t - shifts[m]))


def prbs7_eye(bits, noise, seed):
    """PRBS7 NRZ at 20 samples per UI through a first-order low-pass of 0.2 UI, plus noise."""
    state, y, out = 0x7F, 1.0, []
    decay = math.exp(-1.0 / (20 * 0.2))
    for _ in range(bits):
        bit = ((state >> 6) ^ (state >> 5)) & 1
        state = ((state << 1) | bit) & 0x7F
        for _ in range(20):
            out.append(y)
            y = bit + (y - bit) * decay
    return np.array(out) + noise * np.random.default_rng(seed).normal(size=len(out))


def value(x):
    return float("nan") if x is None else float(x)


def test_jitter_matches_the_library_bit_for_bit(reference):
    x = sine_clock(1200, 1e-9, 10e-12, 3)
    j = scopedsp.jitter(x, 1e-9)
    names = ["tie_rms", "tie_pp", "period_jitter_rms", "period_jitter_pp", "cycle_to_cycle_rms",
             "cycle_to_cycle_max", "duty_cycle_distortion", "n_period_error_2",
             "n_period_error_10", "n_period_error_50", "rj_rms", "dj_dd", "tj"]
    ours = np.concatenate([j.tie, [value(getattr(j, n)) for n in names]])
    assert ours.tobytes() == reference("jitter", [x], [1e-9]).tobytes()
    assert j.rj_rms is not None and j.reasons == {}


def test_eye_matches_the_library_bit_for_bit(reference):
    x = prbs7_eye(2500, 0.02, 5)
    e = scopedsp.eye(x, 5e-11, 1e9)
    names = ["eye_height", "eye_width", "eye_width_at_ber", "eye_amplitude", "crossing_percent",
             "mask_margin", "mask_hits", "mask_hit_ratio"]
    ours = np.concatenate([[value(getattr(e, n)) for n in names], e.histogram.ravel()])
    assert ours.tobytes() == reference("eye", [x], [5e-11, 1e9]).tobytes()


def test_known_answers_of_a_clock():
    sigma = 10e-12
    j = scopedsp.jitter(sine_clock(4000, 1e-9, sigma, 11), 1e-9)
    assert j.tie_rms == pytest.approx(sigma, rel=0.03)
    assert j.rj_rms == pytest.approx(sigma, rel=0.10)
    assert abs(j.dj_dd) < 0.5 * sigma
    assert j.tj == pytest.approx(j.dj_dd + 2 * 7.034484545 * j.rj_rms, rel=1e-6)
    assert j.period == pytest.approx(1e-7, rel=1e-6)
    assert j.tie.shape == j.edge_times.shape == j.ideal_times.shape
    assert np.allclose(j.tie, j.edge_times - j.ideal_times, rtol=0, atol=1e-18)
    assert j.tie_histogram.sum() == len(j.tie)
    assert len(j.tie_bin_edges) == len(j.tie_histogram) + 1
    assert j.spectrum_amplitudes.shape == j.spectrum_frequencies.shape


def test_eye_figures_and_arrays():
    e = scopedsp.eye(prbs7_eye(3000, 0.0, 1), 5e-11, "auto")
    assert e.unit_interval == pytest.approx(1e-9, rel=1e-5)
    assert 0.8 < e.eye_height < e.eye_amplitude <= 1.0
    assert e.crossing_percent == pytest.approx(50, abs=2)
    assert e.mask_hits == 0 and e.mask_margin > 0
    assert e.histogram.shape == (200, 200) and e.histogram.dtype == np.uint32
    assert e.histogram.sum() == 2 * e.samples_folded
    assert e.bathtub_phase.shape == e.bathtub_ber.shape
    boxed = scopedsp.eye(prbs7_eye(300, 0.0, 1), 5e-11, 1e9,
                         mask=[[(0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9)]])
    assert boxed.mask_hits == len(boxed.hit_samples) > 0
    assert boxed.mask_margin < 0
    assert boxed.eye_width_at_ber is None
    assert "edges needed for the tail fit" in boxed.reasons["eye_width_at_ber"]


def test_mask_files(tmp_path):
    x = prbs7_eye(300, 0.0, 1)
    good = tmp_path / "mask.json"
    good.write_text(json.dumps([[[0.4, 0.4], [0.6, 0.4], [0.6, 0.6], [0.4, 0.6]]]))
    assert scopedsp.eye(x, 5e-11, 1e9, mask_file=str(good)).mask_hits == 0
    broken = tmp_path / "broken.json"
    broken.write_text("[[[0.4, 0.4],\n[0.6 0.4]]]")
    with pytest.raises(ValueError, match="broken.json:2: not JSON"):
        scopedsp.eye(x, 5e-11, 1e9, mask_file=str(broken))
    flat = tmp_path / "flat.json"
    flat.write_text("[[0.4, 0.4], [0.6, 0.4], [0.5, 0.6]]")
    with pytest.raises(ValueError, match="expected a list of polygons"):
        scopedsp.eye(x, 5e-11, 1e9, mask_file=str(flat))
    with pytest.raises(ValueError, match="cannot read"):
        scopedsp.eye(x, 5e-11, 1e9, mask_file=str(tmp_path / "missing.json"))


@pytest.mark.parametrize("call, fragment", [
    (lambda: scopedsp.jitter(np.zeros(100), 1e-9), "no transitions"),
    (lambda: scopedsp.jitter(sine_clock(3, 1e-9, 0, 1)[:150], 1e-9), "3 edges needed, 1 found"),
    (lambda: scopedsp.jitter(sine_clock(50, 1e-9, 0, 1), 1e-9, clock=("pll", 2, 5e6)),
     "above a tenth of the edge rate"),
    (lambda: scopedsp.jitter(sine_clock(50, 1e-9, 0, 1), 1e-9, clock="loop"), "clock must be"),
    (lambda: scopedsp.eye(prbs7_eye(100, 0, 1), 5e-11, 20e9), "above half the sample rate"),
    (lambda: scopedsp.eye(prbs7_eye(100, 0, 1), 5e-11, "fast"),
     r"number of bit/s or 'auto', got 'fast'$"),
    (lambda: scopedsp.eye(prbs7_eye(100, 0, 1), 5e-11, None), r"or 'auto', got None$"),
    (lambda: scopedsp.eye(prbs7_eye(100, 0, 1), 5e-11, True), "got True"),
    (lambda: scopedsp.jitter(sine_clock(50, 1e-9, 0, 1), 1e-9, bit_rate=True), "got True"),
    (lambda: scopedsp.jitter(sine_clock(50, 1e-9, 0, 1), 1e-9, bit_rate="x"), "or None, got 'x'"),
    (lambda: scopedsp.eye(prbs7_eye(100, 0, 1), 5e-11, 1e9, mask=[[(0, 0), (1, 0)]]),
     "at least 3 needed"),
])
def test_refusals_say_why(call, fragment):
    with pytest.raises(ValueError, match=fragment):
        call()
