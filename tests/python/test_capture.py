"""Reading captures: channels as numpy arrays with names, units, interval and metadata."""

import glob
import io
import os

import numpy as np
import pytest

import scopedsp


def write_scope_csv(path, n=2000, dt=2e-6):
    """A capture as an instrument exports it: a time column, names on one line, units on the
    next; the values are written with repr so they read back exactly."""
    t = np.arange(n) * dt
    ch1 = np.sin(2 * np.pi * 1000.0 * t)
    ch2 = np.round(np.where((np.arange(n) // 250) % 2 == 0, 3.3, 0.0) + 0.01 * np.cos(t * 1e5), 6)
    with open(path, "w") as f:
        f.write("Time,CH1,CH2\ns,Volt,Ampere\n")
        for row in zip(t, ch1, ch2):
            f.write(",".join(repr(float(v)) for v in row) + "\n")
    return t, ch1, ch2


def test_a_written_capture_reads_back_with_names_units_and_interval(tmp_path):
    path = tmp_path / "scope.csv"
    t, ch1, ch2 = write_scope_csv(path)
    capture = scopedsp.read_capture(str(path))
    assert [c.name for c in capture.channels] == ["CH1", "CH2"]
    assert [c.unit for c in capture.channels] == ["V", "A"]
    assert capture.sample_interval == pytest.approx(2e-6, rel=1e-12)
    assert capture.start_time == 0.0 and capture.uniform and capture.sample_count == 2000
    assert len(capture) == 2 and capture.layout
    np.testing.assert_array_equal(capture["CH1"].samples, ch1)
    np.testing.assert_array_equal(capture[-1].samples, ch2)
    np.testing.assert_allclose(capture.time, t, rtol=1e-12, atol=1e-18)
    # The same values as numpy reads them.
    table = np.loadtxt(path, delimiter=",", skiprows=2)
    np.testing.assert_array_equal(capture[0].samples, table[:, 1])
    # Paths may be str or os.PathLike.
    assert scopedsp.read_capture(path)[1].samples.tobytes() == ch2.tobytes()


def test_channel_samples_are_views_of_the_capture(tmp_path):
    path = tmp_path / "scope.csv"
    write_scope_csv(path, n=100)
    capture = scopedsp.read_capture(path)
    samples = capture[0].samples
    assert samples.dtype == np.float64 and samples.flags.c_contiguous
    assert np.shares_memory(samples, capture.channels[0].samples)
    del capture
    assert samples.sum() == pytest.approx(samples.sum())  # the view keeps the capture alive
    assert samples.size == 100


def test_csv_text_and_files_round_trip_bit_for_bit(tmp_path):
    write_scope_csv(tmp_path / "scope.csv", n=300)
    capture = scopedsp.read_capture(tmp_path / "scope.csv")
    again = scopedsp.read_text_capture(capture.to_csv(), "copy.csv")
    out = tmp_path / "out.csv"
    assert capture.write_csv(out) == 300
    from_file = scopedsp.read_capture(out)
    for copy in (again, from_file):
        assert [(c.name, c.unit) for c in copy.channels] == [(c.name, c.unit)
                                                             for c in capture.channels]
        assert copy.sample_interval == capture.sample_interval
        for a, b in zip(copy.channels, capture.channels):
            assert a.samples.tobytes() == b.samples.tobytes()
    graph = tmp_path / "ch2.dat"
    assert capture.write_graph_file(1, graph) == 300
    np.testing.assert_allclose(scopedsp.read_capture(graph)[0].samples, capture[1].samples,
                               atol=5e-7)


def test_headerless_text_and_options():
    text = "\n".join(f"{i * 0.5},{i * i}" for i in range(10)) + "\n"
    counted = scopedsp.read_text_capture(text, time_column="none")
    assert len(counted) == 2 and counted.sample_interval == 1.0
    timed = scopedsp.read_text_capture(text, time_column="first")
    assert len(timed) == 1 and timed.sample_interval == 0.5
    np.testing.assert_array_equal(timed[0].samples, np.arange(10.0) ** 2)
    given = scopedsp.read_text_capture(text, time_column="none", sample_interval=1e-3)
    assert given.sample_interval == 1e-3


@pytest.mark.parametrize("call,error,message", [
    (lambda p: scopedsp.read_capture(p / "missing.csv"), OSError, "missing.csv"),
    (lambda p: scopedsp.read_capture(p), OSError, ""),
    (lambda p: scopedsp.read_text_capture("0,1,2\n1,2,3\n2,abc,4\n", "bad.csv"), ValueError,
     r"bad\.csv:3:3: expected a number, found \"abc\""),
    (lambda p: scopedsp.read_text_capture("", "empty.csv"), ValueError, "empty.csv"),
    (lambda p: scopedsp.read_text_capture("1,2\n", time_column="x"), ValueError, "time_column"),
    (lambda p: scopedsp.read_text_capture("1,2\n3,4\n")["CH9"], KeyError, "CH9"),
    (lambda p: scopedsp.read_text_capture("1,2\n3,4\n")[5], IndexError, "out of range"),
    (lambda p: scopedsp.read_text_capture("1\n2\n").write_csv(p / "no" / "such" / "dir.csv"),
     OSError, "dir.csv"),
])
def test_file_errors_and_content_errors(tmp_path, call, error, message):
    with pytest.raises(error, match=message):
        call(tmp_path)


@pytest.mark.parametrize("interval", [-1e-6, float("nan"), float("inf"), -float("inf")])
def test_a_sample_interval_that_is_not_positive_and_finite_is_refused(tmp_path, interval):
    # Such a value was dropped (taken as "not given") or, for inf, replaced by 1 s: the file's
    # own 2 us interval, or 1 s for a record without a time base, read as if it were the user's.
    path = tmp_path / "scope.csv"
    write_scope_csv(path)
    readers = [  # each reader with the interval it finds when none is given
        (lambda **kw: scopedsp.read_capture(path, **kw), 2e-6),
        (lambda **kw: scopedsp.read_capture(path.read_bytes(), **kw), 2e-6),
        (lambda **kw: scopedsp.read_text_capture("1\n2\n3\n", **kw), 1.0),
    ]
    for read, found in readers:
        with pytest.raises(ValueError, match="sample_interval must be positive and finite"):
            read(sample_interval=interval)
        assert read(sample_interval=0.0).sample_interval == pytest.approx(found, rel=1e-12)
        assert read(sample_interval=5e-6).sample_interval == 5e-6


def test_file_objects_and_buffers_read_as_the_file(tmp_path):
    # measure_file takes these sources; read_capture of the same file must give the same capture.
    path = tmp_path / "scope.csv"
    _, ch1, ch2 = write_scope_csv(path)
    content = path.read_bytes()
    expected = scopedsp.read_capture(path)
    with open(path, "rb") as stream:
        from_stream = scopedsp.read_capture(stream)
    sources = [from_stream, scopedsp.read_capture(io.BytesIO(content)),
               scopedsp.read_capture(bytearray(content)), scopedsp.read_capture(memoryview(content))]
    for capture in sources:
        assert capture.sample_interval == expected.sample_interval
        assert [c.name for c in capture.channels] == ["CH1", "CH2"]
        np.testing.assert_array_equal(capture[0].samples, ch1)
        np.testing.assert_array_equal(capture[1].samples, expected[1].samples)
    lines = content.split(b"\n")
    lines[10] = lines[10].split(b",")[0] + b",abc," + lines[10].split(b",")[2]
    column = len(lines[10].split(b",")[0]) + 2
    bad = bytearray(b"\n".join(lines))
    with open(path, "wb") as out:
        out.write(bad)
    with open(path, "rb") as stream, pytest.raises(ValueError, match=rf"scope\.csv:11:{column}:"):
        scopedsp.read_capture(stream)
    with pytest.raises(ValueError, match=rf"^probe:11:{column}:"):
        scopedsp.read_capture(bad, name="probe")
    with open(path, "r") as text, pytest.raises(TypeError, match="binary"):
        scopedsp.read_capture(text)
    with pytest.raises(TypeError, match="not int"):
        scopedsp.read_capture(12)


def test_every_shared_capture_reads_and_measures():
    folder = os.environ.get("SCOPEDSP_CAPTURES", "")
    paths = sorted(glob.glob(os.path.join(folder, "*.csv"))) if folder else []
    if not paths:
        pytest.skip("the shared captures are not there")
    for path in paths:
        capture = scopedsp.read_capture(path)
        assert capture.sample_count > 0 and capture.sample_interval > 0, path
        for channel in capture.channels:
            assert channel.samples.shape == (capture.sample_count,), path
            assert np.isfinite(channel.samples).any(), path
        # The spectrum of the first channel is one the module computes without complaint.
        f, a = scopedsp.amplitude_spectrum(np.nan_to_num(capture[0].samples),
                                           capture.sample_interval)
        assert f[-1] == pytest.approx(0.5 / capture.sample_interval, rel=1e-3), path


def test_audio_files_read_as_tracks_at_their_rate(tmp_path):
    import wave
    path = tmp_path / "tone.wav"
    pcm = (np.sin(2 * np.pi * 440 * np.arange(800) / 8000) * 20000).astype("<i2")
    with wave.open(str(path), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(8000)
        f.writeframes(pcm.tobytes())
    if not scopedsp.audio_supported():
        with pytest.raises(ValueError, match="without audio support"):
            scopedsp.read_capture(path)
        return
    capture = scopedsp.read_capture(path)
    assert capture.layout == "audio-wav" and capture.sample_interval == 1 / 8000
    assert [(c.name, c.unit) for c in capture.channels] == [("track 1", "")]
    np.testing.assert_allclose(capture[0].samples, pcm / 32768.0, atol=1e-12)
