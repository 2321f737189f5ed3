"""How the module takes arrays and options, and the errors for input that makes no sense."""

import threading

import numpy as np
import pytest

import scopedsp
from scopedsp import signaldsp, wavemeasure


def test_other_real_dtypes_and_layouts_give_the_float64_result():
    x = np.round(np.random.default_rng(1).normal(size=512) * 100)
    expected = signaldsp.do_fft(x, "hann")[0]
    for converted in (x.astype(np.int16), x.astype(np.int64), x.astype(np.float32),
                      list(x), tuple(x)):
        assert signaldsp.do_fft(converted, "hann")[0].tobytes() == expected.tobytes()
    wide = np.repeat(x, 3)
    strided = wide[::3]
    assert not strided.flags.c_contiguous
    assert signaldsp.do_fft(strided, "hann")[0].tobytes() == expected.tobytes()


def test_inputs_are_not_changed_and_results_are_new_float64_arrays():
    x = np.linspace(-1.0, 1.0, 64)
    before = x.copy()
    x.setflags(write=False)
    results = [signaldsp.apply_window(x, "hann"), signaldsp.fft(x)[0],
               signaldsp.moving_average(x, 4), wavemeasure.negate(x)]
    assert x.tobytes() == before.tobytes()
    for result in results:
        assert result.dtype == np.float64 and result.flags.c_contiguous and result.flags.writeable
        assert not np.shares_memory(result, x)


@pytest.mark.parametrize("call,error,message", [
    (lambda: wavemeasure.rms(np.ones((3, 4))), ValueError, "one-dimensional array, got shape (3, 4)"),
    (lambda: wavemeasure.rms(np.float64(2.0)), ValueError, "one-dimensional array, got shape ()"),
    (lambda: wavemeasure.rms(np.ones(4, dtype=complex)), TypeError, "real numbers, got dtype complex128"),
    (lambda: wavemeasure.rms(["a", "b"]), TypeError, "real numbers, got dtype <U1"),
    (lambda: wavemeasure.rms(None), TypeError, "got None"),
    (lambda: wavemeasure.rms(np.array([True, False])), TypeError, "got dtype bool"),
    (lambda: signaldsp.fft(np.ones(12)), ValueError, "power of two from 1 to 2**30, got 12"),
    (lambda: signaldsp.fft(np.ones(0)), ValueError, "power of two from 1 to 2**30, got 0"),
    (lambda: signaldsp.fft(np.ones(8), np.ones(4)), ValueError, "same length, got 8 and 4"),
    (lambda: signaldsp.window("hanning", 8), ValueError, "unknown window 'hanning'"),
    (lambda: signaldsp.window(2, 8), TypeError, "expected a WindowKind or a window name"),
    (lambda: signaldsp.window("hann", -1), ValueError, "must not be negative"),
    (lambda: signaldsp.find_peak(np.ones(4), count=4), ValueError, "0 <= count < len(values)"),
    (lambda: signaldsp.find_peak(np.ones(0)), ValueError, "0 <= count < len(values)"),
    (lambda: signaldsp.band_level(np.ones(10), centre=1, width=5), ValueError, "does not lie inside"),
    (lambda: wavemeasure.phase(np.ones(4), np.ones(5)), ValueError, "a and b must have the same length"),
    (lambda: wavemeasure.rise_time(np.ones(4), 1.0, 100.0), TypeError, "incompatible function arguments"),
])
def test_errors_say_what_was_expected(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


def test_masked_samples_are_refused_and_a_mask_without_any_is_plain_data():
    # The mask cannot reach the library: measuring the masked samples anyway would give a figure
    # of data the user has set aside (here a spike that doubles the maximum and the rms).
    x = np.sin(2 * np.pi * 5 * np.arange(1000) / 1000)
    spiked = x.copy()
    spiked[500] = 40.0
    masked = np.ma.masked_array(spiked, mask=np.arange(1000) == 500)
    calls = [lambda r: wavemeasure.rms(r), lambda r: scopedsp.frequency(r, 1e-3),
             lambda r: scopedsp.psd(r, 1e-3), lambda r: scopedsp.rfft(r)]
    for call in calls:
        with pytest.raises(ValueError, match="1 masked sample"):
            call(masked)
        with pytest.raises(ValueError, match="compressed"):
            call(masked.astype(np.float32))
    unmasked = np.ma.masked_array(x)
    assert wavemeasure.rms(unmasked) == wavemeasure.rms(x)
    assert scopedsp.frequency(unmasked, 1e-3).value == scopedsp.frequency(x, 1e-3).value


def test_options_are_keywords_with_documented_defaults():
    square = np.where((np.arange(4096) // 100) % 2 == 0, 1.0, 0.0)
    assert wavemeasure.frequency(square, 1e6) == wavemeasure.frequency(
        square, sample_rate=1e6, periods=1, level=500.0)
    assert wavemeasure.frequency(square, 1e6, periods=8) == pytest.approx(1e6 / 200)
    ramp = np.concatenate([np.zeros(10), np.linspace(0.0, 1.0, 101), np.ones(10)])
    # 10 % to 90 % of a 100-sample ramp: 80 samples at 1 MHz.
    assert wavemeasure.rise_time(ramp, 1e6) == pytest.approx(80e-6, abs=1e-6)
    assert wavemeasure.rise_time(ramp, 1e6, low=200.0, high=800.0) == pytest.approx(60e-6, abs=1e-6)


def test_docstrings_say_what_and_in_which_unit():
    for module in (signaldsp, wavemeasure):
        for name, value in vars(module).items():
            if callable(value) and not isinstance(value, type) and not name.startswith("_"):
                doc = value.__doc__ or ""
                assert doc.startswith(name + "("), name
                assert len(doc.split("\n", 2)[-1].strip()) > 20, name
    assert "seconds" in wavemeasure.rise_time.__doc__
    assert "hertz" in wavemeasure.frequency.__doc__
    assert "percent" in wavemeasure.overshoot.__doc__


def test_calls_from_several_threads_give_the_sequential_results():
    rng = np.random.default_rng(7)
    records = [rng.normal(size=1 << 18) for _ in range(4)]
    expected = [signaldsp.do_fft(r, "hann")[0] for r in records]
    results = [None] * len(records)

    def work(i):
        results[i] = signaldsp.do_fft(records[i], "hann")[0]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(records))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for got, want in zip(results, expected):
        assert got.tobytes() == want.tobytes()


def test_version():
    assert scopedsp.__version__.count(".") == 2
