"""The array API against numpy and scipy where both compute the same thing."""

import numpy as np
import pytest

from scopedsp import signaldsp

windows = pytest.importorskip("scipy.signal.windows")
special = pytest.importorskip("scipy.special")

K = signaldsp.WindowKind
COUNTS = (2, 3, 16, 17, 256, 1001)


def gauss(n):
    i = np.arange(n)
    return np.exp(-115.125 / (n * n) * (i - n / 2.0) ** 2)


def cosine_of_cosine(n):
    theta = 2 * np.pi * np.arange(n) / (n - 1)
    return 0.454747 - 0.49755 * np.cos(theta) + 0.07922 * np.cos(np.cos(2 * theta))


# Nuttall's four-term window with a continuous first derivative.
NUTTALL = [0.355768, 0.487396, 0.144232, 0.012604]
# The library's Blackman-Nuttall weights: the published minimum four-term window (scipy's
# nuttall) but for a1, 0.4891755 where the published value is 0.4891775.
BLACKMAN_NUTTALL = [0.3635819, 0.4891755, 0.1365995, 0.0106411]


def kbd_with_library_i0(n):
    """The Kaiser-Bessel-derived window built in numpy from its definition (square roots of
    running sums of a Kaiser window of n/2 + 1 points), with the library's I0 approximation."""
    u = 4.0 * np.arange(n // 2 + 1) / n - 1.0
    kaiser = np.array([signaldsp.bessel_i0(v) for v in np.pi * 9.675 * np.sqrt(1.0 - u * u)])
    running = np.cumsum(kaiser)
    half = np.sqrt(running[:-1] / running[-1])
    return np.concatenate([half, half[::-1]])

WINDOWS = [
    (K.HANNG, lambda n: windows.hann(n, sym=True), COUNTS),
    (K.HAMMG, lambda n: windows.hamming(n, sym=True), COUNTS),
    (K.COSIN, lambda n: 2.0 * windows.hann(n, sym=True), COUNTS),
    (K.RECTG, windows.boxcar, COUNTS),
    (K.NOWIN, windows.boxcar, COUNTS),
    (K.BKHAR, lambda n: windows.blackmanharris(n, sym=True), COUNTS),
    (K.BKNUT, lambda n: windows.general_cosine(n, BLACKMAN_NUTTALL, sym=True), COUNTS),
    (K.NUTTL, lambda n: windows.general_cosine(n, NUTTALL, sym=True), COUNTS),
    (K.LANCZ, lambda n: windows.lanczos(n, sym=True), COUNTS),
    (K.KBDER, kbd_with_library_i0, (2, 16, 256, 1000)),
    (K.KBDHN, lambda n: kbd_with_library_i0(n) * windows.general_hamming(n, 0.5001, sym=True),
     (2, 16, 256, 1000)),
    (K.GAUSS, gauss, COUNTS),
    (K.BKMAN, cosine_of_cosine, COUNTS),
]


@pytest.mark.parametrize("kind,expected,counts", WINDOWS, ids=[w[0].name for w in WINDOWS])
def test_windows_match_scipy(kind, expected, counts):
    for n in counts:
        np.testing.assert_allclose(signaldsp.window(kind, n), expected(n), rtol=0, atol=2e-13,
                                   err_msg=f"{kind.name} of {n} points")


def test_window_names_select_the_same_weights_as_the_kinds():
    names = {"cosine": K.COSIN, "hamming": K.HAMMG, "hann": K.HANNG, "rectangular": K.RECTG,
             "kbd": K.KBDER, "kbd_hann": K.KBDHN, "gauss": K.GAUSS, "blackman_harris": K.BKHAR,
             "blackman": K.BKMAN, "nuttall": K.NUTTL, "blackman_nuttall": K.BKNUT,
             "lanczos": K.LANCZ, "none": K.NOWIN}
    assert set(names.values()) == set(K.__members__.values())
    for name, kind in names.items():
        assert signaldsp.window(name, 33).tobytes() == signaldsp.window(kind, 33).tobytes()


def test_bessel_i0_matches_scipy_up_to_15_and_drifts_beyond():
    x = np.linspace(-15.0, 15.0, 601)
    ours = np.array([signaldsp.bessel_i0(v) for v in x])
    np.testing.assert_allclose(ours, special.i0(x), rtol=1e-13)
    # Above 15 the rational approximation leaves I0: its documented drift at the argument of
    # the KBD windows' centre, pi * 9.675.
    assert signaldsp.bessel_i0(np.pi * 9.675) / special.i0(np.pi * 9.675) - 1 == pytest.approx(
        0.098, abs=0.001)


@pytest.mark.parametrize("n", [1, 2, 4, 8, 256, 4096, 1 << 16])
def test_fft_matches_numpy(n):
    rng = np.random.default_rng(n)
    x = rng.normal(size=n) + 1j * rng.normal(size=n)
    for inverse, numpy_transform in ((False, np.fft.fft), (True, np.fft.ifft)):
        re, im = signaldsp.fft(x.real, x.imag, inverse=inverse)
        expected = numpy_transform(x)
        error = np.linalg.norm((re + 1j * im) - expected) / np.linalg.norm(expected)
        # The library's bound: an error of at most n epsilon relative to the signal, as its
        # recurrence twiddles make the error grow with n.
        assert error < max(n, 2) * np.finfo(float).eps, (n, inverse, error)


def test_fft_of_a_real_cosine_has_the_documented_scale():
    n, k, amplitude = 1024, 37, 2.5
    re, im = signaldsp.fft(amplitude * np.cos(2 * np.pi * k * np.arange(n) / n))
    magnitude = np.hypot(re, im)
    assert magnitude[k] == pytest.approx(amplitude * n / 2, rel=1e-13)
    assert np.delete(magnitude, [k, n - k]).max() < 1e-10


@pytest.mark.parametrize("count,kind,scipy_window", [
    (1000, K.HANNG, lambda n: windows.hann(n, sym=True)),
    (4096, K.BKHAR, lambda n: windows.blackmanharris(n, sym=True)),
    (300, K.RECTG, windows.boxcar),
])
def test_do_fft_is_the_windowed_mean_free_padded_spectrum(count, kind, scipy_window):
    rng = np.random.default_rng(count)
    x = 3.0 + np.cos(2 * np.pi * 0.0371 * np.arange(count)) + 0.1 * rng.normal(size=count)
    n = 1 << int(np.ceil(np.log2(count)))
    padded = np.zeros(n)
    padded[:count] = x
    padded = (padded - padded.mean()) * scipy_window(n)
    expected = np.abs(np.fft.fft(padded))[:count]
    magnitudes, fundamental = signaldsp.do_fft(x, kind)
    np.testing.assert_allclose(magnitudes, expected, rtol=0, atol=1e-11 * expected.max())
    assert abs(fundamental - np.argmax(expected[:count // 2])) <= 0.5


def test_statistics_match_numpy():
    x = np.random.default_rng(5).normal(3.0, 2.0, size=10007)
    assert signaldsp.mean(x) == pytest.approx(np.mean(x), rel=1e-14)
    assert signaldsp.rms(x) == pytest.approx(np.sqrt(np.mean(x * x)), rel=1e-14)
    assert signaldsp.variance(x) == pytest.approx(np.var(x, ddof=1), rel=1e-12)
    assert signaldsp.std_dev(x) == pytest.approx(np.std(x, ddof=1), rel=1e-12)
    np.testing.assert_allclose(signaldsp.phase(x, x[::-1].copy()),
                               np.degrees(np.arctan2(x[::-1], x)), rtol=1e-15, atol=1e-13)
