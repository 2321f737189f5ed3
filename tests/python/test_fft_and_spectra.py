"""The any-length FFT and the calibrated spectra against numpy and scipy."""

import numpy as np
import pytest

import scopedsp

signal = pytest.importorskip("scipy.signal")

# Lengths of every kind of plan: powers of two, mixed radices, primes through the chirp-z path.
LENGTHS = [1, 2, 3, 5, 12, 97, 210, 1000, 1024, 4096 + 1, 16384, 65537]


@pytest.mark.parametrize("n", LENGTHS)
def test_transforms_match_numpy_fft(n):
    rng = np.random.default_rng(n)
    x = rng.normal(size=n)
    z = x + 1j * rng.normal(size=n)
    bound = 64 * np.finfo(float).eps * np.log2(n + 1)
    for ours, theirs in ((scopedsp.rfft(x), np.fft.rfft(x)), (scopedsp.fft(z), np.fft.fft(z)),
                         (scopedsp.ifft(z), np.fft.ifft(z))):
        assert ours.dtype == np.complex128 and ours.shape == theirs.shape
        assert np.linalg.norm(ours - theirs) <= bound * np.linalg.norm(theirs)
    back = scopedsp.irfft(scopedsp.rfft(x), n)
    assert np.abs(back - x).max() <= bound * np.abs(x).max()


def test_irfft_length_defaults_as_numpy_and_bins_must_fit():
    bins = np.fft.rfft(np.arange(10.0))
    np.testing.assert_allclose(scopedsp.irfft(bins), np.fft.irfft(bins), atol=1e-13)
    with pytest.raises(ValueError, match="irfft of 9 samples needs 5 bins, got 6"):
        scopedsp.irfft(bins, 9)
    for transform in (scopedsp.rfft, scopedsp.fft, scopedsp.ifft):
        with pytest.raises(ValueError, match="empty"):
            transform(np.zeros(0))


def record(n, seed):
    rng = np.random.default_rng(seed)
    t = np.arange(n)
    return 0.3 + 2.0 * np.cos(2 * np.pi * 0.1234 * t) + 0.5 * rng.normal(size=n)


WINDOWS = [("hann", "hann"), ("hamming", "hamming"), ("rectangular", "boxcar"),
           ("blackman_harris", "blackmanharris"), (("kaiser", 8.6), ("kaiser", 8.6))]


@pytest.mark.parametrize("ours,theirs", WINDOWS, ids=[str(w[0]) for w in WINDOWS])
@pytest.mark.parametrize("n", [1000, 1001, 4096])
def test_psd_matches_scipy_periodogram(ours, theirs, n):
    x = record(n, n)
    dt = 2.5e-6
    f, p = scopedsp.psd(x, dt, window=ours)
    f_ref, p_ref = signal.periodogram(x, 1.0 / dt, window=theirs, detrend=False)
    np.testing.assert_allclose(f, f_ref, rtol=1e-12)
    np.testing.assert_allclose(p, p_ref, rtol=1e-9, atol=1e-12 * p_ref.max())


@pytest.mark.parametrize("detrend", ["constant", "linear", False])
@pytest.mark.parametrize("segment,overlap", [(256, 0.5), (1000, 0.75), (64, 0.0), (333, 0.3)])
def test_welch_matches_scipy_welch(segment, overlap, detrend):
    # An offset and a slow drift, so that each way of detrending gives other low bins.
    x = record(20000, segment) + 1e-4 * np.arange(20000)
    dt = 1e-3
    f, d = scopedsp.welch(x, dt, segment_length=segment, overlap=overlap, detrend=detrend)
    noverlap = int(round(overlap * segment))
    f_ref, d_ref = signal.welch(x, 1.0 / dt, window="hann", nperseg=segment, noverlap=noverlap,
                                detrend=detrend)
    np.testing.assert_allclose(f, f_ref, rtol=1e-12)
    np.testing.assert_allclose(d, d_ref, rtol=1e-9, atol=1e-12 * d_ref.max())


@pytest.mark.parametrize("segment,overlap", [(253, 0.5), (255, 0.5), (10, 0.25), (30, 0.05)])
def test_welch_overlap_rounds_halves_up(segment, overlap):
    # overlap * segment_length ends in .5 (or is near 1.5): the overlap is the sample count
    # rounded half up, which for odd segments under the default 0.5 is one more than scipy's
    # default segment_length // 2, and at 126.5 one more than Python's round.
    x = record(5000, segment)
    _, d = scopedsp.welch(x, 1e-3, segment_length=segment, overlap=overlap)
    noverlap = int(np.floor(overlap * segment + 0.5))
    _, d_ref = signal.welch(x, 1e3, window="hann", nperseg=segment, noverlap=noverlap)
    np.testing.assert_allclose(d, d_ref, rtol=1e-9, atol=1e-12 * d_ref.max())
    _, d_other = signal.welch(x, 1e3, window="hann", nperseg=segment, noverlap=noverlap - 1)
    assert np.max(np.abs(d - d_other)) > 1e-3 * d_ref.max()


def test_welch_defaults_are_scipys():
    x = record(5000, 3) + 5.0
    f, d = scopedsp.welch(x, 1e-3)
    f_ref, d_ref = signal.welch(x, 1e3)
    np.testing.assert_allclose(f, f_ref, rtol=1e-12)
    np.testing.assert_allclose(d, d_ref, rtol=1e-9, atol=1e-12 * d_ref.max())


@pytest.mark.parametrize("n", [10, 1000, 1001])
def test_transform_length_crops_or_pads_as_scipy_fft(n):
    scipy_fft = pytest.importorskip("scipy.fft")
    x = np.random.default_rng(n).normal(size=1000)
    z = x + 0.5j * x[::-1]
    for ours, theirs in ((scopedsp.rfft(x, n), scipy_fft.rfft(x, n)),
                         (scopedsp.fft(z, n=n), scipy_fft.fft(z, n=n)),
                         (scopedsp.ifft(z, n), scipy_fft.ifft(z, n))):
        assert ours.shape == theirs.shape
        np.testing.assert_allclose(ours, theirs, rtol=1e-12, atol=1e-12 * np.abs(theirs).max())
    assert scopedsp.rfft(x, 1000).tobytes() == scopedsp.rfft(x).tobytes()


def test_amplitude_and_power_are_calibrated_in_the_record_unit():
    n, k, amplitude = 4000, 400, 1.7
    x = 0.25 + amplitude * np.cos(2 * np.pi * k * np.arange(n) / n)
    for window in ("hann", "flat_top", "blackman_harris7", "rectangular"):
        f, a = scopedsp.amplitude_spectrum(x, 1e-4, window=window)
        assert f[k] == pytest.approx(k / (n * 1e-4))
        assert a[k] == pytest.approx(amplitude, rel=1e-12), window
        assert a[0] == pytest.approx(0.25, rel=1e-12), window
        f, rms = scopedsp.amplitude_spectrum(x, 1e-4, window=window, scale="rms_db")
        assert rms[k] == pytest.approx(20 * np.log10(amplitude / np.sqrt(2)), abs=1e-10)
    f, p = scopedsp.power_spectrum(x - 0.25, 1e-4, window="rectangular")
    assert p.sum() == pytest.approx(np.mean((x - 0.25) ** 2), rel=1e-12)


def test_spectral_peaks_report_off_bin_tones_with_their_amplitude():
    n, dt = 8192, 1e-6
    t = np.arange(n) * dt
    x = 1.5 * np.cos(2 * np.pi * 12345.6 * t) + 0.2 * np.cos(2 * np.pi * 40321.0 * t)
    found = scopedsp.spectral_peaks(x, dt, count=2, threshold=0.01)
    assert [round(p.frequency) for p in found] == [12346, 40321]
    assert found[0].frequency == pytest.approx(12345.6, abs=0.01 / (n * dt))
    assert found[0].amplitude == pytest.approx(1.5, rel=1e-3)
    assert found[1].amplitude == pytest.approx(0.2, rel=1e-3)
    assert found[0].bin == pytest.approx(found[0].frequency * n * dt)
    assert scopedsp.spectral_peaks(x, dt, threshold=10.0) == []


def test_measurement_window_figures_and_weights():
    w = scopedsp.MeasurementWindow("hann", 1024)
    np.testing.assert_allclose(w.weights, signal.windows.hann(1024, sym=False), atol=1e-15)
    assert not w.weights.flags.writeable
    assert w.coherent_gain == pytest.approx(0.5)
    assert w.noise_bandwidth == pytest.approx(1.5)
    assert w.response(0.0) == pytest.approx(1.0)
    assert w.response(0.5) == pytest.approx(0.8488, abs=1e-3)
    symmetric = scopedsp.MeasurementWindow("hann", 9, symmetric=True)
    np.testing.assert_allclose(symmetric.weights, signal.windows.hann(9, sym=True), atol=1e-15)
    assert len(symmetric) == 9


@pytest.mark.parametrize("call,error,message", [
    (lambda: scopedsp.psd(np.ones(8), 0.0), ValueError, "interval"),
    (lambda: scopedsp.psd(np.zeros(0)), ValueError, "empty"),
    (lambda: scopedsp.welch(np.ones(100), segment_length=256), ValueError, "shorter"),
    (lambda: scopedsp.welch(np.ones(1000), overlap=0.99), ValueError, "overlap"),
    (lambda: scopedsp.welch(np.ones(1000), detrend="mean"), ValueError, "detrend must be"),
    (lambda: scopedsp.welch(np.ones(1000), detrend=True), ValueError, "detrend must be"),
    (lambda: scopedsp.rfft(np.ones(8), 0), ValueError, "empty"),
    (lambda: scopedsp.psd(np.ones(8), window="hanning"), ValueError, "unknown window 'hanning'"),
    (lambda: scopedsp.psd(np.ones(8), window=3), TypeError, "window must be a name"),
    (lambda: scopedsp.MeasurementWindow(("kaiser", 900.0), 8), ValueError, "beta"),
    (lambda: scopedsp.MeasurementWindow("hann", 0), ValueError, "length"),
    (lambda: scopedsp.amplitude_spectrum(np.ones(8), scale="dB"), ValueError, "unknown scale"),
])
def test_spectra_refuse_what_makes_no_sense(call, error, message):
    with pytest.raises(error, match=message):
        call()


@pytest.mark.parametrize("name", ["amplitude_spectrum", "power_spectrum", "psd", "welch"])
@pytest.mark.parametrize("dt", [0.0, -1e-3, float("nan"), float("inf")])
def test_spectra_refuse_a_sample_interval_that_is_not_positive_and_finite(name, dt):
    # Frequencies from such an interval would be negative, infinite or NaN: no spectrum then.
    x = np.cos(2 * np.pi * 0.1 * np.arange(512))
    with pytest.raises(ValueError, match="sample interval must be positive and finite"):
        getattr(scopedsp, name)(x, dt)


def test_calls_from_many_threads_give_the_one_thread_bits():
    # Plans, frequencies and scratch are kept between calls: threads calling at once (the calls
    # release the GIL) on lengths that come and go from the caches get what one thread gets.
    from concurrent.futures import ThreadPoolExecutor

    rng = np.random.default_rng(11)
    records = [rng.normal(size=n)
               for n in (1000, 4096, 10007, 777, 65536, 1000, 20, 33, 128, 300, 5000, 999)]

    def results(x):
        return (scopedsp.rfft(x).tobytes(), scopedsp.amplitude_spectrum(x)[1].tobytes(),
                scopedsp.welch(x, segment_length=16, detrend="linear")[1].tobytes(),
                scopedsp.psd(x, 1e-3)[0].tobytes())

    expected = [results(x) for x in records]
    with ThreadPoolExecutor(max_workers=6) as pool:
        for _ in range(3):
            assert list(pool.map(results, records * 4)) == expected * 4


def test_large_results_reuse_memory_only_once_freed():
    # Results of at least 256 KiB take memory that earlier results gave back; one still held,
    # or viewed, keeps its own.
    rng = np.random.default_rng(12)
    x, y = rng.normal(size=100_000), rng.normal(size=100_000)
    kept = scopedsp.rfft(x)
    view = scopedsp.amplitude_spectrum(x)[1][10:20]
    expected, expected_view = kept.copy(), view.copy()
    for _ in range(3):
        other = scopedsp.rfft(y)
        assert not np.shares_memory(other, kept)
        spectrum = scopedsp.amplitude_spectrum(y)[1]
        assert not np.shares_memory(spectrum, view)
        del other, spectrum
    assert kept.tobytes() == expected.tobytes() and view.tobytes() == expected_view.tobytes()
    assert kept.flags.writeable and kept.flags.c_contiguous
    kept[0] = 1.0
    again = scopedsp.rfft(x)
    assert again.tobytes() == expected.tobytes()
    f, a = scopedsp.amplitude_spectrum(x, 1e-3)
    np.testing.assert_array_equal(f, np.arange(50_001) / (100_000 * 1e-3))
